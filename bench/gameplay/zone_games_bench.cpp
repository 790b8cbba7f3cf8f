// The zone show games against their budgets: the client draws Territory's floor of 144 tiles with
// locks, pulses, drones and team orbs every frame (16.7 ms), and a server step (50 ms) ticks
// Territory or Uplink and guides all 16 bots.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "kovali/gameplay/show/sim.hpp"

namespace kovali_gameplay::show {
namespace {

const sim::Policy kAuto = [](std::uint32_t) { return sim::Steer::Auto(); };

struct Snapshot {
    Kind kind;
    Live live;
    std::uint64_t t;
};

// A 16-player show played on the bots' own guides up to `until`.
Snapshot late(Kind kind, std::uint64_t until) {
    sim::Sim s(kind, 3, 16);
    while (s.t < until && s.playing() > 0)
        s.step(kAuto);
    return {kind, *s.session.live, s.t};
}

void BM_TerritorySceneLate(benchmark::State& state) {
    const Snapshot s = late(Kind::Territory, 70000);  // the final surge: big pulses and locks
    const auto replica = Replica::create(s.kind, s.live.view(s.t, true, sim::Sim::kOrigin));
    std::uint64_t t = s.t;
    std::size_t props = 0;
    for (auto _ : state) {
        const Scene scene = replica->scene(t, 1u);
        props = scene.props.size();
        benchmark::DoNotOptimize(scene);
        t = t + 16 > s.t + 250 ? s.t : t + 16;
    }
    state.counters["props"] = static_cast<double>(props);
}
BENCHMARK(BM_TerritorySceneLate);

// One server step: the tick, then the guide of each of the 16 bots.
void tick_and_hint(benchmark::State& state, const Snapshot& s) {
    const std::uint64_t t = s.t + 50;
    for (auto _ : state) {
        state.PauseTiming();
        auto mode = s.live.mode().boxed();
        std::vector<Pawn> pawns = s.live.pawns;
        Cmds cmds;
        state.ResumeTiming();
        World world({}, t, 50, 0, s.kind.spec().duration_ms, pawns, cmds, mode->d_stage());
        mode->d_tick(world);
        for (const Pawn& p : pawns) {
            const Guide guide = mode->d_hint(t, p, pawns);
            benchmark::DoNotOptimize(guide);
        }
    }
}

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
