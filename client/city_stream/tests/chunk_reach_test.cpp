/*
 * Checks a query that answers several radii around one ground point in a single call. The first
 * test compares each returned list with the atlas's own query for the same point and radius. Both
 * sides are reduced to sorted ids first, so the order within a list is not part of the check. The
 * second test mixes unusable numbers with a good radius.
 */
#include "chunk_reach.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atlas_fixture.hpp"

namespace {

using city_test::atlas_of;
using Ids = std::vector<std::string>;

Ids sorted_ids(const chunk_interest::detail::Reach& reach) {
    Ids ids;
    for (const auto* chunk : reach) {
        ids.push_back(chunk->id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A 12 x 12 atlas where chunks name near and far dependencies (one not in the atlas): every
// list equals the atlas's own query as a set, for every radius of one pass.
TEST(ChunkReach, MatchesTheAtlasQuery) {
    std::vector<city_test::CellSpec> cells;
    for (std::int32_t x = -6; x < 6; ++x) {
        for (std::int32_t z = -6; z < 6; ++z) {
            city_test::CellSpec cell{x, z};
            // A remainder of zero holds for negative sums too, so 48 of the 144 cells get
            // dependencies. Cell (-6, -6) is among them and names itself.
            if ((x + z) % 3 == 0) {
                cell.dependencies = {"c_" + std::to_string(x + 1) + "_" + std::to_string(z),
                                     "c_-6_-6", "c_99_99"};
            }
            cells.push_back(cell);
        }
    }
    const auto atlas = atlas_of(cells);
    const std::array<float, 4> radii{0.0f, 256.0f, 700.0f, 1300.5f};
    for (const kovali::world::GroundPoint point :
         {kovali::world::GroundPoint{0, 0}, {128, 128}, {-900, 400}, {1600, 1600}, {5000, 0}}) {
        const auto lists = chunk_interest::detail::chunks_in_reach(atlas, point, radii);
        // Asserted, because the loop below indexes lists by the position of each radius.
        ASSERT_EQ(lists.size(), radii.size());
        for (std::size_t k = 0; k < radii.size(); ++k) {
            EXPECT_EQ(sorted_ids(lists[k]), sorted(atlas.desired_chunks(point, radii[k])))
                << point.x << "," << point.z << " r=" << radii[k];
        }
    }
}

TEST(ChunkReach, NonFiniteInputsReachNothing) {
    const auto atlas = atlas_of({{0, 0}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<float, 3> radii{100.0f, -1.0f, nan};
    // The point lies inside the one chunk. Bad radii get empty lists in their own places and leave
    // the good radius's answer alone.
    auto lists = chunk_interest::detail::chunks_in_reach(atlas, {10, 10}, radii);
    EXPECT_EQ(lists[0].size(), 1u);
    EXPECT_TRUE(lists[1].empty());
    EXPECT_TRUE(lists[2].empty());
    lists = chunk_interest::detail::chunks_in_reach(atlas, {nan, 10}, radii);
    EXPECT_TRUE(lists[0].empty());
}

}  // namespace
