/*
 * Checks plans against exact id lists: which objects a focus point selects as details, proxies and
 * lights, in what order and up to which caps. A test places boxes, builds a CityIndex from them
 * and asks a Planner for a plan. The planner remembers the details of its last plan and allows
 * them a wider radius, so tests of that memory call plan repeatedly on one Planner, while
 * single-plan tests can use a temporary one.
 */
#include "kovali/city/planner.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects.hpp"

namespace {

using city_scheduler::CityIndex;
using city_scheduler::CityObject;
using city_scheduler::ObjectKind;
using city_scheduler::Plan;
using city_scheduler::Planner;
using city_test::box_object;
using city_test::building;
using Ids = std::vector<std::uint32_t>;

// Focus points sit 1 m above the ground, inside the unit boxes' height.
glm::vec3 focus_x(float x) {
    return {x, 1.0f, 0.0f};
}

// A unit box whose near face is `distance` metres from the origin focus along +X.
CityObject at_distance(std::uint32_t id, ObjectKind kind, float distance) {
    // The centre lies one half extent beyond the face: a distance of 320 puts it at x = 321 and
    // the near face at x = 320.
    return box_object(id, kind, {distance + 1.0f, 0.0f, 0.0f});
}

// One object at one distance. shown_before says whether a plan made close to the object comes
// first, so that the second plan treats it as kept.
struct RadiusRow {
    const char* name;
    ObjectKind kind;
    float distance;
    bool shown_before;
    bool accepted;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const RadiusRow& row, std::ostream* os) {
    *os << row.name;
}

class PlannerRadius : public testing::TestWithParam<RadiusRow> {};

TEST_P(PlannerRadius, AcceptsWithinItsKindsRadius) {
    const RadiusRow& row = GetParam();
    const CityIndex index({at_distance(5, row.kind, row.distance)});
    Planner planner;
    if (row.shown_before) {
        // A first pass standing at the object makes it part of the previous details.
        ASSERT_EQ(planner.plan(index, focus_x(row.distance + 1.0f)).detail_ids, Ids{5});
    }
    const Plan plan = planner.plan(index, focus_x(0.0f));
    EXPECT_EQ(plan.detail_ids, row.accepted ? Ids{5} : Ids{});
    // The memory follows the newest plan, so a refused object is forgotten at once and needs the
    // tighter radius to return.
    EXPECT_EQ(planner.previous().contains(5), row.accepted);
}

// Buildings and props are tried at the limit and 0.01 m past it, both as new (320 and 140 m) and
// as kept (400 and 180 m). Roads have a single radius, so the 899 and 901 m rows give the same
// answer with and without an earlier plan.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlannerRadius,
    testing::Values(RadiusRow{"building_320_new", ObjectKind::Building, 320.0f, false, true},
                    RadiusRow{"building_320_01_new", ObjectKind::Building, 320.01f, false, false},
                    RadiusRow{"building_320_01_kept", ObjectKind::Building, 320.01f, true, true},
                    RadiusRow{"building_400_kept", ObjectKind::Building, 400.0f, true, true},
                    RadiusRow{"building_400_01_kept", ObjectKind::Building, 400.01f, true, false},
                    RadiusRow{"road_899_new", ObjectKind::Road, 899.0f, false, true},
                    RadiusRow{"road_899_kept", ObjectKind::Road, 899.0f, true, true},
                    RadiusRow{"road_901_new", ObjectKind::Road, 901.0f, false, false},
                    RadiusRow{"road_901_kept", ObjectKind::Road, 901.0f, true, false},
                    RadiusRow{"prop_140_new", ObjectKind::Prop, 140.0f, false, true},
                    RadiusRow{"prop_140_01_new", ObjectKind::Prop, 140.01f, false, false},
                    RadiusRow{"prop_180_kept", ObjectKind::Prop, 180.0f, true, true},
                    RadiusRow{"prop_180_01_kept", ObjectKind::Prop, 180.01f, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Kind bytes outside the three named kinds plan like props.
TEST(Planner, UnknownKindByteIsAProp) {
    const CityIndex index(
        {at_distance(1, ObjectKind{9}, 139.0f), at_distance(2, ObjectKind{9}, 141.0f)});
    // 139 m lies inside the 140 m prop radius and 141 m outside. A building or a road at 141 m
    // would have been accepted, so the missing id 2 shows that the prop limit was used.
    EXPECT_EQ(Planner{}.plan(index, focus_x(0.0f)).detail_ids, Ids{1});
}

// 200 buildings 1..200 m away fill the building cap at 128, while a prop and a road beyond the
// 128th building are still taken; every building is a proxy.
TEST(Planner, BuildingCapDoesNotStopOtherKinds) {
    std::vector<CityObject> objects;
    for (std::uint32_t i = 0; i < 200; ++i) {
        objects.push_back(at_distance(1000 + i, ObjectKind::Building, 1.0f + i));
    }
    // The 128th building is 128 m away, so at 135.5 m the prop comes after the building cap is
    // full, yet within its own 140 m radius.
    objects.push_back(at_distance(1, ObjectKind::Prop, 135.5f));
    objects.push_back(at_distance(2, ObjectKind::Road, 300.0f));
    const Plan plan = Planner{}.plan(CityIndex(std::move(objects)), focus_x(0.0f));

    Ids details;
    for (std::uint32_t i = 0; i < 128; ++i) {
        details.push_back(1000 + i);
    }
    details.push_back(1);
    details.push_back(2);
    EXPECT_EQ(plan.detail_ids, details);
    ASSERT_EQ(plan.proxy_ids.size(), 200u);
    for (std::uint32_t i = 0; i < 200; ++i) {
        EXPECT_EQ(plan.proxy_ids[i], 1000 + i);
    }
}

TEST(Planner, CapsBoundProxiesAndDetails) {
    std::vector<CityObject> objects;
    std::uint32_t id = 0;
    for (int i = 0; i < 2000; ++i) {
        objects.push_back(building(id++, {static_cast<float>(i % 40) * 50.0f - 1000.0f, 0,
                                          static_cast<float>(i / 40) * 40.0f - 1000.0f}));
    }
    for (int i = 0; i < 1000; ++i) {
        const auto kind = i % 2 == 0 ? ObjectKind::Road : ObjectKind::Prop;
        objects.push_back(box_object(
            id++, kind, {static_cast<float>(i % 30) * 2.0f, 0, static_cast<float>(i / 30) * 2.0f}));
    }
    const Plan plan = Planner{}.plan(CityIndex(std::move(objects)), focus_x(0.0f));
    EXPECT_EQ(plan.proxy_ids.size(), 1800u);
    // More than 128 of the buildings stand within 320 m, so their cap applies, and the 500 roads
    // are cut to 256. All 500 props lie within 90 m and fit under their cap.
    EXPECT_EQ(plan.detail_ids.size(), 128u + 256u + 500u);
}

TEST(Planner, EqualDistancesComeOutByAscendingId) {
    // Both boxes contain the focus; the one listed first has the higher id.
    const CityIndex index({building(9, {0, 0, 0}, {5, 5, 5}), building(4, {1, 0, 0}, {5, 5, 5}),
                           building(6, {40, 0, 0})});
    // Boxes 9 and 4 are both at distance 0, so the id decides and 4 comes first. Box 6 has its
    // near face at 39 m and follows them despite its lower id than 9.
    const Plan plan = Planner{}.plan(index, focus_x(0.0f));
    EXPECT_EQ(plan.detail_ids, (Ids{4, 9, 6}));
    EXPECT_EQ(plan.proxy_ids, (Ids{4, 9, 6}));
}

struct TurnRow {
    std::uint8_t yaw;
    bool detail;
};

void PrintTo(const TurnRow& row, std::ostream* os) {
    *os << static_cast<int>(row.yaw);
}

class PlannerTurn : public testing::TestWithParam<TurnRow> {};

// A thin 800 m long building 329 m away: turned a quarter it reaches over the focus.
TEST_P(PlannerTurn, OddQuarterTurnsSwapXAndZ) {
    // Unturned, the slab's near face is at z = 329, outside the 320 m radius. An odd turn makes
    // its z half extent 400, so it spans z from -70 to 730 and contains the focus. Yaw 4 is a full
    // turn and must act like 0.
    CityObject slab = building(3, {0, 0, 330.0f}, {400, 1, 1});
    slab.yaw_quarters = GetParam().yaw;
    const Plan plan = Planner{}.plan(CityIndex({slab}), focus_x(0.0f));
    EXPECT_EQ(plan.detail_ids, GetParam().detail ? Ids{3} : Ids{});
}

INSTANTIATE_TEST_SUITE_P(Rows, PlannerTurn,
                         testing::Values(TurnRow{0, false}, TurnRow{1, true}, TurnRow{2, false},
                                         TurnRow{3, true}, TurnRow{4, false}),
                         [](const auto& info) { return "yaw" + std::to_string(info.param.yaw); });

TEST(Planner, OversizedObjectPlannedFromAnywhere) {
    // The slab's top is at y = 0 and it reaches 40 km each way, so both focus points are just 1 m
    // above it although they are tens of kilometres from its centre.
    const CityObject ground = box_object(8, ObjectKind::Road, {0, -2, 0}, {40000, 1, 40000});
    const CityIndex index({ground});
    ASSERT_EQ(index.oversized().size(), 1u);
    Planner planner;
    for (const glm::vec3 focus : {glm::vec3(-39000, 1, 39000), glm::vec3(25000, 1, -3000)}) {
        EXPECT_EQ(planner.plan(index, focus).detail_ids, Ids{8});
    }
}

// Thirty lights within 140 m: only the 28 nearest by light position; a light 141 m away is
// never listed even though its box is at the focus.
TEST(Planner, NearestTwentyEightLightsByLightPosition) {
    std::vector<CityObject> objects;
    for (std::uint32_t i = 0; i < 30; ++i) {
        CityObject lamp = box_object(100 + i, ObjectKind::Prop, {100.0f + i, 0, 0});
        // The light is an offset from the object's translation. As i grows the box moves away
        // while the light comes nearer, from 50 m down to 21 m, so ranking lights by box distance
        // would give the opposite order.
        lamp.light = glm::vec3(-50.0f - 2.0f * i, 1.0f, 0.0f);  // light at 50 - i m from focus
        objects.push_back(lamp);
    }
    CityObject far_light = building(1, {0, 0, 0});
    far_light.light = glm::vec3(0.0f, 1.0f, 141.0f);
    objects.push_back(far_light);
    const Plan plan = Planner{}.plan(CityIndex(std::move(objects)), focus_x(0.0f));
    Ids lights;
    // The nearest light is i = 29 at 21 m. Counting down, the list is full after i = 2 at 48 m, so
    // ids 100 and 101 miss the cap. The loop stops on the size, well before the unsigned i could
    // wrap below zero.
    for (std::uint32_t i = 29; lights.size() < 28; --i) {
        lights.push_back(100 + i);
    }
    EXPECT_EQ(plan.light_ids, lights);
}

TEST(Planner, NonFiniteFocusGivesEmptyPlanAndForgetsPrevious) {
    const CityIndex index({building(1, {0, 0, 0})});
    Planner planner;
    ASSERT_EQ(planner.plan(index, focus_x(0.0f)).detail_ids, Ids{1});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(planner.plan(index, {nan, 0, 0}), Plan{});
    // The empty plan also replaces the memory, so an object shown before counts as new on the next
    // plan with a finite focus.
    EXPECT_TRUE(planner.previous().empty());
    EXPECT_EQ(planner.plan(CityIndex{}, focus_x(0.0f)), Plan{});
}

TEST(Planner, ForgottenAndResetIdsUseTheTighterRadius) {
    const CityIndex index({at_distance(1, ObjectKind::Building, 350.0f),
                           at_distance(2, ObjectKind::Building, 351.0f)});
    Planner planner;
    // From x = 360 the boxes are 8 m and 7 m away, so 2 comes first and both are now remembered.
    ASSERT_EQ(planner.plan(index, focus_x(360.0f)).detail_ids, (Ids{2, 1}));
    planner.forget({1});
    // From the origin both boxes lie between the 320 m and 400 m radii, so memory alone decides:
    // forgotten 1 is refused and 2 stays. After reset neither is remembered and the plan has no
    // details.
    EXPECT_EQ(planner.plan(index, focus_x(0.0f)).detail_ids, Ids{2});
    planner.reset();
    EXPECT_EQ(planner.plan(index, focus_x(0.0f)).detail_ids, Ids{});
}

}  // namespace
