/*
 * Checks noise against reference numbers, at whole-number points and far outside the 32-bit
 * lattice, and checks the borders of the palette area accepted by palette_leaf. Both are plain
 * functions, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kovali/city/leaf_noise.hpp"
#include "kovali/city/noise.hpp"
#include "kovali/city/palette_leaf.hpp"

namespace {

using kovali::foliage::noise;
using kovali::foliage::palette_leaf;

// The reference values are written to seven significant digits.
TEST(LeafNoise, ReferenceValues) {
    // At 0.5 every blend weight is 0.5, so this is the mean of the eight corners. The next point
    // covers a negative coordinate: -1.25 lies in cell -2 with fraction 0.75.
    EXPECT_NEAR(noise({0.5f, 0.5f, 0.5f}, 0), 0.4783531, 5e-8);
    EXPECT_NEAR(noise({-1.25f, 2.5f, 3.75f}, 7), 0.4796464, 5e-8);
}

TEST(LeafNoise, LatticePointsGiveTheirValues) {
    using kovali::surface_detail::lattice_value;
    // Exact equality holds because a zero weight makes lerp return its first argument unchanged.
    EXPECT_EQ(noise({2.0f, 3.0f, 4.0f}, 9), lattice_value(2, 3, 4, 9));
    // Negative cells take the integers' bit patterns.
    EXPECT_EQ(noise({-1.0f, 0.0f, -2.0f}, 9),
              lattice_value(static_cast<std::uint32_t>(-1), 0, static_cast<std::uint32_t>(-2), 9));
}

TEST(LeafNoise, StaysInRangeEvenAtTheEdgesOfTheLattice) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1e10 and 3e9 are beyond the int32 range, so the cell saturates and its upper neighbour wraps
    // round.
    const float points[][3] = {
        {0.1f, 0.7f, 0.3f}, {1e10f, -1e10f, 0.5f}, {3e9f, 3e9f, 3e9f}, {nan, 0.5f, 0.5f}};
    for (const auto& p : points) {
        const float v = noise({p[0], p[1], p[2]}, 3);
        if (std::isnan(p[0])) {
            continue;  // A NaN coordinate may carry through the blend; it must not crash.
        }
        EXPECT_GE(v, 0.0f) << p[0];
        EXPECT_LE(v, 1.0f) << p[0];
    }
}

TEST(PaletteLeaf, AllThreePointsMustLieInTheLeafArea) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float u, v;
        bool inside;
    };
    const Case cases[] = {
        {0.5f, 0.15f, true},                         // pixel 1024, 307.2
        {0.5f, 0.1f, false},                         // pixel 204.8
        {0.374f, 0.15f, false},                      // pixel 765.952
        {767.5f / 2048.0f, 255.5f / 2048.0f, true},  // edges included
        {1408.5f / 2048.0f, 384.5f / 2048.0f, true},
        {1408.6f / 2048.0f, 0.15f, false},
        {0.5f, 384.6f / 2048.0f, false},
        {nan, 0.15f, false},
        {0.5f, inf, false},
    };
    // The varied point goes in the first and then the third place, with the others at pixel (1024,
    // 307.2), so it alone decides.
    for (const Case& c : cases) {
        EXPECT_EQ(palette_leaf({c.u, c.v}, {0.5f, 0.15f}, {0.5f, 0.15f}), c.inside)
            << c.u << ", " << c.v;
        EXPECT_EQ(palette_leaf({0.5f, 0.15f}, {0.5f, 0.15f}, {c.u, c.v}), c.inside)
            << c.u << ", " << c.v;
    }
}

}  // namespace
