#pragma once
// Reads ".vrm" files (VRM 0.x: a GLB with the "VRM" extension) into Vrm assets, on top of the
// engine's glTF import. Everything the file names stays inside its asset source, as for glTF.

#include <engine/asset/asset_loader.hpp>
#include <engine/vrm/vrm.hpp>

namespace engine::vrm {

class VrmLoader final : public asset::TypedAssetLoader<Vrm> {
  public:
    std::vector<std::string> extensions() const override { return {"vrm"}; }
    std::expected<Vrm, std::string> load(std::span<const std::uint8_t> bytes,
                                         asset::LoadContext& context) const override;
};

}  // namespace engine::vrm
