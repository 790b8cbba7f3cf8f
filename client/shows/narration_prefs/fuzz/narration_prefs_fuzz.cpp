// The preference file comes from the disk and may hold anything: reading it must not crash, and
// whatever choice it yields must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kovali/shows/narration_prefs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kovali::narration_prefs;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool muted = muted_in(text);
    if (muted_in(preference_text(muted)) != muted)
        std::abort();
    return 0;
}
