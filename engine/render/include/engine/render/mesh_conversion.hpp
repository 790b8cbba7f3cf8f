#pragma once
// Meshes and images of the engine's CPU-side data (what scene import produces) in the form the
// renderer uploads.

#include <expected>
#include <functional>
#include <string>

#include <engine/mesh/image.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh_data.hpp>

namespace engine::render {

// Only triangle lists are drawn; other topologies are refused.
std::expected<MeshData, std::string> to_mesh_data(const engine::mesh::Mesh& mesh);
ImageData to_image_data(const engine::mesh::Image& image, const engine::mesh::ImageSampler& sampler,
                        bool srgb);
// The renderer's material for an asset one; `texture` names the GPU copy of a texture (none
// while it is missing). Maps the renderer does not sample are left out.
StandardMaterial to_standard_material(
    const engine::mesh::StandardMaterial& material,
    const std::function<TextureHandle(const engine::mesh::TextureRef&, bool srgb)>& texture);

}  // namespace engine::render
