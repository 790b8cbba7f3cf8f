/*
 * Tests AssetCatalog::validate with a table of single changes to a valid fixture, and the lookup
 * of assets by id. Each table row edits a fresh catalog and names the exact sentence expected, so
 * rewording an error in the validator means changing the rows here too.
 */
#include "kovali/world_contract/asset_catalog.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "fixtures.hpp"

namespace {

using namespace kovali::world_contract;

struct CatalogCase {
    const char* label;
    // Edits the test's own copy of the fixture, so rows cannot affect one another.
    std::function<void(AssetCatalog&)> mutate;
    // An empty message means that the changed catalog must still validate.
    std::string message;
};

class CatalogValidation : public testing::TestWithParam<CatalogCase> {};

// Guards the table: if the fixture itself were invalid, a row could fail for a reason other than
// its own change.
TEST(CatalogValidation, BaseIsValid) {
    EXPECT_TRUE(fixtures::catalog().validate());
}

TEST_P(CatalogValidation, RefusesWithItsSentence) {
    AssetCatalog catalog = fixtures::catalog();
    GetParam().mutate(catalog);
    auto result = catalog.validate();
    if (GetParam().message.empty()) {
        EXPECT_TRUE(result) << result.error();
    } else {
        // ASSERT stops the test here, because reading error() from a result that holds a value is
        // undefined.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GetParam().message);
    }
}

// Returns a reference into the catalog passed in, so edits reach it. The position is tied to the
// order of assets in the fixture, and the messages in the table expect the id "lamp" there.
ModuleAsset& lamp(AssetCatalog& c) {
    return c.assets[2];
}
// The rows that edit a collider through this asset use colliders[0], so the fixture must give it
// at least one.
ModuleAsset& road(AssetCatalog& c) {
    return c.assets[0];
}
// Ids run from m0 upwards and are distinct, so only the count is under test. All of them share one
// model path, which the 4096 row expects to be accepted.
std::vector<ModuleAsset> many_assets(std::size_t n) {
    std::vector<ModuleAsset> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({"m" + std::to_string(i), "m.glb", {1, 1, 1}, {}});
    return out;
}

// Shared by the rows for units, up axis and grid, since the validator reports these faults with
// one sentence. The grid rows expect 4.0001 and NaN to be refused alike.
const std::string kGrid = "Catalog requires metres, Y-up and a 4m module grid";

INSTANTIATE_TEST_SUITE_P(
    Table, CatalogValidation,
    testing::Values(
        CatalogCase{"schema_first",
                    [](AssetCatalog& c) {
                        // Two faults at once: the schema sentence must win over the one for an
                        // empty catalog.
                        c.schema_version = 2;
                        c.assets.clear();
                    },
                    "Unsupported asset catalog schema"},
        CatalogCase{"units_case", [](AssetCatalog& c) { c.units = "Metres"; }, kGrid},
        CatalogCase{"units_spelling", [](AssetCatalog& c) { c.units = "meters"; }, kGrid},
        CatalogCase{"up_axis_lower", [](AssetCatalog& c) { c.up_axis = "y"; }, kGrid},
        CatalogCase{"grid_off", [](AssetCatalog& c) { c.module_grid_m = 4.0001f; }, kGrid},
        CatalogCase{
            "grid_nan",
            [](AssetCatalog& c) { c.module_grid_m = std::numeric_limits<float>::quiet_NaN(); },
            kGrid},
        CatalogCase{"no_assets", [](AssetCatalog& c) { c.assets.clear(); },
                    "Catalog needs 1..4096 assets"},
        CatalogCase{"assets_4096", [](AssetCatalog& c) { c.assets = many_assets(4096); }, ""},
        CatalogCase{"assets_4097", [](AssetCatalog& c) { c.assets = many_assets(4097); },
                    "Catalog needs 1..4096 assets"},
        CatalogCase{"duplicate_id_reported_at_second",
                    [](AssetCatalog& c) {
                        // The same asset gets a repeated id and a bad path, and the id must be
                        // reported first.
                        lamp(c).id = "tower-a";
                        lamp(c).glb = "bad";
                    },
                    "Invalid or duplicate asset ID: tower-a"},
        CatalogCase{"id_97", [](AssetCatalog& c) { road(c).id = std::string(97, 'r'); },
                    "Invalid or duplicate asset ID: " + std::string(97, 'r')},
        CatalogCase{"id_space", [](AssetCatalog& c) { road(c).id = "road a"; },
                    "Invalid or duplicate asset ID: road a"},
        CatalogCase{"glb_suffix_case", [](AssetCatalog& c) { road(c).glb = "models/tower.GLB"; },
                    "Invalid relative GLB path: models/tower.GLB"},
        CatalogCase{"glb_parent", [](AssetCatalog& c) { road(c).glb = "models/../tower.glb"; },
                    "Invalid relative GLB path: models/../tower.glb"},
        CatalogCase{"glb_device_name", [](AssetCatalog& c) { road(c).glb = "models/CON.glb"; },
                    "Invalid relative GLB path: models/CON.glb"},
        CatalogCase{"glb_suffix_alone", [](AssetCatalog& c) { road(c).glb = ".glb"; }, ""},
        CatalogCase{"path_before_size",
                    [](AssetCatalog& c) {
                        // Again two faults, here fixing that the path is checked before the size.
                        road(c).glb = "x.gltf";
                        road(c).size.y = 0;
                    },
                    "Invalid relative GLB path: x.gltf"},
        CatalogCase{"size_zero", [](AssetCatalog& c) { road(c).size.y = 0; },
                    "Invalid nominal size: road-a"},
        CatalogCase{"size_negative", [](AssetCatalog& c) { road(c).size.x = -1; },
                    "Invalid nominal size: road-a"},
        CatalogCase{"size_1024", [](AssetCatalog& c) { road(c).size.z = 1024; }, ""},
        CatalogCase{
            "size_infinite",
            [](AssetCatalog& c) { road(c).size.z = std::numeric_limits<float>::infinity(); },
            "Invalid nominal size: road-a"},
        CatalogCase{"colliders_256",
                    [](AssetCatalog& c) {
                        // The boxes are identical on purpose of the count alone: 256 are accepted,
                        // overlap and repetition included, and the next row's 257 are not.
                        lamp(c).colliders.assign(256, {{0, 0, 0}, {1, 1, 1}});
                    },
                    ""},
        CatalogCase{"colliders_257",
                    [](AssetCatalog& c) {
                        lamp(c).colliders.assign(257, {{0, 0, 0}, {1, 1, 1}});
                    },
                    "Too many colliders: lamp"},
        CatalogCase{"half_extent_512",
                    [](AssetCatalog& c) { road(c).colliders[0].half_extents.x = 512; }, ""},
        CatalogCase{"half_extent_zero",
                    [](AssetCatalog& c) { road(c).colliders[0].half_extents.x = 0; },
                    "Invalid local collider: road-a"},
        CatalogCase{"center_at_limits",
                    [](AssetCatalog& c) {
                        // Both signs of the limit are accepted; the next row steps past it with
                        // 1024.5.
                        road(c).colliders[0].center = {-1024, 0, 1024};
                    },
                    ""},
        CatalogCase{"center_beyond",
                    [](AssetCatalog& c) { road(c).colliders[0].center.y = 1024.5f; },
                    "Invalid local collider: road-a"}),
    [](const testing::TestParamInfo<CatalogCase>& info) { return std::string(info.param.label); });

TEST(CatalogLookup, MatchesBytes) {
    AssetCatalog catalog = fixtures::catalog();
    ASSERT_NE(catalog.asset("tower-a"), nullptr);
    EXPECT_EQ(catalog.asset("tower-a")->glb, "buildings/tower.glb");
    // A lookup must respect letter case, and the next line shows that a prefix of an id is not a
    // match.
    EXPECT_EQ(catalog.asset("Tower-A"), nullptr);
    EXPECT_EQ(catalog.asset("tower"), nullptr);
}

}  // namespace
