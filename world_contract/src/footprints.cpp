// The footprint rule: a placed collider may overhang its own cell only into listed cells that
// name the owning chunk as a direct dependency.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "kovali/world/world_chunk.hpp"

namespace kovali::world::regions {

namespace {

bool local_bounds_ok(const Vec3& center, const Vec3& half) {
    for (float c : {center.x, center.y, center.z}) {
        if (!std::isfinite(c) || std::fabs(c) > 1024.0f)
            return false;
    }
    for (float h : {half.x, half.y, half.z}) {
        if (!std::isfinite(h) || std::fabs(h) > 1024.0f || !(h > 0.0f))
            return false;
    }
    return true;
}

struct Corner {
    double x;
    double z;
};

// One quarter turn maps a local offset (x, z) to (z, -x).
Corner turn(Corner c, std::uint8_t quarters) {
    switch (quarters) {
        case 1:
            return {c.z, -c.x};
        case 2:
            return {-c.x, -c.z};
        case 3:
            return {-c.z, c.x};
        default:
            return c;
    }
}

bool authoring_placement_ok(const Placement& p, std::unordered_set<std::uint32_t>& seen) {
    const Vec3& t = p.translation;
    return p.id >= 1'000'000 && p.id != 2'000'001 && p.id != 2'000'002 &&
           seen.insert(p.id).second && p.yaw_quarters <= 3 && finite_vector(t, 10000.0f) &&
           std::fabs(t.y) <= 4096.0f;
}

}  // namespace

std::expected<void, std::string> validate_box_coverage(const ChunkLookup& lookup,
                                                       const ChunkDescriptor& owner,
                                                       const Placement& placement,
                                                       const Vec3& center,
                                                       const Vec3& half_extents) {
    using std::unexpected;
    if (!local_bounds_ok(center, half_extents))
        return unexpected("Invalid local footprint bounds");

    const double cx = center.x, cz = center.z, hx = half_extents.x, hz = half_extents.z;
    const std::array<Corner, 4> local = {Corner{cx - hx, cz - hz}, Corner{cx - hx, cz + hz},
                                         Corner{cx + hx, cz - hz}, Corner{cx + hx, cz + hz}};
    const double tol = 0.02;
    double min_x = INFINITY, max_x = -INFINITY, min_z = INFINITY, max_z = -INFINITY;
    for (Corner c : local) {
        Corner w = turn(c, placement.yaw_quarters);
        w.x += placement.translation.x;
        w.z += placement.translation.z;
        bool inside = static_cast<double>(owner.bounds_min.x) - tol <= w.x &&
                      w.x <= static_cast<double>(owner.bounds_max.x) + tol &&
                      static_cast<double>(owner.bounds_min.z) - tol <= w.z &&
                      w.z <= static_cast<double>(owner.bounds_max.z) + tol;
        // Also keeps the cell range below finite and small: a validated atlas bounds the
        // owner's rectangle to 10,000 m.
        if (!inside || std::fabs(w.x) > 1e7 || std::fabs(w.z) > 1e7) {
            return unexpected(
                fmt::format("Placement {} footprint exceeds owner content bounds", placement.id));
        }
        min_x = std::min(min_x, w.x);
        max_x = std::max(max_x, w.x);
        min_z = std::min(min_z, w.z);
        max_z = std::max(max_z, w.z);
    }

    const auto first_x = static_cast<std::int32_t>(std::floor(min_x / 256.0));
    const auto last_x = static_cast<std::int32_t>(std::floor(max_x / 256.0));
    const auto first_z = static_cast<std::int32_t>(std::floor(min_z / 256.0));
    const auto last_z = static_cast<std::int32_t>(std::floor(max_z / 256.0));
    for (std::int32_t x = first_x; x <= last_x; ++x) {
        for (std::int32_t z = first_z; z <= last_z; ++z) {
            const ChunkKey cell{x, z};
            auto found = lookup.find(cell);
            if (found == lookup.end()) {
                return unexpected(fmt::format("Placement {} footprint has unlisted cell {}",
                                              placement.id, cell.id()));
            }
            const ChunkDescriptor& descriptor = *found->second;
            if (cell == owner.key)
                continue;
            bool names_owner = false;
            for (const std::string& dependency : descriptor.dependencies) {
                if (dependency == owner.id) {
                    names_owner = true;
                    break;
                }
            }
            if (!names_owner) {
                return unexpected(fmt::format("Footprint cell {} is missing direct owner {}",
                                              descriptor.id, owner.id));
            }
        }
    }
    return {};
}

std::expected<void, std::string> validate_placement_footprints(
    const WorldAtlas& atlas, const AssetCatalog& catalog, std::span<const Placement> placements) {
    return validate_placement_footprints(ChunkIndex(atlas, catalog), placements);
}

std::expected<void, std::string> validate_placement_footprints(
    const ChunkIndex& index, std::span<const Placement> placements) {
    using std::unexpected;
    std::unordered_set<std::uint32_t> seen;
    seen.reserve(placements.size());
    for (const Placement& p : placements) {
        if (!authoring_placement_ok(p, seen)) {
            return unexpected("Invalid authoring placement for footprint coverage");
        }
        auto owner_key = ChunkKey::from_position({p.translation.x, p.translation.z});
        auto owner = owner_key ? index.cells().find(*owner_key) : index.cells().end();
        if (owner == index.cells().end())
            return unexpected("Unlisted footprint owner cell");
        const ModuleAsset* asset = index.asset(p.asset_id);
        if (asset == nullptr)
            return unexpected("Unknown footprint asset");
        for (const BoxColliderSpec& box : asset->colliders) {
            if (auto ok = validate_box_coverage(index.cells(), *owner->second, p, box.center,
                                                box.half_extents);
                !ok) {
                return ok;
            }
        }
    }
    return {};
}

}  // namespace kovali::world::regions
