/*
 * Runs one valid city manifest through a table of small edits and checks the exact sentence that
 * validation returns. Each case receives fresh copies of the fixture manifest and catalog, changes
 * them through its callback, and then has the manifest validated against that catalog. An empty
 * expected message means the edit must still be accepted, so both sides of a limit can sit in the
 * same table. Cases that break two things at once fix which check reports first.
 */
#include "kovali/world_contract/city_manifest.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures.hpp"

namespace {

using namespace kovali::world_contract;

// One table row: the label becomes the test name, the callback edits the two documents in place,
// and the message is compared whole, not as a substring.
struct ManifestCase {
    const char* label;
    std::function<void(CityManifest&, AssetCatalog&)> mutate;
    std::string message;
};

class ManifestValidation : public testing::TestWithParam<ManifestCase> {};

// Guards the table's starting point: if the unedited fixtures were refused, a refusal in the table
// would say nothing about its edit.
TEST(ManifestValidation, BaseIsValid) {
    EXPECT_TRUE(fixtures::manifest().validate(fixtures::catalog()));
}

TEST_P(ManifestValidation, RefusesWithItsSentence) {
    // Both documents are built anew for each case, so an edit cannot leak into the next one.
    CityManifest manifest = fixtures::manifest();
    AssetCatalog catalog = fixtures::catalog();
    GetParam().mutate(manifest, catalog);
    auto result = manifest.validate(catalog);
    if (GetParam().message.empty()) {
        EXPECT_TRUE(result) << result.error();
    } else {
        // ASSERT stops the test here on an unexpected success, so error() is not asked of a result
        // that holds none.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GetParam().message);
    }
}

// Relies on the fixture's order, where index 1 is the tower with ID 1000001. The reference points
// into the vector, so use it before anything resizes or clears placements.
Placement& tower(CityManifest& m) {
    return m.placements[1];
}
// Builds n lamps with consecutive IDs from 1,000,000, so 50,000 of them end at 1,049,999 with no
// duplicate. They all stand at the origin, which shows that sharing a position is no reason for
// refusal. The cast is needed because braces forbid narrowing from size_t.
std::vector<Placement> many(std::size_t n) {
    std::vector<Placement> out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back({static_cast<std::uint32_t>(1'000'000 + i), "lamp", {0, 0, 0}, 0});
    }
    return out;
}

const std::string kSpawn = "Spawn is non-finite or outside the world";
// Carries the tower's ID, so cases that expect it must move the tower and leave its ID alone.
const std::string kOutside = "Placement outside world bounds: 1000001";

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestValidation,
    testing::Values(
        ManifestCase{"catalog_first",
                     [](CityManifest& m, AssetCatalog& c) {
                         // The manifest's schema is broken as well, yet the catalog sentence is
                         // expected: the catalog is checked first.
                         c.units = "feet";
                         m.schema_version = 2;
                     },
                     "Catalog requires metres, Y-up and a 4m module grid"},
        ManifestCase{"schema", [](CityManifest& m, AssetCatalog&) { m.schema_version = 2; },
                     "Unsupported city schema"},
        ManifestCase{"world_id_space",
                     [](CityManifest& m, AssetCatalog&) { m.world_id = "city one"; },
                     "Invalid world ID or catalog path"},
        ManifestCase{"catalog_path_absolute",
                     [](CityManifest& m, AssetCatalog&) { m.asset_catalog = "/catalog.json"; },
                     "Invalid world ID or catalog path"},
        ManifestCase{"ground_16",
                     [](CityManifest& m, AssetCatalog&) {
                         // The value is a half-size, so the ground spans -16 to 16. The fixture
                         // tower at x 20, z -40 would fall outside, hence the cleared list.
                         m.ground_size = 16;
                         m.placements.clear();
                     },
                     ""},
        ManifestCase{"ground_10000", [](CityManifest& m, AssetCatalog&) { m.ground_size = 10000; },
                     ""},
        ManifestCase{"ground_small", [](CityManifest& m, AssetCatalog&) { m.ground_size = 15.9f; },
                     "Invalid ground half-size"},
        ManifestCase{"ground_large",
                     [](CityManifest& m, AssetCatalog&) { m.ground_size = 10000.5f; },
                     "Invalid ground half-size"},
        ManifestCase{"spawn_corner",
                     [](CityManifest& m, AssetCatalog&) {
                         // The edges are inclusive: with half-size 500, a spawn exactly on a
                         // corner passes.
                         m.spawn = {500, 0, -500};
                     },
                     ""},
        ManifestCase{"spawn_x_out",
                     [](CityManifest& m, AssetCatalog&) {
                         m.spawn = {500.5f, 0, 0};
                     },
                     kSpawn},
        ManifestCase{"spawn_below",
                     [](CityManifest& m, AssetCatalog&) {
                         m.spawn = {0, -0.1f, 0};
                     },
                     kSpawn},
        ManifestCase{"spawn_high",
                     [](CityManifest& m, AssetCatalog&) {
                         m.spawn = {0, 4096.5f, 0};
                     },
                     kSpawn},
        ManifestCase{"spawn_4096",
                     [](CityManifest& m, AssetCatalog&) {
                         // The upper height limit is inclusive too; 4096.5 in the case above is
                         // refused.
                         m.spawn = {0, 4096, 0};
                     },
                     ""},
        ManifestCase{"placements_50000",
                     [](CityManifest& m, AssetCatalog&) { m.placements = many(50'000); }, ""},
        ManifestCase{"placements_50001",
                     [](CityManifest& m, AssetCatalog&) { m.placements = many(50'001); },
                     "City exceeds 50,000 placements"},
        ManifestCase{"no_placements", [](CityManifest& m, AssetCatalog&) { m.placements.clear(); },
                     ""},
        ManifestCase{"id_low", [](CityManifest& m, AssetCatalog&) { tower(m).id = 999'999; },
                     "Invalid or duplicate static entity ID: 999999"},
        ManifestCase{"id_duplicate_at_second",
                     [](CityManifest& m, AssetCatalog&) { tower(m).id = 1'000'000; },
                     "Invalid or duplicate static entity ID: 1000000"},
        ManifestCase{"id_before_asset",
                     [](CityManifest& m, AssetCatalog&) {
                         // Both the ID and the asset are wrong; the ID must be the one reported.
                         tower(m).id = 5;
                         tower(m).asset_id = "nothing";
                     },
                     "Invalid or duplicate static entity ID: 5"},
        ManifestCase{"asset_case",
                     [](CityManifest& m, AssetCatalog&) { tower(m).asset_id = "Tower-A"; },
                     "Unknown placement asset: Tower-A"},
        ManifestCase{"yaw_4", [](CityManifest& m, AssetCatalog&) { tower(m).yaw_quarters = 4; },
                     "Rotation must be an integer quarter-turn 0..3"},
        ManifestCase{"deep_placement",
                     [](CityManifest& m, AssetCatalog&) {
                         // Unlike the spawn, which may not go below 0, a placement may reach down
                         // to -4096 inclusive.
                         tower(m).translation = {0, -4096, 0};
                     },
                     ""},
        ManifestCase{"too_deep",
                     [](CityManifest& m, AssetCatalog&) {
                         tower(m).translation = {0, -4096.5f, 0};
                     },
                     kOutside},
        ManifestCase{"beyond_ground",
                     [](CityManifest& m, AssetCatalog&) {
                         tower(m).translation = {501, 0, 0};
                     },
                     kOutside},
        ManifestCase{"off_grid",
                     [](CityManifest& m, AssetCatalog&) {
                         // The 4 m module grid does not bind translations, so fractional positions
                         // are accepted.
                         tower(m).translation = {1.5f, 0, 2.25f};
                     },
                     ""}),
    [](const testing::TestParamInfo<ManifestCase>& info) { return std::string(info.param.label); });

}  // namespace
