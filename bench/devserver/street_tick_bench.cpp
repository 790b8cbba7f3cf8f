// One street tick of the devserver (1/60 s) with 200 players, 50 cars, 20 drones and 4 air
// taxis: a quarter of the players drive, four ride taxis, others punch and hack. The tick must
// stay a small fraction of its 16.7 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "crowded_street.hpp"
#include "street_world.hpp"

namespace {

using bench_street::crowded;
using bench_street::kCars;
using bench_street::kDrones;
using bench_street::kPlayers;
using bench_street::kTaxis;
using bench_street::kTick;
using devserver::Point;

protocol::EntityState shown(std::uint32_t id, Point at) {
    protocol::EntityState entity;
    entity.id = id;
    entity.transform = protocol::entity_state::Transform{at.x, at.y, at.z, 0, 0, 0, 1, 1, 1, 1};
    entity.render = protocol::entity_state::Render{"vrms/default_female.vrm"};
    entity.animation_state = "Idle";
    return entity;
}

// Slot i of at belongs to the player with id i + 1 throughout. The constructor reads the cars and
// taxis from world, joins the players, boards the taxi riders and then warms the street up with
// step().
struct Crowd {
    devserver::StreetWorld world{devserver::StreetOptions::all(), crowded()};
    std::vector<Point> at;
    std::uint64_t tick = 0;
    devserver::Wallet wallet = [](std::uint32_t, std::int64_t) { return true; };

    Crowd() {
        const auto& cars = world.cars().cars();
        for (int i = 0; i < kPlayers; ++i) {
            // Rows of 20 players, 4 units apart, starting at z = 100: i = 45 lands in column 5 of
            // row 2, at x = 20 and z = 108.
            Point p{static_cast<float>(i % 20) * 4.0f, 0.8f,
                    100.0f + static_cast<float>(i / 20) * 4.0f};
            // The first kCars players swap their grid place for a car's door, one car per player;
            // the next kTaxis stand beside a taxi.
            if (i < kCars)
                p = devserver::StreetCars::door(cars[static_cast<std::size_t>(i)]);
            if (i >= kCars && i < kCars + kTaxis) {
                const auto& taxi = world.air().taxis()[static_cast<std::size_t>(i - kCars)];
                p = {taxi.at.x + 1.0f, 0.8f, taxi.at.z};
            }
            world.join(static_cast<std::uint32_t>(i + 1), p);
            at.push_back(p);
        }
        // Boarding comes after the joins, since the command is given under a player's id. With
        // kCars at 50, i = 52 sends "board 3500002 3".
        for (int i = kCars; i < kCars + kTaxis; ++i) {
            protocol::ClientCommand board;
            board.type = protocol::client_command::CommandType::Air;
            board.payload = "board " + std::to_string(3'500'000 + i - kCars) + " 3";
            world.command(static_cast<std::uint32_t>(i + 1), board, wallet);
        }
        for (int i = 0; i < 240; ++i)  // four seconds: the drivers are in and away
            step();
    }

    void step() {
        ++tick;
        for (int i = 0; i < kPlayers; ++i) {
            world.input(static_cast<std::uint32_t>(i + 1), bench_street::input_of(i, tick));
        }
        std::vector<protocol::EntityState> entities;
        entities.reserve(kPlayers + kCars + kDrones + kTaxis + 8);
        // The entities carry the positions left by the previous tick, because at is refreshed
        // further down, once the world has stepped.
        for (int i = 0; i < kPlayers; ++i)
            entities.push_back(
                shown(static_cast<std::uint32_t>(i + 1), at[static_cast<std::size_t>(i)]));
        world.step(kTick, entities, wallet);
        for (int i = 0; i < kPlayers; ++i) {
            const auto id = static_cast<std::uint32_t>(i + 1);
            // The result is dereferenced untested, so the id must still be joined to the world.
            at[static_cast<std::size_t>(i)] = *world.position(id);
            benchmark::DoNotOptimize(world.mission(id));
        }
        benchmark::DoNotOptimize(entities.data());
    }
};

void BM_StreetTick(benchmark::State& state) {
    // Construction, with its 240 warm-up ticks, stays outside the timed loop.
    Crowd crowd;
    for (auto _ : state)
        crowd.step();
    state.counters["players"] = kPlayers;
    // Counted after the last tick, these show whether the run really had the drivers and riders it
    // is meant to measure.
    int driving = 0;
    for (const auto& car : crowd.world.cars().cars())
        driving += car.phase == "Driving" ? 1 : 0;
    int riding = 0;
    for (const auto& taxi : crowd.world.air().taxis())
        riding += taxi.aboard ? 1 : 0;
    state.counters["driving"] = driving;
    state.counters["riding"] = riding;
}
BENCHMARK(BM_StreetTick)->Unit(benchmark::kMicrosecond);

}  // namespace
