/*
 * Checks the read-only queries of a CityStream against hand-worked numbers: rays, rain roofs, map
 * footprints, district names and map points. Apart from the empty-stream test, a test first fills
 * its own stream with install or install_atlas from the shared fixtures and then asks its
 * question. The table-driven suites turn a row's name into the test name, so names must be unique
 * within a table and use only letters, digits and underscores.
 */
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atlas_fixture.hpp"
#include "city_fixture.hpp"
#include "kovali/city/city_stream.hpp"

namespace {

using city_stream::CityStream;
using city_test::place;
using hud_model::Footprint;
using hud_model::FootprintKind;

// Towers (10 x 30 x 10 boxes on the ground) centred at z 20 and z 40 on the Z axis, a slab
// (4 x 10 x 16) turned a quarter at x -50, a local street with a collider at x 100 and a lamp
// without colliders at z -20.
CityStream ray_city() {
    CityStream stream;
    stream.install(city_test::catalog(),
                   city_test::manifest(
                       {place(1, "tower", {0, 0, 20}), place(2, "tower", {0, 0, 40}),
                        place(3, "slab", {-50, 0, 0}, 1), place(4, "nt_local_street", {100, 0, 0}),
                        place(5, "lamp", {0, 0, -20})}),
                   city_test::presentation());
    return stream;
}

// An empty hit means the ray must find nothing; otherwise hit is the distance to the near face,
// measured along a direction of length 1.
struct RayRow {
    const char* name;
    glm::vec3 origin;
    glm::vec3 direction;
    float max_distance;
    bool buildings_only;
    std::optional<float> hit;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RayRow; otherwise a failure prints raw bytes.
void PrintTo(const RayRow& row, std::ostream* os) {
    *os << row.name;
}

class CityRay : public testing::TestWithParam<RayRow> {};

TEST_P(CityRay, FindsTheNearestCollider) {
    const RayRow& row = GetParam();
    const std::optional<float> hit =
        ray_city().ray(row.origin, row.direction, row.max_distance, row.buildings_only);
    // ASSERT leaves the test when only one side has a value, so row.hit is dereferenced below only
    // when both have one.
    ASSERT_EQ(hit.has_value(), row.hit.has_value());
    if (hit) {
        EXPECT_NEAR(*hit, *row.hit, 1e-4f);
    }
}

// The tower at z 20 spans z 15 to 25, so a ray from z 0 meets it at 15. From inside it, that tower
// is passed over and the next answers at 35 - 20 = 15. A reach of 10 includes a face at exactly 10
// but not one at 10.5. The diagonal crosses z 15 at 18.75 and x -5 at 25; the later crossing is
// the entry. The turned slab spans 8 each way along x, giving -58 - (-70) = 12.
INSTANTIATE_TEST_SUITE_P(
    Rows, CityRay,
    testing::Values(
        RayRow{"straight_ahead", {0, 5, 0}, {0, 0, 1}, 100, false, 15.0f},
        RayRow{"parallel_beside", {6, 5, 0}, {0, 0, 1}, 100, false, std::nullopt},
        RayRow{"parallel_on_face", {5, 5, 0}, {0, 0, 1}, 100, false, 15.0f},
        RayRow{"starts_inside", {0, 5, 20}, {0, 0, 1}, 100, false, 15.0f},
        RayRow{"face_beyond_reach", {0, 5, 4.5f}, {0, 0, 1}, 10, false, std::nullopt},
        RayRow{"face_at_reach", {0, 5, 5}, {0, 0, 1}, 10, false, 10.0f},
        RayRow{"behind", {0, 5, 50}, {0, 0, 1}, 100, false, std::nullopt},
        RayRow{"diagonal", {-20, 5, 0}, {0.6f, 0, 0.8f}, 100, false, 25.0f},
        RayRow{"over_the_roof", {0, 31, 0}, {0, 0, 1}, 100, false, std::nullopt},
        RayRow{"turned_slab", {-70, 5, 0}, {1, 0, 0}, 100, false, 12.0f},
        RayRow{"road_blocks", {100, 0.1f, -50}, {0, 0, 1}, 100, false, 26.0f},
        RayRow{"road_ignored_for_camera", {100, 0.1f, -50}, {0, 0, 1}, 100, true, std::nullopt},
        RayRow{"lamp_has_no_collider", {0, 2, -40}, {0, 0, 1}, 10, false, std::nullopt},
        RayRow{"zero_direction", {0, 5, 0}, {0, 0, 0}, 100, false, std::nullopt},
        RayRow{"nan_reach", {0, 5, 0}, {0, 0, 1}, NAN, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can reuse this suite name because the parameterised cases are registered as
// Rows/CityRay. The same ray at the street counts as solid ahead but does not block the camera; a
// tower does.
TEST(CityRay, SolidAheadAndCameraBlocked) {
    const CityStream stream = ray_city();
    EXPECT_TRUE(stream.solid_ahead({100, 0.1f, -50}, {0, 0, 1}, 100));
    EXPECT_FALSE(stream.camera_blocked({100, 0.1f, -50}, {0, 0, 1}, 100));
    EXPECT_TRUE(stream.camera_blocked({0, 5, 0}, {0, 0, 1}, 100));
}

TEST(CityQueries, EmptyStreamFindsNothing) {
    const CityStream stream;
    EXPECT_FALSE(stream.ray({0, 0, 0}, {0, 0, 1}, 100, false));
    EXPECT_TRUE(stream.rain_roofs({0, 0, 0}).empty());
    EXPECT_TRUE(stream.footprints({0, 0, 0}, 1000).empty());
    EXPECT_EQ(stream.district({0, 0, 0}), "City");
    // With nothing installed the origin must still land on 0.5, not on the NaN that 0 / 0 would
    // give, and one metre out is already the map's corner.
    EXPECT_EQ(stream.map_point({0, 0, 0}), (chunk_interest::MapPoint{0.5f, 0.5f}));
    EXPECT_EQ(stream.map_point({1, 0, 1}), (chunk_interest::MapPoint{1.0f, 0.0f}));
}

TEST(CityQueries, RainRoofsAreNearbyBuildingsOnly) {
    CityStream stream;
    std::vector<kovali::world_contract::Placement> placements;
    for (std::uint32_t id = 0; id < 200; ++id) {
        // Even ids become slabs and odd ones lamps. The integer division runs before the cast and
        // lays out 10 rows of 20, so id 45 stands at x 5, z 2.
        placements.push_back(place(id, id % 2 == 0 ? "slab" : "lamp",
                                   {static_cast<float>(id % 20), 0, static_cast<float>(id / 20)}));
    }
    placements.push_back(place(500, "avenue", {0, 0, 0}));
    placements.push_back(place(501, "tower", {0, 0, 200}));
    stream.install(city_test::catalog(), city_test::manifest(std::move(placements)),
                   city_test::presentation());
    const auto roofs = stream.rain_roofs({5, 0, 5});
    ASSERT_EQ(roofs.size(), 100u);  // the 100 slabs; lamps, the avenue and the far tower not
    // Roof 0 is placement 0 at the origin: a 4 x 10 x 16 box standing on the ground has its centre
    // at y 5.
    EXPECT_EQ(roofs[0].center, glm::vec3(0, 5, 0));
    EXPECT_EQ(roofs[0].half_extents, glm::vec3(2, 5, 8));

    std::vector<kovali::world_contract::Placement> slabs;
    for (std::uint32_t id = 0; id < 200; ++id) {
        slabs.push_back(place(id, "slab", {static_cast<float>(id % 20), 0, 0}));
    }
    stream.install(city_test::catalog(), city_test::manifest(std::move(slabs)),
                   city_test::presentation());
    // All 200 slabs are near enough to qualify, but the list is capped at 128 roofs.
    EXPECT_EQ(stream.rain_roofs({5, 0, 5}).size(), 128u);
}

struct FootprintRow {
    const char* name;
    kovali::world_contract::Placement placement;
    // Compared in order and without tolerance: centre x, centre z, half size along x, half size
    // along z, kind.
    std::vector<Footprint> shapes;
};

void PrintTo(const FootprintRow& row, std::ostream* os) {
    *os << row.name;
}

class CityFootprints : public testing::TestWithParam<FootprintRow> {};

TEST_P(CityFootprints, DrawsByKindAndAssetName) {
    CityStream stream;
    stream.install(city_test::catalog(), city_test::manifest({GetParam().placement}),
                   city_test::presentation());
    EXPECT_EQ(stream.footprints({0, 0, 0}, 500), GetParam().shapes);
}

// A 4 x 16 slab gives halves 2 and 8, and an odd number of quarter turns swaps them. A local
// street is two crossing bars; turning it swaps both, which yields the same cross with the bars
// listed in the other order. The name park_water fits two kinds and must come out as a park, so
// the park check has to precede the water check.
INSTANTIATE_TEST_SUITE_P(Rows, CityFootprints,
                         testing::Values(FootprintRow{"building",
                                                      place(1, "slab", {10, 0, 20}),
                                                      {{10, 20, 2, 8, FootprintKind::Building}}},
                                         FootprintRow{"turned_building",
                                                      place(1, "slab", {10, 0, 20}, 3),
                                                      {{10, 20, 8, 2, FootprintKind::Building}}},
                                         FootprintRow{"prop", place(1, "lamp", {10, 0, 20}), {}},
                                         FootprintRow{"local_street_cross",
                                                      place(1, "nt_local_street", {10, 0, 20}),
                                                      {{10, 20, 24, 12, FootprintKind::Road},
                                                       {10, 20, 12, 24, FootprintKind::Road}}},
                                         FootprintRow{"local_street_turned",
                                                      place(1, "nt_local_street", {10, 0, 20}, 1),
                                                      {{10, 20, 12, 24, FootprintKind::Road},
                                                       {10, 20, 24, 12, FootprintKind::Road}}},
                                         FootprintRow{"park_before_water",
                                                      place(1, "park_water", {10, 0, 20}),
                                                      {{10, 20, 10, 15, FootprintKind::Park}}},
                                         FootprintRow{"water",
                                                      place(1, "water_basin", {10, 0, 20}, 1),
                                                      {{10, 20, 15, 10, FootprintKind::Water}}},
                                         FootprintRow{"plaza",
                                                      place(1, "plaza_square", {10, 0, 20}),
                                                      {{10, 20, 10, 15, FootprintKind::Plaza}}},
                                         FootprintRow{"other_road",
                                                      place(1, "avenue", {10, 0, 20}),
                                                      {{10, 20, 10, 15, FootprintKind::Road}}},
                                         FootprintRow{
                                             "out_of_radius", place(1, "slab", {600, 0, 0}), {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The walk stops once 1,500 shapes are listed, so a cross added at 1,499 ends it at 1,501.
TEST(CityFootprintsCap, StopsAfterTheObjectThatReachesTheCap) {
    const auto count_after = [](std::uint32_t buildings) {
        std::vector<kovali::world_contract::Placement> placements;
        for (std::uint32_t id = 0; id < buildings; ++id) {
            placements.push_back(place(
                id, "slab", {static_cast<float>(id % 40) * 5, 0, static_cast<float>(id / 40) * 5}));
        }
        // These two come last and have the highest ids, so the walk meets them after the grid: a
        // street worth two shapes, then a slab that shows whether the walk went on.
        placements.push_back(place(9000, "nt_local_street", {0, 0, 0}));
        placements.push_back(place(9001, "slab", {1, 0, 1}));
        CityStream stream;
        stream.install(city_test::catalog(), city_test::manifest(std::move(placements)),
                       city_test::presentation());
        return stream.footprints({0, 0, 0}, 1000).size();
    };
    EXPECT_EQ(count_after(1499), 1501u);
    // 1,498 + 2 lands exactly on the cap, so the slab after the street is left out; without a stop
    // the count would be 1,501.
    EXPECT_EQ(count_after(1498), 1500u);
    EXPECT_EQ(count_after(1500), 1500u);
}

struct DistrictRow {
    const char* name;
    glm::vec3 point;
    bool with_presentation;
    bool with_atlas;
    const char* district;
};

void PrintTo(const DistrictRow& row, std::ostream* os) {
    *os << row.name;
}

class CityDistrict : public testing::TestWithParam<DistrictRow> {};

TEST_P(CityDistrict, FirstDistrictThenRegionThenCity) {
    const DistrictRow& row = GetParam();
    auto presentation =
        row.with_presentation ? std::optional(city_test::presentation()) : std::nullopt;
    CityStream stream;
    if (row.with_atlas) {
        // The region is added while the atlas is still a local copy, because the stream receives
        // it as a pointer to const.
        auto atlas = city_test::atlas_of({{0, 0}});
        atlas.regions.push_back(
            {"north", "North Shore", "coast", "default", {-200, 500}, {2000, 2000}});
        stream.install_atlas(
            city_test::catalog(), presentation,
            std::make_shared<const kovali::world_contract::regions::WorldAtlas>(atlas));
    } else {
        stream.install(city_test::catalog(), city_test::manifest({}), presentation);
    }
    EXPECT_EQ(stream.district(row.point), row.district);
}

// A point on a district's edge belongs to it, and where districts overlap the first listed wins.
// Regions exclude their upper bound: x 2000 is the maximum of North Shore, so the answer there is
// City. The point (1000, 1000) lies in that region as well as in a district, and the district
// wins.
INSTANTIATE_TEST_SUITE_P(
    Rows, CityDistrict,
    testing::Values(DistrictRow{"inside", {-50, 0, 20}, true, false, "Docks"},
                    DistrictRow{"on_edge", {-100, 0, 100}, true, false, "Docks"},
                    DistrictRow{"overlap_first_wins", {75, 0, 0}, true, false, "Docks"},
                    DistrictRow{"second", {200, 0, 0}, true, false, "Market"},
                    DistrictRow{"outside_all", {600, 0, 600}, true, false, "City"},
                    DistrictRow{"region_fallback", {600, 0, 600}, true, true, "North Shore"},
                    DistrictRow{"district_before_region", {1000, 0, 1000}, true, true, "Old Town"},
                    DistrictRow{"region_max_exclusive", {2000, 0, 600}, false, true, "City"},
                    DistrictRow{"no_documents", {0, 0, 0}, false, false, "City"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MapRow {
    const char* name;
    glm::vec3 point;
    bool with_atlas;
    // For a half size h the values are 0.5 + x / 2h and 0.5 - z / 2h, clamped to 0..1, and height
    // plays no part. With h 500, (250, -250) gives 0.75 and 0.75; with h 4096, z 2048 gives 0.5 -
    // 0.25 = 0.25.
    chunk_interest::MapPoint expected;
};

void PrintTo(const MapRow& row, std::ostream* os) {
    *os << row.name;
}

class CityMapPoint : public testing::TestWithParam<MapRow> {};

TEST_P(CityMapPoint, GroundOrAtlasBounds) {
    CityStream stream;
    if (GetParam().with_atlas) {
        stream.install_atlas(city_test::catalog(), std::nullopt,
                             std::make_shared<const kovali::world_contract::regions::WorldAtlas>(
                                 city_test::atlas_of({{0, 0}})));
    } else {
        stream.install(city_test::catalog(), city_test::manifest({}), std::nullopt);
    }
    EXPECT_EQ(stream.map_point(GetParam().point), GetParam().expected);
}

// The legacy ground is 500 m to each side; the atlas bounds are -4096..4096 on both axes.
INSTANTIATE_TEST_SUITE_P(
    Rows, CityMapPoint,
    testing::Values(MapRow{"origin", {0, 0, 0}, false, {0.5f, 0.5f}},
                    MapRow{"plus_corner", {500, 0, 500}, false, {1.0f, 0.0f}},
                    MapRow{"minus_corner", {-500, 0, -500}, false, {0.0f, 1.0f}},
                    MapRow{"quarter", {250, 9, -250}, false, {0.75f, 0.75f}},
                    MapRow{"clamped", {5000, 0, -5000}, false, {1.0f, 1.0f}},
                    MapRow{"atlas_origin", {0, 0, 0}, true, {0.5f, 0.5f}},
                    MapRow{"atlas_edge", {4096, 0, 4096}, true, {1.0f, 0.0f}},
                    MapRow{"atlas_clamped", {-9000, 0, 2048}, true, {0.0f, 0.25f}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
