#include "kovali/world/world_chunk.hpp"

#include <cmath>
#include <unordered_set>

#include "json_records.hpp"
#include "kovali/world/sha256.hpp"

namespace kovali::world::regions {

std::expected<WorldChunk, std::string> WorldChunk::read(std::string_view bytes) {
    return read_document<WorldChunk>(bytes);
}

std::expected<void, std::string> WorldChunk::validate(const WorldAtlas& atlas,
                                                      const AssetCatalog& catalog) const {
    using std::unexpected;
    const ChunkDescriptor* descriptor = atlas.chunk(id);
    if (descriptor == nullptr)
        return unexpected("Chunk not listed in atlas");
    if (schema_version != 1 || world_id != atlas.world_id || revision != atlas.revision ||
        key != descriptor->key || placements.size() != descriptor->placement_count ||
        placements.size() > 2048) {
        return unexpected("Chunk schema/world/revision/key/count mismatch");
    }

    std::unordered_set<std::string_view> asset_ids;
    asset_ids.reserve(catalog.assets.size());
    for (const ModuleAsset& asset : catalog.assets)
        asset_ids.insert(asset.id);

    std::unordered_set<std::uint32_t> seen;
    seen.reserve(placements.size());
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
        if (!asset_ids.contains(p.asset_id))
            return unexpected("Unknown chunk asset");
        if (!contains(descriptor->bounds_min, descriptor->bounds_max, {t.x, t.z})) {
            return unexpected("Placement pivot outside declared bounds");
        }
    }
    return validate_placement_footprints(atlas, catalog, placements);
}

std::expected<WorldChunk, std::string> decode_world_chunk(std::string_view body,
                                                          const ChunkDescriptor& requested,
                                                          const WorldAtlas& atlas,
                                                          const AssetCatalog& catalog) {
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
    if (auto ok = chunk->validate(atlas, catalog); !ok)
        return unexpected(std::move(ok.error()));
    return chunk;
}

}  // namespace kovali::world::regions
