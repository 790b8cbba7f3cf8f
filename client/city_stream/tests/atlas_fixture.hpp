/*
 * Expands a short list of cells into a whole atlas, so that a test states only positions,
 * placement counts and dependencies while the rest gets fixed values. The chunks keep the order of
 * the list.
 */
#pragma once
// Regional atlases built in code: one chunk per listed 256 m cell, its rectangle the whole cell.

#include <cstdint>
#include <string>
#include <vector>

#include "kovali/world_contract/atlas.hpp"

namespace city_test {

struct CellSpec {
    std::int32_t x = 0;
    std::int32_t z = 0;
    // A cell given by position alone has one placement, so its download must be resolved with a
    // count of 1.
    std::uint32_t placements = 1;
    std::vector<std::string> dependencies = {};
};

inline kovali::world_contract::regions::WorldAtlas atlas_of(const std::vector<CellSpec>& cells,
                                                            std::string revision = "r1") {
    using namespace kovali::world_contract;
    regions::WorldAtlas atlas;
    atlas.schema_version = 1;
    atlas.world_id = "harbor";
    atlas.revision = std::move(revision);
    atlas.chunk_size_m = 256.0f;
    atlas.spawn = {128.0f, 0.0f, 128.0f};
    atlas.ground_half_size = 4096.0f;
    atlas.bounds_min = {-4096.0f, -4096.0f};
    atlas.bounds_max = {4096.0f, 4096.0f};
    for (const CellSpec& cell : cells) {
        regions::ChunkDescriptor chunk;
        chunk.key = {cell.x, cell.z};
        // The id comes from the key, which has to be set first, and the path from the id: cell
        // (-1, 0) gives c_-1_0.
        chunk.id = chunk.key.id();
        chunk.path = "chunks/" + chunk.id + ".json";
        chunk.sha256 = std::string(64, '0');
        chunk.bytes = 100;
        chunk.placement_count = cell.placements;
        // Cell (-1, 0) spans x -256 to 0 and shares that edge with cell (0, 0).
        chunk.bounds_min = {cell.x * 256.0f, cell.z * 256.0f};
        chunk.bounds_max = {cell.x * 256.0f + 256.0f, cell.z * 256.0f + 256.0f};
        chunk.dependencies = cell.dependencies;
        atlas.chunks.push_back(std::move(chunk));
    }
    return atlas;
}

}  // namespace city_test
