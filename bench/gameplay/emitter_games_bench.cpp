// The fixed-emitter hazard shows against their budgets: the client draws a stage every frame
// (16.7 ms), the server ticks a show and guides every player every 50 ms step.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/shockwave.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::circling;
using bench_support::draw;
using bench_support::late;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

// An overload wave two seconds after its scheduling: five rings charging or in flight.
Snapshot shockwave_overload() {
    std::uint64_t seen = 0;
    return circling(Kind::Shockwave, 5, 70000, 4.0f, 1.0f, [&seen](const Live& live) {
        const auto* s = state_of<shockwave::State>(live.mode());
        if (seen == 0 && s && s->kind == 4)
            seen = 1;
        else if (seen > 0)
            ++seen;
        return seen > 40;
    });
}

void BM_ShockwaveSceneOverloadWave(benchmark::State& state) {
    draw(state, shockwave_overload());
}
BENCHMARK(BM_ShockwaveSceneOverloadWave);

void BM_TurbineSceneThreeArms(benchmark::State& state) {
    draw(state, late(Kind::Turbine, 45000));
}
BENCHMARK(BM_TurbineSceneThreeArms);

void BM_TurbineTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Turbine, 45000));
}
BENCHMARK(BM_TurbineTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
