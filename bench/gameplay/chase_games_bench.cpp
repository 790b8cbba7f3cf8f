// The chase show games against their budgets: the server ticks a show and guides every player
// every 50 ms step, and the client restores and draws a stage every frame (16.7 ms).
#include <benchmark/benchmark.h>

#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::late;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

void BM_LockdownSceneLate(benchmark::State& state) {
    draw(state, late(Kind::Lockdown, 75000));
}
BENCHMARK(BM_LockdownSceneLate);

void BM_ManhuntSceneLate(benchmark::State& state) {
    draw(state, late(Kind::Manhunt, 125000));
}
BENCHMARK(BM_ManhuntSceneLate);

// One server step: the tick, then the guide of each of the 16 players.
void BM_LockdownTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Lockdown, 30000));  // still running, the field about to close
}
BENCHMARK(BM_LockdownTickAndHint16);

void BM_InfectionSceneLate(benchmark::State& state) {
    draw(state, late(Kind::Infection, 60000));
}
BENCHMARK(BM_InfectionSceneLate);

// The runners' guides of one server step: sixteen bearings, each with five look-aheads, every
// step tested against the walls and platforms.
void BM_InfectionHint16(benchmark::State& state) {
    const Snapshot s = late(Kind::Infection, 3500);
    const std::uint64_t t = s.t + 50;
    for (auto _ : state) {
        for (const Pawn& p : s.live.pawns) {
            const Guide guide = s.live.mode().d_hint(t, p, s.live.pawns);
            benchmark::DoNotOptimize(guide);
        }
    }
    state.counters["show_ms"] = static_cast<double>(s.t);
}
BENCHMARK(BM_InfectionHint16);

void BM_InfectionTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Infection, 3500));
}
BENCHMARK(BM_InfectionTickAndHint16);

void BM_LiveWireSceneLive(benchmark::State& state) {
    draw(state, late(Kind::LiveWire, 12000));  // a live fuse with its arcs and holders
}
BENCHMARK(BM_LiveWireSceneLive);

void BM_LiveWireTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::LiveWire, 12000));
}
BENCHMARK(BM_LiveWireTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
