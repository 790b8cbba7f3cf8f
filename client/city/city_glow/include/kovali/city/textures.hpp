#pragma once
// The city's procedural textures: n x n pixels, rows from the top, RGBA bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kovali::city_glow {

// Ground paving: slabs of n / 16 pixels with joints, banded every fourth slab.
std::vector<std::uint8_t> paving_rgba(std::size_t n);
// The white water-shimmer texture; only alpha varies (13..230).
std::vector<std::uint8_t> water_shimmer_rgba(std::size_t n);

}  // namespace kovali::city_glow
