#pragma once
// The thin glowing bars the city overlays draw between two points: hack links, scan beams and
// tether lines, each a unit cube stretched along the segment.

#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <engine/transform/transform.hpp>

namespace kovali::overlay_bars {

// The rotation that turns the local -Z axis onto the unit vector `u`, its +Y as near as it can
// go to +Y, or to +X when `u` is within a hair of vertical.
glm::quat look_along(glm::vec3 u);

// The pose of a bar from `from` to `to` with a square cross-section of `width`: centred on the
// segment, -Z along it, scale (width, width, length). None unless the length is a number strictly
// between `shortest` and `longest`.
std::optional<engine::transform::Transform> place(glm::vec3 from, glm::vec3 to, float width,
                                                  float shortest, float longest);

}  // namespace kovali::overlay_bars
