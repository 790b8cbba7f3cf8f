// The catalogue and the preference file come from outside (the server, the disk): whatever they
// hold, reading must not crash, and what it accepts must keep the rules the radio relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kovali/radio/catalog.hpp"
#include "kovali/radio/preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace kovali::radio;
    if (auto catalog = read_catalog(text)) {
        for (const Station& station : kStations) {
            auto track = catalog->pick(station.id, size);
            if (track && !playable(*track, station.id))
                std::abort();
            if (track && !catalog->audio_url("https://origin", track->sha256))
                std::abort();
        }
    }
    if (auto preferences = read_preferences(text)) {
        if (!std::isfinite(preferences->volume) || preferences->volume < 0.0f ||
            preferences->volume > 1.0f)
            std::abort();
        if (preferences->station && !known_station(*preferences->station))
            std::abort();
        if (read_preferences(write_preferences(*preferences)) != preferences)
            std::abort();
    }
    return 0;
}
