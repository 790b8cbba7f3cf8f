/*
 * Blends values fixed at whole-number lattice points into smooth 3D noise. The point is floored to
 * find its cell, lattice_value supplies a value for each of the eight corners, and lerp reduces
 * them along x, then y, then z. No state is kept, so equal input and seed give equal output.
 */
#include "kovali/city/leaf_noise.hpp"

#include <cmath>
#include <limits>

#include "kovali/city/noise.hpp"

namespace kovali::foliage {

namespace {

float lerp(float p, float q, float t) {
    return (q - p) * t + p;
}

// Saturating, NaN gives 0; returned as its 32-bit pattern so that + 1 wraps.
std::uint32_t lattice_coordinate(float floored) {
    if (std::isnan(floored)) {
        return 0;
    }
    // Converting a float outside the int32 range is undefined, so both ends are caught before the
    // cast.
    if (floored <= -2147483648.0f) {
        return static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::min());
    }
    if (floored >= 2147483648.0f) {
        return static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(floored));
}

}  // namespace

float noise(const std::array<float, 3>& p, std::uint32_t seed) {
    std::array<std::uint32_t, 3> i{};
    std::array<float, 3> w{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float floored = std::floor(p[axis]);
        i[axis] = lattice_coordinate(floored);
        const float f = p[axis] - floored;
        // Smoothstep has zero slope at 0 and 1, which hides the cell borders: f = 0.25 gives 2.5 *
        // 0.0625 = 0.15625.
        w[axis] = (3.0f - 2.0f * f) * f * f;
    }
    const auto corner = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        return surface_detail::lattice_value(i[0] + a, i[1] + b, i[2] + c, seed);
    };
    const float x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), w[0]);
    const float x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), w[0]);
    const float x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), w[0]);
    const float x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), w[0]);
    const float y0 = lerp(x00, x10, w[1]);
    const float y1 = lerp(x01, x11, w[1]);
    return lerp(y0, y1, w[2]);
}

}  // namespace kovali::foliage
