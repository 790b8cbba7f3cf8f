// The shows where standing in the right place is the game, against their budgets: the client
// draws a stage every frame (16.7 ms), the server ticks a show and guides every player every
// 50 ms step.
#include <benchmark/benchmark.h>

#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::late;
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

}  // namespace
}  // namespace kovali_gameplay::show
