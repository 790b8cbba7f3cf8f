/*
 * Builds small meshes by hand and checks how analyze_pal sorts their triangles into water and neon
 * fixtures. A triangle's texture coordinates choose its kind, so each test places triangles with
 * one of the sheet points below and then reads the water soup or the fixture list. Output corners
 * come in threes, which is why the tests count 6 positions for two kept triangles. Optional water
 * and list sizes are asserted before they are read, so a failure ends the test instead of reading
 * an absent value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kovali/city/patterns.hpp"

namespace {

using kovali::city_glow::analyze_pal;
using kovali::city_glow::NeonFixture;
using kovali::city_glow::PalAnalysis;
using kovali::city_glow::Vec2;
using kovali::city_glow::Vec3;

// Pixel points on the palette sheet.
constexpr Vec2 kPool{1100.0f / 2048, 450.0f / 2048};
constexpr Vec2 kFalling{1600.0f / 2048, 64.0f / 2048};
constexpr Vec2 kJoined{1450.0f / 2048, 64.0f / 2048};
// Cells are 32 px wide, 16 to a row: 260 / 32 gives column 8 and 70 / 32 gives row 2, so 2 * 16 +
// 8 = 40.
constexpr Vec2 kNeon{260.0f / 2048, 70.0f / 2048};      // cell 40
constexpr Vec2 kPlain{250.0f / 2048, 70.0f / 2048};     // cell 39
constexpr Vec2 kIgnored{300.0f / 2048, 112.0f / 2048};  // cell 57

// Collects an indexed mesh in which no vertices are shared. The arrays are public so that a test
// can damage them before calling analyze.
struct MeshBuilder {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;

    // Gives all three corners the same texture point, so the triangle lies wholly in one region of
    // the sheet.
    void triangle(Vec3 a, Vec3 b, Vec3 c, Vec2 uv, Vec3 normal = {0, 1, 0}) {
        for (const Vec3& p : {a, b, c}) {
            indices.push_back(static_cast<std::uint32_t>(positions.size()));
            positions.push_back(p);
            normals.push_back(normal);
            uvs.push_back(uv);
        }
    }
    // A flat triangle whose centroid is (x, y, z): corners (x-1, z-1), (x+1, z-1), (x, z+2).
    void flat(float x, float y, float z, Vec2 uv, float size = 1.0f) {
        triangle({x - size, y, z - size}, {x + size, y, z - size}, {x, y, z + 2 * size}, uv);
    }
    PalAnalysis analyze() const { return analyze_pal(positions, normals, uvs, indices); }
};

TEST(PalAnalysis, PoolTrianglesWithin4_5MetresShareAFountain) {
    struct Case {
        float apart;
        bool shared;
    };
    // The two triangles have the same shape, so every corner of the second lies exactly `apart`
    // metres from its twin. 4.5 is still included.
    for (const Case c : {Case{4.5f, true}, Case{4.6f, false}}) {
        SCOPED_TRACE(c.apart);
        MeshBuilder mesh;
        mesh.flat(0, 0, 0, kPool);
        mesh.flat(c.apart, 0, 0, kPool);
        const PalAnalysis out = mesh.analyze();
        ASSERT_TRUE(out.water.has_value());
        ASSERT_EQ(out.water->uvs.size(), 6U);
        EXPECT_TRUE(out.neon.empty());
        // The third corner (0, 0, 2) lies 1.5 m from the middle of its own fountain's bounds,
        // (0, 0.5); the middle of a shared fountain is (apart / 2, 0.5).
        const float d = c.shared ? std::hypot(c.apart / 2, 1.5f) : 1.5f;
        // The second coordinate is the distance from the middle times 0.8: hypot(2.25, 1.5) = 2.70
        // gives 2.16 when shared, and 1.5 gives 1.2 when not.
        EXPECT_NEAR(out.water->uvs[2][1], d * 0.8f, 1e-5);
        // Lifted 5 mm along the normal.
        EXPECT_FLOAT_EQ(out.water->positions[2][1], 0.005f);
        EXPECT_EQ(out.water->normals[2], (Vec3{0, 1, 0}));
    }
}

TEST(PalAnalysis, JoiningWaterTakesTheFallingMappingOnlyOnSteepFaces) {
    struct Case {
        Vec2 uv;
        float normal_y;
        bool falling;
    };
    // Steepness goes by the size of the normal's y, whatever its sign, with the limit between 0.69
    // and 0.71. The joined region keeps the pool mapping even at 0.1.
    const Case cases[] = {
        {kFalling, 0.69f, true},
        {kFalling, -0.69f, true},
        {kFalling, 0.71f, false},
        {kJoined, 0.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal_y << (c.uv == kJoined ? " joined" : ""));
        MeshBuilder mesh;
        mesh.triangle({-5, 0, -5}, {5, 0, -5}, {0, 0, 5}, kPool);
        const Vec3 n{0.72f, c.normal_y, 0.0f};
        mesh.triangle({1, 0, 0}, {1, 0.1f, 0}, {1, 0, 0.3f}, c.uv, n);
        const PalAnalysis out = mesh.analyze();
        ASSERT_TRUE(out.water.has_value());
        ASSERT_EQ(out.water->uvs.size(), 6U);
        // Index 4 is the second corner of the second triangle, (1, 0.1, 0). Its falling value is
        // height times -0.2. The tolerance only holds if mapping uses the unlifted point, since
        // the lift would shift this by about 0.0007.
        const float v = out.water->uvs[4][1];
        if (c.falling) {
            EXPECT_NEAR(v, 0.1f * -0.2f, 1e-6);
        } else {
            EXPECT_NEAR(v, 0.8f, 1e-6);  // 1 m from the fountain's middle
        }
    }
}

// Each dropped triangle breaks one limit only: the one at 4.9 m has an accepted height, and the
// two at the wrong height are well within reach.
TEST(PalAnalysis, JoiningWaterOutsideEveryFountainIsDropped) {
    MeshBuilder mesh;
    mesh.triangle({-5, 0, -5}, {5, 0, -5}, {0, 0, 5}, kPool);  // reach 4.8 m
    mesh.flat(4.9f, 0.05f, 0, kJoined, 0.01f);                 // too far out
    mesh.flat(1, 0.2f, 0, kJoined, 0.01f);                     // too high
    mesh.flat(1, -0.1f, 0, kJoined, 0.01f);                    // too low
    mesh.flat(1, 0.1f, 0, kFalling, 0.01f);                    // kept
    const PalAnalysis out = mesh.analyze();
    ASSERT_TRUE(out.water.has_value());
    EXPECT_EQ(out.water->positions.size(), 6U);

    // Without any pool there is no fountain to join, so no water at all.
    MeshBuilder alone;
    alone.flat(0, 0, 0, kJoined);
    EXPECT_FALSE(alone.analyze().water.has_value());
}

TEST(PalAnalysis, NeonCellsTouchingAtACornerAreOneFixture) {
    struct Case {
        Vec3 second;
        std::size_t fixtures;
    };
    // The cells fit a 1.2 m grid: 1.8 / 1.2 = 1.5 floors to 1, and -0.6 / 1.2 = -0.5 floors to -1.
    // Triangles of size 0.05 stay well inside their cell.
    const Case cases[] = {
        {{1.8f, 1.8f, 1.8f}, 1},    // cell (1, 1, 1) touches (0, 0, 0) at a corner
        {{3.0f, 0.6f, 0.6f}, 2},    // cell (2, 0, 0): two apart with nothing between
        {{-0.6f, -0.6f, 0.6f}, 1},  // cell (-1, -1, 0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.second[0] << "," << c.second[1]);
        MeshBuilder mesh;
        mesh.flat(0.6f, 0.6f, 0.6f, kNeon, 0.05f);
        mesh.flat(c.second[0], c.second[1], c.second[2], kNeon, 0.05f);
        EXPECT_EQ(mesh.analyze().neon.size(), c.fixtures);
    }
}

// The far fixture is added first but must come out second. The plain and neon triangles near the
// origin merge, and one neon triangle is enough to make the fixture not plain. The ignored swatch
// yields no fixture.
TEST(PalAnalysis, FixturesAreBoxedLiftedAndSorted) {
    MeshBuilder mesh;
    mesh.flat(10.6f, 0.6f, 0.6f, kPlain, 0.1f);
    mesh.flat(0.6f, 0.6f, 0.6f, kPlain, 0.1f);
    mesh.flat(0.7f, 0.6f, 0.6f, kNeon, 0.1f);
    mesh.flat(20.6f, 0.6f, 0.6f, kIgnored, 0.1f);
    const PalAnalysis out = mesh.analyze();
    EXPECT_FALSE(out.water.has_value());
    ASSERT_EQ(out.neon.size(), 2U);
    const NeonFixture& first = out.neon[0];
    EXPECT_FALSE(first.plain);
    // The corners span x from 0.5 to 0.8, hence middle 0.65 and half extent 0.15.
    EXPECT_NEAR(first.center[0], 0.65f, 1e-6);
    EXPECT_NEAR(first.half_extents[0], 0.15f, 1e-6);
    EXPECT_NEAR(first.half_extents[2], 0.15f, 1e-6);
    EXPECT_EQ(first.half_extents[1], 0.0f);
    ASSERT_EQ(first.soup.positions.size(), 6U);
    EXPECT_FLOAT_EQ(first.soup.positions[0][1], 0.6f + 0.008f);
    // Within a fixture the triangles keep their mesh order: plain first, then neon.
    EXPECT_EQ(first.soup.uvs[0], kPlain);
    EXPECT_EQ(first.soup.uvs[3], kNeon);
    const NeonFixture& second = out.neon[1];
    EXPECT_TRUE(second.plain);
    EXPECT_NEAR(second.center[0], 10.6f, 1e-5);
    EXPECT_FALSE(second.small());
}

TEST(PalAnalysis, SmallFixtures) {
    struct Case {
        float half_x;
        bool plain;
        bool small;
    };
    // The limit of 2.5 is inclusive, and a plain fixture is not small whatever its size.
    for (const Case c :
         {Case{2.5f, false, true}, Case{2.6f, false, false}, Case{0.1f, true, false}}) {
        NeonFixture f;
        f.half_extents = {c.half_x, 0.1f, 0.1f};
        f.plain = c.plain;
        EXPECT_EQ(f.small(), c.small) << c.half_x << " plain " << c.plain;
    }
}

TEST(PalAnalysis, SkipsBadTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MeshBuilder mesh;
    mesh.flat(0.6f, 0.6f, 0.6f, kNeon, 0.1f);
    mesh.positions[1][2] = nan;
    mesh.flat(5.6f, 0.6f, 0.6f, kNeon, 0.1f);
    // Index 5 still has a position and a normal, so checking it against the positions alone would
    // not be enough.
    mesh.uvs.pop_back();        // the last index now misses a texture coordinate
    mesh.indices.push_back(0);  // a trailing incomplete triple
    mesh.indices.push_back(1);
    EXPECT_TRUE(mesh.analyze().neon.empty());

    MeshBuilder out_of_range;
    // Index 7 is valid for the 8 positions and normals but not for the 3 texture coordinates.
    out_of_range.indices = {0, 1, 7};
    out_of_range.positions.resize(8);
    out_of_range.normals.resize(8);
    out_of_range.uvs.assign(3, kNeon);
    EXPECT_TRUE(out_of_range.analyze().neon.empty());
}

TEST(PalAnalysis, SaturatedCellsJoinWithoutOverflow) {
    MeshBuilder mesh;
    // At 1.2 m a cell, 3e9 gives 2.5e9, beyond a signed 32-bit integer. Both triangles saturate to
    // the same cell and so form one fixture, though they lie 5e8 m apart.
    mesh.flat(3e9f, 0.6f, -3e9f, kNeon, 0.1f);
    mesh.flat(3.5e9f, 0.6f, -3.5e9f, kNeon, 0.1f);
    const PalAnalysis out = mesh.analyze();
    ASSERT_EQ(out.neon.size(), 1U);
    EXPECT_EQ(out.neon[0].soup.positions.size(), 6U);
}

}  // namespace
