/*
 * Reads chunk documents and checks them against an atlas and an asset catalog; decode_world_chunk
 * joins both steps for a received body, testing size and hash before it parses. ChunkIndex answers
 * the lookups from two open-addressed tables, chunk key to descriptor and asset id to catalog
 * asset. It keeps pointers into the atlas and the catalog, so both must outlive it and stay
 * unchanged. The overloads that take an atlas and a catalog build a new index per call, so share
 * one index when decoding many chunks.
 */
#include "kovali/world_contract/world_chunk.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "chunk_reader.hpp"
#include "footprint_rule.hpp"
#include "json_records.hpp"
#include "kovali/world_contract/sha256.hpp"

namespace kovali::world_contract::regions {

namespace detail {

std::expected<WorldChunk, std::string> read_chunk_document(std::string_view bytes) {
    return read_document<WorldChunk>(bytes);
}

}  // namespace detail

// If the plain reader yields nothing, the same bytes go through the document reader, so an error
// returned here is always the document reader's.
std::expected<WorldChunk, std::string> WorldChunk::read(std::string_view bytes) {
    if (auto plain = detail::read_plain_chunk(bytes))
        return std::move(*plain);
    return detail::read_chunk_document(bytes);
}

namespace {

// At least twice the entries, rounded up to a power of two: 5 entries give 16 slots, 0 give 2. The
// power of two lets a mask wrap the probe, and the spare half guarantees an empty slot to end it.
// The minimum of 2 keeps the shift at 63 or less, as shifting a 64-bit value by 64 is undefined.
std::size_t table_size(std::size_t entries) {
    return std::bit_ceil(std::max<std::size_t>(2 * entries, 2));
}

// Fibonacci hashing: the top bits of the product index the table.
std::uint64_t spread(std::uint64_t bits) {
    return bits * 0x9E3779B97F4A7C15ull;
}

// The casts through uint32 stop a negative z from filling the upper half with ones: x = 1, z = -1
// gives 0x00000001FFFFFFFF.
std::uint64_t cell_bits(ChunkKey key) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.x)) << 32) |
           static_cast<std::uint32_t>(key.z);
}

// The ids of one chunk's placements seen so far, none of them 0.
class IdSet {
  public:
    explicit IdSet(std::size_t entries)
        : slots_(table_size(entries)), shift_(64 - std::countr_zero(slots_.size())) {}

    // Returns false for an id already present. An empty slot holds 0, so callers must refuse id 0
    // beforehand, and they must not insert more ids than the constructor was told of, or the probe
    // could run without end.
    bool insert(std::uint32_t id) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = spread(id) >> shift_;; i = (i + 1) & mask) {
            if (slots_[i] == id)
                return false;
            if (slots_[i] == 0) {
                slots_[i] = id;
                return true;
            }
        }
    }

  private:
    // Must stay declared before shift_, whose initializer reads its size; 16 slots give a shift of
    // 60.
    std::vector<std::uint32_t> slots_;
    int shift_;
};

}  // namespace

ChunkIndex::ChunkIndex(const WorldAtlas& atlas, const AssetCatalog& catalog)
    : atlas_(&atlas), catalog_(&catalog) {
    cells_.resize(table_size(atlas.chunks.size()));
    cell_shift_ = 64 - std::countr_zero(cells_.size());
    const std::size_t cell_mask = cells_.size() - 1;
    for (const ChunkDescriptor& c : atlas.chunks) {
        for (std::size_t i = spread(cell_bits(c.key)) >> cell_shift_;; i = (i + 1) & cell_mask) {
            if (cells_[i].chunk == nullptr) {
                cells_[i] = {c.key, &c};
                break;
            }
            if (cells_[i].key == c.key)
                break;  // keeps the first of repeated keys
        }
    }
    assets_.resize(table_size(catalog.assets.size()));
    const std::size_t asset_mask = assets_.size() - 1;
    for (std::size_t n = 0; n < catalog.assets.size(); ++n) {
        const std::string& id = catalog.assets[n].id;
        const std::size_t hash = std::hash<std::string_view>{}(id);
        for (std::size_t i = hash & asset_mask;; i = (i + 1) & asset_mask) {
            AssetSlot& slot = assets_[i];
            if (slot.number == 0) {
                // The number is the position plus one, so that 0 can mean an empty slot. The low
                // 32 bits of the hash spare a string comparison when they differ; when they agree,
                // the id itself still decides.
                slot = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(n + 1)};
                break;
            }
            if (slot.hash == static_cast<std::uint32_t>(hash) &&
                catalog.assets[slot.number - 1].id == id) {
                break;  // keeps the first of repeated ids
            }
        }
    }
}

// An empty slot ends the probe and its null chunk is the answer for a key that is not listed.
const ChunkDescriptor* ChunkIndex::cell(ChunkKey key) const {
    const std::size_t mask = cells_.size() - 1;
    for (std::size_t i = spread(cell_bits(key)) >> cell_shift_;; i = (i + 1) & mask) {
        if (cells_[i].chunk == nullptr || cells_[i].key == key)
            return cells_[i].chunk;
    }
}

// Must hash and step exactly as the constructor does, or stored ids would not be found.
const ModuleAsset* ChunkIndex::asset(std::string_view id) const {
    const std::size_t hash = std::hash<std::string_view>{}(id);
    const std::size_t mask = assets_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const AssetSlot& slot = assets_[i];
        if (slot.number == 0)
            return nullptr;
        const ModuleAsset& asset = catalog_->assets[slot.number - 1];
        if (slot.hash == static_cast<std::uint32_t>(hash) && asset.id == id)
            return &asset;
    }
}

std::expected<void, std::string> WorldChunk::validate(const WorldAtlas& atlas,
                                                      const AssetCatalog& catalog) const {
    // The temporary index lives until the full expression ends, so it outlasts the inner call.
    return validate(ChunkIndex(atlas, catalog));
}

std::expected<void, std::string> WorldChunk::validate(const ChunkIndex& index) const {
    using std::unexpected;
    const WorldAtlas& atlas = index.atlas();
    // A validated atlas names each chunk after its unique key: find it by key, not by scanning.
    const ChunkDescriptor* owner = index.cell(key);
    // If the cell's descriptor bears another id, looking up by id tells an unlisted chunk from one
    // that is listed under a different key, which the next check refuses.
    const ChunkDescriptor* descriptor =
        owner != nullptr && owner->id == id ? owner : atlas.chunk(id);
    if (descriptor == nullptr)
        return unexpected("Chunk not listed in atlas");
    if (schema_version != 1 || world_id != atlas.world_id || revision != atlas.revision ||
        key != descriptor->key || placements.size() != descriptor->placement_count ||
        placements.size() > 2048) {
        return unexpected("Chunk schema/world/revision/key/count mismatch");
    }

    // The pivot's cell is this chunk's (ChunkKey::from_position) when it lies in [256 k,
    // 256 k + 256) on both axes: scaling a float by 256 is exact in double.
    const double cell_x = key.x * 256.0, cell_z = key.z * 256.0;
    IdSet seen(placements.size());
    // The footprint rule runs beside the placement checks while the asset is at hand, but its
    // first failure is reported only once every placement has passed its own checks.
    std::expected<void, std::string> footprints;
    for (const Placement& p : placements) {
        const Vec3& t = p.translation;
        // The order matters: the lower id limit keeps 0 out of the set, and short-circuiting skips
        // the rest once a test fails. For key.x = -1, x may run from -256 up to but not including
        // 0.
        bool owned = p.id >= 1'000'000 && p.id != 2'000'001 && p.id != 2'000'002 &&
                     seen.insert(p.id) && p.yaw_quarters <= 3 && finite_vector(t, 10000.0f) &&
                     std::fabs(t.y) <= 4096.0f && cell_x <= t.x && t.x < cell_x + 256.0 &&
                     cell_z <= t.z && t.z < cell_z + 256.0;
        if (!owned)
            return unexpected("Invalid, duplicate or wrongly owned placement");
        const ModuleAsset* asset = index.asset(p.asset_id);
        if (asset == nullptr)
            return unexpected("Unknown chunk asset");
        if (!contains(descriptor->bounds_min, descriptor->bounds_max, {t.x, t.z})) {
            return unexpected("Placement pivot outside declared bounds");
        }
        // Every placement checked here lies in this chunk's own cell, so the footprint rule
        // needs only its colliders (validate_placement_footprints would repeat the checks).
        if (owner != nullptr && footprints)
            footprints = detail::validate_owned_footprint(index, *owner, p, *asset);
    }
    if (owner == nullptr)
        return unexpected("Unlisted footprint owner cell");
    return footprints;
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
    // Repeated because callers with their own index come here directly.
    if (body.size() > kMaxChunkBytes || body.size() != requested.bytes) {
        return unexpected("Chunk response byte budget/count mismatch");
    }
    // The hash covers the raw bytes, so it is compared before parsing and altered content never
    // reaches the reader.
    if (sha256_hex(body) != requested.sha256)
        return unexpected("Chunk content hash mismatch");
    auto chunk = WorldChunk::read(body);
    if (!chunk)
        return unexpected(std::move(chunk.error()));
    // A well-formed chunk can still be a different one from the one asked for.
    if (chunk->id != requested.id || chunk->key != requested.key) {
        return unexpected("Chunk response does not match request");
    }
    if (auto ok = chunk->validate(index); !ok)
        return unexpected(std::move(ok.error()));
    return chunk;
}

}  // namespace kovali::world_contract::regions
