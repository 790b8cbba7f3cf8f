#pragma once

#include <glm/gtc/quaternion.hpp>

namespace interpolation {

// Builds a quaternion from components in x, y, z, w order, the order of the wire and of the
// motion code; glm's own constructor takes w first.
[[nodiscard]] glm::quat quat_xyzw(float x, float y, float z, float w);

// Above this |dot| the rotations are treated as parallel and blended linearly, then normalised.
inline constexpr float nearly_parallel_dot = 0.9995f;

// Shortest-arc spherical interpolation from `from` to `to`, with t clamped to 0..1. Unlike
// glm::slerp the result is always unit length: near-parallel rotations take a normalised linear
// blend instead of glm's unnormalised mix. Callers that follow a pose closely (the vehicle
// camera) pass a tighter `parallel_dot`.
[[nodiscard]] glm::quat slerp(const glm::quat& from, const glm::quat& to, float t,
                              float parallel_dot = nearly_parallel_dot);

}  // namespace interpolation
