#pragma once
// The text of "hud-preferences.json", the saved choice to show or hide the whole HUD: what is
// written for a choice and the choice a file's text holds. The file itself is read and written
// by the HUD's visibility plugin.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kovali::hud_visibility {

inline constexpr std::size_t file_limit = 1024;

// The file's content for `shown`: {"schema_version":1,"shown":...}, compact.
std::string file_text(bool shown);
// The `shown` a file's text holds, or none when it holds no boolean "shown".
std::optional<bool> parse_shown(std::string_view text);

}  // namespace kovali::hud_visibility
