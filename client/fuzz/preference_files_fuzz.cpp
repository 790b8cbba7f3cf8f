// The HUD's show/hide file and the radio's station and volume file are read from the disk at
// start-up and may hold anything: reading must not crash, and whatever a reader takes must read
// back the same from the text the client would write for it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kovali/hud/hud_visibility.hpp"
#include "kovali/radio/preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto shown = kovali::hud_visibility::parse_shown(text)) {
        if (kovali::hud_visibility::parse_shown(kovali::hud_visibility::file_text(*shown)) != shown)
            std::abort();
    }
    if (const auto radio = kovali::radio::read_preferences(text)) {
        if (!std::isfinite(radio->volume) || radio->volume < 0.0f || radio->volume > 1.0f)
            std::abort();
        if (kovali::radio::read_preferences(kovali::radio::write_preferences(*radio)) != radio)
            std::abort();
    }
    return 0;
}
