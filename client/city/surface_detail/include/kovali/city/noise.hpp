#pragma once
// The lattice hash and tileable value noise behind the surface-detail maps and the foliage.

#include <cstdint>

namespace kovali::surface_detail {

// A float in [0, 1] for a lattice point.
float lattice_value(std::uint32_t x, std::uint32_t y, std::uint32_t seed);
// The same hash over a 3D lattice; z = 0 gives the 2D value. Inline: the foliage noise calls it
// for eight corners of every lump vertex.
inline float lattice_value(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t seed) {
    std::uint32_t h =
        (x * 0x8DA6B343U) ^ (y * 0xD8163841U) ^ (z * 0xCB1AB31FU) ^ (seed * 0x9E3779B9U);
    h ^= h >> 15;
    h *= 0x2C1B3C6DU;
    h ^= h >> 12;
    return static_cast<float>(h & 0xFFFFU) / 65535.0f;
}

// Smoothly interpolated lattice values; repeats every `cells` lattice cells, so it tiles over
// the unit square whenever u and v are scaled by whole numbers.
float tile_noise(float u, float v, std::uint32_t cells, std::uint32_t seed);

// Truncation toward zero, saturating: negative and NaN give 0.
std::uint32_t to_u32(float f);

}  // namespace kovali::surface_detail
