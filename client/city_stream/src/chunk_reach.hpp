#pragma once
// The chunks of an atlas within reach of a ground point, for several radii in one pass.
//
// Each list holds what `WorldAtlas::desired_chunks` gives for its radius (the chunks whose
// rectangle lies within it and the atlas chunks their dependencies name, each id once), as
// descriptors and in no particular order. `desired_chunks` builds an id map of the whole atlas
// on every call, about 20 ms at 65,536 chunks; a planning pass here needs two radii every 0.2 s,
// so the chunks are walked once and only the dependency ids are looked up.

#include <span>
#include <vector>

#include "kovali/world/atlas.hpp"

namespace chunk_interest::detail {

using Reach = std::vector<const kovali::world::regions::ChunkDescriptor*>;

[[nodiscard]] std::vector<Reach> chunks_in_reach(const kovali::world::regions::WorldAtlas& atlas,
                                                 kovali::world::GroundPoint point,
                                                 std::span<const float> radii);

}  // namespace chunk_interest::detail
