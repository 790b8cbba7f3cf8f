#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kovali/city/textures.hpp"

namespace {

using kovali::city_glow::paving_rgba;
using kovali::city_glow::water_shimmer_rgba;

std::vector<std::uint8_t> pixel(const std::vector<std::uint8_t>& rgba, std::size_t n, std::size_t x,
                                std::size_t y) {
    const auto at = rgba.begin() + static_cast<std::ptrdiff_t>((y * n + x) * 4);
    return {at, at + 4};
}

TEST(Paving, SlabsJointsAndBands) {
    const auto rgba = paving_rgba(512);
    ASSERT_EQ(rgba.size(), 512U * 512 * 4);
    EXPECT_EQ(pixel(rgba, 512, 0, 0), (std::vector<std::uint8_t>{149, 147, 143, 255}));
    // 32-pixel slabs: the joint darkens by 0.88, so a joint pixel is darker than its slab.
    const auto inside = pixel(rgba, 512, 40, 40);  // slab (1, 1): not a band
    const auto joint = pixel(rgba, 512, 32, 40);
    EXPECT_LT(joint[2], inside[2]);
    EXPECT_GE(inside[2], inside[0]);            // other slabs lean blue
    const auto band = pixel(rgba, 512, 40, 5);  // slab row 0 is a band
    EXPECT_GE(band[0], band[2]);                // bands lean red
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        ASSERT_EQ(rgba[i], 255);
    }
    EXPECT_EQ(paving_rgba(512), rgba);
}

TEST(Paving, SmallAndEmptySizes) {
    EXPECT_TRUE(paving_rgba(0).empty());
    // Below 32 pixels the slabs are one pixel, all joints: the same hashes at the same pixel
    // give the same bytes, only darker than the unjointed slab would be.
    const auto small = paving_rgba(8);
    ASSERT_EQ(small.size(), 8U * 8 * 4);
    EXPECT_EQ(pixel(small, 8, 0, 0), pixel(paving_rgba(512), 512, 0, 0));
}

TEST(WaterShimmer, WhiteWithBoundedAlpha) {
    const auto rgba = water_shimmer_rgba(128);
    ASSERT_EQ(rgba.size(), 128U * 128 * 4);
    std::uint8_t lo = 255;
    std::uint8_t hi = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        ASSERT_EQ(rgba[i], 255);
        ASSERT_EQ(rgba[i + 1], 255);
        ASSERT_EQ(rgba[i + 2], 255);
        lo = std::min(lo, rgba[i + 3]);
        hi = std::max(hi, rgba[i + 3]);
    }
    EXPECT_GE(lo, 13);
    EXPECT_LE(hi, 230);
    EXPECT_LT(lo, hi);
    EXPECT_TRUE(water_shimmer_rgba(0).empty());
}

}  // namespace
