// The city overlays per frame, each against the 16.7 ms frame: 64 courier and 32 police drones
// moving every frame (with scan beams), the hack offer over 200 candidates, and the site markers
// with 16 unchanged sites.
#include <cmath>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "kovali/missions/city_hack_visuals.hpp"
#include "kovali/missions/mission_visuals.hpp"
#include "support/mission_app.hpp"

namespace {

using engine::transform::Transform;

// Couriers stand on an 8 by 8 grid (i = 10 gives x 12, z 1) and police drones in a row, each with
// a hack set. Police ids start at 100, clear of the courier ids 0 to 63.
void Drones(benchmark::State& state) {
    mission_test::FeatureApp app{kovali::CityHackVisualsPlugin{}};
    auto& world = app.state();
    for (std::uint32_t i = 0; i < 64; ++i)
        world.couriers.push_back(
            {.id = i, .position = {static_cast<float>(i % 8) * 6, 30, static_cast<float>(i / 8)}});
    for (std::uint32_t i = 0; i < 32; ++i)
        world.police.push_back({.hack = kovali::DroneHack{{static_cast<float>(i), 0, 0}, 0.5F},
                                .id = 100 + i,
                                .position = {static_cast<float>(i) * 4, 40, 10}});
    // Two untimed frames come first, so that creating the visuals is not counted as the cost of
    // moving them.
    app.frame({}, 0.016);
    app.frame({}, 0.016);
    float shift = 0;
    for (auto _ : state) {
        // The steps follow a sine and a cosine, so they add up to a sway and not to a drift:
        // couriers stay within about 2 of their start and police within about 1, however many
        // passes run.
        shift += 0.05F;
        for (kovali::Courier& c : app.state().couriers)
            c.position.x += std::sin(shift) * 0.05F;
        for (kovali::PoliceUnit& p : app.state().police)
            p.position.z += std::cos(shift) * 0.05F;
        app.frame({}, 0.016);
    }
}
BENCHMARK(Drones)->Unit(benchmark::kMillisecond);

// Everything is placed at positive z in front of the player at the origin. In each group the two
// remainders together do not repeat within its count (9 and 20 repeat after 180, for 80 couriers),
// so no two members of a group share a spot.
void Offer(benchmark::State& state) {
    mission_test::FeatureApp app{kovali::CityHackVisualsPlugin{}};
    app.world().insert_resource(kovali::Aim{});
    app.player(1, "me", {0, 0, 0});
    auto& world = app.state();
    // 80 couriers, 60 cars and 60 police drones scattered ahead.
    for (std::uint32_t i = 0; i < 80; ++i)
        world.couriers.push_back(
            {.id = i,
             .position = {static_cast<float>(i % 9) - 4, 3, 5 + static_cast<float>(i % 20)}});
    // Cars are entities with a Transform of their own, while couriers and drones are entries in
    // the state's lists.
    for (std::uint32_t i = 0; i < 60; ++i) {
        kovali::Car car;
        car.state.driver_id = 7;
        car.state.phase = "Driving";
        car.state.speed_mps = 8;
        app.world().spawn(std::move(car), Transform::from_xyz(static_cast<float>(i % 7) - 3, 0,
                                                              6 + static_cast<float>(i % 17)));
    }
    // Unlike the drones in the moving benchmark, these have no hack set.
    for (std::uint32_t i = 0; i < 60; ++i)
        world.police.push_back(
            {.hack = std::nullopt,
             .id = 200 + i,
             .position = {static_cast<float>(i % 5) - 2, 6, 4 + static_cast<float>(i % 19)}});
    app.frame();
    for (auto _ : state)
        app.frame({}, 0.016);
}
BENCHMARK(Offer)->Unit(benchmark::kMillisecond);

// Doors are 12 apart and each terminal is 3 beyond its door, so site 2 has its door at x 24 and
// its terminal at x 27. Nothing is changed once the two untimed frames have run.
void MarkersSteady(benchmark::State& state) {
    mission_test::FeatureApp app{kovali::MissionVisualsPlugin{}};
    for (int i = 0; i < 16; ++i) {
        kovali::mission_state::Site site;
        site.mission_id = "m" + std::to_string(i);
        site.door = {static_cast<float>(i) * 12, 1, 0};
        site.terminal = {static_cast<float>(i) * 12 + 3, 1, 0};
        app.mission().sites.push_back(site);
    }
    app.frame();
    app.frame();
    for (auto _ : state)
        app.frame({}, 0.016);
}
BENCHMARK(MarkersSteady)->Unit(benchmark::kMillisecond);

}  // namespace
