/*
 * Runs VehicleCatalog::validate on the fixture catalog after one change per case and compares the
 * whole error text. Three kinds of refusal are told apart: one for the catalog as a whole, one
 * that names the vehicle, and one for spawns that names nothing. Spawns refer to vehicles by id,
 * so a case that renames a vehicle and should get past the spawn check has to rename the reference
 * too. The table mostly sets values on or next to a limit, which shows whether the limit itself is
 * allowed.
 */
#include "kovali/world_contract/vehicles.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "fixtures.hpp"

namespace {

using namespace kovali::world_contract;
using vehicles::VehicleCatalog;

struct VehicleCase {
    const char* label;
    std::function<void(VehicleCatalog&)> mutate;
    // The complete expected sentence; empty means that the changed catalog must still be accepted.
    std::string message;
};

class VehicleValidation : public testing::TestWithParam<VehicleCase> {};

// Guards the table: a refusal there can be put down to the case's change only if the untouched
// catalog passes.
TEST(VehicleValidation, BaseIsValid) {
    auto result = fixtures::vehicles().validate();
    EXPECT_TRUE(result) << result.error();
}

TEST_P(VehicleValidation, RefusesWithItsSentence) {
    VehicleCatalog catalog = fixtures::vehicles();
    GetParam().mutate(catalog);
    auto result = catalog.validate();
    if (GetParam().message.empty()) {
        // error() is evaluated only if this expectation fails, so it is not read from a success.
        EXPECT_TRUE(result) << result.error();
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GetParam().message);
    }
}

// This and spawn() return references into the catalog's vectors, so they must not be kept across a
// change in the number of elements.
vehicles::VehicleSpec& sedan(VehicleCatalog& c) {
    return c.vehicles[0];
}
vehicles::VehicleSpawn& spawn(VehicleCatalog& c) {
    return c.spawns[0];
}
// Builds a separate vector of n copies of the first vehicle, so a case can assign it back to the
// catalog it was read from. The copies share one glb name, and the accepted catalog of 64 shows
// that this is allowed.
std::vector<vehicles::VehicleSpec> fleet(const VehicleCatalog& c, std::size_t n) {
    std::vector<vehicles::VehicleSpec> out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(c.vehicles[0]);
        // Ids must be unique, so from index 2 on they carry the index: 64 vehicles end with
        // car_63. The two fixed ids come first so that spawns naming them still find a vehicle.
        out.back().id = i == 0 ? "sedan" : i == 1 ? "van_2" : "car_" + std::to_string(i);
    }
    return out;
}

const std::string kHeader = "unsupported or unbounded vehicle catalog";
const std::string kSedan = "invalid vehicle sedan";
const std::string kSpawn = "invalid vehicle spawn";

// Limits differ in kind. Mass accepts both 400 and 5000, whereas sizes of 0.5 and 12 are refused,
// as are seat and door offsets of 12 and -12. NaN needs its own case because it compares false
// with every bound, so a test for "too small or too large" alone would let it through. The
// wheelbase may equal the vehicle's length and the track its width, but a wheelbase of 4.61 is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, VehicleValidation,
    testing::Values(
        VehicleCase{"vehicles_64", [](VehicleCatalog& c) { c.vehicles = fleet(c, 64); }, ""},
        VehicleCase{"vehicles_65", [](VehicleCatalog& c) { c.vehicles = fleet(c, 65); }, kHeader},
        VehicleCase{"no_vehicles", [](VehicleCatalog& c) { c.vehicles.clear(); }, kHeader},
        VehicleCase{"no_spawns", [](VehicleCatalog& c) { c.spawns.clear(); }, ""},
        VehicleCase{"spawns_256",
                    [](VehicleCatalog& c) {
                        c.spawns.clear();
                        // Ids run from 3000000 to 3000255, all distinct and inside the permitted
                        // range, whose neighbours 2999999 and 4000000 are refused further down.
                        // Only the count of 256 is then under test.
                        for (std::uint32_t i = 0; i < 256; ++i)
                            c.spawns.push_back({3'000'000 + i, "sedan", {}, 0});
                    },
                    ""},
        VehicleCase{"spawns_257", [](VehicleCatalog& c) { c.spawns.resize(257); }, kHeader},
        VehicleCase{"units_american", [](VehicleCatalog& c) { c.units = "meters"; }, kHeader},
        VehicleCase{"units_case", [](VehicleCatalog& c) { c.units = "Metres"; }, kHeader},
        VehicleCase{"up_lower", [](VehicleCatalog& c) { c.up_axis = "y"; }, kHeader},
        VehicleCase{"forward_z", [](VehicleCatalog& c) { c.forward_axis = "Z"; }, kHeader},
        VehicleCase{"forward_plus_z", [](VehicleCatalog& c) { c.forward_axis = "+Z"; }, kHeader},
        VehicleCase{"schema", [](VehicleCatalog& c) { c.schema_version = 2; }, kHeader},
        VehicleCase{"id_hyphen",
                    [](VehicleCatalog& c) {
                        sedan(c).id = "sedan-x";
                        // Keeps the spawn pointing at the renamed vehicle, so the hyphen is the
                        // one thing left to refuse.
                        spawn(c).vehicle = "sedan-x";
                    },
                    "invalid vehicle sedan-x"},
        VehicleCase{"id_underscore",
                    [](VehicleCatalog& c) {
                        sedan(c).id = "sedan_x";
                        // Without this the spawn would name a vehicle that no longer exists, and
                        // the case would end in the spawn error instead of passing.
                        spawn(c).vehicle = "sedan_x";
                    },
                    ""},
        VehicleCase{"id_49", [](VehicleCatalog& c) { sedan(c).id = std::string(49, 's'); },
                    "invalid vehicle " + std::string(49, 's')},
        VehicleCase{"id_empty", [](VehicleCatalog& c) { sedan(c).id = ""; }, "invalid vehicle "},
        VehicleCase{"id_twice",
                    [](VehicleCatalog& c) {
                        // The message carries the id of the refused vehicle, so the second entry
                        // is reported as sedan too.
                        c.vehicles[1].id = "sedan";
                        c.vehicles[1].glb = "x";
                    },
                    kSedan},
        VehicleCase{"glb_folder", [](VehicleCatalog& c) { sedan(c).glb = "cars/sedan.glb"; },
                    kSedan},
        VehicleCase{"glb_colon", [](VehicleCatalog& c) { sedan(c).glb = "c:sedan.glb"; }, kSedan},
        VehicleCase{"glb_backslash", [](VehicleCatalog& c) { sedan(c).glb = "cars\\sedan.glb"; },
                    kSedan},
        VehicleCase{"glb_upper_suffix", [](VehicleCatalog& c) { sedan(c).glb = "sedan.GLB"; },
                    kSedan},
        VehicleCase{"glb_suffix_alone", [](VehicleCatalog& c) { sedan(c).glb = ".glb"; }, ""},
        VehicleCase{"name_96", [](VehicleCatalog& c) { sedan(c).name = std::string(96, 'n'); }, ""},
        VehicleCase{"name_97", [](VehicleCatalog& c) { sedan(c).name = std::string(97, 'n'); },
                    kSedan},
        VehicleCase{"size_0_5", [](VehicleCatalog& c) { sedan(c).size.y = 0.5f; }, kSedan},
        VehicleCase{"size_12", [](VehicleCatalog& c) { sedan(c).size.z = 12; }, kSedan},
        VehicleCase{"mass_400", [](VehicleCatalog& c) { sedan(c).mass_kg = 400; }, ""},
        VehicleCase{"mass_5000", [](VehicleCatalog& c) { sedan(c).mass_kg = 5000; }, ""},
        VehicleCase{"mass_399_9", [](VehicleCatalog& c) { sedan(c).mass_kg = 399.9f; }, kSedan},
        VehicleCase{
            "mass_nan",
            [](VehicleCatalog& c) { sedan(c).mass_kg = std::numeric_limits<float>::quiet_NaN(); },
            kSedan},
        VehicleCase{"speed_45", [](VehicleCatalog& c) { sedan(c).max_speed_mps = 45; }, ""},
        VehicleCase{"speed_zero", [](VehicleCatalog& c) { sedan(c).max_speed_mps = 0; }, kSedan},
        VehicleCase{"force_over", [](VehicleCatalog& c) { sedan(c).engine_force = 20'000.5f; },
                    kSedan},
        VehicleCase{"wheel_0_7", [](VehicleCatalog& c) { sedan(c).wheel_radius = 0.7f; }, ""},
        VehicleCase{"wheel_0_71", [](VehicleCatalog& c) { sedan(c).wheel_radius = 0.71f; }, kSedan},
        VehicleCase{"wheelbase_length",
                    [](VehicleCatalog& c) { sedan(c).wheelbase = sedan(c).size.z; }, ""},
        VehicleCase{"wheelbase_over", [](VehicleCatalog& c) { sedan(c).wheelbase = 4.61f; },
                    kSedan},
        VehicleCase{"track_width", [](VehicleCatalog& c) { sedan(c).track = sedan(c).size.x; }, ""},
        VehicleCase{"track_negative", [](VehicleCatalog& c) { sedan(c).track = -1; }, kSedan},
        VehicleCase{"seat_12", [](VehicleCatalog& c) { sedan(c).seat.x = 12; }, kSedan},
        VehicleCase{"door_minus_12", [](VehicleCatalog& c) { sedan(c).door.z = -12; }, kSedan},
        VehicleCase{"door_11_9", [](VehicleCatalog& c) { sedan(c).door.z = 11.9f; }, ""},
        VehicleCase{"spawn_low", [](VehicleCatalog& c) { spawn(c).id = 2'999'999; }, kSpawn},
        VehicleCase{"spawn_high", [](VehicleCatalog& c) { spawn(c).id = 4'000'000; }, kSpawn},
        VehicleCase{"spawn_twice", [](VehicleCatalog& c) { c.spawns[1].id = spawn(c).id; }, kSpawn},
        VehicleCase{"spawn_vehicle_case", [](VehicleCatalog& c) { spawn(c).vehicle = "Sedan"; },
                    kSpawn},
        VehicleCase{"spawn_position_100000",
                    [](VehicleCatalog& c) { spawn(c).position.x = 100'000; }, kSpawn},
        VehicleCase{"spawn_position_99999", [](VehicleCatalog& c) { spawn(c).position.x = 99'999; },
                    ""},
        VehicleCase{"spawn_yaw_1000", [](VehicleCatalog& c) { spawn(c).yaw = 1000; }, ""},
        VehicleCase{
            "spawn_yaw_infinite",
            [](VehicleCatalog& c) { spawn(c).yaw = std::numeric_limits<float>::infinity(); },
            kSpawn}),
    [](const testing::TestParamInfo<VehicleCase>& info) { return std::string(info.param.label); });

}  // namespace
