// The hold-the-prize show games against their budgets: the server ticks a show and guides every
// player every 50 ms step, and the client restores and draws a stage every frame (16.7 ms).
#include <benchmark/benchmark.h>

#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::late;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

// One player on its own guide: every hunter drone is out after it.
Snapshot alone(Kind kind, std::uint64_t until) {
    const sim::Policy automatic = [](std::uint32_t) { return sim::Steer::Auto(); };
    sim::Sim s(kind, 3, 1);
    while (s.t < until && s.playing() > 0)
        s.step(automatic);
    return {kind, *s.session.live, s.t, 3};
}

void BM_DataHeistTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::DataHeist, 40000));
}
BENCHMARK(BM_DataHeistTickAndHint16);

void BM_DataHeistTickAndHintAlone(benchmark::State& state) {
    tick_and_hint(state, alone(Kind::DataHeist, 20000));
}
BENCHMARK(BM_DataHeistTickAndHintAlone);

void BM_DataHeistSceneLate(benchmark::State& state) {
    draw(state, alone(Kind::DataHeist, 20000));  // drones out, pulses pending
}
BENCHMARK(BM_DataHeistSceneLate);

void BM_BountyTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Bounty, 62000));
}
BENCHMARK(BM_BountyTickAndHint16);

void BM_BountyTickAndHintAlone(benchmark::State& state) {
    tick_and_hint(state, alone(Kind::Bounty, 30000));  // all three hunters have arrived
}
BENCHMARK(BM_BountyTickAndHintAlone);

void BM_BountySceneLate(benchmark::State& state) {
    draw(state, alone(Kind::Bounty, 60400));  // walls sinking, hunters out
}
BENCHMARK(BM_BountySceneLate);

}  // namespace
}  // namespace kovali_gameplay::show
