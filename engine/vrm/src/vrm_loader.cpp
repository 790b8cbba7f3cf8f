/*
 * Loads a VRM model as an ordinary glTF import with the extension read beside it. The import runs
 * first, since it puts the labeled material sub-assets into the context that the VRM materials
 * then replace. Any failure on the way fails the whole load with a message.
 */
#include <engine/vrm/vrm_loader.hpp>

#include <algorithm>

#include <fmt/format.h>

#include <engine/scene/gltf_loader.hpp>

#include <engine/glb/glb.hpp>
#include "mtoon_material.hpp"
#include "vrm_document.hpp"

namespace engine::vrm {
namespace {

// The scene import stored material i as the sub-asset "Material<i>"; its handle, held by the
// document and the scenes, is given the VRM material instead.
bool replace_material(asset::LoadContext& context, std::size_t index,
                      mesh::StandardMaterial material) {
    // For index 2 this looks for "Material2"; false means the import stored no such sub-asset.
    const std::string label = fmt::format("Material{}", index);
    for (asset::LoadContext::Labeled& labeled : context.labeled()) {
        if (labeled.label == label) {
            labeled.value =
                std::make_unique<asset::TypedAsset<mesh::StandardMaterial>>(std::move(material));
            return true;
        }
    }
    return false;
}

}  // namespace

std::expected<Vrm, std::string> VrmLoader::load(std::span<const std::uint8_t> bytes,
                                                asset::LoadContext& context) const {
    const std::string path = context.path().to_string();
    // VRM 0.x models are GLB files; a JSON glTF document is not one.
    if (auto chunk = engine::glb::json_chunk(bytes); !chunk) {
        return std::unexpected(fmt::format("\"{}\" is not a VRM model: {}", path, chunk.error()));
    }
    auto gltf = scene::GltfLoader{}.load(bytes, context);
    if (!gltf) {
        return std::unexpected(std::move(gltf.error()));
    }
    auto document = detail::read_vrm_document(bytes);
    if (!document) {
        return std::unexpected(
            fmt::format("\"{}\" is not a usable VRM model: {}", path, document.error()));
    }
    if (!gltf->default_scene && gltf->scenes.empty()) {
        return std::unexpected(
            fmt::format("\"{}\" is not a usable VRM model: it has no scene", path));
    }
    // The check above ensures that front() exists when no default scene is set.
    asset::Handle<scene::Scene> scene =
        gltf->default_scene ? *gltf->default_scene : gltf->scenes.front();
    const VrmExtension& extension = document->extension;
    // The two lists are paired by position. With 3 VRM entries and 2 glTF materials, only the
    // first 2 are used; glTF materials beyond the VRM list keep their imported form.
    const std::size_t mapped = std::min(extension.materials.size(), gltf->materials.size());
    for (std::size_t i = 0; i < mapped; ++i) {
        auto material = detail::vrm_material(extension.materials[i], document->textures, *gltf);
        if (!material) {
            return std::unexpected(fmt::format("\"{}\" is not a usable VRM model: material {}: {}",
                                               path, i, material.error()));
        }
        // An empty optional means the shader is not one vrm_material converts, so the imported
        // material stays.
        if (*material && !replace_material(context, i, std::move(**material))) {
            return std::unexpected(fmt::format("\"{}\": material {} was not imported", path, i));
        }
    }
    // The moves come last because extension refers into document and the loop reads gltf.
    return Vrm{std::move(*gltf), std::move(document->extension), std::move(scene)};
}

}  // namespace engine::vrm
