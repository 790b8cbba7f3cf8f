// The flag show games against their budgets: Capture the Flag guides every bot of a full deck
// each 50 ms step with the guard drones out, and the client draws either stage every frame
// (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kovali/gameplay/show/capture_the_flag.hpp"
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
        t = t + 16 > s.t + 250 ? s.t : t + 16;
    }
    state.counters["props"] = static_cast<double>(props);
    state.counters["show_ms"] = static_cast<double>(s.t);
}

void BM_CaptureTheFlagScene(benchmark::State& state) {
    draw(state, late(Kind::CaptureTheFlag, 30000));
}
BENCHMARK(BM_CaptureTheFlagScene);

void BM_FlagHuntScene(benchmark::State& state) {
    draw(state, late(Kind::FlagHunt, 30000));
}
BENCHMARK(BM_FlagHuntScene);

// Sixteen bots of one team against a base held by five guard drones: the attackers near the
// base test their runs past the sweepers.
void BM_CaptureTheFlagHint16(benchmark::State& state) {
    using namespace capture_the_flag;
    State s = State::make(3);
    s.caps = {2, 0};
    for (std::uint8_t n = 0; n < 5; ++n) {
        const Vec3 p = s.patrol(1, n, 40000);
        s.drones.push_back(Drone{1, n, {p.x, p.z}, {3.0f, -2.0f}, 40000, 0});
    }
    std::vector<Pawn> pawns;
    for (std::uint32_t i = 0; i < 16; ++i) {
        Pawn p;
        p.id = 2 * i + 1;
        p.team = 0;
        p.present = true;
        p.pos = {-24.0f + 3.2f * static_cast<float>(i), 0.1f, -6.0f - static_cast<float>(i)};
        pawns.push_back(p);
    }
    for (auto _ : state) {
        for (const Pawn& p : pawns) {
            const Guide g = s.hint(40000, p, pawns);
            benchmark::DoNotOptimize(g);
        }
    }
}
BENCHMARK(BM_CaptureTheFlagHint16);

}  // namespace
}  // namespace kovali_gameplay::show
