// The readouts and the prompt chips per frame against the 16.7 ms of a 60 Hz frame, in a
// crowded street (200 players and 100 cars around the local player) and in an empty one.
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/image.hpp>

#include "../support/ui_frames.hpp"
#include "kovali/hud/hud_layout.hpp"
#include "kovali/hud/hud_prompts.hpp"
#include "kovali/hud/hud_readouts.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/world/world_state.hpp"

namespace {

namespace ecs = engine::ecs;
using engine::transform::Transform;

// The HUD's nodes and the two systems alone, with `players` other players and `cars` cars
// spread around the local player at the origin.
void BM_ReadoutsAndPrompts(benchmark::State& state) {
    const auto players = static_cast<std::uint32_t>(state.range(0));
    const auto cars = static_cast<std::uint32_t>(state.range(1));
    engine::app::App app;
    app.insert_resource(engine::ui::Fonts{});
    app.insert_resource(engine::ui::UiImages{});
    app.insert_resource(engine::time::RealTime{});
    app.init_resource<kovali::HudState>();
    kovali::WorldState world;
    world.world_ready = true;
    world.local_player = 1;
    // The bound is inclusive: i = 0 is the local player with id 1 at the origin, and the others
    // follow. With 200 players the ids run from 1 to 201.
    for (std::uint32_t i = 0; i <= players; ++i) {
        kovali::Player player;
        player.id = i + 1;
        player.name = "Player " + std::to_string(i);
        // The radius repeats every 40 players, from 3 to 42, but the angle keeps growing by 0.7
        // radians, so players 1 and 41 share a radius of 4 and stand in different directions.
        const float angle = static_cast<float>(i) * 0.7F;
        const float radius = i == 0 ? 0.0F : 3.0F + static_cast<float>(i % 40);
        // The map leads from player id to entity, so it has to be filled before the world state is
        // moved into the app below.
        world.players[player.id] = app.world().spawn(
            std::move(player),
            Transform::from_xyz(radius * std::cos(angle), 0.0F, radius * std::sin(angle)));
    }
    for (std::uint32_t i = 0; i < cars; ++i) {
        kovali::Car car;
        // Car ids start well above the player ids used here, so the two ranges do not meet.
        car.id = 1000 + i;
        // Both values occur in the crowd: of 100 cars, 34 get driver 0 and 66 get driver 5.
        car.state.driver_id = i % 3 == 0 ? 0 : 5;
        const float angle = static_cast<float>(i) * 1.3F;
        const float radius = 6.0F + static_cast<float>(i % 50);
        app.world().spawn(std::move(car), Transform::from_xyz(radius * std::cos(angle), 0.0F,
                                                              radius * std::sin(angle)));
    }
    // The site is present in both runs, so the empty street still has a mission door 40 along x
    // from the player.
    kovali::mission_state::Site site;
    site.title = "Dock run";
    site.shop = "Harbour Tools";
    site.door = {40, 0, 0};
    kovali::MissionState mission;
    mission.sites = {site};
    app.insert_resource(std::move(world));
    app.insert_resource(std::move(mission));
    app.insert_resource(kovali::ArcadeState{});
    app.add_systems(engine::app::Startup, ecs::system<&kovali::game_hud::setup>());
    // The chain fixes the order: readouts runs before prompts in every frame.
    app.add_systems(engine::app::Update, ecs::chain(ecs::system<&kovali::game_hud::readouts>(),
                                                    ecs::system<&kovali::game_hud::prompts>()));
    ui_frames::start(state, app);
    for (auto _ : state)
        if (!app.update())
            state.SkipWithError("frame failed");
}
// The first run keeps only the local player and the site, so the difference between the two is the
// cost of the crowd.
BENCHMARK(BM_ReadoutsAndPrompts)->Args({0, 0})->Args({200, 100})->Unit(benchmark::kMicrosecond);

}  // namespace
