/*
 * Loads the module catalogue and enforces its rules, stopping at the first one broken. Reading and
 * validating are separate: read only hands the bytes to read_document, so a caller must run
 * validate before relying on the limits below.
 */
#include "kovali/world_contract/asset_catalog.hpp"

#include <cmath>
#include <unordered_set>

#include "json_records.hpp"

namespace kovali::world_contract {

namespace {

// The comparisons are negated so that a NaN bound also refuses. Zero is refused, and max itself is
// accepted.
bool positive_up_to(const Vec3& v, float max) {
    for (float c : {v.x, v.y, v.z}) {
        if (!std::isfinite(c) || !(c > 0) || !(c <= max))
            return false;
    }
    return true;
}

// The two limits together let a box reach at most 1024 + 512 = 1536 m from the module's origin
// along an axis.
bool valid_collider(const BoxColliderSpec& box) {
    return finite_vector(box.center, 1024.0f) && positive_up_to(box.half_extents, 512.0f);
}

}  // namespace

std::expected<AssetCatalog, std::string> AssetCatalog::read(std::string_view bytes) {
    return read_document<AssetCatalog>(bytes);
}

std::expected<void, std::string> AssetCatalog::validate() const {
    using std::unexpected;
    if (schema_version != 1)
        return unexpected("Unsupported asset catalog schema");
    if (units != "metres" || up_axis != "Y" || !(module_grid_m == 4.0f)) {
        return unexpected("Catalog requires metres, Y-up and a 4m module grid");
    }
    if (assets.empty() || assets.size() > 4096)
        return unexpected("Catalog needs 1..4096 assets");
    // The set holds views into the assets' own strings, so the list must not change while it is in
    // use.
    std::unordered_set<std::string_view> ids;
    ids.reserve(assets.size());
    for (const ModuleAsset& asset : assets) {
        // Ids compare byte for byte, so "Wall" and "wall" are two different assets.
        if (!identifier(asset.id) || !ids.insert(asset.id).second) {
            return unexpected("Invalid or duplicate asset ID: " + asset.id);
        }
        if (!portable_relative_path(asset.glb) || !ends_with(asset.glb, ".glb")) {
            return unexpected("Invalid relative GLB path: " + asset.glb);
        }
        if (!positive_up_to(asset.size, 1024.0f)) {
            return unexpected("Invalid nominal size: " + asset.id);
        }
        // An empty collider list passes; such a module simply has no solid boxes.
        if (asset.colliders.size() > 256)
            return unexpected("Too many colliders: " + asset.id);
        for (const BoxColliderSpec& box : asset.colliders) {
            if (!valid_collider(box))
                return unexpected("Invalid local collider: " + asset.id);
        }
    }
    return {};
}

// The pointer refers into the assets vector, so it dangles once that vector reallocates or the
// catalogue is destroyed.
const ModuleAsset* AssetCatalog::asset(std::string_view id) const {
    for (const ModuleAsset& asset : assets) {
        if (asset.id == id)
            return &asset;
    }
    return nullptr;
}

}  // namespace kovali::world_contract
