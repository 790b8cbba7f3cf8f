// The cars a player takes: entering at the driver's door, driving on the street plane, leaving,
// and running into someone on foot.

#include <cmath>

#include <gtest/gtest.h>

#include "street_fixture.hpp"

namespace {

using devserver::Point;
using street_test::kPlayer;
using street_test::pressing;
using street_test::Street;

const devserver::StreetOptions kCars = street_test::with(true, false, false, false);

const devserver::StreetCar& sedan(const Street& street) {
    return street.world.cars().cars().front();
}

Point beside_door(const Street& street) {
    return devserver::StreetCars::door(sedan(street));
}

// Presses V once (down for a tick, then up).
void press_v(Street& street) {
    street.hold(pressing(true), street_test::kTick);
    street.hold(pressing(false), street_test::kTick);
}

TEST(StreetCars, EnterDriveTenMetresAndLeave) {
    Street street(kCars);
    street.teleport(beside_door(street));
    const Point parked{sedan(street).x, 0.0f, sedan(street).z};

    press_v(street);
    EXPECT_EQ(sedan(street).phase, "Entering");
    EXPECT_EQ(sedan(street).driver, kPlayer);
    EXPECT_EQ(street.shown_entity(kPlayer)->animation_state, "EnterCar");
    EXPECT_TRUE(street.world.holds(kPlayer));
    // Halfway through the entry clip the transition is halfway too.
    street.hold(pressing(false), 1.5f - 2 * street_test::kTick);
    EXPECT_NEAR(sedan(street).progress, 0.5f, 0.02f);
    const auto* car = street.shown_entity(devserver::kFirstStreetCarId);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->vehicle->phase, "Entering");
    EXPECT_NEAR(car->vehicle->transition_progress, 0.5f, 0.02f);
    street.hold(pressing(false), 1.6f);
    EXPECT_EQ(sedan(street).phase, "Driving");
    EXPECT_EQ(street.shown_entity(kPlayer)->animation_state, "Driving");

    // Full throttle from standing: 10 m take under 2 s; then the brake stops the car.
    float seconds = 0.0f;
    while (std::hypot(sedan(street).x - parked.x, sedan(street).z - parked.z) < 10.0f &&
           seconds < 5.0f) {
        street.hold(pressing(false, 1.0f), street_test::kTick);
        seconds += street_test::kTick;
    }
    EXPECT_LT(seconds, 2.0f);
    EXPECT_LT(sedan(street).z, parked.z - 9.0f) << "straight ahead is -z";
    EXPECT_GT(sedan(street).speed, 5.0f);
    EXPECT_EQ(street.shown_entity(devserver::kFirstStreetCarId)->vehicle->throttle, 1.0f);
    street.hold(pressing(false, 0.0f, 0.0f, true), 1.5f);
    EXPECT_EQ(sedan(street).speed, 0.0f);
    EXPECT_TRUE(street.shown_entity(devserver::kFirstStreetCarId)->vehicle->braking);
    const auto& driven = *street.shown_entity(kPlayer)->transform;
    EXPECT_NEAR(driven.x, sedan(street).x, 1e-4f) << "the driver rides in the car";
    EXPECT_NEAR(driven.z, sedan(street).z, 1e-4f);

    press_v(street);
    EXPECT_EQ(sedan(street).phase, "Exiting");
    EXPECT_EQ(street.shown_entity(kPlayer)->animation_state, "ExitCar");
    street.hold(pressing(false), 3.3f);
    EXPECT_EQ(sedan(street).phase, "Parked");
    EXPECT_EQ(sedan(street).driver, 0u);
    EXPECT_FALSE(street.world.holds(kPlayer));
    const Point out = *street.world.position(kPlayer);
    EXPECT_NEAR(devserver::ground_distance(out, beside_door(street)), 0.0f, 1e-3f)
        << "the player steps out at the driver's door";
}

// A street set to take longer over the doors keeps the player entering and leaving for that
// long, shown so to the game all the while.
TEST(StreetCars, TheDoorsTakeTheTimeSet) {
    devserver::StreetOptions slow = kCars;
    slow.car_door_seconds = 20.0f;
    Street street(slow);
    street.teleport(beside_door(street));
    press_v(street);
    street.hold(pressing(false), 19.5f);
    EXPECT_EQ(sedan(street).phase, "Entering");
    EXPECT_EQ(street.shown_entity(kPlayer)->animation_state, "EnterCar");
    street.hold(pressing(false), 0.6f);
    EXPECT_EQ(sedan(street).phase, "Driving");
    press_v(street);
    street.hold(pressing(false), 19.5f);
    EXPECT_EQ(street.shown_entity(kPlayer)->animation_state, "ExitCar");
    street.hold(pressing(false), 0.6f);
    EXPECT_EQ(sedan(street).phase, "Parked");
}

// A run that has seen a door open or close ends its time: the next step has it through, the
// driver behind the wheel or out at the door; with no door moving, nothing changes.
TEST(StreetCars, AnEndedDoorIsThroughAtTheNextStep) {
    devserver::StreetOptions slow = kCars;
    slow.car_door_seconds = 20.0f;
    Street street(slow);
    street.teleport(beside_door(street));
    street.world.end_clocks();
    press_v(street);
    street.hold(pressing(false), 1.0f);
    ASSERT_EQ(sedan(street).phase, "Entering") << "asked before the door opened, it takes its time";
    street.world.end_clocks();
    street.tick();
    EXPECT_EQ(sedan(street).phase, "Driving");
    street.world.end_clocks();
    street.tick();
    EXPECT_EQ(sedan(street).phase, "Driving") << "a car being driven drives on";
    press_v(street);
    street.hold(pressing(false), 1.0f);
    ASSERT_EQ(sedan(street).phase, "Exiting");
    street.world.end_clocks();
    street.tick();
    EXPECT_EQ(sedan(street).phase, "Parked");
    const Point door = beside_door(street);
    const Point at = *street.world.position(kPlayer);
    EXPECT_NEAR(std::hypot(at.x - door.x, at.z - door.z), 0.0f, 0.01f) << "out at the door";
}

struct Steer {
    const char* label;
    float steering;
    float throttle;
    bool yaw_falls;  // turning right from above
};

TEST(StreetCars, SteeringTurnsTheCarTheWayTheWheelsPoint) {
    for (const Steer& row :
         {Steer{"right, forward", 1.0f, 1.0f, true}, Steer{"left, forward", -1.0f, 1.0f, false},
          Steer{"right, reversing", 1.0f, -1.0f, false}}) {
        Street street(kCars);
        street.teleport(beside_door(street));
        press_v(street);
        street.hold(pressing(false), 3.1f);
        const float yaw = sedan(street).yaw;
        street.hold(pressing(false, row.throttle, row.steering), 1.0f);
        EXPECT_EQ(sedan(street).yaw < yaw, row.yaw_falls) << row.label;
        EXPECT_GT(std::abs(sedan(street).steering), 0.3f) << row.label;
    }
}

TEST(StreetCars, AFreeCarOpensWithinTheReachTheGameOffersItFrom) {
    // The game offers the car within 5 m of the car as shown; the van stands 4.5 m to the
    // sedan's other side.
    struct Row {
        const char* label;
        float off_x;  // from the sedan's centre, away from the van
        bool enters;
    } rows[] = {{"beside it", -1.5f, true},
                {"4.5 m off", -4.5f, true},
                {"5 m off", -5.0f, false},
                {"across the street", -20.0f, false}};
    for (const Row& row : rows) {
        Street street(kCars);
        street.teleport({sedan(street).x + row.off_x, 0.8f, sedan(street).z});
        press_v(street);
        EXPECT_EQ(sedan(street).driver == kPlayer, row.enters) << row.label;
    }
}

TEST(StreetCars, HeldVEntersOnceAndNonsenseInputMovesNothing) {
    Street street(kCars);
    street.teleport(beside_door(street));
    street.hold(pressing(true), 4.0f);  // held through the whole entry: one press
    EXPECT_EQ(sedan(street).phase, "Driving");
    protocol::ClientInput nonsense = pressing(false, NAN, INFINITY);
    nonsense.aim_yaw = NAN;
    const Point before{sedan(street).x, 0.0f, sedan(street).z};
    street.hold(nonsense, 1.0f);
    EXPECT_EQ(sedan(street).x, before.x);
    EXPECT_EQ(sedan(street).z, before.z);
    EXPECT_EQ(sedan(street).steering, 0.0f);
}

TEST(StreetCars, ADrivenCarKnocksDownSomeoneInItsWay) {
    Street street(kCars);
    street.teleport(beside_door(street));
    press_v(street);
    street.hold(pressing(false), 3.1f);
    const Point ahead{sedan(street).x, 0.8f, sedan(street).z - 12.0f};
    street.passers = {{2, ahead}};
    street.hold(pressing(false, 1.0f), 2.5f);
    const auto* hit = street.shown_entity(2);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->animation_state, "HitByCar");
    // The state lasts its clip, then the passer-by walks on.
    street.hold(pressing(false, 0.0f, 0.0f, true), 4.0f);
    EXPECT_EQ(street.shown_entity(2)->animation_state, "Idle");
}

TEST(StreetCars, TheAirTaxiIsRefusedFromBehindTheWheel) {
    Street street(street_test::with(true, true, false, false));
    street.teleport(beside_door(street));
    press_v(street);
    EXPECT_EQ(street.air("call"), "EXIT_VEHICLE");
}

}  // namespace
