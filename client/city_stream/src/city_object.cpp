/*
 * Carries an asset's local box and light into the world: a turn about the y axis in quarter steps,
 * then the placement's translation. It also sorts visual kinds into the planner's three object
 * kinds.
 */
#include "kovali/city/city_object.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

namespace city_scheduler {

ObjectKind object_kind(std::string_view visual_kind) {
    if (visual_kind == "building") {
        return ObjectKind::Building;
    }
    if (visual_kind == "road" || visual_kind == "plaza" || visual_kind == "water" ||
        visual_kind == "bridge" || visual_kind == "intersection") {
        return ObjectKind::Road;
    }
    // Any kind not named above counts as a prop, including an empty or misspelt one.
    return ObjectKind::Prop;
}

glm::vec3 rotate_quarters(std::uint8_t yaw_quarters, glm::vec3 local) {
    // One quaternion per byte value, made once: every index rebuild turns every object.
    static const std::array<glm::quat, 256> turns = [] {
        std::array<glm::quat, 256> q{};
        for (std::size_t yaw = 0; yaw < q.size(); ++yaw) {
            // A quaternion takes half the angle, so a 90 degree quarter contributes 45. One
            // quarter turns (1, 0, 0) into (0, 0, -1).
            const float half = static_cast<float>(yaw) * std::numbers::pi_v<float> * 0.25f;
            q[yaw] = glm::quat(std::cos(half), 0.0f, std::sin(half), 0.0f);
        }
        return q;
    }();
    return turns[yaw_quarters] * local;
}

// Odd quarters swap x and z, so (10, 5, 2) becomes (2, 5, 10) and the box stays aligned to the
// axes without going through the quaternion.
glm::vec3 turned_extents(std::uint8_t yaw_quarters, glm::vec3 half_extents) {
    if (yaw_quarters % 2 == 1) {
        return {half_extents.z, half_extents.y, half_extents.x};
    }
    return half_extents;
}

Box CityObject::world_bounds() const {
    return Box{translation + rotate_quarters(yaw_quarters, bounds_center),
               turned_extents(yaw_quarters, bounds_half_extents)};
}

std::optional<glm::vec3> CityObject::light_position() const {
    if (!light) {
        return std::nullopt;
    }
    return translation + rotate_quarters(yaw_quarters, *light);
}

float CityObject::distance(glm::vec3 point) const {
    return box_distance(world_bounds(), point);
}

}  // namespace city_scheduler
