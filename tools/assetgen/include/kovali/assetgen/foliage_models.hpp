#pragma once
// Plants for the demo city and test fixtures: leaf meshes under the foliage material names the
// client rounds into lumps.

#include <glm/glm.hpp>

#include "kovali/assetgen/glb_builder.hpp"

namespace kovali::assetgen {

// A bush of size (x, y, z) standing on the origin: a short trunk and, in one "NT_Leaves" mesh,
// three overlapping leaf boxes that share no corner, so each becomes a lump of its own.
[[nodiscard]] Bytes bush_model(glm::vec3 size);

}  // namespace kovali::assetgen
