// The client's frame while a show stage is drawn, against the 16.7 ms frame: the update systems
// of the stage (rebuilt from the server's state, drawn, effects and debris) and of its overlay,
// with a server update of sixteen players read every third frame, as the devserver sends one
// every 50 ms. Every show kind is measured, so the heaviest stands out.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/show_fixtures.hpp"

namespace {

namespace gp = kovali_gameplay;
using gp::show::sim::Sim;
using gp::show::sim::Steer;

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kFramesPerUpdate = 3;
constexpr int kUpdates = 120;  // six seconds of play, replayed in a loop

// The game views a server sends for a round of sixteen bots, one every tick, from a few seconds
// into the game.
std::vector<std::string> server_views(gp::Kind kind) {
    Sim sim(kind, 1, 16);
    const auto bots = [](std::uint32_t) { return Steer::Auto(); };
    for (int i = 0; i < 60 && sim.playing() > 0; ++i)
        sim.step(bots);
    std::vector<std::string> views;
    for (int i = 0; i < kUpdates; ++i) {
        sim.step(bots);
        const auto written = gp::write_game_view(sim.session.view());
        if (written)
            views.push_back(written->dump());
    }
    return views;
}

void show_frame(benchmark::State& state, gp::Kind kind) {
    const std::vector<std::string> views = server_views(kind);
    if (views.empty()) {
        state.SkipWithError("the game writes no view");
        return;
    }
    show_test::ShowApp app{kovali::StageRules{}};
    kovali::ArcadeState& arcade = app.arcade();
    arcade.round.round_id = "round-1";
    arcade.round.game_id = std::string(kind.spec().id);
    arcade.round.phase = protocol::RoundPhase::Active;
    arcade.local_player = 1;
    arcade.joined = true;
    arcade.observe_game_json(views.front());
    for (int i = 0; i < 6; ++i)
        app.frame(kFrameSeconds);
    std::size_t frame = 0;
    for (auto _ : state) {
        if (frame % kFramesPerUpdate == 0)
            app.arcade().observe_game_json(views[frame / kFramesPerUpdate % views.size()]);
        app.frame(kFrameSeconds);
        ++frame;
    }
    state.counters["parts"] = static_cast<double>(app.stage().parts.size());
    state.counters["view_bytes"] = static_cast<double>(views.back().size());
    // The share of a 60 Hz frame one frame of these systems takes (1 is the whole 16.7 ms).
    state.counters["of_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
    for (const gp::Kind kind : gp::show_kinds())
        benchmark::RegisterBenchmark(("ShowFrame/show16/" + std::string(kind.name())).c_str(),
                                     [kind](benchmark::State& state) { show_frame(state, kind); })
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
