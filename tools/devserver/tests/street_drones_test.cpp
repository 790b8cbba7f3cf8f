// Drones and hacking: hacks in and out of range and aim, what a finished hack does to a
// courier, a car and the police drone, the police drone's chase and scan, the refusals, and the
// grapple's tether.

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "street_fixture.hpp"

namespace {

using devserver::Point;
using street_test::kPlayer;
using street_test::kTick;
using street_test::Street;

const devserver::StreetOptions kDrones = street_test::with(true, false, true, true);
constexpr std::uint32_t kCourier = devserver::kFirstDroneId;
constexpr std::uint32_t kPolice = devserver::kFirstDroneId + 2;

const devserver::Drone& drone(const Street& street, std::uint32_t id) {
    for (const auto& d : street.world.drones().drones())
        if (d.id == id)
            return d;
    throw std::logic_error("no such drone");
}

protocol::ClientInput aim_at(const Street& street, Point to, bool hack = true) {
    const Point at = *street.world.position(kPlayer);
    const Point eye{at.x, at.y + 0.5f, at.z};
    protocol::ClientInput input;
    input.aim_yaw = std::atan2(to.x - eye.x, to.z - eye.z);
    input.aim_pitch = std::atan2(to.y - eye.y, std::hypot(to.x - eye.x, to.z - eye.z));
    input.hack = hack;
    return input;
}

// Holds `hack` aimed at a drone (following it), for at most `seconds`.
void hack_drone(Street& street, std::uint32_t id, float seconds, float off_yaw = 0.0f) {
    for (float t = 0.0f; t < seconds; t += kTick) {
        protocol::ClientInput input = aim_at(street, drone(street, id).at);
        input.aim_yaw += off_yaw;
        street.world.input(kPlayer, input);
        street.tick();
    }
}

// A spot on the street 10 m beside where the drone flies now.
Point below(const Street& street, std::uint32_t id) {
    const Point at = drone(street, id).at;
    return {at.x + 10.0f, 0.8f, at.z};
}

TEST(StreetDrones, AHackRunsOnlyAtAnAimedDroneWithinRange) {
    struct Row {
        const char* label;
        float off_yaw;  // radians the aim is off the drone
        float away;     // metres the player stands off below the courier
        bool links;
    } rows[] = {{"aimed, beside it", 0.0f, 0.0f, true},
                {"aimed 0.5 rad wide", 0.5f, 0.0f, false},
                {"aimed, 60 m away", 0.0f, 60.0f, false}};
    for (const Row& row : rows) {
        Street street(kDrones);
        const Point spot = below(street, kCourier);
        street.teleport({spot.x + row.away, spot.y, spot.z});
        hack_drone(street, kCourier, 0.5f, row.off_yaw);
        const auto& hack = street.shown_entity(kPlayer)->hack;
        EXPECT_EQ(hack.size() == 4, row.links) << row.label;
        if (hack.size() == 4) {
            EXPECT_NEAR(hack[3], 0.5f / 1.4f, 0.02f) << row.label;
            EXPECT_NEAR(hack[1], drone(street, kCourier).at.y, 0.01f) << row.label;
        }
    }
}

TEST(StreetDrones, ACrackedCourierPaysOnceAndSendsThePoliceDrone) {
    Street street(kDrones);
    street.teleport(below(street, kCourier));
    hack_drone(street, kCourier, 2.1f);
    // Both replies of the one tick reach the player, in their order.
    EXPECT_EQ(street.codes, (std::vector<std::string>{"HACK_PAID", "POLICE_SENT"}));
    EXPECT_EQ(street.charges, (std::vector<std::int64_t>{devserver::kCourierPay}));
    EXPECT_TRUE(street.shown_entity(kPlayer)->hack.empty()) << "the link ends with the hack";
    EXPECT_EQ(street.shown_entity(kCourier)->animation_state, "Dark");
    EXPECT_EQ(street.mission.police_unit, kPolice);
    // Standing still, the police drone comes and scans: its record points at the player.
    float scan = 0.0f;
    for (float t = 0.0f; t < 20.0f && street.codes.size() < 3; t += kTick) {
        street.tick();
        const auto& beam = street.shown_entity(kPolice)->hack;
        if (beam.size() == 4)
            scan = std::max(scan, beam[3]);
    }
    EXPECT_GT(scan, 0.9f);
    EXPECT_EQ(street.codes.back(), "POLICE_IDENTIFIED");
    street.tick();
    EXPECT_EQ(street.mission.police_unit, 0u);
    EXPECT_EQ(street.mission.officer, devserver::kOfficerId) << "the officer comes";
}

// Stands 10 m from the street's van and holds the hack on it for 2.1 s; the van hacked.
const devserver::StreetCar& hack_the_van(Street& street) {
    const devserver::StreetCar& van = street.world.cars().cars()[1];
    street.teleport({van.x, 0.8f, van.z + 10.0f});
    for (float t = 0.0f; t < 2.1f; t += kTick) {
        street.world.input(kPlayer, aim_at(street, {van.x, 0.8f, van.z}));
        street.tick();
    }
    return van;
}

TEST(StreetDrones, AHackedCarStopsUnderItsHalo) {
    Street street(kDrones);
    const devserver::StreetCar& van = hack_the_van(street);
    EXPECT_EQ(street.codes, (std::vector<std::string>{"HACK_CAR"}));
    EXPECT_TRUE(street.shown_entity(van.id)->vehicle->hacked);
    street.hold({}, 8.1f);
    EXPECT_FALSE(street.shown_entity(van.id)->vehicle->hacked);
}

// The clock skip ends a hacked car's stop, and only a skip does before its 8 s are out.
TEST(StreetDrones, AHackedCarsStopEndsWhenItsClockIsSkipped) {
    for (const bool skipped : {true, false}) {
        Street street(kDrones);
        const devserver::StreetCar& van = hack_the_van(street);
        ASSERT_EQ(street.codes, (std::vector<std::string>{"HACK_CAR"}));
        street.hold({}, 1.0f);
        if (skipped)
            street.world.end_clocks();
        street.tick();
        EXPECT_EQ(street.shown_entity(van.id)->vehicle->hacked, !skipped) << skipped;
    }
}

TEST(StreetDrones, TheJammedPoliceDroneHangsAndTheChaseEnds) {
    Street street(kDrones);
    street.teleport(below(street, kCourier));
    hack_drone(street, kCourier, 2.1f);
    ASSERT_EQ(street.mission.police_unit, kPolice);
    street.hold({}, 1.0f);  // the link ended: a new press starts a new hack
    hack_drone(street, kPolice, 2.1f);
    EXPECT_EQ(street.codes.back(), "POLICE_JAMMED");
    EXPECT_EQ(street.shown_entity(kPolice)->animation_state, "Jammed");
    EXPECT_EQ(street.mission.police_unit, 0u);
}

TEST(StreetDrones, AHackLetGoStartsOverUnlessItsLetGoTimeHasNotPassed) {
    struct Row {
        const char* label;
        float let_go_seconds;  // the street's let-go time
        float gap;             // seconds `hack` is let go between two holds of 0.5 s
        bool kept;
    } rows[] = {{"the street's own, a tick let go", 0.0f, kTick, false},
                {"2 s, let go for 1 s", 2.0f, 1.0f, true},
                {"2 s, let go for 2.5 s", 2.0f, 2.5f, false}};
    for (const Row& row : rows) {
        devserver::StreetOptions options = kDrones;
        options.hack_let_go_seconds = row.let_go_seconds;
        Street street(options);
        street.teleport(below(street, kCourier));
        hack_drone(street, kCourier, 0.5f);
        street.hold({}, row.gap);
        EXPECT_EQ(street.shown_entity(kPlayer)->hack.size() == 4, row.kept) << row.label;
        hack_drone(street, kCourier, 0.5f);
        const auto& hack = street.shown_entity(kPlayer)->hack;
        ASSERT_EQ(hack.size(), 4u) << row.label;
        EXPECT_NEAR(hack[3], (row.kept ? 1.0f : 0.5f) / 1.4f, 0.03f) << row.label;
    }
}

TEST(StreetDrones, HacksAreRefusedFromACarAndWhileLocked) {
    Street street(kDrones);
    street.teleport(devserver::StreetCars::door(street.world.cars().cars()[0]));
    street.hold(street_test::pressing(true), kTick);
    street.hold(street_test::pressing(false), kTick);
    hack_drone(street, kCourier, 0.3f);
    EXPECT_EQ(street.codes.back(), "EXIT_VEHICLE");
    EXPECT_TRUE(street.shown_entity(kPlayer)->hack.empty());
}

TEST(StreetDrones, TheGrappleThrowsATetherThatPullsThePlayer) {
    Street street(kDrones);
    protocol::ClientInput input = aim_at(street, {0.0f, 8.0f, 20.0f}, false);
    input.grapple = true;
    street.hold(input, kTick);
    const auto& tether = street.shown_entity(kPlayer)->tether;
    ASSERT_EQ(tether.size(), 3u);
    EXPECT_GT(tether[2], 10.0f);
    EXPECT_GE(tether[1], 3.0f);
    street.hold(input, 1.0f);
    EXPECT_GT(street.world.position(kPlayer)->z, 5.0f) << "pulled along the line";
    street.hold({}, 1.0f);
    EXPECT_TRUE(street.shown_entity(kPlayer)->tether.empty());
}

TEST(StreetDrones, ThePoliceScanTakesItsTime) {
    struct Row {
        const char* label;
        std::optional<float> seconds;  // the street's scan time, its own where none
        bool identified;               // within 20 s of the police being sent
    } rows[] = {{"the street's own", std::nullopt, true}, {"30 s", 30.0f, false}};
    for (const Row& row : rows) {
        devserver::StreetOptions options = kDrones;
        options.scan_seconds = row.seconds;
        Street street(options);
        street.teleport(below(street, kCourier));
        hack_drone(street, kCourier, 2.1f);
        ASSERT_EQ(street.codes.back(), "POLICE_SENT") << row.label;
        for (float t = 0.0f; t < 20.0f && street.codes.size() < 3; t += kTick)
            street.tick();
        EXPECT_EQ(street.codes.back() == "POLICE_IDENTIFIED", row.identified) << row.label;
    }
}

// The clock skip ends a 30 s scan under way at the next step; one asked for before the police
// drone was sent leaves its scan the whole time.
TEST(StreetDrones, AScanUnderWayEndsWhenItsClockIsSkipped) {
    struct Row {
        const char* label;
        bool scanning;  // the skip asked for once the scan has begun, else before the hack
    } rows[] = {{"scan under way", true}, {"before the hack", false}};
    for (const Row& row : rows) {
        devserver::StreetOptions options = kDrones;
        options.scan_seconds = 30.0f;
        Street street(options);
        street.teleport(below(street, kCourier));
        if (!row.scanning)
            street.world.end_clocks();
        hack_drone(street, kCourier, 2.1f);
        ASSERT_EQ(street.codes.back(), "POLICE_SENT") << row.label;
        for (float t = 0.0f; t < 20.0f && drone(street, kPolice).scan == 0.0f; t += kTick)
            street.tick();
        ASSERT_GT(drone(street, kPolice).scan, 0.0f) << row.label;
        if (row.scanning)
            street.world.end_clocks();
        street.tick();
        EXPECT_EQ(street.codes.back() == "POLICE_IDENTIFIED", row.scanning) << row.label;
    }
}

TEST(StreetDrones, ATetherHoldsForItsTime) {
    struct Row {
        const char* label;
        std::optional<float> seconds;  // the street's tether time, its own where none
        float held;                    // seconds since the throw
        bool holds;
    } rows[] = {{"the street's own, 1 s on", std::nullopt, 1.0f, true},
                {"the street's own, 2 s on", std::nullopt, 2.0f, false},
                {"6 s, 5 s on", 6.0f, 5.0f, true},
                {"6 s, 6.5 s on", 6.0f, 6.5f, false}};
    for (const Row& row : rows) {
        devserver::StreetOptions options = kDrones;
        options.tether_seconds = row.seconds;
        Street street(options);
        protocol::ClientInput input = aim_at(street, {0.0f, 8.0f, 20.0f}, false);
        input.grapple = true;
        street.hold(input, kTick);
        street.hold({}, row.held - kTick);
        EXPECT_EQ(street.shown_entity(kPlayer)->tether.size() == 3, row.holds) << row.label;
    }
}

}  // namespace
