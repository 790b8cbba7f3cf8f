#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.hpp"
#include "kovali/world_contract/atlas.hpp"

namespace {

using namespace kovali::world_contract;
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

// The rule read literally: an id map of the whole atlas, then the chunks within reach and their
// dependencies, the first time an id is reached deciding its descriptor.
Ids reference_query(const WorldAtlas& atlas, GroundPoint center, float radius) {
    std::map<std::string, const ChunkDescriptor*> by_id;
    for (const ChunkDescriptor& c : atlas.chunks)
        by_id.emplace(c.id, &c);
    std::map<std::string, const ChunkDescriptor*> selected;
    for (const ChunkDescriptor& c : atlas.chunks) {
        if (!(radius * radius >= regions::distance_sq(center, c)))
            continue;
        selected.emplace(c.id, &c);
        for (const std::string& dependency : c.dependencies) {
            if (auto found = by_id.find(dependency); found != by_id.end())
                selected.emplace(dependency, found->second);
        }
    }
    std::vector<std::pair<float, std::string>> ordered;
    for (const auto& [id, chunk] : selected)
        ordered.emplace_back(regions::distance_sq(center, *chunk), id);
    std::sort(ordered.begin(), ordered.end());
    Ids ids;
    for (const auto& [distance, id] : ordered)
        ids.push_back(id);
    return ids;
}

// A 12 x 12 grid where chunks name near and far dependencies (one not in the atlas).
TEST(DesiredChunks, MatchesTheRuleOnAGrid) {
    WorldAtlas atlas;
    for (int x = -6; x < 6; ++x) {
        for (int z = -6; z < 6; ++z) {
            Ids dependencies;
            if ((x + z) % 3 == 0)
                dependencies = {"c_" + std::to_string(x + 1) + "_" + std::to_string(z), "c_-6_-6",
                                "c_99_99"};
            const GroundPoint min{x * 256.0f, z * 256.0f};
            atlas.chunks.push_back(rect("c_" + std::to_string(x) + "_" + std::to_string(z), min,
                                        {min.x + 256, min.z + 256}, std::move(dependencies)));
        }
    }
    for (GroundPoint point :
         {GroundPoint{0, 0}, {128, 128}, {-900, 400}, {1600, 1600}, {5000, 0}}) {
        for (float radius : {0.0f, 256.0f, 700.0f, 1300.5f}) {
            EXPECT_EQ(atlas.desired_chunks(point, radius), reference_query(atlas, point, radius))
                << point.x << "," << point.z << " r=" << radius;
        }
    }
}

// Validation refuses repeated ids, but the query stays defined: whichever reaches the id first,
// a chunk within the radius or a dependency (the first chunk carrying the id), stands for it.
TEST(DesiredChunks, RepeatedIdTakesTheFirstReach) {
    WorldAtlas atlas;
    atlas.chunks = {
        rect("c_x", {9000, 0}, {9010, 10}),
        rect("c_dep", {0, 0}, {10, 10}, {"c_x"}),
        rect("c_x", {0, 0}, {10, 10}),
    };
    EXPECT_EQ(atlas.desired_chunk_descriptors({5, 5}, 1),
              (std::vector<const ChunkDescriptor*>{&atlas.chunks[1], &atlas.chunks[0]}));
    std::swap(atlas.chunks[1], atlas.chunks[2]);
    EXPECT_EQ(atlas.desired_chunk_descriptors({5, 5}, 1),
              (std::vector<const ChunkDescriptor*>{&atlas.chunks[2], &atlas.chunks[1]}));
}

TEST(ChunkLookup, MatchesBytes) {
    WorldAtlas atlas = fixtures::atlas_3x3().atlas;
    ASSERT_NE(atlas.chunk("c_2_1"), nullptr);
    EXPECT_EQ(atlas.chunk("c_2_1")->key, (regions::ChunkKey{2, 1}));
    EXPECT_EQ(atlas.chunk("C_2_1"), nullptr);
    EXPECT_EQ(atlas.chunk("c_2_"), nullptr);
}

}  // namespace
