#pragma once
// The announcer's mute choice and the small JSON file that keeps it across runs.

#include <cstddef>
#include <string>
#include <string_view>

namespace kovali::narration_prefs {

inline constexpr const char* preferences_file = "game-rules-preferences.json";
// A preference file longer than this is not read.
inline constexpr std::size_t preferences_limit = 4096;

// The mute choice of a preference text: a JSON boolean "muted" in an object, else false.
[[nodiscard]] bool muted_in(std::string_view text);
// The preference file's bytes: {"muted":true,"schema_version":1}.
[[nodiscard]] std::string preference_text(bool muted);

}  // namespace kovali::narration_prefs
