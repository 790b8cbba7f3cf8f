#pragma once
// Demo city models that show the city's level-of-detail and surface-detail features: a tree with
// three tagged levels of detail and a wall panel in the plain materials that get detail maps.

#include "kovali/assetgen/glb_builder.hpp"

namespace kovali::assetgen {

// A tree standing on the origin under a "Tree" node: "KOVALI_TREE_LOD0_tree" (a group of a
// trunk and a three-box crown), "KOVALI_TREE_LOD1_tree" (trunk and one crown box) and
// "KOVALI_TREE_LOD2_tree" (one box), `height` metres tall.
[[nodiscard]] Bytes tree_model(float height);

// A wall panel standing on the origin, 4 m wide, 3 m tall and 0.2 m deep, in "NTD_trim" with a
// "NTD_brass" strip along its top; its texture coordinates run half a unit per metre.
[[nodiscard]] Bytes trim_panel_model();

}  // namespace kovali::assetgen
