// The fixed-emitter hazard shows against their budgets: the client draws a stage every frame
// (16.7 ms), the server ticks a show and guides every player every 50 ms step.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "kovali/gameplay/show/crossfire.hpp"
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

// The core turret's two 16-round rings in flight (2.25 s after their beat) beside the rim
// turrets' patterns.
Snapshot crossfire_core_rings() {
    std::uint64_t seen = 0;
    return circling(Kind::Crossfire, 5, 75000, 4.0f, 1.0f, [&seen](const Live& live) {
        const auto* s = state_of<crossfire::State>(live.mode());
        std::size_t core = 0;
        if (s) {
            for (const crossfire::Volley& v : s->volleys)
                core += v.turret == 8 ? 1 : 0;
        }
        if (seen == 0 && core >= 2 && s->volleys.size() > core)
            seen = 1;
        else if (seen > 0)
            ++seen;
        return seen > 45;
    });
}

void BM_CrossfireSceneCoreRings(benchmark::State& state) {
    draw(state, crossfire_core_rings());
}
BENCHMARK(BM_CrossfireSceneCoreRings);

void BM_CrossfireTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Crossfire, 45000));
}
BENCHMARK(BM_CrossfireTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
