#pragma once
// Adds the stores of meshes, images and standard materials and the image loader. Needs the
// AssetPlugin.

#include <engine/app/app.hpp>
#include <engine/asset/asset_loader.hpp>
#include <engine/mesh/image.hpp>

namespace engine::mesh {

class ImageLoader final : public asset::TypedAssetLoader<Image> {
  public:
    std::vector<std::string> extensions() const override;
    std::expected<Image, std::string> load(std::span<const std::uint8_t> bytes,
                                           asset::LoadContext& context) const override;
};

class MeshPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::mesh
