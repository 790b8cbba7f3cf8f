#pragma once
// The lattice hash and tileable value noise behind the surface-detail maps and the foliage.

#include <cstdint>

namespace kovali::surface_detail {

// A float in [0, 1] for a lattice point.
float lattice_value(std::uint32_t x, std::uint32_t y, std::uint32_t seed);

// Smoothly interpolated lattice values; repeats every `cells` lattice cells, so it tiles over
// the unit square whenever u and v are scaled by whole numbers.
float tile_noise(float u, float v, std::uint32_t cells, std::uint32_t seed);

// Truncation toward zero, saturating: negative and NaN give 0.
std::uint32_t to_u32(float f);

}  // namespace kovali::surface_detail
