#pragma once
// The HUD's small formatters: credits with thousands commas, rounded distances, a status text
// split into headline and detail, the clock of an hour and the speed of a car.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace hud_model {

// "1,234,567", "-12,000"; never a plus sign.
std::string credits_label(std::int64_t amount);

// Under 995 m to the nearest 5 m ("10 m"), from there in tenths of a kilometre ("1.5 km");
// empty for a negative, infinite or NaN distance.
std::string distance_label(float metres);

// The text before and after its first " · ", each trimmed; without one, the whole text trimmed
// and an empty detail. Both views point into `text`.
std::pair<std::string_view, std::string_view> headline(std::string_view text);

// Every " · " of the text turned into " / ".
std::string slashed(std::string_view text);

// "07:05" of an hour of day, wrapped into 0..24 first.
std::string clock_label(float hour);

// The weather words of an environment label "07:30 | Rain 40%": what follows the first " | ",
// or the whole label when it has none.
std::string_view weather_words(std::string_view label);

// "18 km/h" of a speed in metres per second, either direction.
std::string speed_label(float metres_per_second);

// Float to whole number, rounded down, saturating at the type's ends; NaN gives 0.
std::uint64_t floor_u64(double value);
std::uint32_t floor_u32(double value);

}  // namespace hud_model
