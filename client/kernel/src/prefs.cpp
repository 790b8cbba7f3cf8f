#include "kovali/kernel/prefs.hpp"

#include <limits>

#include "kovali/platform/atomic_write.hpp"
#include "kovali/platform/file_read.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::prefs {

std::optional<std::string> read_small(const std::filesystem::path& path, std::size_t limit) {
    // One byte past the limit tells a file of exactly limit bytes from a longer one.
    const std::size_t bound = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    auto bytes = platform::read_file(path, bound);
    if (!bytes || bytes->size() > limit)
        return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (!text::is_valid_utf8(text))
        return std::nullopt;
    return text;
}

std::expected<void, std::error_code> write_small(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes) {
    return platform::write_atomically(path, bytes);
}

}  // namespace kovali::prefs
