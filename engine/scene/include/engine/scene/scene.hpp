#pragma once
// A scene: the nodes one instance brings into the world, parents before children.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <engine/asset/handle.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/transform/transform.hpp>

namespace engine::scene {

struct ScenePrimitive {
    asset::Handle<mesh::Mesh> mesh;
    std::optional<asset::Handle<mesh::StandardMaterial>> material;
};

struct SceneSkin {
    // Indices into Scene::nodes.
    std::vector<std::uint32_t> joints;
    std::vector<glm::mat4> inverse_bind_matrices;
};

struct SceneNode {
    std::string name;
    transform::Transform transform;
    // Index into Scene::nodes; none for the scene's roots.
    std::optional<std::uint32_t> parent;
    // The node's index in its document.
    std::uint32_t document_node = 0;
    // Each primitive becomes a child entity of the node's entity.
    std::vector<ScenePrimitive> primitives;
    std::optional<SceneSkin> skin;
    std::vector<float> morph_weights;
};

struct Scene {
    std::vector<SceneNode> nodes;

    // Entities one instance spawns below its root: one per node and one per primitive.
    std::size_t entity_count() const {
        std::size_t count = nodes.size();
        for (const SceneNode& node : nodes) {
            count += node.primitives.size();
        }
        return count;
    }
};

}  // namespace engine::scene
