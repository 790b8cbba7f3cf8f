#pragma once
// The city manifest: one city's ground, spawn and placed modules.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/checks.hpp"

namespace kovali::world_contract {

// One placed module: static entity id, catalogue asset, pivot position and quarter turns
// about +Y. Shared by the city manifest and the world chunks.
struct Placement {
    std::uint32_t id = 0;
    std::string asset_id;
    Vec3 translation;
    std::uint8_t yaw_quarters = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};

struct CityManifest {
    std::uint32_t schema_version = 0;
    std::string world_id;
    std::string asset_catalog;
    float ground_size = 0;  // half the side of the square ground
    Vec3 spawn;
    std::vector<Placement> placements;
    friend bool operator==(const CityManifest&, const CityManifest&) = default;

    static std::expected<CityManifest, std::string> read(std::string_view bytes);

    // Validates `catalog` first (its sentence is passed on unchanged), then the manifest.
    std::expected<void, std::string> validate(const AssetCatalog& catalog) const;
};

}  // namespace kovali::world_contract
