/*
 * Builds a small catalog, presentation and manifest in memory, enough to install a city without
 * reading files. One table of assets feeds both the catalog and the presentation, so their ids and
 * sizes cannot drift apart. A test makes placements that name assets from that table and wraps
 * them in a manifest for the same world id.
 */
#pragma once
// World documents built in code for the city stream tests.
//
// Assets: "tower" (10 x 30 x 10, one collider over its whole size), "slab" (4 x 10 x 16, one
// collider), "nt_local_street" (48 x 0.2 x 48 road with a collider), "lamp" (a prop without
// colliders but with a light) and three ground modules "park_water", "water_basin" and
// "plaza_square" without colliders.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/city_manifest.hpp"
#include "kovali/world_contract/presentation.hpp"

namespace city_test {

using kovali::world_contract::AssetCatalog;
using kovali::world_contract::CityManifest;
using kovali::world_contract::Placement;
using kovali::world_contract::Vec3;
using kovali::world_contract::presentation::AssetVisual;
using kovali::world_contract::presentation::CityPresentation;

// Size is the full extent in metres; the builders below halve it where half extents are needed.
struct AssetSpec {
    const char* id;
    const char* kind;
    Vec3 size;
    bool collider;
};

inline const std::vector<AssetSpec>& asset_specs() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<AssetSpec> specs = {
        {"tower", "building", {10, 30, 10}, true},
        {"slab", "building", {4, 10, 16}, true},
        {"nt_local_street", "road", {48, 0.2f, 48}, true},
        {"lamp", "street_lamp", {1, 5, 1}, false},
        {"park_water", "plaza", {20, 0.2f, 30}, false},
        {"water_basin", "water", {20, 0.2f, 30}, false},
        {"plaza_square", "plaza", {20, 0.2f, 30}, false},
        {"avenue", "road", {20, 0.2f, 30}, false},
    };
    return specs;
}

inline AssetCatalog catalog() {
    AssetCatalog c;
    c.schema_version = 1;
    c.units = "meters";
    c.up_axis = "Y";
    c.module_grid_m = 4.0f;
    for (const AssetSpec& spec : asset_specs()) {
        kovali::world_contract::ModuleAsset asset;
        asset.id = spec.id;
        asset.glb = std::string("modules/") + spec.id + ".glb";
        asset.size = spec.size;
        if (spec.collider) {
            // The centre is raised by half the height so that the box stands on y = 0. The tower
            // gets centre (0, 15, 0) and half extents (5, 15, 5).
            asset.colliders.push_back(
                {{0, spec.size.y / 2, 0}, {spec.size.x / 2, spec.size.y / 2, spec.size.z / 2}});
        }
        c.assets.push_back(std::move(asset));
    }
    return c;
}

inline CityPresentation presentation() {
    CityPresentation p;
    p.schema_version = 1;
    p.world_id = "harbor";
    p.city_name = "Harbor";
    p.overview_image = "overview.png";
    for (const AssetSpec& spec : asset_specs()) {
        AssetVisual v;
        v.asset_id = spec.id;
        v.kind = spec.kind;
        // The same box as the collider's, but given to assets without a collider too.
        v.bounds_center = {0, spec.size.y / 2, 0};
        v.bounds_half_extents = {spec.size.x / 2, spec.size.y / 2, spec.size.z / 2};
        v.estimated_nodes = 8;
        // Wrapped in a string so that the text is compared, not the two pointers.
        if (std::string(spec.id) == "lamp") {
            v.light =
                kovali::world_contract::presentation::LightSpec{{0, 4.5f, 0}, {1, 1, 1}, 800, 20};
        }
        p.assets.push_back(std::move(v));
    }
    p.districts = {{"docks", "Docks", {0, 0}, 100},
                   {"market", "Market", {150, 0}, 100},
                   {"old_town", "Old Town", {1000, 1000}, 50}};
    return p;
}

inline Placement place(std::uint32_t id, const char* asset, Vec3 at, std::uint8_t yaw = 0) {
    return Placement{id, asset, at, yaw};
}

inline CityManifest manifest(std::vector<Placement> placements) {
    CityManifest m;
    m.schema_version = 1;
    m.world_id = "harbor";
    m.asset_catalog = "catalog.v1.json";
    m.ground_size = 500.0f;
    // Three different coordinates, so a swapped axis would show.
    m.spawn = {1, 2, 3};
    m.placements = std::move(placements);
    return m;
}

}  // namespace city_test
