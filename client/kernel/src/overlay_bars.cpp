/*
 * Turns two points into the pose of a bar that spans them, centred between them with its z axis
 * along the line.
 */
#include "kovali/kernel/overlay_bars.hpp"

#include <cmath>

#include <glm/geometric.hpp>

namespace kovali::overlay_bars {

glm::quat look_along(glm::vec3 u) {
    // The look rotation is built from a cross product with up, which vanishes when u is parallel
    // to it, so nearly vertical directions use x instead.
    const glm::vec3 up =
        std::abs(u.y) > 0.99F ? glm::vec3{1.0F, 0.0F, 0.0F} : glm::vec3{0.0F, 1.0F, 0.0F};
    return glm::quatLookAtRH(u, up);
}

std::optional<engine::transform::Transform> place(glm::vec3 from, glm::vec3 to, float width,
                                                  float shortest, float longest) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    // A NaN length fails both comparisons.
    if (!(length > shortest && length < longest))
        return std::nullopt;
    engine::transform::Transform pose =
        engine::transform::Transform::from_translation(from + d * 0.5F);
    pose.rotation = look_along(d / length);
    pose.scale = {width, width, length};
    return pose;
}

}  // namespace kovali::overlay_bars
