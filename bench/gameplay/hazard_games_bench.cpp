// The hazard show games against their budgets: the client restores and draws a stage every
// frame (16.7 ms), the server ticks a show and guides every player every 50 ms step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kovali/gameplay/show/chaos_protocol.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/replica.hpp"

namespace kovali_gameplay::show {
namespace {

constexpr Vec3 kOrigin{100.0f, 60.0f, -40.0f};

// A running show of sixteen players walking circles on the deck, ticked every 50 ms up to `until`.
Live run(Kind kind, std::uint64_t seed, std::uint64_t until) {
    auto live = Live::create(kind, seed);
    for (std::uint32_t id = 1; id <= 16; ++id)
        live->enrol(id);
    for (std::uint64_t now = 0; now <= until; now += 50) {
        std::vector<std::pair<std::uint32_t, Vec3>> positions;
        for (std::uint32_t id = 1; id <= 16; ++id) {
            const float a = static_cast<float>(now) / 3000.0f + static_cast<float>(id);
            const float r = 4.0f + static_cast<float>(id);
            positions.emplace_back(id, Vec3{r * std::cos(a), 0.0f, r * std::sin(a)});
        }
        live->tick(now, 50, seed, kind.spec().duration_ms, positions);
    }
    return *std::move(live);
}

// A seed whose last phases pair the hunter drones with a second threat, and that phase.
std::pair<std::uint64_t, std::uint64_t> chaos_with_drones() {
    for (std::uint64_t seed = 1;; ++seed) {
        const auto p = chaos_protocol::plan(seed);
        for (std::uint64_t g = 5; g < chaos_protocol::kPhases; ++g) {
            if (p[g].first == 6 || p[g].second == 6)
                return {seed, g};
        }
    }
}

struct Snapshot {
    Kind kind;
    Live live;
    std::uint64_t t;
};

Snapshot meteor_at_70s() {
    return {Kind::MeteorStorm, run(Kind::MeteorStorm, 7, 70000), 70000};
}

Snapshot chaos_two_threats() {
    const auto [seed, g] = chaos_with_drones();
    const std::uint64_t t = 1000 + 12000 * g + 7000;  // drones hunting, both threats active
    return {Kind::ChaosProtocol, run(Kind::ChaosProtocol, seed, t), t};
}

void restore(benchmark::State& state, const Snapshot& s) {
    const ShowView view = s.live.view(s.t, true, kOrigin);
    for (auto _ : state) {
        auto replica = Replica::create(s.kind, view);
        benchmark::DoNotOptimize(replica);
    }
    state.counters["state_bytes"] = static_cast<double>(view.state.text.size());
}

void draw(benchmark::State& state, const Snapshot& s) {
    const auto replica = Replica::create(s.kind, s.live.view(s.t, true, kOrigin));
    std::uint64_t t = s.t;
    std::size_t props = 0;
    for (auto _ : state) {
        const Scene scene = replica->scene(t, 1u);
        props = scene.props.size();
        benchmark::DoNotOptimize(scene);
        t = t + 16 > s.t + 250 ? s.t : t + 16;  // frames between two views
    }
    state.counters["props"] = static_cast<double>(props);
}

void BM_MeteorStormRestoreAt70s(benchmark::State& state) {
    restore(state, meteor_at_70s());
}
BENCHMARK(BM_MeteorStormRestoreAt70s);

void BM_MeteorStormSceneAt70s(benchmark::State& state) {
    draw(state, meteor_at_70s());
}
BENCHMARK(BM_MeteorStormSceneAt70s);

void BM_ChaosRestoreTwoThreatsWithDrones(benchmark::State& state) {
    restore(state, chaos_two_threats());
}
BENCHMARK(BM_ChaosRestoreTwoThreatsWithDrones);

void BM_ChaosSceneTwoThreatsWithDrones(benchmark::State& state) {
    draw(state, chaos_two_threats());
}
BENCHMARK(BM_ChaosSceneTwoThreatsWithDrones);

// One server step of a two-threat phase: the tick, then the guide of each of the 16 players.
void BM_ChaosTickAndHint16(benchmark::State& state) {
    const Snapshot s = chaos_two_threats();
    const std::uint64_t t = s.t + 50;
    for (auto _ : state) {
        state.PauseTiming();
        auto mode = s.live.mode().boxed();
        std::vector<Pawn> pawns = s.live.pawns;
        Cmds cmds;
        state.ResumeTiming();
        World world({}, t, 50, 0, 100000, pawns, cmds, mode->d_stage());
        mode->d_tick(world);
        for (const Pawn& p : pawns) {
            const Guide guide = mode->d_hint(t, p, pawns);
            benchmark::DoNotOptimize(guide);
        }
    }
}
BENCHMARK(BM_ChaosTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
