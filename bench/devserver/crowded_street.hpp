#pragma once

// The street of a busy devserver for its benchmarks: 50 cars in rows, 20 drones circling (every
// fifth a police drone) and 4 air taxis parked in a line, for 200 players.

#include <cmath>
#include <cstdint>

#include "street_world.hpp"

namespace bench_street {

constexpr int kPlayers = 200;
constexpr int kCars = 50;
constexpr int kDrones = 20;
constexpr int kTaxis = 4;
constexpr float kTick = 1.0f / 60.0f;

inline devserver::StreetSetup crowded() {
    devserver::StreetSetup setup = devserver::StreetSetup::demo();
    setup.cars.clear();
    for (int i = 0; i < kCars; ++i) {
        devserver::StreetCar car;
        car.id = devserver::kFirstStreetCarId + static_cast<std::uint32_t>(i);
        car.name = "Sedan";
        car.model = "vehicles/sedan.glb";
        car.x = static_cast<float>(i % 10) * 12.0f;
        car.z = static_cast<float>(i / 10) * 30.0f;
        setup.cars.push_back(car);
    }
    setup.drones.clear();
    for (int i = 0; i < kDrones; ++i) {
        devserver::Drone drone;
        drone.id = devserver::kFirstDroneId + static_cast<std::uint32_t>(i);
        drone.police = i % 5 == 0;
        drone.centre = {static_cast<float>(i) * 8.0f, 10.0f + static_cast<float>(i % 3), 60.0f};
        drone.radius = 20.0f + static_cast<float>(i);
        drone.speed = i % 2 == 0 ? 6.0f : -6.0f;
        drone.at = {drone.centre.x, drone.centre.y, drone.centre.z - drone.radius};
        setup.drones.push_back(drone);
    }
    setup.taxis.clear();
    for (int i = 0; i < kTaxis; ++i) {
        devserver::AirTaxi taxi;
        taxi.id = 3'500'000 + static_cast<std::uint32_t>(i);
        taxi.at = {-20.0f - 15.0f * static_cast<float>(i), 0.0f, -10.0f};
        setup.taxis.push_back(taxi);
    }
    return setup;
}

// Player i's input on `tick`: the first 50 drive the cars (getting in on the first ticks),
// others punch every half second, hack a target in view or walk along +x.
inline protocol::ClientInput input_of(int i, std::uint64_t tick) {
    protocol::ClientInput input;
    const bool beat = tick % 30 < 2;
    // Each player looks its own way, within the half turn either side a game sends.
    const float yaw = static_cast<float>(i % 7) - 3.0f;
    if (i < kCars) {
        input.vehicle_interact = tick < 3;
        input.vehicle_throttle = 0.6f;
        input.vehicle_steering = std::sin(static_cast<float>(tick + i) * 0.01f);
    } else if (i % 3 == 0) {
        input.punch = beat;
        input.aim_yaw = yaw;
    } else if (i % 3 == 1) {
        input.hack = true;
        input.aim_pitch = 0.5f;
        input.aim_yaw = yaw;
    } else {
        input.move_x = 1.0f;
    }
    return input;
}

}  // namespace bench_street
