#pragma once
// VRM materials as the engine's standard material.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <engine/mesh/standard_material.hpp>
#include <engine/scene/gltf.hpp>
#include <engine/vrm/vrm_extension.hpp>

#include "vrm_document.hpp"

namespace engine::vrm::detail {

// The standard material of a "VRM/MToon" or "VRM/Unlit*" material; none for other shaders
// ("VRM_USE_GLTFSHADER"), whose glTF material stands as the scene import made it.
std::expected<std::optional<mesh::StandardMaterial>, std::string> vrm_material(
    const MaterialProperties& properties, const std::vector<TextureSlot>& textures,
    const scene::Gltf& gltf);

}  // namespace engine::vrm::detail
