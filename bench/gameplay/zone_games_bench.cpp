// The zone and collection show games against their budgets: the client draws Territory's floor of
// 144 tiles with locks, pulses, drones and team orbs, or Harvest's cells, strikes and sweeps late
// in the show, every frame (16.7 ms), and a server step (50 ms) ticks Territory or Uplink and
// guides all 16 bots.
#include <benchmark/benchmark.h>

#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::late;
using bench_support::tick_and_hint;

void BM_TerritorySceneLate(benchmark::State& state) {
    draw(state, late(Kind::Territory, 70000));  // the final surge: big pulses and locks
}
BENCHMARK(BM_TerritorySceneLate);

void BM_HarvestSceneLate(benchmark::State& state) {
    draw(state, late(Kind::Harvest, 70000));  // the surge, with the last sweep crossing
}
BENCHMARK(BM_HarvestSceneLate);

void BM_TerritoryTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Territory, 40000));
}
BENCHMARK(BM_TerritoryTickAndHint16);

void BM_UplinkTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Uplink, 40000));
}
BENCHMARK(BM_UplinkTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
