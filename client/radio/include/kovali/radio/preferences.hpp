#pragma once
// The player's radio station and volume, and the file that keeps them across runs.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovali::radio {

inline constexpr float kDefaultVolume = 0.35f;
// A preference file longer than this is not read.
inline constexpr std::size_t kPreferenceFileLimit = 4096;

struct Preferences {
    std::optional<std::string> station;  // none: the radio is off
    float volume = kDefaultVolume;       // linear, 0 to 1

    // A finite volume in [0, 1] (not finite: the default) and a known station or none.
    void sanitize();
    void select(std::optional<std::string_view> station);
    void change_volume(float step);

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

// Reads the file's JSON: an object ("station" a string, null or absent; "volume" a number,
// required; unknown keys skipped) or an array of the two values. Sanitized. Nothing on failure.
std::optional<Preferences> read_preferences(std::string_view text);

// Compact JSON, keys in order, the volume in the shortest form that reads back to the same float:
// {"station":"pop","volume":0.35} or {"station":null,"volume":0.35}.
std::string write_preferences(const Preferences& preferences);

// Writes the file through the fixed sibling "<name>.tmp", renamed over it, parents created.
// Every failure is ignored: the radio goes on with what it holds in memory.
void save_preferences(const std::filesystem::path& path, const Preferences& preferences);

}  // namespace kovali::radio
