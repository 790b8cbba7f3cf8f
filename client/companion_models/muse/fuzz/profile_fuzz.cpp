// Reads arbitrary bytes as a companion profile: either a profile within every limit or
// nothing, never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kovali/companion/profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto profile = kovali::muse::Profile::parse(text);
    if (profile) {
        if (profile->face > 1 || profile->notes.size() > kovali::muse::kNoteLimit ||
            profile->history.size() > kovali::muse::kHistoryLimit ||
            profile->visited.size() > kovali::muse::kVisitedLimit)
            std::abort();
        (void)profile->history_lines();
    }
    return 0;
}
