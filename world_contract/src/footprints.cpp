// The footprint rule: a placed collider may overhang its own cell only into listed cells that
// name the owning chunk as a direct dependency.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "footprint_rule.hpp"
#include "kovali/world_contract/world_chunk.hpp"

namespace kovali::world_contract::regions {

namespace {

// Centres within 1,024 m, half extents above 0 and at most 1,024 m (NaN fails every compare).
bool local_bounds_ok(const Vec3& center, const Vec3& half) {
    const auto offset = [](float c) { return std::fabs(c) <= 1024.0f; };
    const auto extent = [](float h) { return h > 0.0f && h <= 1024.0f; };
    return offset(center.x) && offset(center.y) && offset(center.z) && extent(half.x) &&
           extent(half.y) && extent(half.z);
}

// The two world offsets a box takes along one ground axis.
struct Span {
    double a;
    double b;
};

// A box turned by quarter turns is axis-aligned again: one quarter turn maps a local offset
// (x, z) to (z, -x), so its corners pair each of two x offsets with each of two z offsets.
void turn(Span local_x, Span local_z, std::uint8_t quarters, Span& x, Span& z) {
    const Span minus_x{-local_x.a, -local_x.b};
    const Span minus_z{-local_z.a, -local_z.b};
    switch (quarters) {
        case 1:
            x = local_z, z = minus_x;
            break;
        case 2:
            x = minus_x, z = minus_z;
            break;
        case 3:
            x = minus_z, z = local_x;
            break;
        default:
            x = local_x, z = local_z;
            break;
    }
}

bool authoring_placement_ok(const Placement& p, std::unordered_set<std::uint32_t>& seen) {
    const Vec3& t = p.translation;
    return p.id >= 1'000'000 && p.id != 2'000'001 && p.id != 2'000'002 &&
           seen.insert(p.id).second && p.yaw_quarters <= 3 && finite_vector(t, 10000.0f) &&
           std::fabs(t.y) <= 4096.0f;
}

// The footprint check of one collider; `find(key)` is the listed chunk of a cell or null. An
// owner taken from the same lookup by its own key need not be looked up again.
template <class Find>
std::expected<void, std::string> box_coverage(const Find& find, const ChunkDescriptor& owner,
                                              bool owner_listed, const Placement& placement,
                                              const Vec3& center, const Vec3& half_extents) {
    using std::unexpected;
    if (!local_bounds_ok(center, half_extents))
        return unexpected("Invalid local footprint bounds");

    const double cx = center.x, cz = center.z, hx = half_extents.x, hz = half_extents.z;
    Span x{}, z{};
    turn({cx - hx, cx + hx}, {cz - hz, cz + hz}, placement.yaw_quarters, x, z);
    x = {x.a + placement.translation.x, x.b + placement.translation.x};
    z = {z.a + placement.translation.z, z.b + placement.translation.z};
    const double tol = 0.02;
    // Every corner within the owner's rectangle; this also keeps the cell range below finite
    // and small: a validated atlas bounds the owner's rectangle to 10,000 m.
    const auto within = [&](double v, float lo, float hi) {
        return static_cast<double>(lo) - tol <= v && v <= static_cast<double>(hi) + tol &&
               std::fabs(v) <= 1e7;
    };
    const GroundPoint lo = owner.bounds_min, hi = owner.bounds_max;
    if (!within(x.a, lo.x, hi.x) || !within(x.b, lo.x, hi.x) || !within(z.a, lo.z, hi.z) ||
        !within(z.b, lo.z, hi.z)) {
        return unexpected(
            fmt::format("Placement {} footprint exceeds owner content bounds", placement.id));
    }
    const double min_x = std::min(x.a, x.b), max_x = std::max(x.a, x.b);
    const double min_z = std::min(z.a, z.b), max_z = std::max(z.a, z.b);

    const auto first_x = static_cast<std::int32_t>(std::floor(min_x / 256.0));
    const auto last_x = static_cast<std::int32_t>(std::floor(max_x / 256.0));
    const auto first_z = static_cast<std::int32_t>(std::floor(min_z / 256.0));
    const auto last_z = static_cast<std::int32_t>(std::floor(max_z / 256.0));
    for (std::int32_t x = first_x; x <= last_x; ++x) {
        for (std::int32_t z = first_z; z <= last_z; ++z) {
            const ChunkKey cell{x, z};
            if (owner_listed && cell == owner.key)
                continue;
            const ChunkDescriptor* found = find(cell);
            if (found == nullptr) {
                return unexpected(fmt::format("Placement {} footprint has unlisted cell {}",
                                              placement.id, cell.id()));
            }
            const ChunkDescriptor& descriptor = *found;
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

}  // namespace

std::expected<void, std::string> validate_box_coverage(const ChunkLookup& lookup,
                                                       const ChunkDescriptor& owner,
                                                       const Placement& placement,
                                                       const Vec3& center,
                                                       const Vec3& half_extents) {
    const auto find = [&](ChunkKey key) -> const ChunkDescriptor* {
        auto found = lookup.find(key);
        return found == lookup.end() ? nullptr : found->second;
    };
    return box_coverage(find, owner, false, placement, center, half_extents);
}

namespace detail {

std::expected<void, std::string> validate_owned_footprint(const ChunkIndex& index,
                                                          const ChunkDescriptor& owner,
                                                          const Placement& placement,
                                                          const ModuleAsset& asset) {
    const auto find = [&](ChunkKey key) { return index.cell(key); };
    for (const BoxColliderSpec& box : asset.colliders) {
        if (auto ok = box_coverage(find, owner, true, placement, box.center, box.half_extents);
            !ok) {
            return ok;
        }
    }
    return {};
}

}  // namespace detail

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
        const ChunkDescriptor* owner = owner_key ? index.cell(*owner_key) : nullptr;
        if (owner == nullptr)
            return unexpected("Unlisted footprint owner cell");
        const ModuleAsset* asset = index.asset(p.asset_id);
        if (asset == nullptr)
            return unexpected("Unknown footprint asset");
        const auto find = [&](ChunkKey key) { return index.cell(key); };
        for (const BoxColliderSpec& box : asset->colliders) {
            if (auto ok = box_coverage(find, *owner, true, p, box.center, box.half_extents); !ok) {
                return ok;
            }
        }
    }
    return {};
}

}  // namespace kovali::world_contract::regions
