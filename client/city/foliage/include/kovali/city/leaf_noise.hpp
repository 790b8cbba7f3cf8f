#pragma once
// Smooth 3D value noise that mottles and dents the foliage lumps.

#include <array>
#include <cstdint>

namespace kovali::foliage {

// In [0, 1]; lattice values at whole coordinates, smoothly interpolated between them.
float noise(const std::array<float, 3>& p, std::uint32_t seed);

}  // namespace kovali::foliage
