// The street cars' cost per frame against the 16.7 ms of a 60 Hz frame, with 200 cars: the
// mirror taking a new snapshot of 200 known cars, the animation of 200 prepared cars (six moving
// parts and four lamps each), and the voice selection among 200 driven cars. And the six
// vehicle loops synthesised at start-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_clip.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/vehicles/vehicle_audio.hpp"
#include "kovali/vehicles/vehicle_sound.hpp"
#include "kovali/vehicles/vehicles_systems.hpp"

namespace {

namespace ecs = engine::ecs;
using engine::transform::Transform;

constexpr std::uint32_t cars = 200;

// Cars stand in 10 rows of 20, 6 units apart, and the whole grid slides along x with the tick. Car
// 45 is in column 5 of row 2: at tick 60 it is at x 30, z 12, and at tick 63 at x 30.3. The shift
// wraps every 60 ticks, so it stays below 6 units.
std::vector<protocol::EntityState> snapshot(std::uint64_t tick) {
    std::vector<protocol::EntityState> out;
    for (std::uint32_t i = 0; i < cars; ++i) {
        protocol::EntityState e;
        // The ids do not depend on the tick, so every later snapshot names the same cars as the
        // first.
        e.id = 3'000'000 + i;
        e.name = "Sedan";
        const float x = static_cast<float>(i % 20) * 6.0F + static_cast<float>(tick % 60) * 0.1F;
        // Filled by position: the place, an identity rotation (0, 0, 0, 1), then a scale of 1 on
        // each axis.
        e.transform = protocol::entity_state::Transform{
            x, 0, static_cast<float>(i / 20) * 6.0F, 0, 0, 0, 1, 1, 1, 1};
        e.render = protocol::entity_state::Render{"vehicles/sedan.glb"};
        protocol::VehicleState state;
        // Drivers are 100 to 299, so none of them is the local player, whose id `Street` sets to
        // 1.
        state.driver_id = 100 + i;
        state.phase = "Driving";
        state.speed_mps = 10.0F;
        state.wheel_rotation = {0.1F, 0.2F, 0.3F, 0.4F};
        state.suspension = {0.3F, 0.3F, 0.3F, 0.3F};
        e.vehicle = state;
        out.push_back(std::move(e));
    }
    return out;
}

// A headless app holding the resources the benched systems work on, with the first snapshot
// already in place. A bench adds its systems, calls `step` once outside the timed loop, then
// alternates `next` and `step`. The systems have to be added before that first step, or the cars
// are not there when the loop begins.
struct Street {
    engine::app::App app;
    std::uint64_t tick = 60;

    Street() {
        app.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                        engine::mesh::MeshPlugin{}, engine::scene::ScenePlugin{});
        // Registered by hand, since no audio plug-in is among those added above.
        engine::asset::init_asset<engine::audio::AudioClip>(app);
        app.insert_resource(engine::time::Time{});
        kovali::WorldState world;
        world.world_ready = true;
        world.local_player = 1;
        app.insert_resource(std::move(world));
        kovali::Config config;
        config.vehicle_volume = 0.5F;
        config.render_quality = kovali::RenderQuality::high;
        app.insert_resource(kovali::Settings(std::move(config)));
        app.insert_resource(kovali::EnvironmentState{});
        kovali::Vehicles vehicles;
        kovali::VehicleSpec spec;
        spec.name = "Sedan";
        spec.size = {1.9F, 1.5F, 4.6F};
        spec.track = 1.6F;
        spec.max_speed_mps = 40.0F;
        // The key is the same string as the asset id that `snapshot` gives every car; change both
        // together.
        vehicles.specs.emplace("vehicles/sedan.glb", spec);
        app.insert_resource(std::move(vehicles));
        // Inside the grid, which spans x 0 to 114 and z 0 to 54 before the shift, so there are
        // cars on all sides of the camera.
        app.world().spawn(engine::render::Camera{}, Transform::from_xyz(60, 5, 30));
        next();
    }

    // Replaces the whole car list and moves the tick and the snapshot count along with it. The
    // first call publishes tick 60, the next 63. The benches call this inside the timed loop, so
    // building 200 entity states is part of their figures.
    void next() {
        auto& world = app.world().resource_mut<kovali::WorldState>();
        world.vehicles = snapshot(tick);
        world.last_server_tick = tick;
        ++world.snapshot_count;
        tick += 3;
    }

    // Advances time by a fixed 1/60 s instead of reading a clock, so a frame simulates the same
    // span however long it takes to run.
    void step() {
        app.world().resource_mut<engine::time::Time>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(1.0 / 60.0)));
        (void)app.update();
    }
};

void BM_SyncOfTwoHundredKnownCars(benchmark::State& state) {
    Street street;
    street.app.add_systems(engine::app::Update, ecs::system<&kovali::vehicles::sync>());
    street.step();  // spawns them
    for (auto _ : state) {
        street.next();
        street.step();
    }
}
BENCHMARK(BM_SyncOfTwoHundredKnownCars)->Unit(benchmark::kMicrosecond);

void BM_AnimateTwoHundredPreparedCars(benchmark::State& state) {
    Street street;
    // Chained so that `animate` runs after `sync` has taken in the same frame's snapshot.
    street.app.add_systems(engine::app::Update,
                           ecs::chain(ecs::system<&kovali::vehicles::sync>(),
                                      ecs::system<&kovali::vehicles::animate>()));
    street.step();
    // Six parts and four lamps on every car, as preparation leaves them.
    const auto& shown = street.app.world().resource<kovali::Vehicles>().cars;
    // The handles are copied out first, so the map in the resource is no longer being walked when
    // the loop below spawns and inserts.
    std::vector<ecs::Entity> entities;
    for (const auto& [id, car] : shown)
        entities.push_back(car);
    for (ecs::Entity car : entities) {
        // Parts 0 to 3 get kind 0, parts 4 and 5 get kind 1 with sides 1 and -1. Over all cars
        // that makes 1200 parts.
        for (std::uint32_t i = 0; i < 6; ++i) {
            const ecs::Entity part =
                street.app.world().spawn(kovali::CarPart{.kind = i < 4 ? 0U : 1U,
                                                         .side = i == 4 ? 1.0F : -1.0F,
                                                         .wheel = i,
                                                         .rest = Transform{},
                                                         .car = car},
                                         Transform{});
            (void)street.app.world().set_parent(part, car);
        }
        // Lamps 0 and 1 are head lamps, 2 and 3 tail lamps; the number in `CarLamp` (0 or 1) has
        // to agree with the lamp spawned beside it.
        for (std::uint8_t k = 0; k < 4; ++k) {
            const ecs::Entity lamp =
                k < 2 ? street.app.world().spawn(kovali::CarLamp{car, 0},
                                                 kovali::vehicles::head_lamp(), Transform{})
                      : street.app.world().spawn(kovali::CarLamp{car, 1},
                                                 kovali::vehicles::tail_lamp(), Transform{});
            (void)street.app.world().set_parent(lamp, car);
        }
        // No preparation system is added to this app, so the bench sets the marker itself, once
        // the car's parts and lamps are attached.
        street.app.world().insert(car, kovali::Prepared{});
    }
    for (auto _ : state) {
        street.next();
        street.step();
    }
}
BENCHMARK(BM_AnimateTwoHundredPreparedCars)->Unit(benchmark::kMicrosecond);

void BM_VoiceSelectionAmongTwoHundredDrivenCars(benchmark::State& state) {
    Street street;
    // Kept on the start-up schedule, apart from the per-frame systems, so the set-up is not
    // repeated in the measured frames.
    street.app.add_systems(engine::app::Startup, ecs::system<&kovali::vehicle_audio::setup>());
    street.app.add_systems(engine::app::Update,
                           ecs::chain(ecs::system<&kovali::vehicles::sync>(),
                                      ecs::system<&kovali::vehicle_audio::update>()));
    street.step();
    for (auto _ : state) {
        street.next();
        street.step();
    }
}
BENCHMARK(BM_VoiceSelectionAmongTwoHundredDrivenCars)->Unit(benchmark::kMicrosecond);

void BM_SynthesiseTheSixLoops(benchmark::State& state) {
    // One pass makes every loop once, so the reported time is for the whole set and not for a
    // single sound.
    for (auto _ : state)
        for (std::size_t number = 0; number < kovali::vehicle_sound::sound_count; ++number)
            benchmark::DoNotOptimize(kovali::vehicle_sound::wav(number));
}
BENCHMARK(BM_SynthesiseTheSixLoops)->Unit(benchmark::kMillisecond);

}  // namespace
