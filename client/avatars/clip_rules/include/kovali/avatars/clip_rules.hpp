#pragma once
// Clip choice for the server's animation states. Exact, case-sensitive comparisons; every input
// has an answer and every returned name is a static text.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace kovali::clip_rules {

// The clip an animation state plays; unknown states play "Idle2".
[[nodiscard]] std::string_view clip_for(std::string_view state);

// As clip_for, with the idle and hit clips of the weapon in hand (1 laser sword, 2 pistol,
// 3 rifle; other ids change nothing).
[[nodiscard]] std::string_view clip_for_armed(std::string_view state, std::uint8_t weapon);

// The clip to play when the wanted one is not in the library.
[[nodiscard]] std::optional<std::string_view> fallback_clip(std::string_view clip);

// Whether the state's clip loops.
[[nodiscard]] bool repeats(std::string_view state);

// How long a timed state lasts, in seconds.
[[nodiscard]] std::optional<float> action_seconds(std::string_view state);

// The stretch (start, end) in seconds of a clip that carries its action; none plays it whole.
[[nodiscard]] std::optional<std::pair<float, float>> clip_span(std::string_view clip);

}  // namespace kovali::clip_rules
