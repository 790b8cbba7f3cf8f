// The hazard show games against their budgets: the client restores and draws a stage every
// frame (16.7 ms), the server ticks a show and guides every player every 50 ms step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "kovali/gameplay/show/chaos_protocol.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::circling;
using bench_support::draw;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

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

Snapshot meteor_at_70s() {
    return circling(Kind::MeteorStorm, 7, 70000, 4.0f, 1.0f);
}

Snapshot chaos_two_threats() {
    const auto [seed, g] = chaos_with_drones();
    const std::uint64_t t = 1000 + 12000 * g + 7000;  // drones hunting, both threats active
    return circling(Kind::ChaosProtocol, seed, t, 4.0f, 1.0f);
}

void restore(benchmark::State& state, const Snapshot& s) {
    const ShowView view = s.live.view(s.t, true, sim::Sim::kOrigin);
    for (auto _ : state) {
        auto replica = Replica::create(s.kind, view);
        benchmark::DoNotOptimize(replica);
    }
    state.counters["state_bytes"] = static_cast<double>(view.state.text.size());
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
    tick_and_hint(state, chaos_two_threats());
}
BENCHMARK(BM_ChaosTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
