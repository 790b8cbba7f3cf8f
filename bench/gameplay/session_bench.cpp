// One server tick of a game session with sixteen players, for classic kinds and for a show.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "kovali/gameplay/session.hpp"
#include "support/probe_game.hpp"

namespace kovali_gameplay {
namespace {

using Positions = std::vector<std::pair<std::uint32_t, Vec3>>;

// Sixteen players spread over the start area, away from every target so that none finishes.
Positions crowd(Vec3 origin) {
    Positions list;
    for (std::uint32_t id = 1; id <= 16; ++id) {
        list.emplace_back(id, Vec3{origin.x + static_cast<float>(id % 4) * 2.0f - 3.0f,
                                   origin.y + 1.0f, origin.z + static_cast<float>(id / 4) * 0.5f});
    }
    return list;
}

void BM_ClassicTick(benchmark::State& state) {
    const Kind kind = *Kind::from_value(static_cast<std::uint8_t>(state.range(0)));
    const Vec3 origin{100.0f, 0.0f, -40.0f};
    Session session(kind, "bench", origin, 42);
    for (std::uint32_t id = 1; id <= 16; ++id)
        session.enrol(id);
    const Positions positions = crowd(origin);
    for (auto _ : state) {
        auto events = session.tick(50, positions);
        benchmark::DoNotOptimize(events);
        if (session.elapsed > 20000)
            session.elapsed = 0;  // stay inside the round's timings
    }
    state.SetLabel(std::string(kind.name()));
}
BENCHMARK(BM_ClassicTick)
    ->Arg(Kind::CheckpointSprint)
    ->Arg(Kind::SignalHunt)
    ->Arg(Kind::BeaconControl)
    ->Arg(Kind::HazardLanes)
    ->Arg(Kind::RhythmSteps)
    ->Arg(Kind::TeamRelay);

void BM_ShowTick(benchmark::State& state) {
    const Vec3 origin{100.0f, 60.0f, -40.0f};
    const Session fresh = [&] {
        Session s(Kind::MeteorStorm, "bench", origin, 42, testing::probe_registry());
        for (std::uint32_t id = 1; id <= 16; ++id)
            s.enrol(id);
        return s;
    }();
    Session session = fresh;
    Positions positions = crowd(origin);
    for (auto& [id, p] : positions)
        p.y = origin.y + 0.85f;
    for (auto _ : state) {
        auto events = session.tick(50, positions);
        benchmark::DoNotOptimize(events);
        if (session.elapsed >= 5000) {
            state.PauseTiming();
            session = fresh;  // before the torn floor has emptied the show
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ShowTick);

void BM_View16(benchmark::State& state) {
    Session session(Kind::TeamRelay, "bench", {}, 42);
    for (std::uint32_t id = 1; id <= 16; ++id)
        session.enrol(id);
    for (auto _ : state) {
        GameView view = session.view();
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_View16);

}  // namespace
}  // namespace kovali_gameplay
