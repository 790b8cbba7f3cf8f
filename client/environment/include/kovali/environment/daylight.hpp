#pragma once
// Where the sun and the moon stand for an hour, and the exposure and sky brightness that suit
// the hour and weather: pure functions, shared by the sky, the rain and the clouds.

#include "kovali/environment/debug_hour.hpp"

#include <glm/vec3.hpp>

namespace kovali::daylight {

// Unit direction from the ground towards the sun; +Y up. It rises in +X at 6:00, is highest
// (height 0.8, towards +Z) at 12:00 and sets in -X at 18:00.
glm::vec3 sun_direction(float hour);
// The moon: the sun's formula twelve hours on.
glm::vec3 moon_direction(float hour);

// The camera exposure (EV100) for the hour and cloud cover.
float exposure_target(const EnvironmentState& state);
// The brightness the weather visuals give self-lit sky objects (cloud layers, rain streaks).
float sky_luminance(const EnvironmentState& state);

// 3y^2 - 2y^3 with y = x clamped into [0, 1].
float smooth(float x);

}  // namespace kovali::daylight
