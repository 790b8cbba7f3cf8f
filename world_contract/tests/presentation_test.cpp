/*
 * Runs CityPresentation::validate on documents that are valid until one case changes them, and
 * compares the whole error text. Each table case gets a fresh Docs, edits it through its lambda
 * and hands over all three documents, because a presentation is judged against the catalog and
 * manifest it describes. Many limits appear as a pair of neighbouring values, one accepted and one
 * refused. Separate tests cover lookup by id and equality.
 */
#include "kovali/world_contract/presentation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures.hpp"

namespace {

using namespace kovali::world_contract;
using presentation::CityPresentation;

// One matching set of documents, built anew for each test so that an edit in one case cannot reach
// another. The accessors rely on the fixture listing the road, tower and lamp visuals in that
// order, and their references hold only while shown.assets keeps its elements in place.
struct Docs {
    AssetCatalog catalog = fixtures::catalog();
    CityManifest manifest = fixtures::manifest();
    CityPresentation shown = fixtures::presentation();
    presentation::AssetVisual& road() { return shown.assets[0]; }
    presentation::AssetVisual& tower() { return shown.assets[1]; }
    presentation::AssetVisual& lamp() { return shown.assets[2]; }
    // Ground half-size 100 with a single placement of "road-a" (bounds half extent 2 on X).
    void small_ground(float x, std::uint8_t yaw) {
        // Ground, placements, districts and destinations change together, since entries laid out
        // for the larger fixture ground could fall outside 100 and be reported in place of the
        // case's own change. A case with its own districts or destinations must call this first,
        // as both are overwritten here.
        manifest.ground_size = 100;
        manifest.placements = {{1'000'500, "road-a", {x, 0, 0}, yaw}};
        // The half extents differ on X and Z so that a turn shows. At yaw 0 a road at x 97.01
        // reaches 97.01 + 3 = 100.01, which is accepted, and one at 97.03 reaches 100.03, which is
        // refused. After a quarter turn the reach on X is 2, so 98.01 and 98.03 give the same two
        // edges.
        road().bounds_half_extents = {3, 1, 2};
        // One district has to remain because an empty list is refused, whereas destinations may be
        // empty.
        shown.districts = {{"all", "All", {0, 0}, 100}};
        shown.destinations.clear();
    }
};

struct PresentationCase {
    const char* label;
    std::function<void(Docs&)> mutate;
    // The complete sentence expected from validate, or empty when the changed documents must still
    // pass.
    std::string message;
};

class PresentationValidation : public testing::TestWithParam<PresentationCase> {};

// If the unchanged fixtures failed, refusals in the table could come from them and not from the
// case. This plain test can share the fixture's name because the parameterised ones are registered
// under Table/PresentationValidation.
TEST(PresentationValidation, BaseIsValid) {
    Docs d;
    auto result = d.shown.validate(d.catalog, d.manifest);
    EXPECT_TRUE(result) << result.error();
}

TEST_P(PresentationValidation, RefusesWithItsSentence) {
    Docs d;
    GetParam().mutate(d);
    auto result = d.shown.validate(d.catalog, d.manifest);
    if (GetParam().message.empty()) {
        // The streamed text is evaluated only when the expectation fails, so error() is not read
        // from a successful result.
        EXPECT_TRUE(result) << result.error();
    } else {
        // ASSERT leaves the test here if validation passed, which keeps the next line from reading
        // an error that does not exist.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GetParam().message);
    }
}

// Texts shared by several cases. kBudget stops before the asset id, which each case appends, while
// kLod and kLight already name the lamp, the visual those cases change.
const std::string kHeader = "Presentation requires schema 1, matching world and a city name";
const std::string kPng = "Invalid portable overview PNG path";
const std::string kBudget = "Invalid bounds, LOD or node budget: ";
const std::string kLod = "Invalid LOD box: lamp";
const std::string kLight = "Invalid light metadata: lamp";
const std::string kCount = "Invalid district or destination count";

// A box the lamp accepts, with color components on both ends of the permitted range 0 to 1.
// Negative zero compares equal to 0, so it has to pass as well.
presentation::ColoredBox unit_box() {
    return {{0, 2, 0}, {0.25f, 2, 0.25f}, {1, 0, -0.0f}};
}

// A case must get past the other checks to reach its own. For example, visual_twice overwrites the
// lamp with the road instead of appending, so the number of visuals still matches the catalog and
// the duplicate is what gets reported.
INSTANTIATE_TEST_SUITE_P(
    Table, PresentationValidation,
    testing::Values(
        PresentationCase{"catalog_first", [](Docs& d) { d.catalog.assets[0].size.x = 0; },
                         "Invalid nominal size: road-a"},
        PresentationCase{"manifest_second", [](Docs& d) { d.manifest.schema_version = 3; },
                         "Unsupported city schema"},
        PresentationCase{"schema", [](Docs& d) { d.shown.schema_version = 2; }, kHeader},
        PresentationCase{"world_case", [](Docs& d) { d.shown.world_id = "MVP-city"; }, kHeader},
        PresentationCase{"city_name_blank", [](Docs& d) { d.shown.city_name = " \t"; }, kHeader},
        PresentationCase{"png_in_folder", [](Docs& d) { d.shown.overview_image = "maps/a.png"; },
                         ""},
        PresentationCase{"png_capitals", [](Docs& d) { d.shown.overview_image = "maps/a.PNG"; },
                         kPng},
        PresentationCase{"png_absolute", [](Docs& d) { d.shown.overview_image = "/maps/a.png"; },
                         kPng},
        PresentationCase{"png_parent", [](Docs& d) { d.shown.overview_image = "../a.png"; }, kPng},
        PresentationCase{"png_missing_suffix", [](Docs& d) { d.shown.overview_image = "maps/a"; },
                         kPng},
        PresentationCase{"visual_missing", [](Docs& d) { d.shown.assets.pop_back(); },
                         "Presentation must describe every catalog asset exactly once"},
        PresentationCase{"visual_unknown", [](Docs& d) { d.lamp().asset_id = "crane"; },
                         "Unknown presentation asset: crane"},
        PresentationCase{"visual_twice", [](Docs& d) { d.lamp() = d.road(); },
                         "Duplicate presentation asset: road-a"},
        PresentationCase{"kind_case", [](Docs& d) { d.tower().kind = "Building"; },
                         "Unknown visual kind: Building"},
        PresentationCase{"building_without_boxes", [](Docs& d) { d.tower().lod_boxes.clear(); },
                         kBudget + "tower-a"},
        PresentationCase{"lamp_without_boxes", [](Docs& d) { d.lamp().lod_boxes.clear(); }, ""},
        PresentationCase{"boxes_16", [](Docs& d) { d.lamp().lod_boxes.assign(16, unit_box()); },
                         ""},
        PresentationCase{"boxes_17", [](Docs& d) { d.lamp().lod_boxes.assign(17, unit_box()); },
                         kBudget + "lamp"},
        PresentationCase{"nodes_0", [](Docs& d) { d.lamp().estimated_nodes = 0; },
                         kBudget + "lamp"},
        PresentationCase{"nodes_33", [](Docs& d) { d.lamp().estimated_nodes = 33; },
                         kBudget + "lamp"},
        PresentationCase{"bounds_half_0", [](Docs& d) { d.lamp().bounds_half_extents.y = 0; },
                         kBudget + "lamp"},
        PresentationCase{"bounds_half_1024_5",
                         [](Docs& d) { d.lamp().bounds_half_extents.y = 1024.5f; },
                         kBudget + "lamp"},
        PresentationCase{"collider_0_01_out",
                         [](Docs& d) { d.road().bounds_half_extents.x = 1.99f; }, ""},
        PresentationCase{"collider_0_03_out",
                         [](Docs& d) { d.road().bounds_half_extents.x = 1.97f; },
                         "Visual bounds exclude collision: road-a"},
        PresentationCase{"lod_color_edges", [](Docs& d) { d.lamp().lod_boxes = {unit_box()}; }, ""},
        PresentationCase{"lod_color_above",
                         [](Docs& d) {
                             // The list is replaced before it is indexed, so element 0 exists
                             // whatever the fixture holds.
                             d.lamp().lod_boxes = {unit_box()};
                             d.lamp().lod_boxes[0].color.x = 1.01f;
                         },
                         kLod},
        PresentationCase{"lod_color_below",
                         [](Docs& d) {
                             d.lamp().lod_boxes = {unit_box()};
                             // Just below zero is refused, unlike the -0.0 that unit_box already
                             // carries.
                             d.lamp().lod_boxes[0].color.y = -0.01f;
                         },
                         kLod},
        PresentationCase{"lod_outside_bounds",
                         [](Docs& d) {
                             d.lamp().lod_boxes = {unit_box()};
                             // The unshifted box passes in lod_color_edges, so the move of 0.03 on
                             // X alone causes the refusal.
                             d.lamp().lod_boxes[0].center.x = 0.03f;
                         },
                         kLod},
        PresentationCase{"light_limits",
                         [](Docs& d) {
                             // Both values sit exactly on a limit and are accepted together; a
                             // range of 0.09 is refused below.
                             d.lamp().light->intensity = 250'000;
                             d.lamp().light->range = 0.1f;
                         },
                         ""},
        PresentationCase{"light_range_short", [](Docs& d) { d.lamp().light->range = 0.09f; },
                         kLight},
        PresentationCase{"light_range_long", [](Docs& d) { d.lamp().light->range = 257; }, kLight},
        PresentationCase{"light_negative", [](Docs& d) { d.lamp().light->intensity = -1; }, kLight},
        PresentationCase{"placed_inside", [](Docs& d) { d.small_ground(97.01f, 0); }, ""},
        PresentationCase{"placed_outside", [](Docs& d) { d.small_ground(97.03f, 0); },
                         "Placed visual extends outside city: 1000500"},
        // A quarter turn puts the Z half extent (2) on X.
        PresentationCase{"placed_turned", [](Docs& d) { d.small_ground(98.01f, 1); }, ""},
        PresentationCase{"placed_turned_outside", [](Docs& d) { d.small_ground(98.03f, 3); },
                         "Placed visual extends outside city: 1000500"},
        PresentationCase{"no_districts", [](Docs& d) { d.shown.districts.clear(); }, kCount},
        PresentationCase{"districts_257",
                         [](Docs& d) { d.shown.districts.assign(257, d.shown.districts[1]); },
                         kCount},
        PresentationCase{"no_destinations", [](Docs& d) { d.shown.destinations.clear(); }, ""},
        PresentationCase{"destinations_129",
                         [](Docs& d) { d.shown.destinations.assign(129, d.shown.destinations[0]); },
                         kCount},
        PresentationCase{"district_whole_ground",
                         [](Docs& d) {
                             d.small_ground(0, 0);
                             // Centre 0 with half size 100 touches all the edges of the ground,
                             // which is allowed.
                             d.shown.districts = {{"all", "All", {0, 0}, 100}};
                         },
                         ""},
        PresentationCase{"district_at_edge",
                         [](Docs& d) {
                             d.small_ground(0, 0);
                             // The far edge lies at 90.01 + 10 = 100.01, an overshoot small enough
                             // to be tolerated.
                             d.shown.districts = {{"edge", "Edge", {90.01f, 0}, 10}};
                         },
                         ""},
        PresentationCase{"district_too_big",
                         [](Docs& d) {
                             d.small_ground(0, 0);
                             // Overshoots the ground by 0.5 on each side, well past what
                             // district_at_edge gets away with.
                             d.shown.districts = {{"big", "Big", {0, 0}, 100.5f}};
                         },
                         "Invalid or duplicate district: big"},
        PresentationCase{"district_twice", [](Docs& d) { d.shown.districts[1].id = "harbour"; },
                         "Invalid or duplicate district: harbour"},
        PresentationCase{"destination_at_edge",
                         [](Docs& d) {
                             d.small_ground(0, 0);
                             // A destination needs more than 0.2 of room to the edge: 100 - 99.8
                             // leaves just that and is refused, while 99.79 in the next case
                             // passes.
                             d.shown.destinations = {{"pier", "Pier", {99.8f, 1, 0}}};
                         },
                         "Invalid or duplicate destination: pier"},
        PresentationCase{"destination_inside_edge",
                         [](Docs& d) {
                             d.small_ground(0, 0);
                             d.shown.destinations = {{"pier", "Pier", {99.79f, 1, 0}}};
                         },
                         ""},
        PresentationCase{"destination_height_0_82",
                         [](Docs& d) { d.shown.destinations[0].position.y = 0.82f; }, ""},
        PresentationCase{"destination_height_0_8",
                         [](Docs& d) { d.shown.destinations[0].position.y = 0.8f; },
                         "Invalid or duplicate destination: plaza"},
        PresentationCase{"destination_reuses_district_id",
                         [](Docs& d) { d.shown.destinations[0].id = "harbour"; }, ""},
        PresentationCase{"destination_twice",
                         [](Docs& d) { d.shown.destinations.push_back(d.shown.destinations[0]); },
                         "Invalid or duplicate destination: plaza"}),
    [](const testing::TestParamInfo<PresentationCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, hence labels such as bounds_half_1024_5.
        return std::string(info.param.label);
    });

TEST(PresentationLookup, MatchesWholeIdsOnly) {
    CityPresentation shown = fixtures::presentation();
    ASSERT_NE(shown.destination("plaza"), nullptr);
    // Neither a different case nor a prefix of an existing id may match; both give a null pointer.
    EXPECT_EQ(shown.destination("Plaza"), nullptr);
    EXPECT_EQ(shown.destination("pla"), nullptr);
    ASSERT_NE(shown.asset("lamp"), nullptr);
    EXPECT_TRUE(shown.asset("lamp")->light.has_value());
}

TEST(PresentationEquality, ComparesEveryField) {
    CityPresentation a = fixtures::presentation();
    CityPresentation b = a;
    EXPECT_EQ(a, b);
    // Changes one optional inside one element of the copy, so the inequality shows that comparison
    // reaches into nested values.
    b.assets[2].light.reset();
    EXPECT_NE(a, b);
}

}  // namespace
