// The client's work for one mission snapshot, against a 16.7 ms frame: reading the mission view,
// restoring its replica and drawing its stage; and the hack step of a full crew.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kovali/gameplay/mission/kit.hpp"
#include "kovali/gameplay/mission/rooftop_run.hpp"
#include "kovali/gameplay/mission/view.hpp"

namespace {

using namespace kovali_gameplay;

// The largest of the route missions' views: ten beacons ahead, 16 pawns with guides and hints,
// 48 effects.
MissionView big_view() {
    // Only the route is filled in; the other fields keep their value-initialised defaults. Beacon
    // i lies at (12.5 i, 3.25, -7.75 i), so the last, i = 9, is at (112.5, 3.25, -69.75).
    mission::rooftop_run::State state{};
    for (int i = 0; i < 10; ++i)
        state.route.push_back(
            {12.5f * static_cast<float>(i), 3.25f, -7.75f * static_cast<float>(i)});
    MissionView view;
    view.id = "rooftop_run";
    view.title = "Paper Trail";
    view.duration_ms = 150000;
    view.remaining_ms = 120000;
    view.city = true;
    view.show.t = 30000;
    view.show.live = true;
    view.show.origin = {1250.5f, 12.0f, -3400.25f};
    // The replica is restored from this saved text, so the route must be complete before the state
    // is boxed and dumped.
    view.show.state.text = show::Boxed<mission::rooftop_run::State>(state).save().dump();
    for (std::uint32_t id = 0; id < 16; ++id) {
        Pawn p;
        p.id = 1000 + id;
        p.score = 40;
        p.target = 10;
        p.goal = state.route[0];
        p.hint = "Climb, glide and grapple. Beacons must be touched in order.";
        view.show.pawns.push_back(p);
    }
    // The effects start 70 ms apart, from 26500 to 26500 + 47 * 70 = 29790, so all have begun by
    // the show time of 30000.
    for (std::uint64_t i = 0; i < 48; ++i)
        view.show.fx.push_back(
            Fx{26500 + i * 70, FxKind::spark, {1.5f, 2.6f, -2.25f}, 3.0f, 0x35f2a0});
    view.show.banner = "ROOFTOP BEACONS · 0/10";
    return view;
}

void BM_MissionViewRead(benchmark::State& state) {
    // Written once before the loop, so that only the reading is timed.
    const std::string text = write_mission_view(big_view()).value().dump();
    for (auto _ : state) {
        auto view = read_mission_view(text);
        benchmark::DoNotOptimize(view);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MissionViewRead);

void BM_MissionReplica(benchmark::State& state) {
    const MissionView view = big_view();
    for (auto _ : state) {
        auto replica = view.replica();
        benchmark::DoNotOptimize(replica);
    }
}
BENCHMARK(BM_MissionReplica);

void BM_MissionScene(benchmark::State& state) {
    const auto replica = big_view().replica();
    // Starts at the view's own show time and moves 16 ms per drawn frame, so after 1000 iterations
    // the scene is that of 46000. The viewer 1003 is the fourth of the pawns 1000 to 1015.
    std::uint64_t t = 30000;
    for (auto _ : state) {
        const Scene scene = replica->scene(t, 1003u);
        benchmark::DoNotOptimize(scene.props.data());
        t += 16;
    }
}
BENCHMARK(BM_MissionScene);

// Sixteen hackers aiming into a field of sixteen targets, each tick.
void BM_HackAmong16x16(benchmark::State& state) {
    std::vector<mission::kit::Target> targets;
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Sixteen steps of 0.39 rad make 6.24, just short of a full turn, so the targets are
        // spread almost evenly over a circle of radius 8.
        const float a = static_cast<float>(i) * 0.39f;
        targets.push_back({i, {8.0f * std::cos(a), 1.5f, 8.0f * std::sin(a)}, 12.0f, 1500});
    }
    std::vector<Hacker> hackers;
    for (std::uint32_t i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * 0.39f;
        // Hacker i aims exactly through target i: over the 8 units to the circle the aim rises 8 *
        // 0.0375 = 0.3, from the eye at 1.2 to the target at 1.5.
        hackers.push_back({100 + i, {0.0f, 1.2f, 0.0f}, {std::cos(a), 0.0375f, std::sin(a)}});
    }
    // Kept outside the loop, so each 50 ms step works on the links as the previous step left them.
    std::vector<mission::kit::Link> links;
    for (auto _ : state) {
        auto done = mission::kit::hack_among(links, hackers, 50, targets);
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_HackAmong16x16);

}  // namespace
