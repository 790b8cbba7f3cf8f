// The air taxis as crafts: which snapshot records become crafts, the parked taxi within reach,
// the ride, the rotors and their rates, and a craft's model prepared once.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/air_taxi/air_taxi.hpp"
#include "support/air_app.hpp"

namespace {

using namespace air_app;
using engine::transform::Transform;
using kovali::Craft;
using vehicle_app::vehicle;
using vehicle_app::ecs::Entity;

constexpr const char* model = "vehicles/airtaxi.glb";

TEST(AirTaxiCrafts, RotorNumbers) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> number;
    };
    // One plus sign before the digits is accepted, but a second one, a minus, trailing letters or
    // no digits give no number. The prefix is case-sensitive, and 4294967296 is one more than 32
    // bits can hold.
    for (const Case c : {Case{"Rotor_0", 0U}, Case{"Rotor_12", 12U}, Case{"Rotor_+3", 3U},
                         Case{"Rotor_", std::nullopt}, Case{"Rotor_+", std::nullopt},
                         Case{"Rotor_-1", std::nullopt}, Case{"Rotor_1a", std::nullopt},
                         Case{"Rotor_++1", std::nullopt}, Case{"rotor_1", std::nullopt},
                         Case{"Rotor_4294967296", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kovali::air_taxi::rotor_number(c.name), c.number);
    }
}

// Four records go in and one craft comes out: 10 has too short a rotation, 12 lacks its vehicle
// part and 13 is another model. Record 11 lies just at the accepted length.
TEST(AirTaxiCrafts, OnlyWholeRecordsWithUsableRotationsBecomeCrafts) {
    AirApp app;
    auto squashed = vehicle(10, model, {0, 0, 30}, taxi_state("flying"));
    squashed.transform->rw = 0.3F;  // squared length 0.09
    auto unit = vehicle(11, model, {0, 0, 40}, taxi_state("flying"));
    unit.transform->rw = 0.31622776F;  // squared length 0.1
    auto bare = vehicle(12, model, {0, 0, 50}, taxi_state("flying"));
    bare.vehicle.reset();
    auto car = vehicle(13, "vehicles/sedan.glb", {0, 0, 60}, taxi_state("flying"));
    app.snapshot({squashed, unit, bare, car}, 0);
    testing::internal::CaptureStdout();
    app.frame(2.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AIR_TAXI_READY id=11\n");
    ASSERT_EQ(app.air().crafts.size(), 1U);
    const Craft& craft = *app.world().get<Craft>(app.air().crafts.at(11));
    EXPECT_DOUBLE_EQ(craft.playback.poses.newest().at, 2.0);  // tick 0: the real clock
    // The stored rotation has been normalised, so w grows from 0.316 to 1. The absolute value is
    // taken because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::abs(craft.playback.poses.newest().rotation.w), 1.0F, 1e-6F);

    // A snapshot without the taxi must remove both the entry in the id map and the entity, or one
    // would outlive the other.
    app.snapshot({}, 120);
    app.frame();
    EXPECT_TRUE(app.air().crafts.empty());
    EXPECT_TRUE(app.with<Craft>().empty());
}

TEST(AirTaxiCrafts, TheNearestParkedTaxiWithinReachIsReady) {
    AirApp app;
    app.stand_at({0, 0, 0});
    // Taxi 23 is closest at 1 m but its phase has the wrong case, and 24 is 1 m to the side but 4
    // m up. Of the remaining two, 22 at 3 m beats 21 at 5 m.
    app.snapshot({vehicle(21, model, {5, 0, 0}, taxi_state("parked")),
                  vehicle(22, model, {0, 0, 3}, taxi_state("parked")),
                  vehicle(23, model, {0, 0, -1}, taxi_state("Parked")),
                  vehicle(24, model, {1, 4, 0}, taxi_state("parked"))},
                 60);
    app.frame();
    ASSERT_TRUE(app.air().ready);
    EXPECT_EQ(app.air().ready->taxi, 22U);
    EXPECT_EQ(app.air().ready->position, glm::vec3(0, 0, 3));
    EXPECT_FALSE(app.air().ride);

    // Each taxi now fails for its own reason: 25 is too far off at 6.5 m, 26 is too high although
    // near in plan, and 27 is beside the player but not parked.
    app.snapshot({vehicle(25, model, {6.5F, 0, 0}, taxi_state("parked")),
                  vehicle(26, model, {1, 4, 0}, taxi_state("parked")),
                  vehicle(27, model, {1, 0, 0}, taxi_state("doors"))},
                 120);
    // Opened by hand, so the next frame has to close it because no taxi is ready any more.
    app.air().picker = true;
    app.frame();
    EXPECT_FALSE(app.air().ready);
    EXPECT_FALSE(app.air().picker);
}

TEST(AirTaxiCrafts, ARideClosesThePickerAndLeavesNoTaxiReady) {
    AirApp app;
    // The parked taxi 31 would be ready by itself. The ride in 32, whose passenger list includes
    // 1, takes precedence over it.
    app.snapshot({vehicle(31, model, {1, 0, 0}, taxi_state("parked")),
                  vehicle(32, model, {40, 20, 0}, taxi_state("flying", {5, 1}), 0.5F)},
                 60);
    app.air().picker = true;
    app.frame();
    ASSERT_TRUE(app.air().ride);
    EXPECT_EQ(app.air().ride->position, glm::vec3(40, 20, 0));
    // The dot product of two unit quaternions is 1 or -1 when they describe the same rotation,
    // hence the absolute value.
    EXPECT_NEAR(
        std::abs(glm::dot(app.air().ride->rotation, glm::angleAxis(0.5F, glm::vec3(0, 1, 0)))),
        1.0F, 1e-5F);
    EXPECT_FALSE(app.air().ready);
    EXPECT_FALSE(app.air().picker);
}

TEST(AirTaxiCrafts, RotorsTurnByTheirNumbersAtThePhasesRate) {
    AirApp app;
    app.snapshot({vehicle(41, model, {0, 0, 80}, taxi_state("parked"))}, 60);
    app.frame();
    const Entity craft = app.air().crafts.at(41);
    std::vector<Entity> rotors;
    // The test builds the rotor nodes itself and hangs them under the craft, so the search for
    // them by name has something to find.
    for (int i = 0; i < 2; ++i) {
        const Entity node =
            app.world().spawn(vehicle_app::ecs::Name("Rotor_" + std::to_string(i)), Transform{});
        (void)app.world().set_parent(node, craft);
        rotors.push_back(node);
    }
    // The name has the rotor prefix but no number, so this node must be left without a rotor.
    const Entity mesh_node = app.world().spawn(vehicle_app::ecs::Name("Rotor_x"), Transform{});
    (void)app.world().set_parent(mesh_node, craft);
    app.frame(0.1);  // prepared at the end of this frame
    ASSERT_NE(app.world().get<kovali::Ready>(craft), nullptr);
    EXPECT_EQ(app.world().get<kovali::Rotor>(mesh_node), nullptr);
    // Even numbers turn one way and odd numbers the other, which the two angle checks below see as
    // equal angles of opposite sign.
    EXPECT_FLOAT_EQ(app.world().get<kovali::Rotor>(rotors[0])->direction, 1.0F);
    EXPECT_FLOAT_EQ(app.world().get<kovali::Rotor>(rotors[1])->direction, -1.0F);

    // For a turn by a about the y axis, q.y is sin(a/2) and q.w is cos(a/2), so doubling the arc
    // tangent gives a back with its sign.
    const auto angle = [&](Entity node) {
        const glm::quat q = app.world().get<Transform>(node)->rotation;
        return 2.0F * std::atan2(q.y, q.w);
    };
    const float before = app.world().get<Craft>(craft)->spin;
    app.frame(0.2);
    // Parked rotors idle at 2.5 radians a second, so 0.2 s adds 0.5. Comparing differences works
    // only while the spin does not wrap between the two readings.
    EXPECT_NEAR(app.world().get<Craft>(craft)->spin - before, 2.5F * 0.2F, 1e-4F);
    EXPECT_NEAR(angle(rotors[0]), app.world().get<Craft>(craft)->spin, 1e-4F);
    EXPECT_NEAR(angle(rotors[1]), -app.world().get<Craft>(craft)->spin, 1e-4F);

    app.snapshot({vehicle(41, model, {0, 0, 80}, taxi_state("doors"))}, 120);
    // One frame passes under the new phase before the reading, so the measured frame runs wholly
    // at the doors rate: 2.2 radians in 0.1 s, or 22 a second.
    app.frame(0.1);
    const float doors = app.world().get<Craft>(craft)->spin;
    app.frame(0.1);
    EXPECT_NEAR(app.world().get<Craft>(craft)->spin - doors, 2.2F, 1e-4F);
    app.snapshot({vehicle(41, model, {0, 0, 80}, taxi_state("climbing"))}, 180);
    // Two seconds of climbing check only the range: the spin stays from zero up to, but not
    // including, a full turn.
    for (int i = 0; i < 20; ++i) {
        app.frame(0.1);
        const float spin = app.world().get<Craft>(craft)->spin;
        EXPECT_GE(spin, 0.0F);
        EXPECT_LT(spin, 2.0F * std::numbers::pi_v<float>);
    }
}

}  // namespace
