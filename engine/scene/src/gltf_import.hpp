/*
 * Declares import steps that fill one shared Gltf and return an error text on failure. Their order
 * matters: meshes look up material handles by index, nodes check their mesh indices against the
 * imported meshes, and scenes and animations both read the imported nodes.
 */
#pragma once
// The steps of turning a parsed glTF model into the Gltf asset and its sub-assets.

#include <expected>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include <engine/asset/asset_loader.hpp>
#include <engine/mesh/image.hpp>
#include <engine/scene/gltf.hpp>

namespace engine::scene::detail {

std::expected<void, std::string> import_materials(const tinygltf::Model& model,
                                                  asset::LoadContext& context, Gltf& out);
std::expected<void, std::string> import_meshes(const tinygltf::Model& model,
                                               asset::LoadContext& context, Gltf& out);
// Takes no LoadContext because nodes and skins are stored in the Gltf itself rather than
// registered as labelled assets.
std::expected<void, std::string> import_nodes(const tinygltf::Model& model, Gltf& out);
std::expected<void, std::string> import_scenes(const tinygltf::Model& model,
                                               asset::LoadContext& context, Gltf& out);
std::expected<void, std::string> import_animations(const tinygltf::Model& model,
                                                   asset::LoadContext& context, Gltf& out);

}  // namespace engine::scene::detail
