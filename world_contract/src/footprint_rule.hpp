#pragma once
// The footprint rule for a placement of one chunk that has passed its own checks.
#include <expected>
#include <string>

#include "kovali/world_contract/world_chunk.hpp"

namespace kovali::world_contract::regions::detail {

// `owner` is the index's chunk for its own key, the placement lies in the owner's cell and
// `asset` is its catalogue asset.
std::expected<void, std::string> validate_owned_footprint(const ChunkIndex& index,
                                                          const ChunkDescriptor& owner,
                                                          const Placement& placement,
                                                          const ModuleAsset& asset);

}  // namespace kovali::world_contract::regions::detail
