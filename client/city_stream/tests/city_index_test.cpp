/*
 * Checks the grid index that finds city objects near a point. Objects are bucketed by their turned
 * world boxes into cells of 256 m, and those that touch too many cells go to a separate oversized
 * list. A radius query returns ascending positions in the object list, not ids, filtered by the
 * distance to each box. Tables cover edge inputs and exact reach, and a seeded random test
 * compares the index with a plain walk over all objects.
 */
#include "kovali/city/city_index.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects.hpp"

namespace {

using city_scheduler::CityIndex;
using city_scheduler::CityObject;
using city_scheduler::grid_cell;
using city_test::building;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(GridCell, FloorsAndSaturates) {
    EXPECT_EQ(grid_cell(0.0f), 0);
    EXPECT_EQ(grid_cell(255.9f), 0);
    EXPECT_EQ(grid_cell(256.0f), 1);
    // Rounding goes down, not toward zero; otherwise -0.1 and 0.1 would share cell 0 and that cell
    // would be twice as wide as the others.
    EXPECT_EQ(grid_cell(-0.1f), -1);
    EXPECT_EQ(grid_cell(-256.0f), -1);
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so these inputs
    // need a chosen result: cell 0 for NaN, the integer limits for the rest.
    EXPECT_EQ(grid_cell(nan), 0);
    EXPECT_EQ(grid_cell(inf), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(grid_cell(-inf), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(grid_cell(1e30f), std::numeric_limits<std::int32_t>::max());
}

// The expected indices are positions in the object list the test builds, which is why 0 and 3 can
// both appear for the repeated id 10.
struct CandidateRow {
    const char* name;
    glm::vec3 point;
    float radius;
    std::vector<std::uint32_t> indices;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure instead
// of its raw bytes.
void PrintTo(const CandidateRow& row, std::ostream* os) {
    *os << row.name;
}

class IndexCandidates : public testing::TestWithParam<CandidateRow> {};

// Unit boxes (x -1..1, y 0..2, z -1..1 around their placement) at 0, 300 and 1000 m on X, and
// one at (0, 0, 0) again with a repeated id.
TEST_P(IndexCandidates, ReturnsAscendingIndicesWithinRadius) {
    const CityIndex index({building(10, {0, 0, 0}), building(11, {300, 0, 0}),
                           building(12, {1000, 0, 0}), building(10, {0, 0, 0})});
    EXPECT_EQ(index.candidates(GetParam().point, GetParam().radius), GetParam().indices);
}

// The reach is inclusive. From x = 150 the faces at x = 1 and x = 299 are both 149 m away, so
// 149.0 finds three boxes and 148.9 none. Height counts as well: 12 - 2 = 10 lies beyond 9.9. An
// infinite radius finds nothing, while a huge finite one finds everything.
INSTANTIATE_TEST_SUITE_P(
    Rows, IndexCandidates,
    testing::Values(CandidateRow{"radius_zero_inside", {0.5f, 1, 0}, 0.0f, {0, 3}},
                    CandidateRow{"radius_zero_on_face", {1, 2, 1}, 0.0f, {0, 3}},
                    CandidateRow{"radius_zero_outside", {1.01f, 1, 0}, 0.0f, {}},
                    CandidateRow{"negative_zero_radius", {0, 1, 0}, -0.0f, {0, 3}},
                    CandidateRow{"negative_radius", {0, 1, 0}, -1.0f, {}},
                    CandidateRow{"nan_radius", {0, 1, 0}, nan, {}},
                    CandidateRow{"infinite_radius", {0, 1, 0}, inf, {}},
                    CandidateRow{"nan_point", {nan, 1, 0}, 100.0f, {}},
                    CandidateRow{"infinite_point", {0, 1, inf}, 100.0f, {}},
                    CandidateRow{"exact_reach", {150, 1, 0}, 149.0f, {0, 1, 3}},
                    CandidateRow{"short_reach", {150, 1, 0}, 148.9f, {}},
                    CandidateRow{"vertical_counts", {0, 12, 0}, 9.9f, {}},
                    CandidateRow{"across_cells", {650, 1, 0}, 360.0f, {1, 2}},
                    CandidateRow{"huge_radius", {0, 1, 0}, 1e30f, {0, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Narrow queries take the sorted path and wide ones the marked path; both must give every
// object within the radius once, ascending, with its box distance, as a walk over all does.
TEST(CityIndex, CandidatesMatchAWalkOverEveryObject) {
    // A fixed seed repeats the same city and queries on each run, so a failing query number can be
    // reproduced.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-1500.0f, 1500.0f);
    std::uniform_real_distribution<float> size(0.1f, 40.0f);
    std::vector<CityObject> objects;
    for (std::uint32_t n = 0; n < 4000; ++n) {
        // Braced arguments are evaluated left to right, so x is drawn before z. Parentheses would
        // leave that order open.
        glm::vec3 at{place(random), 0.0f, place(random)};
        if (n % 5 == 0) {
            // Multiples of 16 include multiples of 256, so some centres can land exactly on cell
            // borders.
            at = {std::round(at.x / 16.0f) * 16.0f, 0.0f, std::round(at.z / 16.0f) * 16.0f};
        }
        // Every 500th spans more cells than any object is bucketed in: it is found from anywhere.
        const glm::vec3 half = n % 500 == 0 ? glm::vec3{3000.0f, 1.0f, 3000.0f}
                                            : glm::vec3{size(random), size(random), size(random)};
        // Ids repeat from n = 3000 on, so the comparison has to hold by index. Kinds and quarter
        // turns cycle to mix them across the city.
        objects.push_back(city_test::box_object(n % 3000,
                                                static_cast<city_scheduler::ObjectKind>(n % 3), at,
                                                half, static_cast<std::uint8_t>(n % 4)));
    }
    const CityIndex index(std::move(objects));
    std::uniform_real_distribution<float> radius_of(0.0f, 2500.0f);
    for (int query = 0; query < 300; ++query) {
        const glm::vec3 point{place(random), 5.0f, place(random)};
        // Even queries reach at most 2500 / 40 = 62.5 m and odd ones up to 2500 m, which exercises
        // both paths.
        const float radius = query % 2 == 0 ? radius_of(random) / 40.0f : radius_of(random);
        std::vector<std::uint32_t> expected;
        std::vector<float> expected_distances;
        for (std::uint32_t i = 0; i < index.objects().size(); ++i) {
            const float d = city_scheduler::box_distance(index.world_bounds(i), point);
            if (d <= radius) {
                expected.push_back(i);
                expected_distances.push_back(d);
            }
        }
        // Starts with stale values, so the test fails if the query appends to the caller's list
        // instead of replacing its contents.
        std::vector<float> distances{1.0f, 2.0f};
        ASSERT_EQ(index.candidates(point, radius, distances), expected) << "query " << query;
        // Exact equality is intended: the index must report the same float as the box distance
        // computed in the walk.
        ASSERT_EQ(distances, expected_distances) << "query " << query;
        ASSERT_EQ(index.candidates(point, radius), expected) << "query " << query;
    }
}

TEST(CityIndex, LaterObjectWinsARepeatedId) {
    CityObject second = building(10, {5, 0, 0});
    second.asset_id = "second";
    const CityIndex index({building(10, {0, 0, 0}), second});
    ASSERT_NE(index.object(10), nullptr);
    // Lookup by id yields one object, the last with that id, whereas a radius query can return
    // both.
    EXPECT_EQ(index.object(10)->asset_id, "second");
    EXPECT_EQ(index.object(11), nullptr);
}

TEST(CityIndex, EmptyIndexFindsNothing) {
    const CityIndex index;
    EXPECT_TRUE(index.candidates({0, 0, 0}, 1e6f).empty());
    EXPECT_EQ(index.object(0), nullptr);
}

// 16 x 16 cells is the most a bucketed object may touch; one more row makes it oversized.
TEST(CityIndex, ObjectTouchingMoreThan256CellsIsOversized) {
    // Half of 4096 less 0.5 is 2047.5. Around 2048 the box runs from 0.5 to 4095.5, which is cells
    // 0 to 15 on each axis and exactly 256 cells.
    const float exact = 16.0f * 256.0f / 2.0f - 0.5f;  // spans 16 cells per axis
    CityObject fits = building(1, {2048.0f, 0, 2048.0f}, {exact, 1, exact});
    // One metre more on z runs from -0.5 to 4096.5, which is cells -1 to 16, so the box touches 16
    // x 18 = 288 cells.
    CityObject wide = building(2, {2048.0f, 0, 2048.0f}, {exact, 1, exact + 1.0f});
    const CityIndex index({fits, wide});
    EXPECT_EQ(index.oversized(), std::vector<std::uint32_t>{1});
}

// An oversized object sits in no cell list, yet every query that reaches its box finds it.
TEST(CityIndex, OversizedObjectFoundFromAnywhere) {
    const CityObject ocean =
        city_test::box_object(7, city_scheduler::ObjectKind::Road, {0, -1, 0}, {50000, 1, 50000});
    const CityIndex index({building(1, {0, 0, 0}), ocean});
    ASSERT_EQ(index.oversized(), std::vector<std::uint32_t>{1});
    for (const glm::vec3 point : {glm::vec3(0, 0, 0), glm::vec3(-49000, 5, 31000),
                                  glm::vec3(49999, 0, -49999), glm::vec3(12345, 100, 0)}) {
        const std::vector<std::uint32_t> found = index.candidates(point, 200.0f);
        // Searched for instead of compared with a whole list, because the small building at the
        // origin is also in reach of the first point.
        EXPECT_NE(std::find(found.begin(), found.end(), 1u), found.end()) << point.x;
    }
    // 50300 is 300 m past the box's edge and the radius is 200 m: oversized objects still go
    // through the distance check.
    EXPECT_TRUE(index.candidates({50300, 0, 0}, 200.0f).empty());
}

// One quarter turn makes a long east-west box a north-south one for bucketing as well.
TEST(CityIndex, TurnedObjectBucketsAlongZ) {
    // Unturned, the box would run from -472 to 728 along x. After the turn it has that span along
    // z, so the point at z = 700 is inside and the one at x = 700 is far off.
    CityObject wall = building(3, {128, 0, 128}, {600, 1, 1});
    wall.yaw_quarters = 1;
    const CityIndex index({wall});
    EXPECT_EQ(index.candidates({128, 0, 700}, 1.0f), std::vector<std::uint32_t>{0});
    EXPECT_TRUE(index.candidates({700, 0, 128}, 1.0f).empty());
}

}  // namespace
