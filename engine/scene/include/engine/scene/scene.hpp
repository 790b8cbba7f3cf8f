#pragma once
// A scene: the nodes one instance brings into the world, parents before children.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <engine/asset/handle.hpp>
#include <engine/mesh/bounds.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/transform/transform.hpp>

namespace engine::scene {

struct ScenePrimitive {
    asset::Handle<mesh::Mesh> mesh;
    std::optional<asset::Handle<mesh::StandardMaterial>> material;
    // The material's name in its document, by which later code looks materials up.
    std::string material_name;
    // Of the mesh's positions, in the mesh's own space; also a component of its entity.
    mesh::Aabb bounds;
};

// On a primitive's entity whose material has a name in its document: that name, by which
// features tune the materials of a loaded model.
struct MaterialName {
    std::string name;
};

// A light of the document (KHR_lights_punctual), also the component on its node's entity, which
// the renderer turns into its light. The light shines along the node's -Z axis.
struct SceneLight {
    enum class Kind : std::uint8_t { Directional, Point, Spot };
    Kind kind = Kind::Point;
    // Linear RGB.
    glm::vec3 color{1.0f};
    // Candela for point and spot lights, lux for directional ones.
    float intensity = 1.0f;
    // Metres; none: unlimited.
    std::optional<float> range;
    // Half angles of a spot light's cone, radians.
    float inner_cone = 0.0f;
    float outer_cone = 0.785398f;
    friend bool operator==(const SceneLight&, const SceneLight&) = default;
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
    std::optional<SceneLight> light;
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
