/*
 * Finds the box around a mesh's positions in one pass.
 */
#include <engine/mesh/bounds.hpp>

namespace engine::mesh {

std::optional<Aabb> compute_aabb(const Mesh& mesh) {
    if (mesh.positions.empty()) {
        return std::nullopt;
    }
    // Starting from a zero box would wrongly include the origin.
    Aabb box{mesh.positions.front(), mesh.positions.front()};
    for (const glm::vec3& p : mesh.positions) {
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
    }
    return box;
}

}  // namespace engine::mesh
