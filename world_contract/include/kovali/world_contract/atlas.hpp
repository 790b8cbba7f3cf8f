#pragma once
// The world atlas of a regional world: regions, road connections and the chunk files, with
// the region and chunk queries.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/checks.hpp"

namespace kovali::world_contract::regions {

// The 256 m grid cell (x, z) of a chunk; its id text is "c_{x}_{z}".
struct ChunkKey {
    std::int32_t x = 0;
    std::int32_t z = 0;
    friend bool operator==(const ChunkKey&, const ChunkKey&) = default;

    // The cell holding a ground point, or none for a non-finite or out-of-range point.
    static std::optional<ChunkKey> from_position(GroundPoint point);
    std::string id() const;
};

struct WorldRegion {
    std::string id;
    std::string name;
    std::string kind;
    std::string art_profile;
    GroundPoint bounds_min;
    GroundPoint bounds_max;
    friend bool operator==(const WorldRegion&, const WorldRegion&) = default;
};

struct WorldConnection {
    std::string id;
    std::string from_region;
    std::string to_region;
    Vec3 position;
    float road_width_m = 0;
    friend bool operator==(const WorldConnection&, const WorldConnection&) = default;
};

struct ChunkDescriptor {
    std::string id;
    ChunkKey key;
    std::string path;
    std::string sha256;
    std::uint32_t bytes = 0;
    std::uint32_t placement_count = 0;
    GroundPoint bounds_min;
    GroundPoint bounds_max;
    std::vector<std::string> dependencies;
    friend bool operator==(const ChunkDescriptor&, const ChunkDescriptor&) = default;
};

struct WorldAtlas {
    std::uint32_t schema_version = 0;
    std::string world_id;
    std::string revision;
    float chunk_size_m = 0;
    Vec3 spawn;
    float ground_half_size = 0;
    GroundPoint bounds_min;
    GroundPoint bounds_max;
    std::vector<WorldRegion> regions;
    std::vector<WorldConnection> connections;
    std::vector<ChunkDescriptor> chunks;
    friend bool operator==(const WorldAtlas&, const WorldAtlas&) = default;

    static std::expected<WorldAtlas, std::string> read(std::string_view bytes);

    // Validates the regional catalogue first (its sentence passes unchanged), then the atlas.
    std::expected<void, std::string> validate(const AssetCatalog& catalog) const;

    // The first region in document order holding the point (minimum inclusive, maximum
    // exclusive, no tolerance), or null.
    const WorldRegion* region_at(GroundPoint point) const;

    // Ids of the chunks within `radius` of `center` (distance to their content rectangles) and
    // their direct dependencies, each once, nearest first; equal distances in byte order.
    std::vector<std::string> desired_chunks(GroundPoint center, float radius) const;

    // The descriptors behind `desired_chunks`, in its order; they point into `chunks`.
    std::vector<const ChunkDescriptor*> desired_chunk_descriptors(GroundPoint center,
                                                                  float radius) const;

    // The first descriptor whose id equals the text byte for byte (a linear scan), or null.
    const ChunkDescriptor* chunk(std::string_view id) const;
};

// The rectangle min..max widened by 0.02 m on every side holds the point (32-bit arithmetic).
bool contains(GroundPoint min, GroundPoint max, GroundPoint point);

// Finite corners within 10,000 m, min strictly below max on both axes.
bool valid_bounds(GroundPoint min, GroundPoint max);

// A display label: at most 256 bytes, not blank after trimming Unicode white space, no control
// character (below U+0020, U+007F-009F).
bool label(std::string_view text);

// Squared ground distance from the point to the chunk's content rectangle (0 inside).
float distance_sq(GroundPoint point, const ChunkDescriptor& chunk);

}  // namespace kovali::world_contract::regions

template <>
struct std::hash<kovali::world_contract::regions::ChunkKey> {
    std::size_t operator()(const kovali::world_contract::regions::ChunkKey& key) const noexcept {
        std::uint64_t packed =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.x)) << 32) |
            static_cast<std::uint32_t>(key.z);
        return std::hash<std::uint64_t>{}(packed * 0x9E3779B97F4A7C15ull);
    }
};
