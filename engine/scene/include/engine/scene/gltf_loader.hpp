#pragma once
// Reads glTF 2.0 (JSON) and GLB documents through tinygltf. The document may reach no file on
// its own: buffers it names are read through the load context (inside the document's source),
// images it names are loaded as dependencies, and embedded images are decoded here.

#include <engine/asset/asset_loader.hpp>
#include <engine/scene/gltf.hpp>

namespace engine::scene {

class GltfLoader final : public asset::TypedAssetLoader<Gltf> {
  public:
    explicit GltfLoader(std::vector<std::string> extensions = {"glb", "gltf"})
        : extensions_(std::move(extensions)) {}
    std::vector<std::string> extensions() const override { return extensions_; }
    std::expected<Gltf, std::string> load(std::span<const std::uint8_t> bytes,
                                          asset::LoadContext& context) const override;

  private:
    std::vector<std::string> extensions_;
};

}  // namespace engine::scene
