#pragma once
// The leaf area of the shared 2048 x 2048 colour palette texture.

#include <array>

namespace kovali::foliage {

using Uv = std::array<float, 2>;

// Whether all three texture coordinates of a triangle lie in the leaf area (edges included).
bool palette_leaf(const Uv& uv0, const Uv& uv1, const Uv& uv2);

}  // namespace kovali::foliage
