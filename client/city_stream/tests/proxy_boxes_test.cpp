/*
 * Checks the simplified boxes that represent a city object. proxy_boxes turns an object and its
 * visual into coloured boxes, and for a building it also adds the output of roof_dressing, which
 * puts extra boxes on the roof. Their sizes and places come from RoofDraws, a number stream fixed
 * by the object's id, which is why exact values can be expected here. color_key reduces a colour
 * to three bytes.
 */
#include "kovali/city/proxy_boxes.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using city_scheduler::CityObject;
using city_scheduler::ObjectKind;
using city_stream::ProxyBox;
using kovali::world_contract::presentation::AssetVisual;
using kovali::world_contract::presentation::ColoredBox;

// Expected values are written with three decimals, so they may differ from the computed ones by
// rounding alone.
constexpr float tolerance = 0.0011f;

void expect_near(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

CityObject object(std::uint32_t id, ObjectKind kind) {
    CityObject o;
    o.id = id;
    o.kind = kind;
    return o;
}

AssetVisual visual_of(std::vector<ColoredBox> boxes,
                      kovali::world_contract::Vec3 center = {0, 1, 0},
                      kovali::world_contract::Vec3 half = {1, 1, 1}) {
    AssetVisual v;
    v.asset_id = "a";
    v.kind = "building";
    v.bounds_center = center;
    v.bounds_half_extents = half;
    v.lod_boxes = std::move(boxes);
    return v;
}

// A body box as input for roof_dressing: not marked as roof, in a fixed grey.
ProxyBox own(glm::vec3 center, glm::vec3 half) {
    return {center, half, {0.5f, 0.5f, 0.5f}, false};
}

TEST(RoofDressing, WorkedExampleForPlacementOne) {
    // Each next() advances the stream, so the order of the draws is part of the result. Adding or
    // reordering a draw in the dressing would change the roofs of existing ids.
    city_stream::RoofDraws draws(1);
    for (const float want : {0.6539f, 0.6902f, 0.7347f, 0.4038f, 0.5812f, 0.9377f})
        EXPECT_NEAR(draws.next(), want, 0.00005f);

    const std::vector<ProxyBox> base{own({0, 25, 0}, {10, 25, 10})};
    const std::vector<ProxyBox> roof = city_stream::roof_dressing(1, base);
    ASSERT_EQ(roof.size(), 2u);  // the tank draw 0.9377 is not below 0.7
    expect_near(roof[0].half_extents, {2.317f, 1.614f, 2.235f});
    // The base box is centred at 25 with half height 25, so its top is at 50. Both dressing boxes
    // stand on it: 50 + 1.614 = 51.614 here and 50 + 5.394 = 55.394 for the mast below.
    expect_near(roof[0].center, {-1.247f, 51.614f, 1.066f});
    expect_near(roof[1].half_extents, {0.175f, 5.394f, 0.175f});
    expect_near(roof[1].center, {3.317f, 55.394f, -3.027f});
    EXPECT_TRUE(roof[0].roof && roof[1].roof);
    EXPECT_EQ(roof[0].color, (glm::vec3{0.7f, 0.72f, 0.75f}));
    EXPECT_EQ(roof[1].color, (glm::vec3{0.32f, 0.33f, 0.36f}));
    // The same id dresses the same roof every time.
    EXPECT_EQ(city_stream::roof_dressing(1, base), roof);
}

TEST(RoofDressing, TopAndWidthThresholds) {
    struct Row {
        float top;
        float half_xz;
        bool dressed;
        bool mast_possible;
    };
    for (const Row row :
         {Row{8.99f, 10, false, false}, Row{9.0f, 10, true, false}, Row{40.0f, 10, true, false},
          Row{60.0f, 4.99f, false, false}, Row{60.0f, 5.0f, true, true}}) {
        SCOPED_TRACE(testing::Message() << "top " << row.top << " half " << row.half_xz);
        // Deep in one direction only: the smaller half extent decides.
        const std::vector<ProxyBox> base{own({0, row.top / 2, 0}, {40, row.top / 2, row.half_xz})};
        bool mast = false;
        // Whether a mast appears depends on the id's draws, so 50 ids are tried and one mast is
        // enough. Whether the roof is dressed at all depends on the base only and must hold for
        // each id. A mast is recognised by its fixed half width of 0.175.
        for (std::uint32_t id = 1; id <= 50; ++id) {
            const auto roof = city_stream::roof_dressing(id, base);
            EXPECT_EQ(!roof.empty(), row.dressed);
            for (const ProxyBox& box : roof)
                mast = mast || box.half_extents.x == 0.175f;
        }
        EXPECT_EQ(mast, row.mast_possible);
    }
}

TEST(RoofDressing, HighestBoxWinsAndLaterWinsTies) {
    // Two boxes with the same top: the later, narrower one decides, and it is too narrow.
    const std::vector<ProxyBox> tie{own({0, 10, 0}, {10, 10, 10}), own({30, 15, 0}, {2, 5, 2})};
    // The tops are 10 + 10 and 15 + 5, both 20. The later box has a half width of 2, below the 5
    // needed, so nothing is placed, even though the first box would have been wide enough.
    EXPECT_TRUE(city_stream::roof_dressing(1, tie).empty());
    const std::vector<ProxyBox> lower_last{own({0, 10, 0}, {10, 10, 10}),
                                           own({30, 5, 0}, {2, 5, 2})};
    const auto roof = city_stream::roof_dressing(1, lower_last);
    ASSERT_FALSE(roof.empty());
    // Here the last box tops out at 10, so the 20 m box is the base and the first roof box rests
    // on it.
    EXPECT_NEAR(roof[0].center.y, 20.0f + roof[0].half_extents.y, 1e-5f);
}

TEST(ProxyBoxes, PropBoxesBecomeSlabs) {
    const AssetVisual visual = visual_of({{{0, 0.05f, 0}, {1, 0.05f, 1}, {0.1f, 0.2f, 0.3f}},
                                          {{2, 1.5f, 0}, {1, 1.5f, 1}, {0.1f, 0.2f, 0.3f}}});
    // The first box is only 0.1 m high and stays as it is. The second is 3 m high and is pressed
    // down to 0.16 m on the ground, keeping its x, z and footprint but taking the prop colour.
    const auto boxes = city_stream::proxy_boxes(object(7, ObjectKind::Prop), visual);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (ProxyBox{{0, 0.05f, 0}, {1, 0.05f, 1}, {0.1f, 0.2f, 0.3f}, false}));
    expect_near(boxes[1].center, {2, 0.08f, 0});
    expect_near(boxes[1].half_extents, {1, 0.08f, 1});
    EXPECT_EQ(boxes[1].color, (glm::vec3{0.5f, 0.6f, 0.52f}));
}

TEST(ProxyBoxes, WithoutLodBoxesTheBoundsInTheKindsColour) {
    const AssetVisual visual = visual_of({}, {0, 20, 0}, {10, 20, 10});
    const auto building = city_stream::proxy_boxes(object(1, ObjectKind::Building), visual);
    // The bounds, then the plant unit of the worked example's stream; a 40 m top has no mast.
    ASSERT_EQ(building.size(), 2u);
    EXPECT_EQ(building[0], (ProxyBox{{0, 20, 0}, {10, 20, 10}, {0.5f, 0.55f, 0.58f}, false}));
    EXPECT_TRUE(building[1].roof);
    const auto road = city_stream::proxy_boxes(object(1, ObjectKind::Road), visual);
    ASSERT_EQ(road.size(), 1u);  // no roof on anything but a building
    const auto prop =
        city_stream::proxy_boxes(object(1, ObjectKind::Prop), visual_of({}, {0, 1, 0}, {1, 1, 1}));
    ASSERT_EQ(prop.size(), 1u);
    EXPECT_EQ(prop[0].color, (glm::vec3{0.5f, 0.6f, 0.52f}));  // flattened
}

TEST(ColorKey, RoundsHalfAwayAndClamps) {
    using Key = std::array<std::uint8_t, 3>;
    // 0.5 scales to 127.5 and rounds up to 128.
    EXPECT_EQ(city_stream::color_key({0.5f, 0.501f, 0.0f}), (Key{128, 128, 0}));
    EXPECT_EQ(city_stream::color_key({-0.2f, 1.7f, std::nanf("")}), (Key{0, 255, 0}));
    // 2.5 goes up to 3, where rounding half to even would give 2. 0.998 scales to 254.49 and
    // becomes 254.
    EXPECT_EQ(city_stream::color_key({2.5f / 255.0f, 1.0f, 0.998f}), (Key{3, 255, 254}));
}

}  // namespace
