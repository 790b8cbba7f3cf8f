#pragma once
// What makes an entity show a mesh, and how a skinned or morphed mesh is driven.

#include <vector>

#include <glm/glm.hpp>

#include <engine/asset/handle.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>

namespace engine::mesh {

struct Mesh3d {
    asset::Handle<Mesh> mesh;
};

struct MeshMaterial3d {
    asset::Handle<StandardMaterial> material;
};

// Joint entities of a skinned mesh with their inverse bind matrices, index for index.
struct SkinnedMesh {
    std::vector<ecs::Entity> joints;
    std::vector<glm::mat4> inverse_bind_matrices;
};

// Morph target weights of a node; the meshes of its child entities use them.
struct MorphWeights {
    std::vector<float> weights;
};

}  // namespace engine::mesh
