#pragma once
// The city presentation: how each module looks, the districts and the travel destinations.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/checks.hpp"
#include "kovali/world_contract/city_manifest.hpp"

namespace kovali::world_contract::presentation {

struct ColoredBox {
    Vec3 center;
    Vec3 half_extents;
    Vec3 color;
    friend bool operator==(const ColoredBox&, const ColoredBox&) = default;
};

struct LightSpec {
    Vec3 position;
    Vec3 color;
    float intensity = 0;
    float range = 0;
    friend bool operator==(const LightSpec&, const LightSpec&) = default;
};

struct AssetVisual {
    std::string asset_id;
    std::string kind;
    Vec3 bounds_center;
    Vec3 bounds_half_extents;
    std::vector<ColoredBox> lod_boxes;
    std::optional<LightSpec> light;  // missing or null: no light
    std::uint32_t estimated_nodes = 0;
    friend bool operator==(const AssetVisual&, const AssetVisual&) = default;
};

struct District {
    std::string id;
    std::string label;
    GroundPoint center;
    float half_size = 0;
    friend bool operator==(const District&, const District&) = default;
};

struct Destination {
    std::string id;
    std::string label;
    Vec3 position;
    friend bool operator==(const Destination&, const Destination&) = default;
};

struct CityPresentation {
    std::uint32_t schema_version = 0;
    std::string world_id;
    std::string city_name;
    std::string overview_image;
    std::vector<AssetVisual> assets;
    std::vector<District> districts;
    std::vector<Destination> destinations;
    friend bool operator==(const CityPresentation&, const CityPresentation&) = default;

    static std::expected<CityPresentation, std::string> read(std::string_view bytes);

    // Validates the manifest with its catalogue first (their sentences pass unchanged).
    std::expected<void, std::string> validate(const AssetCatalog& catalog,
                                              const CityManifest& manifest) const;

    // First entries whose id equals the text byte for byte, or null (linear scans).
    const Destination* destination(std::string_view id) const;
    const AssetVisual* asset(std::string_view asset_id) const;
};

// A display label: not blank after trimming Unicode white space, at most 160 code points, and
// no control character (U+0000-001F, U+007F-009F) anywhere.
bool label(std::string_view text);

// Each component finite, greater than 0 and at most 1024.
bool half_extents(const Vec3& v);

// Whether the inner box lies in the outer one, 0.02 m of tolerance per axis.
bool contains_box(const Vec3& inner_center, const Vec3& inner_half, const Vec3& outer_center,
                  const Vec3& outer_half);

}  // namespace kovali::world_contract::presentation
