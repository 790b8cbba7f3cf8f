#include "kovali/world/world_chunk.hpp"

#include <cmath>
#include <unordered_set>

#include "chunk_reader.hpp"
#include "json_records.hpp"
#include "kovali/world/sha256.hpp"

namespace kovali::world::regions {

namespace detail {

std::expected<WorldChunk, std::string> read_chunk_document(std::string_view bytes) {
    return read_document<WorldChunk>(bytes);
}

}  // namespace detail

std::expected<WorldChunk, std::string> WorldChunk::read(std::string_view bytes) {
    if (auto plain = detail::read_plain_chunk(bytes))
        return std::move(*plain);
    return detail::read_chunk_document(bytes);
}

ChunkIndex::ChunkIndex(const WorldAtlas& atlas, const AssetCatalog& catalog) : atlas_(&atlas) {
    cells_.reserve(atlas.chunks.size());
    for (const ChunkDescriptor& c : atlas.chunks) {
        cells_.emplace(c.key, &c);  // keeps the first of repeated keys
    }
    assets_.reserve(catalog.assets.size());
    for (const ModuleAsset& a : catalog.assets)
        assets_.emplace(a.id, &a);
}

const ModuleAsset* ChunkIndex::asset(std::string_view id) const {
    auto found = assets_.find(id);
    return found == assets_.end() ? nullptr : found->second;
}

std::expected<void, std::string> WorldChunk::validate(const WorldAtlas& atlas,
                                                      const AssetCatalog& catalog) const {
    return validate(ChunkIndex(atlas, catalog));
}

std::expected<void, std::string> WorldChunk::validate(const ChunkIndex& index) const {
    using std::unexpected;
    const WorldAtlas& atlas = index.atlas();
    // A validated atlas names each chunk after its unique key: find it by key, not by scanning.
    const auto cell = index.cells().find(key);
    const ChunkDescriptor* descriptor =
        cell != index.cells().end() && cell->second->id == id ? cell->second : atlas.chunk(id);
    if (descriptor == nullptr)
        return unexpected("Chunk not listed in atlas");
    if (schema_version != 1 || world_id != atlas.world_id || revision != atlas.revision ||
        key != descriptor->key || placements.size() != descriptor->placement_count ||
        placements.size() > 2048) {
        return unexpected("Chunk schema/world/revision/key/count mismatch");
    }

    std::unordered_set<std::uint32_t> seen;
    seen.reserve(placements.size());
    std::vector<const ModuleAsset*> assets;
    assets.reserve(placements.size());
    for (const Placement& p : placements) {
        const Vec3& t = p.translation;
        bool owned = p.id >= 1'000'000 && p.id != 2'000'001 && p.id != 2'000'002 &&
                     seen.insert(p.id).second && p.yaw_quarters <= 3 &&
                     finite_vector(t, 10000.0f) && std::fabs(t.y) <= 4096.0f;
        if (owned) {
            auto cell = ChunkKey::from_position({t.x, t.z});
            owned = cell && *cell == key;
        }
        if (!owned)
            return unexpected("Invalid, duplicate or wrongly owned placement");
        const ModuleAsset* asset = index.asset(p.asset_id);
        if (asset == nullptr)
            return unexpected("Unknown chunk asset");
        if (!contains(descriptor->bounds_min, descriptor->bounds_max, {t.x, t.z})) {
            return unexpected("Placement pivot outside declared bounds");
        }
        assets.push_back(asset);
    }
    // Every placement passed the authoring checks above and lies in this chunk's own cell, so
    // the footprint rule needs only its colliders (validate_placement_footprints would repeat
    // those checks and lookups).
    const auto owner = index.cells().find(key);
    if (owner == index.cells().end())
        return unexpected("Unlisted footprint owner cell");
    for (std::size_t i = 0; i < placements.size(); ++i) {
        for (const BoxColliderSpec& box : assets[i]->colliders) {
            if (auto ok = validate_box_coverage(index.cells(), *owner->second, placements[i],
                                                box.center, box.half_extents);
                !ok) {
                return ok;
            }
        }
    }
    return {};
}

std::expected<WorldChunk, std::string> decode_world_chunk(std::string_view body,
                                                          const ChunkDescriptor& requested,
                                                          const WorldAtlas& atlas,
                                                          const AssetCatalog& catalog) {
    // The index is built only once the cheap checks have passed.
    if (body.size() > kMaxChunkBytes || body.size() != requested.bytes) {
        return std::unexpected("Chunk response byte budget/count mismatch");
    }
    return decode_world_chunk(body, requested, ChunkIndex(atlas, catalog));
}

std::expected<WorldChunk, std::string> decode_world_chunk(std::string_view body,
                                                          const ChunkDescriptor& requested,
                                                          const ChunkIndex& index) {
    using std::unexpected;
    if (body.size() > kMaxChunkBytes || body.size() != requested.bytes) {
        return unexpected("Chunk response byte budget/count mismatch");
    }
    if (sha256_hex(body) != requested.sha256)
        return unexpected("Chunk content hash mismatch");
    auto chunk = WorldChunk::read(body);
    if (!chunk)
        return unexpected(std::move(chunk.error()));
    if (chunk->id != requested.id || chunk->key != requested.key) {
        return unexpected("Chunk response does not match request");
    }
    if (auto ok = chunk->validate(index); !ok)
        return unexpected(std::move(ok.error()));
    return chunk;
}

}  // namespace kovali::world::regions
