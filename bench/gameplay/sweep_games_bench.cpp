// The sweeping hazard games against their budgets: the client draws a restored stage every frame
// (16.7 ms), the server ticks a show and guides every player every 50 ms step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "kovali/gameplay/show/airstrike.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/replica.hpp"

namespace kovali_gameplay::show {
namespace {

constexpr Vec3 kOrigin{100.0f, 60.0f, -40.0f};

// A running show of sixteen players walking circles on the deck, ticked every 50 ms up to `until`.
Live run(Kind kind, std::uint64_t seed, std::uint64_t until) {
    auto live = Live::create(kind, seed);
    for (std::uint32_t id = 1; id <= 16; ++id)
        live->enrol(id);
    for (std::uint64_t now = 0; now <= until; now += 50) {
        std::vector<std::pair<std::uint32_t, Vec3>> positions;
        for (std::uint32_t id = 1; id <= 16; ++id) {
            const float a = static_cast<float>(now) / 3000.0f + static_cast<float>(id);
            const float r = 1.0f + 0.5f * static_cast<float>(id);
            positions.emplace_back(id, Vec3{r * std::cos(a), 0.0f, r * std::sin(a)});
        }
        live->tick(now, 50, seed, kind.spec().duration_ms, positions);
    }
    return *std::move(live);
}

void draw(benchmark::State& state, Kind kind, std::uint64_t seed, std::uint64_t at) {
    const Live live = run(kind, seed, at);
    const auto replica = Replica::create(kind, live.view(at, true, kOrigin));
    std::uint64_t t = at;
    std::size_t props = 0;
    for (auto _ : state) {
        const Scene scene = replica->scene(t, 1u);
        props = scene.props.size();
        benchmark::DoNotOptimize(scene);
        t = t + 16 > at + 250 ? at : t + 16;  // frames between two views
    }
    state.counters["props"] = static_cast<double>(props);
}

// The clock of the first checkerboard salvo of a 16-player show of this seed, 0 when none comes.
std::uint64_t checkerboard(std::uint64_t seed) {
    auto live = Live::create(Kind::Airstrike, seed);
    for (std::uint32_t id = 1; id <= 16; ++id)
        live->enrol(id);
    for (std::uint64_t now = 0; now <= 75000; now += 50) {
        std::vector<std::pair<std::uint32_t, Vec3>> positions;
        for (std::uint32_t id = 1; id <= 16; ++id) {
            const float a = static_cast<float>(now) / 3000.0f + static_cast<float>(id);
            const float r = 1.0f + 0.5f * static_cast<float>(id);
            positions.emplace_back(id, Vec3{r * std::cos(a), 0.0f, r * std::sin(a)});
        }
        live->tick(now, 50, seed, 75000, positions);
        const auto* s = state_of<airstrike::State>(live->mode());
        if (s->kind == 6 && s->runs.size() >= 8)
            return now;
    }
    return 0;
}

// One server step: the tick, then the guide of each of the 16 players.
void tick_and_hint(benchmark::State& state, Kind kind, std::uint64_t seed, std::uint64_t at) {
    const Live live = run(kind, seed, at);
    const std::uint64_t t = at + 50;
    for (auto _ : state) {
        state.PauseTiming();
        auto mode = live.mode().boxed();
        std::vector<Pawn> pawns = live.pawns;
        Cmds cmds;
        state.ResumeTiming();
        World world({}, t, 50, seed, kind.spec().duration_ms, pawns, cmds, mode->d_stage());
        mode->d_tick(world);
        for (const Pawn& p : pawns) {
            const Guide guide = mode->d_hint(t, p, pawns);
            benchmark::DoNotOptimize(guide);
        }
    }
}

void BM_LaserGridSceneAfter60s(benchmark::State& state) {
    draw(state, Kind::LaserGrid, 7, 64000);
}
BENCHMARK(BM_LaserGridSceneAfter60s);

void BM_LaserGridTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, Kind::LaserGrid, 7, 64000);
}
BENCHMARK(BM_LaserGridTickAndHint16);

void BM_AirstrikeSceneCheckerboard(benchmark::State& state) {
    std::uint64_t seed = 1;
    std::uint64_t at = 0;
    while ((at = checkerboard(seed)) == 0)
        ++seed;
    draw(state, Kind::Airstrike, seed, at + 1500);
}
BENCHMARK(BM_AirstrikeSceneCheckerboard);

void BM_AirstrikeTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, Kind::Airstrike, 7, 20000);
}
BENCHMARK(BM_AirstrikeTickAndHint16);

void BM_RollersSceneLate(benchmark::State& state) {
    draw(state, Kind::Rollers, 7, 60000);
}
BENCHMARK(BM_RollersSceneLate);

void BM_RollersTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, Kind::Rollers, 7, 20000);
}
BENCHMARK(BM_RollersTickAndHint16);

void BM_CrushersSceneBox(benchmark::State& state) {
    draw(state, Kind::Crushers, 7, 62000);
}
BENCHMARK(BM_CrushersSceneBox);

void BM_CrushersTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, Kind::Crushers, 7, 30000);
}
BENCHMARK(BM_CrushersTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
