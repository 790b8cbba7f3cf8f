#pragma once
// A loaded glTF document. Its parts are sub-assets labelled "Scene0", "Mesh0/Primitive0",
// "Material0", "Image0" and "Animation0" (by index); nodes and skins are kept here as data.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <engine/asset/handle.hpp>
#include <engine/mesh/bounds.hpp>
#include <engine/mesh/image.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/scene/animation_clip.hpp>
#include <engine/scene/scene.hpp>
#include <engine/transform/transform.hpp>

namespace engine::scene {

struct GltfPrimitive {
    asset::Handle<mesh::Mesh> mesh;
    std::optional<asset::Handle<mesh::StandardMaterial>> material;
    // The material's name in the document ("" when it has none or there is no material).
    std::string material_name;
    // Of the mesh's positions, in the mesh's own space.
    mesh::Aabb bounds;
};

struct GltfMesh {
    std::string name;
    std::vector<GltfPrimitive> primitives;
    std::vector<float> weights;
};

struct GltfNode {
    std::string name;
    transform::Transform transform;
    std::optional<std::uint32_t> parent;
    std::vector<std::uint32_t> children;
    std::optional<std::uint32_t> mesh;
    std::optional<std::uint32_t> skin;
    std::vector<float> weights;
    std::optional<SceneLight> light;
};

struct GltfSkin {
    std::string name;
    std::vector<std::uint32_t> joints;
    std::vector<glm::mat4> inverse_bind_matrices;
};

struct Gltf {
    std::vector<asset::Handle<Scene>> scenes;
    std::map<std::string, asset::Handle<Scene>> named_scenes;
    std::optional<asset::Handle<Scene>> default_scene;
    std::vector<GltfMesh> meshes;
    std::vector<asset::Handle<mesh::StandardMaterial>> materials;
    std::map<std::string, asset::Handle<mesh::StandardMaterial>> named_materials;
    std::vector<asset::Handle<mesh::Image>> images;
    std::vector<GltfNode> nodes;
    std::map<std::string, std::uint32_t> named_nodes;
    std::vector<GltfSkin> skins;
    std::vector<asset::Handle<AnimationClip>> animations;
    std::map<std::string, asset::Handle<AnimationClip>> named_animations;
};

// The engine's image sampler for a glTF sampler's filter and wrap codes; a code the document
// leaves out (or one glTF does not define) takes glTF's default: linear filtering, repeat.
[[nodiscard]] mesh::ImageSampler gltf_sampler(int mag_filter, int min_filter, int wrap_s,
                                              int wrap_t);

}  // namespace engine::scene
