// The sweeping hazard games against their budgets: the client draws a restored stage every frame
// (16.7 ms), the server ticks a show and guides every player every 50 ms step.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "kovali/gameplay/show/airstrike.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::circling;
using bench_support::Snapshot;

// Sixteen players circling the middle of the deck up to `at`.
Snapshot at_time(Kind kind, std::uint64_t seed, std::uint64_t at) {
    return circling(kind, seed, at, 1.0f, 0.5f);
}

void draw(benchmark::State& state, Kind kind, std::uint64_t seed, std::uint64_t at) {
    bench_support::draw(state, at_time(kind, seed, at));
}

void tick_and_hint(benchmark::State& state, Kind kind, std::uint64_t seed, std::uint64_t at) {
    bench_support::tick_and_hint(state, at_time(kind, seed, at));
}

// The clock of the first checkerboard salvo of a 16-player show of this seed, 0 when none comes.
std::uint64_t checkerboard(std::uint64_t seed) {
    const auto salvo = [](const Live& live) {
        const auto* s = state_of<airstrike::State>(live.mode());
        return s->kind == 6 && s->runs.size() >= 8;
    };
    const Snapshot s = circling(Kind::Airstrike, seed, 75000, 1.0f, 0.5f, salvo);
    return salvo(s.live) ? s.t : 0;
}

void BM_LaserGridSceneAfter60s(benchmark::State& state) {
    draw(state, Kind::LaserGrid, 7, 64000);
}
BENCHMARK(BM_LaserGridSceneAfter60s);

void BM_LaserGridTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, Kind::LaserGrid, 7, 64000);
}
BENCHMARK(BM_LaserGridTickAndHint16);

void BM_AirstrikeSceneCheckerboard(benchmark::State& state) {
    std::uint64_t seed = 1;
    std::uint64_t at = 0;
    while ((at = checkerboard(seed)) == 0)
        ++seed;
    draw(state, Kind::Airstrike, seed, at + 1500);
}
BENCHMARK(BM_AirstrikeSceneCheckerboard);

void BM_AirstrikeTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, Kind::Airstrike, 7, 20000);
}
BENCHMARK(BM_AirstrikeTickAndHint16);

void BM_RollersSceneLate(benchmark::State& state) {
    draw(state, Kind::Rollers, 7, 60000);
}
BENCHMARK(BM_RollersSceneLate);

void BM_RollersTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, Kind::Rollers, 7, 20000);
}
BENCHMARK(BM_RollersTickAndHint16);

void BM_CrushersSceneBox(benchmark::State& state) {
    draw(state, Kind::Crushers, 7, 62000);
}
BENCHMARK(BM_CrushersSceneBox);

void BM_CrushersTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, Kind::Crushers, 7, 30000);
}
BENCHMARK(BM_CrushersTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
