#pragma once
// One placed module of the city and the geometry every streaming decision is made from.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace city_scheduler {

// The kind byte of a placed object; per-kind caps and budgets use it.
enum class ObjectKind : std::uint8_t {
    Building = 0,
    Road = 1,  // ground-level modules: road, plaza, water, bridge, intersection
    Prop = 2,
};

// The kind of a visual's `kind` text, by exact comparison.
[[nodiscard]] ObjectKind object_kind(std::string_view visual_kind);

// An axis-aligned world box.
struct Box {
    glm::vec3 center{0.0f};
    glm::vec3 half_extents{0.0f};
};

struct CityObject {
    std::string asset_id;
    std::optional<glm::vec3> light;  // light position in the object's own frame
    std::uint32_t id = 0;            // placement id
    glm::vec3 translation{0.0f};
    glm::vec3 bounds_center{0.0f};
    glm::vec3 bounds_half_extents{0.0f};
    ObjectKind kind = ObjectKind::Building;
    std::uint8_t yaw_quarters = 0;  // quarter turns about +Y

    // The object's box in world space; an odd number of quarter turns swaps X and Z extents.
    [[nodiscard]] Box world_bounds() const;
    [[nodiscard]] std::optional<glm::vec3> light_position() const;
    // Distance from `point` to the world box, all three axes; 0 inside or on it.
    [[nodiscard]] float distance(glm::vec3 point) const;
};

// A local vector turned by whole quarter turns about +Y, as a single-precision quaternion.
[[nodiscard]] glm::vec3 rotate_quarters(std::uint8_t yaw_quarters, glm::vec3 local);

// Half extents after a quarter-turn yaw: X and Z swap when the count is odd.
[[nodiscard]] glm::vec3 turned_extents(std::uint8_t yaw_quarters, glm::vec3 half_extents);

// Distance from a point to a box; a NaN difference on an axis counts as 0. Inline: the planner
// and the index measure every candidate with it.
[[nodiscard]] inline float box_distance(const Box& box, glm::vec3 point) {
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float outside = std::abs(point[axis] - box.center[axis]) - box.half_extents[axis];
        // NaN fails the comparison and so counts as 0 like a point inside.
        const float d = outside > 0.0f ? outside : 0.0f;
        sum += d * d;
    }
    return std::sqrt(sum);
}

}  // namespace city_scheduler
