// The world mirror's cost per frame against the 16.7 ms of a 60 Hz frame: `receive` applying a
// snapshot of 200 players that are all known already (the steady state of a busy square), and
// `interpolate` placing 200 players. Collecting 20,000 mesh entities into a frame is measured by
// the renderer's own benchmarks (engine_render), beside its 20,000-box pick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/time/time.hpp>

#include "client_core/prediction.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/world_chunks.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/environment/world_environment.hpp"
#include "kovali/motion/world_interpolate.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/world/world_receive.hpp"
#include "kovali/world/world_state.hpp"

namespace {

namespace ecs = engine::ecs;
using kovali::network::Event;

// The benchmark names below spell out 200, so they have to change together with this number.
constexpr int players = 200;

// Builds one server message. The ids are 1 to 200 on every tick, so from the second snapshot on
// `receive` meets no player it has not seen before.
Event snapshot(std::uint64_t tick) {
    protocol::WorldUpdate update;
    update.server_tick = tick;
    for (int i = 0; i < players; ++i) {
        protocol::EntityState state;
        state.id = static_cast<std::uint32_t>(i + 1);
        state.name = "Player";
        // Players stand 20 to a row, 2 apart, and all drift along x with the tick. For i = 41 at
        // tick 10, x = 1 * 2.0 + 10 * 0.05 = 2.5 and z = 2 * 2.0 = 4. The drift stays below 3 and
        // drops back to 0 on every 60th tick.
        const float x = static_cast<float>(i % 20) * 2.0F + static_cast<float>(tick % 60) * 0.05F;
        state.transform = protocol::entity_state::Transform{
            x, 0, static_cast<float>(i / 20) * 2.0F, 0, 0, 0, 1, 1, 1, 1};
        state.render = protocol::entity_state::Render{"vrms/default_female.vrm"};
        state.animation_state = "Walk";
        state.health = 0.5F;
        // The last value follows the tick, so a player's shot differs from one snapshot to the
        // next.
        state.shot = {0, 0, 1, static_cast<float>(tick)};
        update.entities.push_back(std::move(state));
    }
    return Event(Event::Server{protocol::ServerMessage{std::move(update)}});
}

// Pairs the app with the other end of its network bridge: a benchmark puts messages into `net`,
// and the next `frame` runs the systems that take them from the `Bridge` resource.
struct Mirror {
    engine::app::App app;
    kovali::network::BridgeDouble net;

    // Both halves must come from the same `make()` call, since one goes into the app and the other
    // stays here to feed it.
    explicit Mirror(std::pair<kovali::network::Bridge, kovali::network::BridgeDouble> made)
        : net(std::move(made.second)) {
        app.insert_resource(std::move(made.first));
        app.insert_resource(engine::time::Time{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(kovali::WorldState{});
        app.insert_resource(kovali::EnvironmentModelState{});
        app.insert_resource(city_stream::CityStream{});
        app.insert_resource(world_chunks::WorldChunks{});
        app.init_resource<prediction::LocalPrediction>();
        app.add_message<kovali::NpcEvent>();
        app.add_plugins(kovali::WorldReceivePlugin{});
        // The environment model takes the snapshots' records as the game does.
        app.add_systems(
            engine::app::PreUpdate,
            ecs::system<&kovali::world::observe_environment>().after<kovali::WorldReceiveSet>());
        app.add_systems(engine::app::Update, ecs::system<&kovali::world::interpolate>());
    }
    void frame() {
        // The clocks move by a fixed step and not by measured time, so each run interpolates over
        // the same simulated times however fast the machine is.
        const auto step = std::chrono::milliseconds(16);
        app.world().resource_mut<engine::time::Time>().advance_by(step);
        app.world().resource_mut<engine::time::RealTime>().advance_by(step);
        (void)app.update();
    }
};

// Times whole frames, so the cost of `interpolate` and `observe_environment` is included with that
// of `receive`.
void BM_ReceiveSnapshotOf200Players(benchmark::State& state) {
    Mirror mirror(kovali::network::BridgeDouble::make());
    std::uint64_t tick = 1;
    // Two untimed snapshots make all the players known before the first measured frame.
    mirror.net.deliver(snapshot(tick++));
    mirror.frame();
    mirror.net.deliver(snapshot(tick++));
    mirror.frame();
    for (auto _ : state) {
        // Building and queueing the message is the server's work, so it stays out of the timing.
        state.PauseTiming();
        mirror.net.deliver(snapshot(tick++));
        // Clearing the shots here keeps entries from one iteration out of the next, so the list
        // cannot grow with the iteration count.
        mirror.app.world().resource_mut<kovali::WorldState>().shots.clear();
        state.ResumeTiming();
        mirror.frame();
    }
}
BENCHMARK(BM_ReceiveSnapshotOf200Players)->Unit(benchmark::kMicrosecond);

void BM_InterpolateFrameOf200Players(benchmark::State& state) {
    Mirror mirror(kovali::network::BridgeDouble::make());
    // 23 snapshots, one per 16 ms frame, give every player a history of positions before timing
    // starts.
    for (std::uint64_t tick = 1; tick < 24; ++tick) {
        mirror.net.deliver(snapshot(tick));
        mirror.frame();
    }
    for (auto _ : state)
        mirror.frame();  // nothing arrives: receive drains nothing, interpolate places all
}
BENCHMARK(BM_InterpolateFrameOf200Players)->Unit(benchmark::kMicrosecond);

}  // namespace
