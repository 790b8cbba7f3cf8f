// The HUD's show/hide file is read from the disk at start-up and may hold anything: reading must
// not crash, and a choice it takes must read back the same from the text the client would write
// for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kovali/hud/preference_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto shown = kovali::hud_visibility::parse_shown(text)) {
        if (kovali::hud_visibility::parse_shown(kovali::hud_visibility::file_text(*shown)) != shown)
            std::abort();
    }
    return 0;
}
