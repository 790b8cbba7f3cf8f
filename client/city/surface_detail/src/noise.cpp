/*
 * Blends hashed lattice values into smooth noise that repeats after a whole number of cells; the
 * functions keep no state.
 */
#include "kovali/city/noise.hpp"

#include <cmath>

namespace kovali::surface_detail {

namespace {

float fade(float t) {
    return (3.0f - 2.0f * t) * t * t;
}

float lerp(float p, float q, float t) {
    return (q - p) * t + p;
}

}  // namespace

// The range checks come first because casting NaN or a value outside the 32-bit range is undefined
// in C++.
std::uint32_t to_u32(float f) {
    if (!(f > 0.0f)) {
        return 0;
    }
    if (f >= 4294967296.0f) {
        return 4294967295U;
    }
    return static_cast<std::uint32_t>(f);
}

float lattice_value(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    return lattice_value(x, y, 0, seed);
}

float tile_noise(float u, float v, std::uint32_t cells, std::uint32_t seed) {
    // The remainders below would otherwise divide by zero.
    if (cells == 0) {
        return 0.0f;
    }
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    const float floor_x = std::floor(x);
    const float floor_y = std::floor(y);
    const std::uint32_t ix = to_u32(floor_x);
    const std::uint32_t iy = to_u32(floor_y);
    const float fx = x - floor_x;
    const float fy = y - floor_y;
    // Wrapping the corners joins the last cell to the first: with 8 cells and u = 0.95, x is 7.6,
    // so the corners are 7 and 0 and the blend starts from 0.6.
    const std::uint32_t x0 = ix % cells;
    const std::uint32_t x1 = (ix + 1U) % cells;
    const std::uint32_t y0 = iy % cells;
    const std::uint32_t y1 = (iy + 1U) % cells;
    const float a = lerp(lattice_value(x0, y0, seed), lattice_value(x1, y0, seed), fade(fx));
    const float b = lerp(lattice_value(x0, y1, seed), lattice_value(x1, y1, seed), fade(fx));
    return lerp(a, b, fade(fy));
}

}  // namespace kovali::surface_detail
