#include "kovali/platform/atomic_write.hpp"

#include <string>

namespace kovali::platform {

std::filesystem::path temporary_sibling(const std::filesystem::path& target,
                                        std::uint32_t process_id) {
    // replace_extension keeps a leading dot as part of the stem (".hidden" -> ".hidden.tmp-N").
    auto sibling = target;
    sibling.replace_extension("tmp-" + std::to_string(process_id));
    return sibling;
}

}  // namespace kovali::platform
