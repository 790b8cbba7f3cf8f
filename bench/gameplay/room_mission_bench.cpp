// The room and chase missions against a 16.7 ms frame: the client's scene of the busiest moments
// (drone nest's and road swarm's third waves, the ghost grid hall) and one server tick of each
// mission with a full crew of sixteen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "kovali/gameplay/mission/drone_nest.hpp"
#include "kovali/gameplay/mission/ghost_grid.hpp"
#include "kovali/gameplay/mission/road_swarm.hpp"
#include "kovali/gameplay/mission/run.hpp"

namespace {

using namespace kovali_gameplay;

// Eight links shared by the three scene benchmarks. They differ only in their first number, 1 to
// 8, and their third, 300 to 650 in steps of 50; all run between the same two points.
std::vector<mission::kit::Link> eight_links() {
    std::vector<mission::kit::Link> links;
    for (std::uint32_t i = 0; i < 8; ++i)
        links.push_back({i + 1, 20, 300 + 50 * i, {1.0f, 1.2f, -3.0f}, {4.0f, 1.6f, 9.0f}});
    return links;
}

// Times the composing of one frozen state while only the show time moves on, 16 ms per frame. The
// time t must be at least 2000, since the effects start at t - 2000 in unsigned arithmetic; the
// last of them starts at t - 120.
template <class State>
void draw(benchmark::State& bench, const State& state, std::uint64_t t) {
    const show::Boxed<State> mode(state);
    std::vector<Fx> fx;
    for (std::uint64_t i = 0; i < 48; ++i)
        fx.push_back(Fx{t - 2000 + i * 40, FxKind::spark, {1.5f, 2.6f, -2.25f}, 3.0f, 0x35f2a0});
    for (auto _ : bench) {
        const Scene scene = compose(mode, t, 3u, fx, 0.0f);
        benchmark::DoNotOptimize(scene.props.data());
        t += 16;
    }
}

void BM_DroneNestWave3Scene(benchmark::State& bench) {
    using namespace mission::drone_nest;
    State s = State::make(1);
    s.wave = 3;
    s.heal = Vec3{0.0f, 0.0f, 4.0f};
    // Each entry indexes kKinds, which supplies the drone's hover height and hit points, so d.kind
    // has to be set before d.p and d.hp.
    const std::array<std::uint8_t, 5> kinds{2, 0, 0, 1, 1};
    for (std::uint32_t i = 0; i < kinds.size(); ++i) {
        Drone d{};
        d.id = 8 + i;
        d.kind = kinds[i];
        d.p = {-12.0f + 6.0f * static_cast<float>(i), kKinds[d.kind].hover, 10.0f};
        d.v = {1.0f, -2.0f};
        d.at = 40000;
        d.hp = kKinds[d.kind].hp;
        // Cycles through 0, 1, 2, 0, 1, so the five drones cover three modes in one scene.
        d.mode = static_cast<std::uint8_t>(i % 3);
        d.since = 39800;
        d.mark = {0.0f, 1.0f, 0.0f};
        d.hit = 39950;
        // Only the last drone has a jam time, 2000 ms after the first frame; the drawn time
        // reaches it after 125 iterations.
        d.jam = i == 4 ? 42000 : 0;
        s.drones.push_back(d);
    }
    s.links = eight_links();
    draw(bench, s, 40000);
}
BENCHMARK(BM_DroneNestWave3Scene);

void BM_RoadSwarmWave3Scene(benchmark::State& bench) {
    using namespace mission::road_swarm;
    State s = State::make(1);
    s.wave = 3;
    for (std::uint32_t i = 0; i < 5; ++i) {
        Drone d{};
        d.id = 8 + i;
        d.p = {10.0f * static_cast<float>(i), 30.0f};
        d.v = {15.0f, -4.0f};
        d.at = 80000;
        d.mark = {5.0f, 8.0f};
        // Drones 0, 2 and 4 get a time 400 ms before the first frame, the other two zero, so both
        // cases are drawn together.
        d.since = i % 2 == 0 ? 79600 : 0;
        d.jam = i == 3 ? 82000 : 0;
        s.drones.push_back(d);
    }
    s.links = eight_links();
    draw(bench, s, 80000);
}
BENCHMARK(BM_RoadSwarmWave3Scene);

void BM_GhostGridScene(benchmark::State& bench) {
    using namespace mission::ghost_grid;
    State s = State::make(1);
    s.done = {true, false, true, false};
    // Only the middle entry lies ahead of the first frame at 60000, and the drawn time reaches it
    // after 125 iterations.
    s.dark = {0, 62000, 0};
    s.seekers[0].v = {3.4f, 0.0f};
    s.seekers[0].at = 60000;
    s.seekers[1].still = 61000;
    s.links = eight_links();
    draw(bench, s, 60000);
}
BENCHMARK(BM_GhostGridScene);

// The benchmark argument indexes this table, so the DenseRange at the registration has to cover
// exactly its indices: a seventh mission needs a range of 0 to 6.
constexpr std::array<std::string_view, 6> kMissions{
    "skyline_courier", "drone_nest", "ghost_grid", "blackout_run", "signal_theft", "road_swarm"};

// One 50 ms tick of a running mission with sixteen members walking about, hacking and striking.
void BM_RunTick16(benchmark::State& bench) {
    const std::string_view id = kMissions[static_cast<std::size_t>(bench.range(0))];
    const Vec3 origin{100.0f, 60.0f, -40.0f};
    auto run = mission::Run::create(id, origin, 7);
    if (!run) {
        // SkipWithError does not leave the function, so the return is needed before run is
        // dereferenced.
        bench.SkipWithError("no rules");
        return;
    }
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 1; i <= 16; ++i) {
        run->enrol(i);
        ids.push_back(i);
    }
    run->set_riders(ids);
    std::vector<std::pair<std::uint32_t, Vec3>> positions;
    for (const std::uint32_t i : ids)
        positions.emplace_back(i, run->spawn_point(i));
    // Warm up past the first waves so that drones are in play.
    for (int k = 0; k < 120; ++k)
        run->tick(50, positions);
    // The 120 warm-up ticks make 6 s of play with everyone standing at their spawn points. A run
    // that has ended by then would give no useful timing.
    if (!run->active()) {
        bench.SkipWithError("the crew is out");
        return;
    }
    // The run and the positions are saved together, because the reset must put the crew back where
    // the warmed-up run had them.
    const mission::Run warm = *run;
    const auto start = positions;
    // The serial and the step are not rewound by the reset, so every act keeps a number of its own
    // across restored runs.
    std::uint32_t serial = 0;
    std::uint64_t step = 0;
    std::size_t low = 16;
    for (auto _ : bench) {
        // Back to the warmed-up run every 20 s of play, before the crew runs out of time.
        if (++step % 400 == 0) {
            // Copying the run back is kept out of the measured time; the reset falls on every
            // 400th tick of 50 ms.
            bench.PauseTiming();
            *run = warm;
            positions = start;
            bench.ResumeTiming();
        }
        std::vector<std::pair<std::uint32_t, Act>> acts;
        for (auto& [who, pos] : positions) {
            // The steps are sines and cosines that nearly cancel over time, so each member stays
            // within about 0.7 of its start on either axis. Adding who shifts the phase, so that
            // they do not all move alike.
            pos.x += 0.3f * std::sin(static_cast<float>(step + who));
            pos.z += 0.3f * std::cos(static_cast<float>(step * 2 + who));
            Act a;
            a.hack = who % 2 == 0;
            a.aim = {0.0f, 0.0f, 1.0f};
            a.kind = who % 3 == 0 ? 3 : 1;
            a.serial = ++serial;
            a.fire = step % 2 == 0;
            acts.emplace_back(who, a);
        }
        // The acts are handed over before the tick; building them is part of the measured time.
        run->set_acts(acts);
        auto events = run->tick(50, positions);
        benchmark::DoNotOptimize(events.data());
        // Keeps the smallest number of pawns still in play after any tick, so the counter shows
        // whether a timing was taken with a full crew.
        low = std::min<std::size_t>(low, static_cast<std::size_t>(std::count_if(
                                             run->live.pawns.begin(), run->live.pawns.end(),
                                             [](const Pawn& p) { return p.out == 0; })));
    }
    bench.counters["fewest_in_play"] = static_cast<double>(low);
}
BENCHMARK(BM_RunTick16)->DenseRange(0, 5);

}  // namespace
