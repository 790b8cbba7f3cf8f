#pragma once
// The footprint rule for the placements of one chunk, once each has passed its own checks.
#include <expected>
#include <span>
#include <string>

#include "kovali/world/world_chunk.hpp"

namespace kovali::world::regions::detail {

// `owner` is the index's chunk for its own key, every placement lies in the owner's cell and
// `assets[i]` is the catalogue asset of `placements[i]`.
std::expected<void, std::string> validate_owned_footprints(
    const ChunkIndex& index, const ChunkDescriptor& owner, std::span<const Placement> placements,
    std::span<const ModuleAsset* const> assets);

}  // namespace kovali::world::regions::detail
