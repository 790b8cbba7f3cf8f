/*
 * Checks the rules a single city object follows. Its kind comes from an exact text match, and its
 * box and light are turned by quarter steps around the placement before they are moved into the
 * world. Distance is measured from a point to the turned box and is zero inside it. Each table row
 * runs as its own named test.
 */
#include "kovali/city/city_object.hpp"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "objects.hpp"

namespace {

using city_scheduler::CityObject;
using city_scheduler::ObjectKind;

struct KindRow {
    const char* text;
    ObjectKind kind;
};

void PrintTo(const KindRow& row, std::ostream* os) {
    *os << row.text;
}

class ObjectKindOfText : public testing::TestWithParam<KindRow> {};

TEST_P(ObjectKindOfText, ComparesExactly) {
    EXPECT_EQ(city_scheduler::object_kind(GetParam().text), GetParam().kind);
}

// Five texts share the Road kind. Text that matches nothing becomes a Prop instead of an error,
// and so does "Building", because case matters.
INSTANTIATE_TEST_SUITE_P(
    Rows, ObjectKindOfText,
    testing::Values(KindRow{"building", ObjectKind::Building}, KindRow{"road", ObjectKind::Road},
                    KindRow{"plaza", ObjectKind::Road}, KindRow{"water", ObjectKind::Road},
                    KindRow{"bridge", ObjectKind::Road}, KindRow{"intersection", ObjectKind::Road},
                    KindRow{"Building", ObjectKind::Prop}, KindRow{"tree", ObjectKind::Prop},
                    KindRow{"", ObjectKind::Prop}),
    [](const auto& info) {
        // GoogleTest requires a non-empty name for each row, so the row without text gets a
        // substitute.
        const std::string text = info.param.text;
        return text.empty() ? std::string("empty") : text;
    });

struct YawRow {
    const char* name;
    std::uint8_t yaw;
    glm::vec3 center;  // world centre of the box
    glm::vec3 half;    // world half extents
};

void PrintTo(const YawRow& row, std::ostream* os) {
    *os << row.name;
}

class WorldBoundsTurn : public testing::TestWithParam<YawRow> {};

// A 4 x 2 x 1 box whose centre sits 3 m along local +X of a placement at (100, 0, 200).
TEST_P(WorldBoundsTurn, OddQuarterTurnsSwapXAndZ) {
    // The last argument gives half extents, so along x the unturned box is 8 m long.
    CityObject o = city_test::building(1, {100.0f, 0.0f, 200.0f}, {4.0f, 2.0f, 1.0f});
    o.bounds_center = {3.0f, 2.0f, 0.0f};
    o.yaw_quarters = GetParam().yaw;
    const city_scheduler::Box box = o.world_bounds();
    for (int axis = 0; axis < 3; ++axis) {
        // The centre passes through a rotation and is given a tolerance. The half extents must
        // match exactly, so a turn has to swap them without rounding.
        EXPECT_NEAR(box.center[axis], GetParam().center[axis], 1e-4f) << axis;
        EXPECT_EQ(box.half_extents[axis], GetParam().half[axis]) << axis;
    }
}

// One quarter turn sends local +X to world -Z: the 3 m offset gives z = 200 - 3 = 197. Two turns
// give x = 97 and three give z = 203. Turns wrap at four, so 4 behaves as 0 and 5 as 1.
INSTANTIATE_TEST_SUITE_P(Rows, WorldBoundsTurn,
                         testing::Values(YawRow{"none", 0, {103, 2, 200}, {4, 2, 1}},
                                         YawRow{"one", 1, {100, 2, 197}, {1, 2, 4}},
                                         YawRow{"two", 2, {97, 2, 200}, {4, 2, 1}},
                                         YawRow{"three", 3, {100, 2, 203}, {1, 2, 4}},
                                         YawRow{"four", 4, {103, 2, 200}, {4, 2, 1}},
                                         YawRow{"five", 5, {100, 2, 197}, {1, 2, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CityObject, LightTurnsWithThePlacement) {
    CityObject o = city_test::building(1, {10.0f, 0.0f, 0.0f});
    // Without a light there is no position at all, not a default one at the placement.
    EXPECT_FALSE(o.light_position());
    o.light = glm::vec3(2.0f, 5.0f, 0.0f);
    o.yaw_quarters = 1;
    const auto light = o.light_position();
    ASSERT_TRUE(light);
    EXPECT_NEAR(light->x, 10.0f, 1e-5f);
    EXPECT_NEAR(light->y, 5.0f, 1e-5f);
    // The light follows the same turn as the box: its offset of 2 along +X becomes -2 along Z, and
    // its height is unchanged.
    EXPECT_NEAR(light->z, -2.0f, 1e-5f);
}

struct DistanceRow {
    const char* name;
    glm::vec3 point;
    float distance;
};

void PrintTo(const DistanceRow& row, std::ostream* os) {
    *os << row.name;
}

class ObjectDistance : public testing::TestWithParam<DistanceRow> {};

// The box spans x -4..4, y 0..2, z -1..1 after one quarter turn of a 1 x 1 x 4 box.
TEST_P(ObjectDistance, CountsEveryAxis) {
    // The long side starts on z, so a distance that ignored the turn would show: the point at x =
    // 7 would be 6 m away instead of 3.
    CityObject o = city_test::building(1, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 4.0f});
    o.yaw_quarters = 1;
    EXPECT_FLOAT_EQ(o.distance(GetParam().point), GetParam().distance);
}

// In the corner row the gaps are 7 - 4 = 3 on x, none on y and 5 - 1 = 4 on z, so the distance is
// the square root of 9 + 16, which is 5.
INSTANTIATE_TEST_SUITE_P(Rows, ObjectDistance,
                         testing::Values(DistanceRow{"inside", {1, 1, 0}, 0.0f},
                                         DistanceRow{"on_face", {4, 1, 0}, 0.0f},
                                         DistanceRow{"beyond_turned_x", {7, 1, 0}, 3.0f},
                                         DistanceRow{"above", {0, 5, 0}, 3.0f},
                                         DistanceRow{"corner", {7, 2, 5}, 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CityObject, NanDifferenceCountsAsInside) {
    const CityObject o = city_test::building(1, {0.0f, 0.0f, 0.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN axis adds nothing, y lies inside the box and z gives 4 - 1 = 3. A NaN coordinate
    // therefore does not spread into the result, so a caller that wants such points refused must
    // check for them itself, as the index's radius query does.
    EXPECT_FLOAT_EQ(o.distance({nan, 1.0f, 4.0f}), 3.0f);
}

}  // namespace
