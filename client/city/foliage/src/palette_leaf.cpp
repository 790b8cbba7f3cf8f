#include "kovali/city/palette_leaf.hpp"

#include <cmath>

namespace kovali::foliage {

namespace {

// The leaf cells of the palette, in pixels of the 2048 x 2048 texture.
bool inside(const Uv& uv) {
    const float x = uv[0] * 2048.0f;
    const float y = uv[1] * 2048.0f;
    return std::isfinite(x) && std::isfinite(y) && x >= 767.5f && x <= 1408.5f && y >= 255.5f &&
           y <= 384.5f;
}

}  // namespace

bool palette_leaf(const Uv& uv0, const Uv& uv1, const Uv& uv2) {
    return inside(uv0) && inside(uv1) && inside(uv2);
}

}  // namespace kovali::foliage
