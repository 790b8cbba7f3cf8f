#pragma once
// The world documents' vectors as glm vectors.

#include <glm/vec3.hpp>

#include "kovali/world_contract/checks.hpp"

namespace city_stream::detail {

[[nodiscard]] inline glm::vec3 to_glm(const kovali::world_contract::Vec3& v) {
    return {v.x, v.y, v.z};
}

}  // namespace city_stream::detail
