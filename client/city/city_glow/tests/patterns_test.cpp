/*
 * Checks the hashing behind sign seeds, the text key of a sign and the lookup from texture
 * coordinates to a palette region. The seed tests rebuild the expected hash from its parts with
 * Fnv1a and lowbias32, so they pin the exact byte order, separators included. The basic hash
 * values are checked on their own first, which helps tell a broken hash from a broken seed. The
 * region table works in sheet pixels, converted by the two helpers above it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "kovali/city/hash.hpp"
#include "kovali/city/patterns.hpp"

namespace {

using kovali::city_glow::Fnv1a;
using kovali::city_glow::lowbias32;
using kovali::city_glow::pal_region;
using kovali::city_glow::PalRegion;
using kovali::city_glow::sign_asset;
using kovali::city_glow::sign_seed;
using kovali::city_glow::Vec2;

TEST(Hash, FnvAndLowbiasMatchTheirPublishedValues) {
    EXPECT_EQ(Fnv1a{}.value(), 2166136261U);
    EXPECT_EQ(Fnv1a{}.text("a").value(), 0xe40c292cU);
    EXPECT_EQ(Fnv1a{}.text("foobar").value(), 0xbf9cf968U);
    EXPECT_EQ(lowbias32(0), 0U);
}

TEST(SignSeed, QuantisesToAQuarterMetre) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::uint32_t base = sign_seed("neon", 0, {1.0f, 2.0f, 3.0f});
    struct Case {
        const char* name;
        std::uint32_t index;
        std::array<float, 3> position;
        bool same;
    };
    // Coordinates are multiplied by 4 and rounded: 1.1, 2.12 and 2.9 give 4.4, 8.48 and 11.6,
    // hence 4, 8 and 12, the same as the base position. Changing the index or the name must change
    // the seed as well.
    const Case cases[] = {
        {"neon", 0, {1.1f, 2.12f, 2.9f}, true},   // each rounds to the same quarter
        {"neon", 0, {1.13f, 2.0f, 3.0f}, false},  // 4.52 rounds to 5
        {"neon", 1, {1.0f, 2.0f, 3.0f}, false},
        {"neon2", 0, {1.0f, 2.0f, 3.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.index << " " << c.position[0]);
        EXPECT_EQ(sign_seed(c.name, c.index, c.position) == base, c.same);
    }
    // Exactly the hash of its parts: name, 0xff, index, 0xff, quarters, 0xff.
    const std::uint32_t expected = lowbias32(Fnv1a{}
                                                 .text("neon")
                                                 .separator()
                                                 .u32(7)
                                                 .separator()
                                                 .u32(4)
                                                 .u32(static_cast<std::uint32_t>(-2))
                                                 .u32(0)
                                                 .separator()
                                                 .value());
    // -0.5 becomes -2 quarters, hashed as its unsigned wrap 4294967294, and 0.1 gives 0.4, which
    // rounds to 0.
    EXPECT_EQ(sign_seed("neon", 7, {1.0f, -0.5f, 0.1f}), expected);
    // Non-finite coordinates count as 0; huge ones saturate; an empty name still hashes.
    EXPECT_EQ(sign_seed("neon", 7, {1.0f, -0.5f, inf}), expected);
    EXPECT_EQ(
        sign_seed("", 0, {0, 0, 0}),
        lowbias32(Fnv1a{}.separator().u32(0).separator().u32(0).u32(0).u32(0).separator().value()));
    EXPECT_EQ(sign_seed("a", 0, {1e30f, 0, 0}), sign_seed("a", 0, {1e20f, 0, 0}));
    // The same zeros without separators must hash differently, so the separators really take part.
    EXPECT_NE(sign_seed("", 0, {0, 0, 0}), lowbias32(Fnv1a{}.u32(0).u32(0).u32(0).u32(0).value()));
}

TEST(SignAsset, JoinsPathAndMaterial) {
    // Backslashes become forward slashes, so both spellings of a path share one key.
    EXPECT_EQ(sign_asset("city\\blocks\\a.glb", "Neon_1"), "city/blocks/a.glb#Neon_1");
    EXPECT_EQ(sign_asset("", ""), "#");
}

// Turns pixel positions into fractions of the 2048-pixel sheet, one pair per corner.
std::array<Vec2, 3> px(float u0, float v0, float u1, float v1, float u2, float v2) {
    return {Vec2{u0 / 2048.0f, v0 / 2048.0f}, Vec2{u1 / 2048.0f, v1 / 2048.0f},
            Vec2{u2 / 2048.0f, v2 / 2048.0f}};
}

std::array<Vec2, 3> point(float u, float v) {
    return px(u, v, u, v, u, v);
}

TEST(PalRegion, Table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::array<Vec2, 3> uvs;
        std::optional<PalRegion> region;
    };
    // Swatch corners must stay less than 0.75 px from the first one: 250.7 and 249.3 pass around
    // 250, though 1.4 apart, and 250.75 fails. Water regions may be spanned widely, with half a
    // pixel of slack: the pool accepts 1023.5 and 1152.5 but not 1153. The swatch grid ends at 512
    // px, and one NaN corner gives no region.
    const Case cases[] = {
        {"cell 39", point(250, 70), PalRegion::PlainNeonSwatch},
        {"cell 39 within 0.75 px", px(250, 70, 250.7f, 70.7f, 249.3f, 69.4f),
         PalRegion::PlainNeonSwatch},
        {"spread 0.75 px", px(250, 70, 250.75f, 70, 250, 70), std::nullopt},
        {"cell 40", point(260, 70), PalRegion::NeonSwatch},
        {"cell 50", point(32 * 2 + 16, 32 * 3 + 16), PalRegion::NeonSwatch},
        {"cell 64", point(16, 32 * 4 + 16), PalRegion::NeonSwatch},
        {"cell 57", point(32 * 9 + 16, 32 * 3 + 16), PalRegion::IgnoredSwatch},
        {"cell 63", point(32 * 15 + 16, 32 * 3 + 16), PalRegion::IgnoredSwatch},
        {"cell 51", point(32 * 3 + 16, 32 * 3 + 16), std::nullopt},
        {"u = 512 px", point(512, 70), std::nullopt},
        {"u = 511.9 px", point(511.9f, 16), std::nullopt},  // cell 15
        {"pool edge", px(1023.5f, 383.5f, 1152.5f, 512.5f, 1100, 400), PalRegion::PoolWater},
        {"pool and outside", px(1024, 400, 1100, 400, 1153, 400), std::nullopt},
        {"falling", px(1536, 0, 1600, 64, 1664, 128), PalRegion::FallingWater},
        {"joined", px(1408, -0.5f, 1500, 64, 1536, 128), PalRegion::JoinedWater},
        {"one corner NaN", {Vec2{nan, 0.1f}, Vec2{0.1f, 0.1f}, Vec2{0.1f, 0.1f}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pal_region(c.uvs), c.region);
    }
}

}  // namespace
