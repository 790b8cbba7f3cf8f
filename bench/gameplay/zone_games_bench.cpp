// The zone and collection show games against their budgets: the client draws Territory's floor of
// 144 tiles with locks, pulses, drones and team orbs, or Harvest's cells, strikes and sweeps late
// in the show, every frame (16.7 ms), and a server step (50 ms) ticks Territory or Uplink and
// guides all 16 bots; Vault Raid's thieves test their run past three guards (44 steps each).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kovali/gameplay/show/vault_raid.hpp"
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

// Sixteen thieves 8 to 14 m from a vault patrolled by three guards: every guide tests a run.
void BM_VaultRaidHint16(benchmark::State& state) {
    using namespace vault_raid;
    const std::uint64_t now = 60000;
    State s = State::make(0);
    for (std::uint8_t n = 0; n < 3; ++n) {
        const Vec3 p = patrol(1, n, now);
        s.guards.push_back(Guard{1, n, p.x, p.z, 0.0f, 0.0f, now, false});
    }
    std::vector<Pawn> pawns;
    for (std::uint32_t i = 0; i < 16; ++i) {
        Pawn p;
        p.id = 2 * i + 1;
        p.present = true;
        const float a = 0.3f + 0.03f * static_cast<float>(i);  // all at least 11 m past the middle
        const float r = 8.0f + 0.35f * static_cast<float>(i);
        p.pos = {r * std::cos(a), 0.1f, -21.0f + r * std::sin(a)};
        pawns.push_back(p);
    }
    for (auto _ : state) {
        for (const Pawn& p : pawns) {
            const Guide g = s.hint(now, p, pawns);
            benchmark::DoNotOptimize(g);
        }
    }
}
BENCHMARK(BM_VaultRaidHint16);

}  // namespace
}  // namespace kovali_gameplay::show
