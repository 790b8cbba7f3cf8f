/*
 * Checks the detail maps at 512 x 512 against fixed reference bytes and against properties that
 * follow from the height field: where seams lie, that edges wrap, which way normals lean and how
 * glass is tinted. The fixture generates the four maps once, and its tests only read them. The
 * expected seam rows, columns and values are tied to both that size and the constants in `height`,
 * so changing either means working them out again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include "kovali/city/detail_maps.hpp"
#include "kovali/city/noise.hpp"

namespace {

using namespace kovali::surface_detail;

constexpr std::size_t kN = 512;
using Pixel = std::array<int, 4>;

// Widens the bytes to int, so differences can be negative and failures print as numbers.
Pixel at(const std::vector<std::uint8_t>& map, std::size_t row, std::size_t column) {
    const std::size_t i = (row * kN + column) * 4;
    return {map[i], map[i + 1], map[i + 2], map[i + 3]};
}

class DetailMaps : public testing::Test {
  protected:
    // Built once for the whole suite, since each map takes 262,144 pixels of noise; a per-test
    // set-up would repeat that for every case.
    static void SetUpTestSuite() {
        tone_ = new std::vector<std::uint8_t>(panel_tone(kN));
        normal_ = new std::vector<std::uint8_t>(panel_normal(kN));
        finish_ = new std::vector<std::uint8_t>(panel_finish(kN));
        glass_ = new std::vector<std::uint8_t>(glass_tone(kN));
    }
    static void TearDownTestSuite() {
        delete tone_;
        delete normal_;
        delete finish_;
        delete glass_;
    }
    static inline std::vector<std::uint8_t>* tone_ = nullptr;
    static inline std::vector<std::uint8_t>* normal_ = nullptr;
    static inline std::vector<std::uint8_t>* finish_ = nullptr;
    static inline std::vector<std::uint8_t>* glass_ = nullptr;
};

TEST(Height, ReferenceValues) {
    // Written to seven significant digits.
    EXPECT_NEAR(height(0.25f, 0.3f), 0.006919187, 5e-10);
    EXPECT_NEAR(height(0.5f, 0.3f), -0.9848236, 5e-8);
}

TEST_F(DetailMaps, ReferencePixels) {
    struct Case {
        const std::vector<std::uint8_t>* map;
        const char* name;
        std::size_t row;
        std::size_t column;
        Pixel expected;
    };
    // The points are chosen by place: (64, 100) is open panel, (64, 0) lies just right of a
    // vertical seam and so has low red, and (127, 300) lies just above a horizontal one and so has
    // low green.
    const Case cases[] = {
        {finish_, "finish", 0, 0, {255, 246, 255, 255}},
        {finish_, "finish", 64, 100, {255, 204, 255, 255}},
        {finish_, "finish", 511, 511, {255, 193, 255, 255}},
        {normal_, "normal", 64, 100, {121, 121, 254, 255}},
        {normal_, "normal", 64, 0, {19, 126, 194, 255}},
        {normal_, "normal", 127, 300, {125, 21, 197, 255}},
        {tone_, "tone", 64, 100, {245, 245, 245, 255}},
        {tone_, "tone", 0, 0, {209, 209, 209, 255}},
        {glass_, "glass", 3, 100, {250, 239, 228, 255}},
        {glass_, "glass", 0, 0, {183, 191, 198, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " (" << c.row << ", " << c.column << ")");
        EXPECT_EQ(at(*c.map, c.row, c.column), c.expected);
    }
}

TEST_F(DetailMaps, ChannelInvariants) {
    for (const auto* map : {tone_, normal_, finish_, glass_}) {
        // Must hold before the loop below, which indexes all four maps up to this size.
        ASSERT_EQ(map->size(), kN * kN * 4);
    }
    for (std::size_t i = 0; i < kN * kN * 4; i += 4) {
        for (const auto* map : {tone_, normal_, finish_, glass_}) {
            ASSERT_EQ((*map)[i + 3], 255);
        }
        ASSERT_EQ((*tone_)[i], (*tone_)[i + 1]);
        ASSERT_EQ((*tone_)[i], (*tone_)[i + 2]);
        ASSERT_EQ((*finish_)[i], 255);
        ASSERT_EQ((*finish_)[i + 2], 255);
    }
}

TEST_F(DetailMaps, SameSizeSameBytes) {
    EXPECT_EQ(panel_tone(kN), *tone_);
    EXPECT_EQ(glass_tone(kN), *glass_);
    // With n = 0 the pixel step is infinite, but no pixel is there to use it.
    EXPECT_TRUE(panel_normal(0).empty());
    EXPECT_EQ(panel_finish(3).size(), 36U);
}

// The seam term alone: the noise layers minus the height.
float seam_at(std::size_t row, std::size_t column) {
    // Repeats the noise terms of `height` with the same scales, cell counts and seeds; a change
    // there has to be made here too. On open panel the result is 0 but for rounding.
    const float u = (static_cast<float>(column) + 0.5f) / kN;
    const float v = (static_cast<float>(row) + 0.5f) / kN;
    const float noise =
        0.05f * tile_noise(u, 24.0f * v, 96, 7) + 0.03f * tile_noise(3.0f * u, 3.0f * v, 64, 11);
    return noise - height(u, v);
}

TEST(Height, SeamRowsAndColumnsAt512) {
    // A seam reaches 0.004 x 512 = 2.05 pixels to each side. Pixel centres lie 0.5, 1.5 and 2.5
    // pixels from the line, so two pixels on each side are touched, here around columns 0, 256 and
    // the wrap.
    const std::set<std::size_t> columns{0, 1, 254, 255, 256, 257, 510, 511};
    // Seams come every 128 rows, again with two pixels on each side.
    const std::set<std::size_t> rows{0,   1,   126, 127, 128, 129, 254, 255,
                                     256, 257, 382, 383, 384, 385, 510, 511};
    const std::set<std::size_t> half_pixel_columns{0, 255, 256, 511};
    for (std::size_t c = 0; c < kN; ++c) {
        const float s = seam_at(300, c);  // row 300 is clear of every horizontal seam
        if (columns.contains(c)) {
            EXPECT_GT(s, 1e-3f) << "column " << c;
        } else {
            EXPECT_NEAR(s, 0.0f, 1e-6f) << "column " << c;
        }
        if (half_pixel_columns.contains(c)) {
            // Half a pixel is 0.000977 of the tile; divided by 0.004 that is 0.244, and 1 - 0.244
            // squared gives 0.5713.
            EXPECT_NEAR(s, 0.571325f, 1e-5f) << "column " << c;
        }
    }
    for (std::size_t r = 0; r < kN; ++r) {
        // Column 100 is clear of the vertical seams, so only the horizontal ones show.
        const float s = seam_at(r, 100);
        if (rows.contains(r)) {
            EXPECT_GT(s, 1e-3f) << "row " << r;
        } else {
            EXPECT_NEAR(s, 0.0f, 1e-6f) << "row " << r;
        }
    }
}

// Largest difference in one colour channel between neighbouring pixels, alpha left out. With
// `at_edge` the pair is the last and the first column or row, so one step of `j` per line is
// enough.
int largest_step(const std::vector<std::uint8_t>& map, bool across_columns, bool at_edge) {
    int largest = 0;
    for (std::size_t i = 0; i < kN; ++i) {
        for (std::size_t j = 0; j + 1 < kN; ++j) {
            if (at_edge && j != 0) {
                break;
            }
            const std::size_t a = at_edge ? kN - 1 : j;
            const std::size_t b = at_edge ? 0 : j + 1;
            const Pixel p = across_columns ? at(map, i, a) : at(map, a, i);
            const Pixel q = across_columns ? at(map, i, b) : at(map, b, i);
            for (int ch = 0; ch < 3; ++ch) {
                largest = std::max(largest, std::abs(p[ch] - q[ch]));
            }
        }
    }
    return largest;
}

TEST_F(DetailMaps, EdgesContinueEachOther) {
    for (const auto* map : {tone_, finish_, glass_}) {
        for (bool columns : {true, false}) {
            SCOPED_TRACE(testing::Message() << (map == tone_     ? "tone"
                                                : map == finish_ ? "finish"
                                                                 : "glass")
                                            << (columns ? " columns" : " rows"));
            // Across the wrap, no jump larger than between any two neighbours inside.
            EXPECT_LE(largest_step(*map, columns, true), largest_step(*map, columns, false));
        }
    }
}

TEST_F(DetailMaps, NormalsFaceTheSeamLines) {
    // The seam at u = 0.5 runs between columns 255 and 256. Normals on its left lean right, giving
    // high red, and those on its right lean left, giving low red.
    for (std::size_t r : {40U, 64U, 200U}) {
        EXPECT_GT(at(*normal_, r, 254)[0], 160) << r;
        EXPECT_GT(at(*normal_, r, 255)[0], 160) << r;
        EXPECT_LT(at(*normal_, r, 256)[0], 96) << r;
        EXPECT_LT(at(*normal_, r, 257)[0], 96) << r;
    }
    // This block stays inside the first panel, which spans rows 0 to 127 and columns 0 to 255. It
    // starts far enough in that even the neighbours sampled for the slope miss the seams, so only
    // the faint noise tilts the normals.
    for (std::size_t r = 5; r < 120; ++r) {
        for (std::size_t c = 5; c < 250; ++c) {
            const Pixel p = at(*normal_, r, c);
            ASSERT_NEAR(p[0], 128, 25) << r << "," << c;
            ASSERT_NEAR(p[1], 128, 25) << r << "," << c;
            ASSERT_GT(p[2], 250) << r << "," << c;
        }
    }
}

TEST_F(DetailMaps, GlassTintWarmsOrCools) {
    for (std::size_t r = 0; r < kN; r += 7) {
        for (std::size_t c = 0; c < kN; c += 5) {
            const float u = (static_cast<float>(c) + 0.5f) / kN;
            const float v = (static_cast<float>(r) + 0.5f) / kN;
            // Must match the tint term in `glass_tone`, as its sign decides the expected channel
            // order.
            const float t = (tile_noise(u, v, 4, 23) - 0.5f) * 0.12f;
            const Pixel p = at(*glass_, r, c);
            if (t > 0) {
                // Equality is allowed because a small tint can vanish when truncated to bytes.
                ASSERT_GE(p[0], p[1]);
                ASSERT_GE(p[1], p[2]);
            } else if (t < 0) {
                ASSERT_GE(p[2], p[1]);
                ASSERT_GE(p[1], p[0]);
            }
        }
    }
}

}  // namespace
