/*
 * Holds the lattice hash, the tile noise built on it and the float-to-unsigned conversion to fixed
 * numbers and to properties such as repetition and range. The hash is compared exactly, as a whole
 * count over 65535, while noise between lattice points gets a tolerance.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kovali/city/noise.hpp"

namespace {

using kovali::surface_detail::lattice_value;
using kovali::surface_detail::tile_noise;
using kovali::surface_detail::to_u32;

// The reference values are written to seven significant digits.
TEST(Noise, ReferenceValues) {
    EXPECT_EQ(lattice_value(0, 0, 7), 63770.0f / 65535.0f);
    EXPECT_NEAR(lattice_value(0, 0, 7), 0.9730678, 5e-8);
    EXPECT_EQ(lattice_value(1, 2, 3), 24037.0f / 65535.0f);
    EXPECT_NEAR(lattice_value(1, 2, 3), 0.3667811, 5e-8);
    EXPECT_NEAR(tile_noise(0.3f, 0.7f, 8, 5), 0.2704777, 5e-8);
}

TEST(Noise, ThreeDimensionalLatticeAgreesAtZeroDepth) {
    EXPECT_EQ(lattice_value(0, 0, 0, 7), lattice_value(0, 0, 7));
    EXPECT_EQ(lattice_value(1, 2, 0, 3), lattice_value(1, 2, 3));
    EXPECT_NE(lattice_value(1, 2, 1, 3), lattice_value(1, 2, 3));
    // A lump seed whose bits are those of 1.0f.
    EXPECT_NEAR(lattice_value(0x3F800000U, 3, 5, 11), 0.3117113, 5e-8);
}

TEST(Noise, ConversionSaturates) {
    struct Case {
        float f;
        std::uint32_t expected;
    };
    // Floats just below 2^32 lie 256 apart, so 4294967040 is the last one that fits. The next,
    // 4294967296, is out of range, where a plain cast would be undefined behaviour.
    const Case cases[] = {
        {-1.5f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {3.99f, 3},
        {4294967040.0f, 4294967040U},
        {4294967296.0f, 4294967295U},
        {std::numeric_limits<float>::infinity(), 4294967295U},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_u32(c.f), c.expected) << c.f;
    }
}

TEST(Noise, RepeatsEveryPeriodAndStaysInRange) {
    for (std::uint32_t cells : {4U, 8U, 64U}) {
        for (float v : {0.1f, 0.37f, 0.8f}) {
            for (float u : {0.0f, 0.25f, 0.6f}) {
                const float a = tile_noise(u, v, cells, 17);
                // Adding 1 rounds away low bits of u, and the cell count magnifies that error,
                // hence a tolerance instead of equality.
                EXPECT_NEAR(tile_noise(u + 1.0f, v, cells, 17), a, 1e-4);
                EXPECT_NEAR(tile_noise(u, v + 1.0f, cells, 17), a, 1e-4);
                EXPECT_GE(a, 0.0f);
                EXPECT_LE(a, 1.0f);
            }
        }
    }
    // The lattice points themselves are the hash values.
    EXPECT_EQ(tile_noise(0.0f, 0.0f, 8, 5), lattice_value(0, 0, 5));
    // Zero cells is a valid input and gives 0, not the hash of the corner.
    EXPECT_EQ(tile_noise(0.0f, 0.0f, 0, 5), 0.0f);
}

}  // namespace
