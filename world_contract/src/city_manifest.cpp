/*
 * Reads a city manifest from JSON and, as a separate step, tests its values against an asset
 * catalogue. A manifest fresh from reading has the right form but may hold bad values until
 * validation passes. Validation stops at the first fault and returns its message, going from the
 * catalogue to the manifest's own fields and then to each placement.
 */
#include "kovali/world_contract/city_manifest.hpp"

#include <cmath>
#include <unordered_set>

#include "json_records.hpp"

namespace kovali::world_contract {

std::expected<CityManifest, std::string> CityManifest::read(std::string_view bytes) {
    return read_document<CityManifest>(bytes);
}

std::expected<void, std::string> CityManifest::validate(const AssetCatalog& catalog) const {
    using std::unexpected;
    if (auto ok = catalog.validate(); !ok)
        return ok;
    if (schema_version != 1)
        return unexpected("Unsupported city schema");
    if (!identifier(world_id) || !portable_relative_path(asset_catalog)) {
        return unexpected("Invalid world ID or catalog path");
    }
    const float g = ground_size;
    // `g` is a half-size: with 16 the ground runs from -16 to 16 on x and z.
    if (!std::isfinite(g) || g < 16.0f || g > 10000.0f)
        return unexpected("Invalid ground half-size");
    if (!finite_vector(spawn, 10000.0f) || std::fabs(spawn.x) > g || std::fabs(spawn.z) > g ||
        spawn.y < 0.0f || spawn.y > 4096.0f) {
        return unexpected("Spawn is non-finite or outside the world");
    }
    if (placements.size() > 50'000)
        return unexpected("City exceeds 50,000 placements");

    // The catalogue has passed, so its ids are unique: one set answers every lookup instead of
    // a scan per placement.
    std::unordered_set<std::string_view> asset_ids;
    asset_ids.reserve(catalog.assets.size());
    // The set holds views of the catalogue's strings, which stay put for the whole call.
    for (const ModuleAsset& asset : catalog.assets)
        asset_ids.insert(asset.id);

    std::unordered_set<std::uint32_t> seen;
    seen.reserve(placements.size());
    for (const Placement& p : placements) {
        // insert() reports false for an ID already in the set, which catches duplicates in the
        // same pass.
        if (p.id < 1'000'000 || !seen.insert(p.id).second) {
            return unexpected("Invalid or duplicate static entity ID: " + std::to_string(p.id));
        }
        if (!asset_ids.contains(p.asset_id)) {
            return unexpected("Unknown placement asset: " + p.asset_id);
        }
        if (p.yaw_quarters > 3)
            return unexpected("Rotation must be an integer quarter-turn 0..3");
        const Vec3& t = p.translation;
        if (!finite_vector(t, 10000.0f) || std::fabs(t.x) > g || std::fabs(t.z) > g ||
            std::fabs(t.y) > 4096.0f) {
            return unexpected("Placement outside world bounds: " + std::to_string(p.id));
        }
    }
    return {};
}

}  // namespace kovali::world_contract
