#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "kovali/world/atlas.hpp"

namespace {

using namespace kovali::world;
using regions::ChunkDescriptor;
using regions::WorldAtlas;
using Ids = std::vector<std::string>;

ChunkDescriptor rect(std::string id, GroundPoint min, GroundPoint max, Ids dependencies = {}) {
    ChunkDescriptor d;
    d.id = std::move(id);
    d.bounds_min = min;
    d.bounds_max = max;
    d.dependencies = std::move(dependencies);
    return d;
}

TEST(DesiredChunks, RefusesNonFiniteCentreOrBadRadius) {
    WorldAtlas atlas = fixtures::atlas_3x3().atlas;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(atlas.desired_chunks({nan, 0}, 100).empty());
    EXPECT_TRUE(atlas.desired_chunks({0, inf}, 100).empty());
    EXPECT_TRUE(atlas.desired_chunks({0, 0}, -1).empty());
    EXPECT_TRUE(atlas.desired_chunks({0, 0}, nan).empty());
    EXPECT_TRUE(atlas.desired_chunks({0, 0}, inf).empty());
}

TEST(DesiredChunks, ZeroRadiusTakesTheChunksHoldingTheCentre) {
    WorldAtlas atlas = fixtures::atlas_3x3().atlas;
    EXPECT_EQ(atlas.desired_chunks({128, 128}, 0), (Ids{"c_0_0"}));
    EXPECT_EQ(atlas.desired_chunks({128, 128}, -0.0f), (Ids{"c_0_0"}));
    // On the shared edge both chunks hold it; c_1_0's dependency c_0_0 is listed once.
    EXPECT_EQ(atlas.desired_chunks({256, 128}, 0), (Ids{"c_0_0", "c_1_0"}));
}

TEST(DesiredChunks, RadiusIsInclusiveAndTiesGoByBytes) {
    WorldAtlas atlas = fixtures::atlas_3x3().atlas;
    // c_0_1 and c_1_0 are exactly 128 m away.
    EXPECT_EQ(atlas.desired_chunks({128, 128}, 128), (Ids{"c_0_0", "c_0_1", "c_1_0"}));
    EXPECT_EQ(atlas.desired_chunks({128, 128}, 127.9f), (Ids{"c_0_0"}));
    EXPECT_EQ(atlas.desired_chunks({384, 384}, 5000).size(), 9u);
}

TEST(DesiredChunks, FollowsDependenciesOneLevel) {
    WorldAtlas atlas;
    atlas.chunks = {
        rect("c_far", {5000, 0}, {5010, 10}, {"c_next"}),
        rect("c_next", {9000, 0}, {9010, 10}),
        rect("c_1_20", {-20, 0}, {-10, 10}, {"c_10_2"}),
        rect("c_10_2", {10, 0}, {20, 10}, {"c_far", "ghost"}),
    };
    // c_10_2 and c_1_20 lie at the same distance: '0' sorts before '_'. The far dependency comes
    // last; its own dependency and the unlisted "ghost" are not followed.
    EXPECT_EQ(atlas.desired_chunks({0, 5}, 10), (Ids{"c_10_2", "c_1_20", "c_far"}));
    EXPECT_EQ(regions::distance_sq({0, 5}, atlas.chunks[2]), 100.0f);
    EXPECT_EQ(regions::distance_sq({15, 5}, atlas.chunks[3]), 0.0f);
}

TEST(ChunkLookup, MatchesBytes) {
    WorldAtlas atlas = fixtures::atlas_3x3().atlas;
    ASSERT_NE(atlas.chunk("c_2_1"), nullptr);
    EXPECT_EQ(atlas.chunk("c_2_1")->key, (regions::ChunkKey{2, 1}));
    EXPECT_EQ(atlas.chunk("C_2_1"), nullptr);
    EXPECT_EQ(atlas.chunk("c_2_"), nullptr);
}

}  // namespace
