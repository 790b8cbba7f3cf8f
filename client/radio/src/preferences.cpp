/*
 * Holds the chosen station and volume and keeps them in a small JSON file. Changing or reading
 * them ends in sanitize(), which leaves a volume from 0 to 1 and a known station or none. Saving
 * is best effort: a failure is not reported to the caller.
 */
#include "kovali/radio/preferences.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "kovali/radio/catalog.hpp"
#include "kovali/text/json_bind.hpp"

namespace kovali::radio {

constexpr auto json_record(json::Tag<Preferences>) {
    return json::record<Preferences>("Preferences", json::field<&Preferences::station>("station"),
                                     json::field<&Preferences::volume>("volume"))
        .skip_unknown()
        .forms(json::Forms::object_or_array);
}

void Preferences::sanitize() {
    // Tested before the clamp, whose comparisons are all false for NaN and would let it through.
    // Infinity also becomes the default, not 1.
    if (!std::isfinite(volume))
        volume = kDefaultVolume;
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (station && !known_station(*station))
        station.reset();
}

void Preferences::select(std::optional<std::string_view> id) {
    if (id)
        station = std::string(*id);
    else
        station.reset();
    sanitize();
}

void Preferences::change_volume(float step) {
    volume = std::min(1.0f, std::max(0.0f, volume + step));
    sanitize();
}

std::optional<Preferences> read_preferences(std::string_view text) {
    auto read = json::read<Preferences>(text);
    if (!read)
        return std::nullopt;
    read->sanitize();
    return *read;
}

std::string write_preferences(const Preferences& preferences) {
    std::string out;
    out.reserve(128);
    out += "{\"station\":";
    // Only known ids are stored, and none of them needs escaping.
    if (preferences.station)
        out += fmt::format("\"{}\"", *preferences.station);
    else
        out += "null";
    out += fmt::format(",\"volume\":{}}}", preferences.volume);
    return out;
}

void save_preferences(const std::filesystem::path& path, const Preferences& preferences) {
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return;
    const std::string bytes = write_preferences(preferences);
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return;
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check because buffered bytes may reach the disk only now, so a full
        // disk can first show here.
        file.close();
        if (!file) {
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    // The new bytes are complete before they take the real name, so a failed write leaves the
    // earlier preferences in place.
    std::filesystem::rename(temporary, path, error);
}

}  // namespace kovali::radio
