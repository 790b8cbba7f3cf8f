/*
 * Checks a city presentation against its asset catalog and city manifest, and looks up its assets
 * and destinations by id. validate confirms the manifest first, pairs the visuals with catalog
 * assets, uses those pairs to test the placements, and ends with districts and destinations. The
 * first failure stops the run and comes back as a sentence. The later steps lean on the earlier
 * ones: the placement loop reads a map that the visual loop fills, and the ground size comes from
 * the manifest already checked.
 */
#include "kovali/world_contract/presentation.hpp"

#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "json_records.hpp"

namespace kovali::world_contract::presentation {

namespace {

// Slack added to the outer limit in box and ground comparisons, so that float rounding does not
// refuse faces that touch. Against an outer face at 5, an inner face at 5.01 passes and one at
// 5.03 fails.
constexpr float kTolerance = 0.02f;

// Kinds are matched byte for byte, so a new one must be added here, and the array length changed
// with it. "building" also has a rule of its own in valid_visual_budget.
constexpr std::array<std::string_view, 11> kVisualKinds = {
    "road",   "lamp",    "tree",     "sign",      "plaza",       "water",
    "bridge", "foliage", "building", "furniture", "intersection"};

bool known_kind(std::string_view kind) {
    for (std::string_view k : kVisualKinds) {
        if (k == kind)
            return true;
    }
    return false;
}

// Both ends of 0..1 are allowed for a channel; NaN and infinity are not.
bool unit_color(const Vec3& c) {
    for (float v : {c.x, c.y, c.z}) {
        if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
            return false;
    }
    return true;
}

// LOD boxes are optional, up to 16, except that a building needs at least one.
bool valid_visual_budget(const AssetVisual& v) {
    if (!finite_vector(v.bounds_center, 1024.0f) || !half_extents(v.bounds_half_extents)) {
        return false;
    }
    if (v.estimated_nodes < 1 || v.estimated_nodes > 32 || v.lod_boxes.size() > 16)
        return false;
    return v.kind != "building" || !v.lod_boxes.empty();
}

// Relies on valid_visual_budget having accepted the visual's bounds first, since the box is tested
// for lying inside them.
bool valid_lod_box(const ColoredBox& box, const AssetVisual& v) {
    return finite_vector(box.center, 1024.0f) && half_extents(box.half_extents) &&
           unit_color(box.color) &&
           contains_box(box.center, box.half_extents, v.bounds_center, v.bounds_half_extents);
}

bool valid_light(const LightSpec& light) {
    return finite_vector(light.position, 1024.0f) && unit_color(light.color) &&
           std::isfinite(light.intensity) && light.intensity >= 0.0f &&
           light.intensity <= 250'000.0f && std::isfinite(light.range) && light.range >= 0.1f &&
           light.range <= 256.0f;
}

// The visual's footprint on the ground, turned by the placement and moved to it.
bool placed_visual_on_ground(const Placement& p, const AssetVisual& v, float g) {
    const float cx = v.bounds_center.x, cz = v.bounds_center.z;
    const float hx = v.bounds_half_extents.x, hz = v.bounds_half_extents.z;
    float ox = cx, oz = cz, ex = hx, ez = hz;
    // A quarter turn takes (x, z) to (z, -x), and odd turns swap the half extents because the box
    // stays aligned to the axes. With centre (2, 1), half extents (3, 5) and yaw 1, the offset is
    // (1, -2) and the half extents are (5, 3). At translation x = 10 the footprint then reaches
    // |10 + 1| + 5 = 16.
    switch (p.yaw_quarters) {
        case 1:
            ox = cz, oz = -cx, ex = hz, ez = hx;
            break;
        case 2:
            ox = -cx, oz = -cz;
            break;
        case 3:
            ox = -cz, oz = cx, ex = hz, ez = hx;
            break;
        default:
            break;
    }
    // The ground is centred on the origin and g is compared with the distance from it, so it spans
    // -g to g on both axes.
    return std::fabs(p.translation.x + ox) + ex <= g + kTolerance &&
           std::fabs(p.translation.z + oz) + ez <= g + kTolerance;
}

// The district is a square given by its half side. With g = 100 and half_size 30, the centre may
// lie up to 70 from the origin on an axis, plus the tolerance.
bool valid_district(const District& d, float g) {
    return label(d.label) && std::isfinite(d.half_size) && d.half_size >= 1.0f &&
           d.half_size <= g && std::isfinite(d.center.x) &&
           std::fabs(d.center.x) + d.half_size <= g + kTolerance && std::isfinite(d.center.z) &&
           std::fabs(d.center.z) + d.half_size <= g + kTolerance;
}

// The margin of 0.2 is strict and has no tolerance: with g = 100, x = 99.7 passes and 99.9 fails.
bool valid_destination(const Destination& d, float g) {
    const Vec3& p = d.position;
    return label(d.label) && finite_vector(p, 10000.0f) && std::fabs(p.x) + 0.2f < g &&
           std::fabs(p.z) + 0.2f < g && p.y >= 0.82f && p.y <= 4096.0f;
}

}  // namespace

// Zero is refused, so a flat box is not valid, while exactly 1024 passes.
bool half_extents(const Vec3& v) {
    for (float c : {v.x, v.y, v.z}) {
        if (!std::isfinite(c) || !(c > 0.0f) || !(c <= 1024.0f))
            return false;
    }
    return true;
}

// One comparison per axis covers both faces, because the absolute centre distance plus the inner
// half extent is the reach towards the nearer outer face.
bool contains_box(const Vec3& inner_center, const Vec3& inner_half, const Vec3& outer_center,
                  const Vec3& outer_half) {
    auto axis = [](float ic, float ih, float oc, float oh) {
        return std::fabs(ic - oc) + ih <= oh + kTolerance;  // false for any NaN
    };
    return axis(inner_center.x, inner_half.x, outer_center.x, outer_half.x) &&
           axis(inner_center.y, inner_half.y, outer_center.y, outer_half.y) &&
           axis(inner_center.z, inner_half.z, outer_center.z, outer_half.z);
}

std::expected<CityPresentation, std::string> CityPresentation::read(std::string_view bytes) {
    return read_document<CityPresentation>(bytes);
}

std::expected<void, std::string> CityPresentation::validate(const AssetCatalog& catalog,
                                                            const CityManifest& manifest) const {
    using std::unexpected;
    if (auto ok = manifest.validate(catalog); !ok)
        return ok;
    if (schema_version != 1 || world_id != manifest.world_id || !label(city_name)) {
        return unexpected("Presentation requires schema 1, matching world and a city name");
    }
    if (!portable_relative_path(overview_image) || !ends_with(overview_image, ".png")) {
        return unexpected("Invalid portable overview PNG path");
    }
    // Equal counts, with unknown and duplicate ids refused below, leave no catalog asset without a
    // visual.
    if (assets.size() != catalog.assets.size()) {
        return unexpected("Presentation must describe every catalog asset exactly once");
    }

    // The keys are views into the catalog's own strings and the values point at its elements, so
    // nothing is copied and the catalog must not change while the map is in use.
    std::unordered_map<std::string_view, const ModuleAsset*> catalog_by_id;
    catalog_by_id.reserve(catalog.assets.size());
    for (const ModuleAsset& asset : catalog.assets)
        catalog_by_id.emplace(asset.id, &asset);
    std::unordered_map<std::string_view, const AssetVisual*> visuals;
    visuals.reserve(assets.size());
    for (const AssetVisual& visual : assets) {
        auto found = catalog_by_id.find(visual.asset_id);
        if (found == catalog_by_id.end()) {
            return unexpected("Unknown presentation asset: " + visual.asset_id);
        }
        // emplace leaves an existing entry alone and reports false, which is how a repeated id
        // shows up.
        if (!visuals.emplace(visual.asset_id, &visual).second) {
            return unexpected("Duplicate presentation asset: " + visual.asset_id);
        }
        if (!known_kind(visual.kind))
            return unexpected("Unknown visual kind: " + visual.kind);
        if (!valid_visual_budget(visual)) {
            return unexpected("Invalid bounds, LOD or node budget: " + visual.asset_id);
        }
        for (const BoxColliderSpec& box : found->second->colliders) {
            if (!contains_box(box.center, box.half_extents, visual.bounds_center,
                              visual.bounds_half_extents)) {
                return unexpected("Visual bounds exclude collision: " + visual.asset_id);
            }
        }
        for (const ColoredBox& box : visual.lod_boxes) {
            if (!valid_lod_box(box, visual))
                return unexpected("Invalid LOD box: " + visual.asset_id);
        }
        if (visual.light && !valid_light(*visual.light)) {
            return unexpected("Invalid light metadata: " + visual.asset_id);
        }
    }

    const float g = manifest.ground_size;
    for (const Placement& p : manifest.placements) {
        auto visual = visuals.find(p.asset_id);
        // Always found once the checks above and the manifest's have passed.
        if (visual == visuals.end() || !placed_visual_on_ground(p, *visual->second, g)) {
            return unexpected("Placed visual extends outside city: " + std::to_string(p.id));
        }
    }

    if (districts.empty() || districts.size() > 256 || destinations.size() > 128) {
        return unexpected("Invalid district or destination count");
    }
    std::unordered_set<std::string_view> seen;
    for (const District& d : districts) {
        if (!identifier(d.id) || !seen.insert(d.id).second || !valid_district(d, g)) {
            return unexpected("Invalid or duplicate district: " + d.id);
        }
    }
    seen.clear();  // destinations may reuse district ids
    for (const Destination& d : destinations) {
        if (!identifier(d.id) || !seen.insert(d.id).second || !valid_destination(d, g)) {
            return unexpected("Invalid or duplicate destination: " + d.id);
        }
    }
    return {};
}

// Returns null when no id matches. The pointer refers to an element of destinations, so changing
// that vector can leave it dangling.
const Destination* CityPresentation::destination(std::string_view id) const {
    for (const Destination& d : destinations) {
        if (d.id == id)
            return &d;
    }
    return nullptr;
}

const AssetVisual* CityPresentation::asset(std::string_view asset_id) const {
    for (const AssetVisual& v : assets) {
        if (v.asset_id == asset_id)
            return &v;
    }
    return nullptr;
}

}  // namespace kovali::world_contract::presentation
