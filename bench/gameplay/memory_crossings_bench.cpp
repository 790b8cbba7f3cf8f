// The crossings from memory against their budgets: a Minefield spectator's stage drawn every frame
// (16.7 ms) at its fullest, and the server's Minefield guides and a Trace round start within one
// 50 ms step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kovali/gameplay/show/minefield.hpp"
#include "kovali/gameplay/show/trace.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::late;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

// Every field lit with all its mines, 96 scorch marks, and sixteen players (ids 2..17) in their
// windows: pawn 1, the drawing viewer, has no record and sees it all as a spectator.
Snapshot minefield_fullest() {
    constexpr std::uint64_t t = 30000;
    minefield::State s = minefield::State::make(3);
    for (std::uint8_t f = 0; f < minefield::kFields; ++f)
        s.shown.emplace_back(f, s.layouts[f]);
    for (std::size_t i = 0; i < minefield::kScorchLimit; ++i) {
        const auto& cells = s.layouts[i % minefield::kFields];
        s.scorch.emplace_back(static_cast<std::uint8_t>(i % minefield::kFields),
                              cells[i / minefield::kFields % cells.size()], t - 10 * i);
    }
    for (std::uint32_t id = 2; id <= 17; ++id)
        s.who[id] = minefield::Runner{static_cast<std::uint8_t>(id % 3), t - 100, t + 1000};
    Live live(std::make_unique<Boxed<minefield::State>>(std::move(s)));
    return {Kind::Minefield, std::move(live), t, 3};
}

void BM_MinefieldSpectatorSceneThreeLitFields(benchmark::State& state) {
    draw(state, minefield_fullest());
}
BENCHMARK(BM_MinefieldSpectatorSceneThreeLitFields);

void BM_MinefieldTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Minefield, 12000));
}
BENCHMARK(BM_MinefieldTickAndHint16);

void BM_TraceBeginFinalRound16(benchmark::State& state) {
    trace::State s = trace::State::make(3);
    std::vector<Pawn> pawns(16);
    for (std::uint32_t id = 0; id < 16; ++id) {
        pawns[id].id = id + 1;
        pawns[id].present = true;
    }
    Cmds cmds;
    for (auto _ : state) {
        cmds = {};
        World world({}, 64000, 50, 3, Kind(Kind::Trace).spec().duration_ms, pawns, cmds, s.stage());
        s.begin(world, 2, 64000);
        benchmark::DoNotOptimize(s.route);
    }
    state.counters["path"] = static_cast<double>(s.route.size());
}
BENCHMARK(BM_TraceBeginFinalRound16);

}  // namespace
}  // namespace kovali_gameplay::show
