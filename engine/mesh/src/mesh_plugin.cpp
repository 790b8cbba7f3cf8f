/*
 * Registers the asset stores for meshes, images and materials, along with a loader that hands
 * image bytes to decode_image.
 */
#include <engine/mesh/mesh_plugin.hpp>

#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>

namespace engine::mesh {

std::vector<std::string> ImageLoader::extensions() const {
    // The extension is not passed on to the decoder: stb_image recognises the format from the
    // bytes themselves.
    return {"png", "jpg", "jpeg", "bmp", "tga"};
}

std::expected<Image, std::string> ImageLoader::load(std::span<const std::uint8_t> bytes,
                                                    asset::LoadContext&) const {
    return decode_image(bytes);
}

void MeshPlugin::build(app::App& app) {
    asset::init_asset<Mesh>(app);
    asset::init_asset<Image>(app);
    asset::init_asset<StandardMaterial>(app);
    asset::register_asset_loader(app, std::make_shared<ImageLoader>());
}

}  // namespace engine::mesh
