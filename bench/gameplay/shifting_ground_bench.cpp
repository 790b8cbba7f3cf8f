// The show games whose ground follows the clock against their budgets: the client rebuilds the
// tower, the pillars or the ring of tiles from the saved state every frame (16.7 ms), the server
// ticks the show and guides every player every 50 ms step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "kovali/gameplay/show/knockout.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::circling;
using bench_support::draw;
using bench_support::late;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

// All 192 tiles still on the deck and three drones drawn: one aiming, one charging, one stalking.
Snapshot knockout_full_deck() {
    knockout::State s = knockout::State::make(3);
    constexpr std::uint64_t t = 5500;
    for (std::uint8_t m :
         {knockout::mode::aiming, knockout::mode::charging, knockout::mode::stalking}) {
        knockout::Bumper b{};
        b.n = static_cast<std::uint32_t>(s.drones.size() + 1);
        b.p = {2.0f * static_cast<float>(b.n), -3.0f};
        b.v = {4.0f, 1.0f};
        b.mode = m;
        b.since = t - 300;
        b.until = t + 900;
        b.to = {-8.0f, 9.0f};
        s.drones.push_back(b);
    }
    s.stamp = t;
    s.left = 2;
    return {Kind::Knockout, Live(std::make_unique<Boxed<knockout::State>>(s)), t, 3};
}

void BM_KnockoutSceneFullDeckThreeDrones(benchmark::State& state) {
    draw(state, knockout_full_deck());
}
BENCHMARK(BM_KnockoutSceneFullDeckThreeDrones);

// Two waves under way: about twenty schedule evaluations per pillar and frame.
void BM_SteppingStonesSceneTwoWaves(benchmark::State& state) {
    draw(state, late(Kind::SteppingStones, 45000));
}
BENCHMARK(BM_SteppingStonesSceneTwoWaves);

// The tower's layout is rebuilt on every call.
void BM_FloodLineSceneAt60s(benchmark::State& state) {
    draw(state, late(Kind::FloodLine, 60000));
}
BENCHMARK(BM_FloodLineSceneAt60s);

// Sixteen players on the deck at 30 s: 120 pairs checked for shoves.
void BM_KnockoutTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, circling(Kind::Knockout, 3, 30000, 2.0f, 0.6f));
}
BENCHMARK(BM_KnockoutTickAndHint16);

// Sixteen players crossing: each one's guide asks whether pillars hold through its landing.
void BM_SteppingStonesTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::SteppingStones, 30000));
}
BENCHMARK(BM_SteppingStonesTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
