// The shape of the cluster grid and the depth slice a view depth falls in.
#include <gtest/gtest.h>

#include <engine/render/cluster_grid.hpp>

namespace engine::render {
namespace {

// Builds cluster grids and checks their size, the numbering of their clusters and the slice a view
// depth maps to. The slices grow by one constant factor from the near to the far plane, and
// slice_start and slice_of must agree on where each begins. Depths outside the planes fall in the
// first or last slice, so a lookup stays inside the grid.
TEST(ClusterGrid, PartialTilesCountAndEveryClusterHasItsSlot) {
    const ClusterGrid grid = cluster_grid_for(1280, 800, 0.1F, 1000.0F, {});
    EXPECT_EQ(grid.tiles_x, 20U);
    // 800 / 64 is 12.5 and the half row counts as a whole one, giving 13; 1280 / 64 is exactly 20.
    EXPECT_EQ(grid.tiles_y, 13U);
    EXPECT_EQ(grid.slices, 24U);
    EXPECT_EQ(grid.clusters(), 20U * 13U * 24U);
    // Each cluster takes 2 words and 256 more for its lights: 6240 * 258 = 1,609,920.
    EXPECT_EQ(grid.words(), std::size_t{grid.clusters()} * (2 + 256));
    // x runs fastest, then y, then the slice: 19 + 20 * (12 + 13 * 23) = 6239, the last of 6240.
    EXPECT_EQ(grid.cluster(19, 12, 23), grid.clusters() - 1);
    EXPECT_EQ(grid.cluster(1, 0, 0), 1U);
    EXPECT_EQ(grid.cluster(0, 1, 0), 20U);
    EXPECT_EQ(grid.cluster(0, 0, 1), 20U * 13U);
}

TEST(ClusterGrid, DegenerateInputsStillMakeAGrid) {
    const ClusterGrid grid = cluster_grid_for(0, 0, 0.0F, 0.0F, {0, 0, 0});
    EXPECT_EQ(grid.clusters(), 1U);
    EXPECT_GE(grid.lights_per_cluster, 1U);
    // Equal-factor slicing divides far by near, so near must be above zero and far beyond it even
    // when both come in as 0.
    EXPECT_GT(grid.far_plane, grid.near_plane);
    EXPECT_GT(grid.near_plane, 0.0F);
    EXPECT_EQ(grid.slice_of(0.5F), 0U);
}

struct SliceCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    float depth;
    std::uint32_t slice;
};

class SliceTest : public ::testing::TestWithParam<SliceCase> {};

// Near 1, far 10,000 in four slices: they begin at 1, 10, 100 and 1,000.
TEST_P(SliceTest, DepthFallsInItsSlice) {
    // Four slices over a ratio of 10,000 make each ten times as deep as the last.
    const ClusterGrid grid = cluster_grid_for(64, 64, 1.0F, 10000.0F, {16, 4, 8});
    EXPECT_EQ(grid.slice_of(GetParam().depth), GetParam().slice);
}

INSTANTIATE_TEST_SUITE_P(Depths, SliceTest,
                         ::testing::Values(SliceCase{"nearer_than_near", 0.5F, 0},
                                           SliceCase{"behind_the_camera", -3.0F, 0},
                                           SliceCase{"at_near", 1.0F, 0},
                                           SliceCase{"just_before_a_bound", 9.99F, 0},
                                           SliceCase{"just_after_a_bound", 10.01F, 1},
                                           SliceCase{"inside_a_slice", 300.0F, 2},
                                           SliceCase{"just_before_far", 9999.0F, 3},
                                           SliceCase{"beyond_far", 50000.0F, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClusterGrid, SlicesBeginWhereTheSlicingSaysTheyDo) {
    const ClusterGrid grid = cluster_grid_for(64, 64, 0.1F, 500.0F, {});
    EXPECT_FLOAT_EQ(grid.slice_start(0), 0.1F);
    // One past the last slice is a valid argument and gives the far plane, which the loop uses as
    // the last slice's end.
    EXPECT_NEAR(grid.slice_start(grid.slices), 500.0F, 1e-2F);
    for (std::uint32_t s = 0; s < grid.slices; ++s) {
        const float start = grid.slice_start(s);
        const float end = grid.slice_start(s + 1);
        EXPECT_GT(end / start, 1.0F);
        // Each slice is the same factor deeper than the one before.
        EXPECT_NEAR(end / start, grid.slice_start(1) / grid.slice_start(0), 1e-3F);
        // Steps 0.1% inward from each edge, so that rounding at the bound itself cannot decide the
        // slice.
        EXPECT_EQ(grid.slice_of(start * 1.001F), s);
        EXPECT_EQ(grid.slice_of(end * 0.999F), s);
    }
}

}  // namespace
}  // namespace engine::render
