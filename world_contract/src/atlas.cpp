/*
 * Checks a world atlas as a whole and answers its point, region and chunk lookups. Validation runs
 * in dependency order: the catalogue, the atlas bounds, the spawn, regions, connections, chunks,
 * then chunk dependencies and the spawn's cell, since later steps rely on what earlier ones
 * proved. It stops at the first failure. Rectangle checks go through contains with its small
 * tolerance, while region_at and ChunkKey::from_position use exact edges.
 */
#include "kovali/world_contract/atlas.hpp"

#include <fmt/format.h>

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "json_records.hpp"

namespace kovali::world_contract::regions {

namespace {

constexpr float kTolerance = 0.02f;

// Upper-case digits are refused, so an accepted digest has the same form that sha256_hex produces
// and the two can be compared as text.
bool lower_hex_digest(std::string_view text) {
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool valid_region(const WorldRegion& r, const WorldAtlas& atlas) {
    return identifier(r.id) && label(r.name) && identifier(r.kind) && identifier(r.art_profile) &&
           valid_bounds(r.bounds_min, r.bounds_max) &&
           contains(atlas.bounds_min, atlas.bounds_max, r.bounds_min) &&
           contains(atlas.bounds_min, atlas.bounds_max, r.bounds_max);
}

// The descriptor's own rules (items 1 to 13 of the chunk step), given the sets of earlier
// chunks; adds the chunk to them.
bool valid_descriptor(const ChunkDescriptor& c, const WorldAtlas& atlas,
                      std::unordered_set<std::string_view>& ids, std::unordered_set<ChunkKey>& keys,
                      std::unordered_set<std::string_view>& paths) {
    // The id must be spelled exactly from the key: key (-1, 3) accepts only "c_-1_3".
    if (c.id != c.key.id())
        return false;
    // A failure here can leave the chunk in some of the sets but not others. That does no harm
    // because the caller stops at the first false and drops the sets.
    if (!ids.insert(c.id).second || !keys.insert(c.key).second || !paths.insert(c.path).second) {
        return false;
    }
    if (!portable_relative_path(c.path) || !ends_with(c.path, ".json") ||
        !c.path.starts_with("chunks/")) {
        return false;
    }
    // The byte limit repeats the value of kMaxChunkBytes in world_chunk.hpp, so a change to one
    // must be made to the other.
    if (!lower_hex_digest(c.sha256) || c.bytes < 1 || c.bytes > 524'288 ||
        c.placement_count > 2048) {
        return false;
    }
    if (!valid_bounds(c.bounds_min, c.bounds_max) ||
        !contains(atlas.bounds_min, atlas.bounds_max, c.bounds_min) ||
        !contains(atlas.bounds_min, atlas.bounds_max, c.bounds_max)) {
        return false;
    }
    // Only the cell's minimum corner is tested here; validate tests the maximum corner and gives
    // that failure its own sentence. As the bounds stay within 10,000 m, the two tests together
    // confine key components to -39..38.
    GroundPoint cell_min{static_cast<float>(c.key.x) * 256.0f,
                         static_cast<float>(c.key.z) * 256.0f};
    if (!contains(c.bounds_min, c.bounds_max, cell_min))
        return false;
    return c.dependencies.size() <= 64;
}

}  // namespace

// The factor is exactly 1/256, and floor rounds towards negative infinity, so cells stay 256 m
// wide across zero: x = -0.5 gives cell -1, x = 255.9 gives 0 and x = 256 gives 1. Truncation
// would put both -0.5 and 0.5 in cell 0.
std::optional<ChunkKey> ChunkKey::from_position(GroundPoint point) {
    double kx = std::floor(static_cast<double>(point.x) * 0.00390625);
    double kz = std::floor(static_cast<double>(point.z) * 0.00390625);
    // The range is tested in double, which holds both 32-bit limits exactly, because converting an
    // out-of-range double to an integer is undefined behaviour.
    auto in_range = [](double k) {
        return std::isfinite(k) && k >= -2147483648.0 && k <= 2147483647.0;
    };
    if (!in_range(kx) || !in_range(kz))
        return std::nullopt;
    return ChunkKey{static_cast<std::int32_t>(kx), static_cast<std::int32_t>(kz)};
}

std::string ChunkKey::id() const {
    return fmt::format("c_{}_{}", x, z);
}

bool contains(GroundPoint min, GroundPoint max, GroundPoint point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.z))
        return false;
    return min.x + -kTolerance <= point.x && point.x <= max.x + kTolerance &&
           min.z + -kTolerance <= point.z && point.z <= max.z + kTolerance;
}

// Zero-width rectangles are refused too, since the corners must differ on both axes.
bool valid_bounds(GroundPoint min, GroundPoint max) {
    for (float c : {min.x, min.z, max.x, max.z}) {
        if (!std::isfinite(c) || std::fabs(c) > 10000.0f)
            return false;
    }
    return min.x < max.x && min.z < max.z;
}

std::expected<WorldAtlas, std::string> WorldAtlas::read(std::string_view bytes) {
    return read_document<WorldAtlas>(bytes);
}

// The half-open test gives a shared edge to one region: with neighbours spanning 0..512 and
// 512..1024, x = 512 belongs to the second. Where regions overlap, document order decides. A NaN z
// fails the comparisons and so matches nothing.
const WorldRegion* WorldAtlas::region_at(GroundPoint point) const {
    if (regions.empty() || !std::isfinite(point.x))
        return nullptr;
    for (const WorldRegion& r : regions) {
        if (r.bounds_min.x <= point.x && point.x < r.bounds_max.x && r.bounds_min.z <= point.z &&
            point.z < r.bounds_max.z) {
            return &r;
        }
    }
    return nullptr;
}

std::expected<void, std::string> WorldAtlas::validate(const AssetCatalog& catalog) const {
    using std::unexpected;
    if (auto ok = catalog.validate(); !ok)
        return ok;
    if (schema_version != 1 || !identifier(world_id) || !identifier(revision) ||
        !(chunk_size_m == 256.0f)) {
        return unexpected("Atlas requires schema1, portable IDs and 256m chunks");
    }
    // The ground is a square centred on the origin, so with h = 512 each corner coordinate must
    // lie in -512..512, without tolerance. The explicit finite check is needed because a NaN h
    // would pass the range comparisons.
    const float h = ground_half_size;
    if (!valid_bounds(bounds_min, bounds_max) || !std::isfinite(h) || h < 16.0f || h > 10000.0f ||
        std::fabs(bounds_min.x) > h || std::fabs(bounds_min.z) > h || std::fabs(bounds_max.x) > h ||
        std::fabs(bounds_max.z) > h) {
        return unexpected("Atlas bounds exceed the supported simulation or ground");
    }
    // The rectangle test sees only x and z, so the height has its own range of 0 to 4096 m.
    const GroundPoint spawn_point{spawn.x, spawn.z};
    if (!finite_vector(spawn, 10000.0f) || spawn.y < 0.0f || spawn.y > 4096.0f ||
        !contains(bounds_min, bounds_max, spawn_point)) {
        return unexpected("Atlas spawn is outside supported bounds");
    }
    if (regions.empty() || regions.size() > 4096 || connections.size() > 16384 || chunks.empty() ||
        chunks.size() > 65536) {
        return unexpected("Atlas region/connection/chunk count exceeds its budget");
    }

    // Keys and values both point into regions, which must stay unchanged while the map is used.
    // The connection step looks up its two ends here.
    std::unordered_map<std::string_view, const WorldRegion*> region_by_id;
    region_by_id.reserve(regions.size());
    for (const WorldRegion& r : regions) {
        if (!valid_region(r, *this) || !region_by_id.emplace(r.id, &r).second) {
            return unexpected("Invalid or duplicate world region");
        }
    }
    // This is stricter than the bounds check above: if the atlas and its last region both end at x
    // = 512, a spawn at x = 512 passes the bounds but lies in no region.
    if (region_at(spawn_point) == nullptr)
        return unexpected("Atlas spawn has no region");

    std::unordered_set<std::string_view> connection_ids;
    connection_ids.reserve(connections.size());
    for (const WorldConnection& c : connections) {
        // Both ends must be found before the boundary checks below dereference them.
        auto from = region_by_id.find(c.from_region);
        if (from == region_by_id.end())
            return unexpected("Unknown connection source");
        auto to = region_by_id.find(c.to_region);
        if (to == region_by_id.end())
            return unexpected("Unknown connection target");
        // The position must lie in both regions, so they have to meet there, give or take the
        // tolerance. Regions ending and starting at x = 512 can be joined at 512; with a gap from
        // 512 to 513 no position passes.
        const GroundPoint at{c.position.x, c.position.z};
        bool ok = identifier(c.id) && connection_ids.insert(c.id).second &&
                  c.from_region != c.to_region && finite_vector(c.position, 10000.0f) &&
                  std::isfinite(c.road_width_m) && c.road_width_m >= 1.0f &&
                  c.road_width_m <= 64.0f &&
                  contains(from->second->bounds_min, from->second->bounds_max, at) &&
                  contains(to->second->bounds_min, to->second->bounds_max, at);
        if (!ok)
            return unexpected("Invalid road connection or nonmatching region boundary");
    }

    std::unordered_set<std::string_view> chunk_ids;
    std::unordered_set<ChunkKey> chunk_keys;
    std::unordered_set<std::string_view> chunk_paths;
    chunk_ids.reserve(chunks.size());
    chunk_keys.reserve(chunks.size());
    chunk_paths.reserve(chunks.size());
    for (const ChunkDescriptor& c : chunks) {
        if (!valid_descriptor(c, *this, chunk_ids, chunk_keys, chunk_paths)) {
            return unexpected(fmt::format("Invalid chunk descriptor: {}", c.id));
        }
        // Content may spread beyond the cell but must cover all of it: key (1, -1) needs bounds
        // holding (256, -256) and (512, 0). Two opposite corners suffice for an axis-aligned
        // rectangle.
        GroundPoint cell_max{static_cast<float>(c.key.x) * 256.0f + 256.0f,
                             static_cast<float>(c.key.z) * 256.0f + 256.0f};
        if (!contains(c.bounds_min, c.bounds_max, cell_max)) {
            return unexpected("Chunk content bounds must include its cell");
        }
    }

    // A second pass is needed because a dependency may name a chunk later in the document, and
    // chunk_ids is complete only now. The listed set is cleared for each chunk, so several chunks
    // may share a dependency. Two chunks may also name each other.
    std::unordered_set<std::string_view> listed;
    for (const ChunkDescriptor& c : chunks) {
        listed.clear();
        for (const std::string& dependency : c.dependencies) {
            if (dependency == c.id || !chunk_ids.contains(dependency) ||
                !listed.insert(dependency).second) {
                return unexpected("Unknown, duplicate or self chunk dependency");
            }
        }
    }

    // Chunks need not cover the whole atlas, but the cell holding the spawn must be listed.
    auto spawn_key = ChunkKey::from_position(spawn_point);
    if (!spawn_key || !chunk_keys.contains(*spawn_key))
        return unexpected("Atlas has no spawn chunk");
    return {};
}

// The result points into chunks and is valid only while that vector is left unchanged.
const ChunkDescriptor* WorldAtlas::chunk(std::string_view id) const {
    for (const ChunkDescriptor& c : chunks) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

}  // namespace kovali::world_contract::regions
