/*
 * Answers read-only questions about the installed city: what a ray hits, which roofs are near,
 * what the map draws, and where a point lies. The spatial queries take candidates from the index,
 * whose positions come in ascending order and not by distance, so a capped result keeps the
 * earliest objects rather than the nearest. Without an index they return nothing; the district and
 * map queries work without one.
 */
#include <algorithm>
#include <cmath>

#include "kovali/city/city_stream.hpp"

namespace city_stream {
namespace {

using city_scheduler::Box;
using city_scheduler::CityObject;
using city_scheduler::ObjectKind;
using hud_model::Footprint;
using hud_model::FootprintKind;

// Widens the candidate search only; `slab_hit` still cuts off at the caller's distance.
constexpr float ray_extra_radius = 1.0f;
// A direction component smaller than this counts as parallel to the slab, which keeps the
// divisions away from zero.
constexpr float parallel_threshold = 1e-6f;
constexpr float roof_radius = 45.0f;
constexpr std::size_t roof_cap = 128;
constexpr std::size_t footprint_cap = 1500;
constexpr float local_road_half_width = 12.0f;
constexpr float min_map_half_size = 1.0f;
constexpr std::string_view default_district = "City";

// The entry distance of the ray into the box, or none when it misses, lies beyond
// `max_distance`, or starts inside it.
std::optional<float> slab_hit(glm::vec3 origin, glm::vec3 direction, float max_distance,
                              const Box& box) {
    // Starting at zero rules out boxes behind the origin. For a ray along +x from 0 and a box
    // centred at 10 with half extent 2, the x slab gives 12 and 8, so the ray enters at 8 and
    // leaves at 12. Distances are multiples of the direction's length, so the direction must be a
    // unit vector for them to be world units.
    float t_near = 0.0f;
    float t_far = max_distance;
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        const float b = origin[axis] - box.center[axis];
        const float e = box.half_extents[axis];
        const float d = direction[axis];
        if (std::abs(d) < parallel_threshold) {
            if (std::abs(b) > e) {
                return std::nullopt;
            }
            // The origin lies within this slab, so the axis limits nothing and `inside` stays as
            // it was.
            continue;
        }
        const float t1 = (e - b) / d;
        const float t2 = (-e - b) / d;
        // fmin and fmax ignore a NaN operand, leaving the running value as it was.
        t_near = std::fmax(t_near, std::fmin(t1, t2));
        t_far = std::fmin(t_far, std::fmax(t1, t2));
        inside = inside && std::abs(b) <= e;
        if (t_near > t_far) {
            return std::nullopt;
        }
    }
    // A box that contains the origin is no hit, so a ray can leave the collider it starts in.
    if (inside || !std::isfinite(t_near)) {
        return std::nullopt;
    }
    return t_near;
}

// The first match wins: an id containing both park and plaza counts as a park.
FootprintKind ground_kind(std::string_view asset_id) {
    if (asset_id.find("park") != std::string_view::npos) {
        return FootprintKind::Park;
    }
    if (asset_id.find("water") != std::string_view::npos) {
        return FootprintKind::Water;
    }
    if (asset_id.find("plaza") != std::string_view::npos) {
        return FootprintKind::Plaza;
    }
    return FootprintKind::Road;
}

}  // namespace

// Tests the collider boxes rather than the objects' bounds and returns the smallest entry
// distance, or none.
std::optional<float> CityStream::ray(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                     bool buildings_only) const {
    if (!index || colliders.empty()) {
        return std::nullopt;
    }
    std::optional<float> nearest;
    for (const std::uint32_t i : index->candidates(origin, max_distance + ray_extra_radius)) {
        const CityObject& o = index->objects()[i];
        if (buildings_only && o.kind != ObjectKind::Building) {
            continue;
        }
        const auto boxes = colliders.find(o.asset_id);
        if (boxes == colliders.end()) {
            continue;
        }
        for (const Box& local : boxes->second) {
            // Colliders are stored in the asset's frame and get the same turn and shift as
            // `world_bounds`. Quarter turns keep them aligned to the axes, as `slab_hit` needs.
            const Box world{
                o.translation + city_scheduler::rotate_quarters(o.yaw_quarters, local.center),
                city_scheduler::turned_extents(o.yaw_quarters, local.half_extents)};
            const std::optional<float> hit = slab_hit(origin, direction, max_distance, world);
            if (hit && (!nearest || *hit < *nearest)) {
                nearest = hit;
            }
        }
    }
    return nearest;
}

std::vector<Box> CityStream::rain_roofs(glm::vec3 point) const {
    std::vector<Box> roofs;
    if (!index) {
        return roofs;
    }
    // The radius is measured to the building's box, so a large building counts even when its
    // centre lies farther away.
    for (const std::uint32_t i : index->candidates(point, roof_radius)) {
        const CityObject& o = index->objects()[i];
        if (o.kind != ObjectKind::Building) {
            continue;
        }
        roofs.push_back(index->world_bounds(i));
        if (roofs.size() == roof_cap) {
            break;
        }
    }
    return roofs;
}

std::vector<Footprint> CityStream::footprints(glm::vec3 center, float radius) const {
    std::vector<Footprint> shapes;
    if (!index) {
        return shapes;
    }
    for (const std::uint32_t i : index->candidates(center, radius)) {
        const CityObject& o = index->objects()[i];
        const Box& box = index->world_bounds(i);
        const glm::vec3& c = box.center;
        const glm::vec3& h = box.half_extents;
        if (o.kind == ObjectKind::Building) {
            shapes.push_back({c.x, c.z, h.x, h.z, FootprintKind::Building});
        } else if (o.kind == ObjectKind::Road) {
            if (o.asset_id.starts_with("nt_local_")) {
                // A local street module draws as a cross of two strips 24 m wide.
                const float w = local_road_half_width;
                // One strip runs through the centre of the bounds, the other through the
                // placement's origin; the two differ when the asset's bounds are off centre. At
                // odd quarters the strips swap axes, so the cross turns with the module.
                const glm::vec3& t = o.translation;
                if (o.yaw_quarters % 2 == 0) {
                    shapes.push_back({c.x, c.z, h.x, w, FootprintKind::Road});
                    shapes.push_back({t.x, t.z, w, h.z, FootprintKind::Road});
                } else {
                    shapes.push_back({c.x, c.z, w, h.z, FootprintKind::Road});
                    shapes.push_back({t.x, t.z, h.x, w, FootprintKind::Road});
                }
            } else {
                shapes.push_back({c.x, c.z, h.x, h.z, ground_kind(o.asset_id)});
            }
        }
        // Checked once per object, so a street module adding two strips at 1499 shapes ends the
        // list at 1501. Props add no shape.
        if (shapes.size() >= footprint_cap) {
            break;
        }
    }
    return shapes;
}

// Presentation districts come before atlas regions, and where districts overlap the first in the
// list wins. The name may point into the presentation or the atlas, so it must not be kept across
// an install.
std::string_view CityStream::district(glm::vec3 point) const {
    if (presentation) {
        for (const auto& d : presentation->districts) {
            if (d.half_size >= std::abs(point.x - d.center.x) &&
                d.half_size >= std::abs(point.z - d.center.z)) {
                return d.label;
            }
        }
    }
    if (atlas) {
        if (const auto* region = atlas->region_at({point.x, point.z})) {
            return region->name;
        }
    }
    return default_district;
}

chunk_interest::MapPoint CityStream::map_point(glm::vec3 point) const {
    if (atlas) {
        return chunk_interest::map_point(point.x, point.z, atlas->bounds_min, atlas->bounds_max);
    }
    // The lower bound keeps the divisions below from dividing by zero when the ground has no size.
    const float g = std::max(ground_half_size, min_map_half_size);
    const float u = point.x / g * 0.5f + 0.5f;
    // Larger z means smaller v. With a half size of 100, the point x 50, z 50 maps to u 0.75 and v
    // 0.25; points off the ground are held at the map's edge.
    const float v = 0.5f - point.z / g * 0.5f;
    return {std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f)};
}

}  // namespace city_stream
