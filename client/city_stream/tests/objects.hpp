/*
 * Builds city objects from the few values a test cares about; building forwards to box_object with
 * the kind fixed. The bounds centre is relative to the translation and lies half.y above it, so a
 * box with half.y = 1 placed at y = 0 spans heights 0 to 2.
 */
#pragma once
// Small placed objects for the tests: a box of given half extents resting on the ground.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "kovali/city/city_object.hpp"

namespace city_test {

inline city_scheduler::CityObject box_object(std::uint32_t id, city_scheduler::ObjectKind kind,
                                             glm::vec3 at, glm::vec3 half = {1.0f, 1.0f, 1.0f},
                                             std::uint8_t yaw = 0, std::string asset = "box") {
    city_scheduler::CityObject o;
    o.asset_id = std::move(asset);
    o.id = id;
    o.translation = at;
    o.bounds_center = {0.0f, half.y, 0.0f};
    o.bounds_half_extents = half;
    o.kind = kind;
    o.yaw_quarters = yaw;
    return o;
}

inline city_scheduler::CityObject building(std::uint32_t id, glm::vec3 at,
                                           glm::vec3 half = {1.0f, 1.0f, 1.0f}) {
    return box_object(id, city_scheduler::ObjectKind::Building, at, half);
}

}  // namespace city_test
