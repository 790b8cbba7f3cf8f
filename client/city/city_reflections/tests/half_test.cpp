// Half floats: exact widening, and narrowing rounded to nearest with ties to even.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kovali/city/half.hpp"

namespace {

namespace cr = kovali::city_reflections;

TEST(Half, EveryFiniteHalfSurvivesTheRoundTrip) {
    for (std::uint32_t h = 0; h < 0x10000; ++h) {
        const auto half = static_cast<std::uint16_t>(h);
        const float f = cr::half_to_float(half);
        if (std::isnan(f)) {
            EXPECT_TRUE(std::isnan(cr::half_to_float(cr::float_to_half(f))));
            continue;
        }
        ASSERT_EQ(cr::float_to_half(f), half) << h;
    }
}

TEST(Half, NarrowingRoundsToNearestTiesToEven) {
    struct Row {
        float value;
        std::uint16_t half;
    };
    const Row rows[] = {
        {1.0F, 0x3C00},
        {-2.0F, 0xC000},
        {1.0F + 1.0F / 2048.0F, 0x3C00},                    // tie: down to even
        {1.0F + 3.0F / 2048.0F, 0x3C02},                    // tie: up to even
        {1.0F + 1.0F / 2048.0F + 1.0F / 65536.0F, 0x3C01},  // above the tie
        {65504.0F, 0x7BFF},
        {65519.0F, 0x7BFF},
        {65520.0F, 0x7C00},  // rounds to infinity
        {std::ldexp(1.0F, -24), 0x0001},
        {std::ldexp(1.0F, -25), 0x0000},  // tie: to even zero
        {std::ldexp(1.5F, -25), 0x0001},
        {std::ldexp(1023.5F, -24), 0x0400},  // carries into the smallest normal
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-0.0F, 0x8000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cr::float_to_half(row.value), row.half) << row.value;
    }
    EXPECT_EQ(cr::float_to_half(std::numeric_limits<float>::quiet_NaN()) & 0x7C00U, 0x7C00U);
    EXPECT_NE(cr::float_to_half(std::numeric_limits<float>::quiet_NaN()) & 0x3FFU, 0U);
}

}  // namespace
