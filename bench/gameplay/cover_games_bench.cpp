// The cover show games against their budgets: the server ticks a show and guides every player
// every 50 ms step; the client restores and draws a stage every frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "kovali/gameplay/show/gale_force.hpp"
#include "kovali/gameplay/show/hunter_drones.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::late;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

// Ten drones in every hunting mode among sixteen players spread over the deck, just after a tick.
Snapshot ten_drones() {
    constexpr std::uint64_t kAt = 61000;
    hunter_drones::State s = hunter_drones::State::make(3);
    s.cap = 10;
    for (std::uint32_t n = 1; n <= 10; ++n) {
        const float a = static_cast<float>(n) * 0.63f;
        hunter_drones::Drone d{};
        d.n = n;
        d.p = {22.0f * std::cos(a), 22.0f * std::sin(a)};
        d.v = {-3.0f * std::cos(a), -3.0f * std::sin(a)};
        d.mode = static_cast<std::uint8_t>(1 + n % 4);  // tracking, searching, aiming, dashing
        d.since = kAt - 300;
        d.until = kAt + 700;
        d.to = {0.0f, 0.0f};
        d.ready = kAt + 3000;
        d.scan = kAt + 1000;
        s.drones.push_back(d);
    }
    s.count = 10;
    s.stamp = kAt;
    Live live(std::make_unique<Boxed<hunter_drones::State>>(s));
    for (std::uint32_t id = 1; id <= 16; ++id) {
        live.enrol(id);
        Pawn& p = live.pawns.back();
        const float a = static_cast<float>(id) * 0.39f;
        const float r = 6.0f + static_cast<float>(id);
        p.pos = {r * std::cos(a), 0.0f, r * std::sin(a)};
        p.present = true;
    }
    return {Kind::HunterDrones, std::move(live), kAt, 3};
}

// A show whose twin gust is blowing, half a second into its first blow.
Snapshot gale_twin() {
    constexpr std::uint64_t kSeed = 3;
    const auto s = gale_force::State::make(kSeed);
    for (const gale_force::Gust& g : s.gusts) {
        if (g.twin())
            return late(Kind::GaleForce, g.go + 500, kSeed);
    }
    return late(Kind::GaleForce, s.gusts.back().go + 500, kSeed);
}

// One server step: the tick with ten drones, then the guide of each of the 16 players.
void BM_HunterDronesTickAndHint10Drones16(benchmark::State& state) {
    tick_and_hint(state, ten_drones());
}
BENCHMARK(BM_HunterDronesTickAndHint10Drones16);

void BM_HunterDronesSceneTenDrones(benchmark::State& state) {
    draw(state, ten_drones());
}
BENCHMARK(BM_HunterDronesSceneTenDrones);

// One server step at 30 s: the tick, then the guide of each of the 16 players.
void BM_SentinelTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, late(Kind::Sentinel, 30000));
}
BENCHMARK(BM_SentinelTickAndHint16);

void BM_GaleForceSceneTwinGust(benchmark::State& state) {
    draw(state, gale_twin());
}
BENCHMARK(BM_GaleForceSceneTwinGust);

}  // namespace
}  // namespace kovali_gameplay::show
