#pragma once
// World chunk files: the gate every downloaded chunk passes before its placements are used.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/city_manifest.hpp"

namespace kovali::world_contract::regions {

// Largest chunk file accepted, in bytes.
inline constexpr std::size_t kMaxChunkBytes = 524'288;

using ChunkLookup = std::unordered_map<ChunkKey, const ChunkDescriptor*>;

// The lookups the chunk checks need over an installed atlas and catalogue: chunks by key and
// assets by id, each the first in document order. Building them costs a pass over up to 65,536
// chunks; callers that check many chunks against one atlas keep an index beside it. It borrows
// both documents, which must outlive it.
class ChunkIndex {
  public:
    ChunkIndex(const WorldAtlas& atlas, const AssetCatalog& catalog);

    const WorldAtlas& atlas() const { return *atlas_; }
    const ChunkDescriptor* cell(ChunkKey key) const;
    const ModuleAsset* asset(std::string_view id) const;

  private:
    // Open addressing over power-of-two tables, at most half full; an empty slot is null.
    struct CellSlot {
        ChunkKey key;
        const ChunkDescriptor* chunk = nullptr;
    };
    struct AssetSlot {
        std::uint32_t hash = 0;    // low bits of the id's hash
        std::uint32_t number = 0;  // 1 + the asset's place in the catalogue; 0: empty
    };
    const WorldAtlas* atlas_;
    const AssetCatalog* catalog_;
    std::vector<CellSlot> cells_;
    int cell_shift_ = 63;
    std::vector<AssetSlot> assets_;  // small slots, so the table stays in cache
};

struct WorldChunk {
    std::uint32_t schema_version = 0;
    std::string world_id;
    std::string revision;
    std::string id;
    ChunkKey key;
    std::vector<Placement> placements;
    friend bool operator==(const WorldChunk&, const WorldChunk&) = default;

    static std::expected<WorldChunk, std::string> read(std::string_view bytes);

    // Against an already validated atlas and catalogue (neither is validated again).
    std::expected<void, std::string> validate(const WorldAtlas& atlas,
                                              const AssetCatalog& catalog) const;
    // The same checks with lookups built once for the atlas and catalogue.
    std::expected<void, std::string> validate(const ChunkIndex& index) const;
};

// Checks the body's size and SHA-256 against the requested descriptor, reads it, checks that
// it is the chunk asked for, then validates it.
std::expected<WorldChunk, std::string> decode_world_chunk(std::string_view body,
                                                          const ChunkDescriptor& requested,
                                                          const WorldAtlas& atlas,
                                                          const AssetCatalog& catalog);
std::expected<WorldChunk, std::string> decode_world_chunk(std::string_view body,
                                                          const ChunkDescriptor& requested,
                                                          const ChunkIndex& index);

// Every cell a placed collider overlaps must be listed and, when it is not the owner's own
// cell, name the owning chunk among its dependencies.
std::expected<void, std::string> validate_placement_footprints(
    const WorldAtlas& atlas, const AssetCatalog& catalog, std::span<const Placement> placements);
std::expected<void, std::string> validate_placement_footprints(
    const ChunkIndex& index, std::span<const Placement> placements);

// The footprint check of one collider of one placement owned by `owner`.
std::expected<void, std::string> validate_box_coverage(const ChunkLookup& lookup,
                                                       const ChunkDescriptor& owner,
                                                       const Placement& placement,
                                                       const Vec3& center,
                                                       const Vec3& half_extents);

}  // namespace kovali::world_contract::regions
