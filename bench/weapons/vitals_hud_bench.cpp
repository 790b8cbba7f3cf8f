// The vitals HUD per frame against a 16.7 ms frame: `draw` over an unchanged panel (with the
// allocations per frame, which must be 0, beside a frame without it), and `track` over 200 fighting
// players.
#include <chrono>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "../support/allocation_count.hpp"
#include "kovali/games/arcade.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/weapons/vitals_hud.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/world_state.hpp"

namespace {

namespace ecs = engine::ecs;
namespace hud = kovali::vitals_hud;

std::unique_ptr<engine::app::App> vitals_app() {
    auto app = std::make_unique<engine::app::App>();
    const auto core = std::make_shared<engine::asset::detail::HandleCore>();
    app->insert_resource(hud::ImageStore(core));
    app->insert_resource(engine::time::RealTime{});
    kovali::WorldState state;
    state.local_player = 1;
    state.world_ready = true;
    kovali::MissionState mission;
    mission.heat = 2.4F;
    kovali::ArcadeState arcade;
    arcade.wallet = 1234567;
    app->insert_resource(std::move(state));
    app->insert_resource(std::move(mission));
    app->insert_resource(std::move(arcade));
    app->insert_resource(kovali::weapons::Armed{2});
    // The panels the game has open or closed; all closed.
    app->insert_resource(kovali::HudState{});
    app->insert_resource(kovali::hud_visibility::Preference{});
    app->insert_resource(kovali::Navigation{});
    app->insert_resource(kovali::GamesUi{});
    app->insert_resource(kovali::HomesUi{});
    app->init_resource<hud::Vitals>();
    app->add_systems(engine::app::Startup, ecs::system<&hud::setup>());
    return app;
}

void step(engine::app::App& app) {
    app.world().resource_mut<engine::time::RealTime>().advance_by(std::chrono::milliseconds(16));
    app.update();
}

// Steps frames and reports the allocations per frame.
void measure(benchmark::State& state, engine::app::App& app) {
    step(app);
    step(app);
    const std::uint64_t before = allocation_count();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        step(app);
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocation_count() - before) / static_cast<double>(frames);
    state.counters["budget_ms"] = 16.7;
}

// The same app without `draw`: what the frame itself costs and allocates.
void FrameWithoutDraw(benchmark::State& state) {
    auto app = vitals_app();
    measure(state, *app);
}
BENCHMARK(FrameWithoutDraw)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void UnchangedDrawFrame(benchmark::State& state) {
    auto app = vitals_app();
    // A settled panel: the values of a calm, healthy player with a known balance.
    auto& vitals = app->world().resource_mut<hud::Vitals>();
    vitals.health_now = 100;
    vitals.health_max = 100;
    vitals.wanted_stars = 0;
    vitals.police = kovali::vitals::Police{};
    vitals.purse.advance(0.016F, 1234567);
    app->add_systems(engine::app::Update, ecs::system<&hud::draw>());
    measure(state, *app);
}
BENCHMARK(UnchangedDrawFrame)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void TrackTwoHundredPlayers(benchmark::State& state) {
    auto app = vitals_app();
    for (std::uint32_t id = 2; id < 202; ++id) {
        kovali::Fighter f;
        f.health = 0.9F;
        app->world().spawn(kovali::Player{"P", {}, "Idle", id},
                           engine::transform::Transform::from_xyz(static_cast<float>(id), 0, 0), f);
    }
    app->add_systems(engine::app::Update, ecs::system<&hud::track>());
    step(*app);
    step(*app);
    for (auto _ : state)
        step(*app);
    state.counters["budget_ms"] = 16.7;
}
BENCHMARK(TrackTwoHundredPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
