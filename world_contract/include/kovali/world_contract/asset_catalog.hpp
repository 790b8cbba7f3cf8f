#pragma once
// The asset catalogue: the module models a city or regional world is built from.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/world_contract/checks.hpp"

namespace kovali::world_contract {

// An axis-aligned solid box in the module's own frame; it turns with the placement.
struct BoxColliderSpec {
    Vec3 center;
    Vec3 half_extents;
    friend bool operator==(const BoxColliderSpec&, const BoxColliderSpec&) = default;
};

struct ModuleAsset {
    std::string id;
    std::string glb;  // relative to the "city/" asset folder
    Vec3 size;
    std::vector<BoxColliderSpec> colliders;
    friend bool operator==(const ModuleAsset&, const ModuleAsset&) = default;
};

struct AssetCatalog {
    std::uint32_t schema_version = 0;
    std::string units;
    std::string up_axis;
    float module_grid_m = 0;
    std::vector<ModuleAsset> assets;
    friend bool operator==(const AssetCatalog&, const AssetCatalog&) = default;

    // Reads the whole document strictly; the error is the reader's text.
    static std::expected<AssetCatalog, std::string> read(std::string_view bytes);

    // Nothing, or the first failing rule's sentence.
    std::expected<void, std::string> validate() const;

    // The first asset whose id equals `id` byte for byte (a linear scan), or null.
    const ModuleAsset* asset(std::string_view id) const;
};

}  // namespace kovali::world_contract
