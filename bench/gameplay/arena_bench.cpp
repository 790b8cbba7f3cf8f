// The arena rules on the server: one tick with sixteen players, the course alone, which the tick
// and every view lay out again, and the view built on every request. All must stay far inside a
// 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay {
namespace {

constexpr Vec3 kOrigin{100.0f, 0.0f, -40.0f};

// Sixteen players in play, spread down the course and across its width.
Session crowded(Kind kind) {
    Session s(kind, "bench", kOrigin, 42);
    for (std::uint32_t id = 1; id <= 16; ++id) {
        s.enrol(id);
        s.positions[id] = {kOrigin.x + static_cast<float>(id % 4) * 2.5f - 3.75f, 1.0f,
                           kOrigin.z - 2.5f * static_cast<float>(id)};
    }
    s.elapsed = 30000;
    return s;
}

// Rooftop Rush carries the most bonus orbs (13): every player is checked against all of them.
void BM_ArenaTick16(benchmark::State& state) {
    const Kind kind = *Kind::from_value(static_cast<std::uint8_t>(state.range(0)));
    const Session fresh = crowded(kind);
    Session session = crowded(kind);
    std::uint64_t t = fresh.elapsed;
    for (auto _ : state) {
        // Every tick starts from the same sixteen players in play, at a moving time.
        state.PauseTiming();
        session.contestants = fresh.contestants;
        session.arena = fresh.arena;
        t = t >= 80000 ? fresh.elapsed : t + 50;  // stay inside the play time
        session.elapsed = t;
        state.ResumeTiming();
        auto events = arena::tick(session, 50);
        benchmark::DoNotOptimize(events);
    }
    state.SetLabel(std::string(kind.name()));
}
// Glass formats and scans sixteen tile ids a player, the meteors judge waves against two circles,
// and the held item's passing tests every pair of players.
BENCHMARK(BM_ArenaTick16)
    ->Arg(Kind::RooftopRush)
    ->Arg(Kind::NeonMaze)
    ->Arg(Kind::SkylineObby)
    ->Arg(Kind::GlassCrossing)
    ->Arg(Kind::MeteorShower)
    ->Arg(Kind::NeonTag)
    ->Arg(Kind::CrownChase)
    ->Arg(Kind::HotPotato);

void BM_ArenaLayout(benchmark::State& state) {
    const Kind kind = *Kind::from_value(static_cast<std::uint8_t>(state.range(0)));
    const Session session = crowded(kind);
    for (auto _ : state) {
        auto objects = arena::layout(session, session.arena);
        benchmark::DoNotOptimize(objects);
    }
    state.SetLabel(std::string(kind.name()));
}
BENCHMARK(BM_ArenaLayout)->DenseRange(Kind::SkylineObby, Kind::NeonMaze);

// The view of sixteen contestants: progress copies, the course and sixteen guidance entries.
void BM_ArenaView16(benchmark::State& state) {
    const Kind kind = *Kind::from_value(static_cast<std::uint8_t>(state.range(0)));
    const Session session = crowded(kind);
    for (auto _ : state) {
        auto view = session.view();
        benchmark::DoNotOptimize(view);
    }
    state.SetLabel(std::string(kind.name()));
}
BENCHMARK(BM_ArenaView16)->DenseRange(Kind::SkylineObby, Kind::NeonMaze);

}  // namespace
}  // namespace kovali_gameplay
