// The flag show games against their budgets: Capture the Flag guides every bot of a full deck
// each 50 ms step with the guard drones out, and the client draws either stage every frame
// (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kovali/gameplay/show/capture_the_flag.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::late;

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
