// The shows where standing in the right place is the game, against their budgets: the client
// draws a stage every frame (16.7 ms), the server ticks a show and guides every player every
// 50 ms step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/overload.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::late;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

// Late in the show: a small light, relocation warnings, pulses and cells about.
void BM_LastLightSceneLate(benchmark::State& state) {
    draw(state, late(Kind::LastLight, 62000));
}
BENCHMARK(BM_LastLightSceneLate);

void BM_LastLightTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::LastLight, 62000));
}
BENCHMARK(BM_LastLightTickAndHint16);

// A restored Overload stage rebuilds its plan from seed and marks in every frame.
void BM_OverloadSceneRestored(benchmark::State& state) {
    draw(state, late(Kind::Overload, 50000));
}
BENCHMARK(BM_OverloadSceneRestored);

void BM_OverloadTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Overload, 50000));
}
BENCHMARK(BM_OverloadTickAndHint16);

// The guides of sixteen players alone, with sector windows found either way.
void overload_guides(benchmark::State& state, overload::Scan scan) {
    const Snapshot s = late(Kind::Overload, static_cast<std::uint64_t>(state.range(0)));
    const auto* game = state_of<overload::State>(s.live.mode());
    const std::vector<overload::Pulse>& pulses = game->plan.pulses;
    for (auto _ : state) {
        for (const Pawn& p : s.live.pawns) {
            const Guide guide = overload::look_ahead(pulses, s.t, p, scan);
            benchmark::DoNotOptimize(guide);
        }
    }
    state.counters["pulses"] = static_cast<double>(pulses.size());
    state.counters["show_ms"] = static_cast<double>(s.t);
}

void BM_OverloadHint16WindowsPerQuery(benchmark::State& state) {
    overload_guides(state, overload::Scan::per_query);
}
BENCHMARK(BM_OverloadHint16WindowsPerQuery)->Arg(20000)->Arg(50000);

void BM_OverloadHint16WindowsPerCall(benchmark::State& state) {
    overload_guides(state, overload::Scan::per_call);
}
BENCHMARK(BM_OverloadHint16WindowsPerCall)->Arg(20000)->Arg(50000);

}  // namespace
}  // namespace kovali_gameplay::show
