// The chase show games against their budgets: the server ticks a show and guides every player
// every 50 ms step, and the client restores and draws a stage every frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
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

// Sixteen players on their own guides, late in the show (or at its end, if it ends before).
Snapshot late(Kind kind, std::uint64_t until) {
    sim::Sim s(kind, 3, 16);
    while (s.t < until && s.playing() > 0)
        s.step(kAuto);
    return {kind, *s.session.live, s.t};
}

void draw(benchmark::State& state, const Snapshot& s) {
    const auto replica = Replica::create(s.kind, s.live.view(s.t, true, sim::Sim::kOrigin));
    std::uint64_t t = s.t;
    std::size_t props = 0;
    for (auto _ : state) {
        const Scene scene = replica->scene(t, 1u);
        props = scene.props.size();
        benchmark::DoNotOptimize(scene);
        t = t + 16 > s.t + 250 ? s.t : t + 16;  // frames between two views
    }
    state.counters["props"] = static_cast<double>(props);
    state.counters["show_ms"] = static_cast<double>(s.t);
}

void BM_LockdownSceneLate(benchmark::State& state) {
    draw(state, late(Kind::Lockdown, 75000));
}
BENCHMARK(BM_LockdownSceneLate);

void BM_ManhuntSceneLate(benchmark::State& state) {
    draw(state, late(Kind::Manhunt, 125000));
}
BENCHMARK(BM_ManhuntSceneLate);

// One server step: the tick, then the guide of each of the 16 players.
void BM_LockdownTickAndHint16(benchmark::State& state) {
    const Snapshot s = late(Kind::Lockdown, 30000);  // still running, the field about to close
    const std::uint64_t t = s.t + 50;
    for (auto _ : state) {
        state.PauseTiming();
        auto mode = s.live.mode().boxed();
        std::vector<Pawn> pawns = s.live.pawns;
        Cmds cmds;
        state.ResumeTiming();
        World world({}, t, 50, 0, 90000, pawns, cmds, mode->d_stage());
        mode->d_tick(world);
        for (const Pawn& p : pawns) {
            const Guide guide = mode->d_hint(t, p, pawns);
            benchmark::DoNotOptimize(guide);
        }
    }
    state.counters["show_ms"] = static_cast<double>(s.t);
}
BENCHMARK(BM_LockdownTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
