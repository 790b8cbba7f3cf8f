#pragma once
// Axis-aligned bounds of a mesh's positions.

#include <optional>

#include <glm/glm.hpp>

#include <engine/mesh/mesh.hpp>

namespace engine::mesh {

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 half_extents() const { return (max - min) * 0.5f; }
};

// None for a mesh without positions.
std::optional<Aabb> compute_aabb(const Mesh& mesh);

}  // namespace engine::mesh
