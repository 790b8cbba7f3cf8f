// The devserver's city games host per update: one 50 ms game tick of a full round (sixteen
// places, bots steered by the game's guide) and the game view written for the clients, against
// the devserver's 50 ms tick. Every show kind is measured, so the heaviest stands out, and an
// arena round beside them.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "game_round.hpp"
#include "kovali/gameplay/kind.hpp"

namespace {

namespace gp = kovali_gameplay;
using devserver::GameRound;

constexpr double kServerTickSeconds = 0.05;

GameRound full_round(gp::Kind kind, std::uint64_t seed) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 2; id <= 17; ++id)
        ids.push_back(id);
    GameRound round(kind, "bench", seed, std::move(ids), {});
    // Into the game, where every bot is moving.
    for (int i = 0; i < 60 && !round.over(); ++i)
        round.tick({});
    return round;
}

void host_update(benchmark::State& state, gp::Kind kind) {
    std::uint64_t seed = 1;
    GameRound round = full_round(kind, seed);
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (round.over()) {
            state.PauseTiming();
            round = full_round(kind, ++seed);
            state.ResumeTiming();
        }
        round.tick({});
        const std::string view = round.view_json();
        bytes = view.size();
        benchmark::DoNotOptimize(round.places());
    }
    state.counters["view_bytes"] = static_cast<double>(bytes);
    // The share of the devserver's tick one update takes (1 is the whole 50 ms).
    state.counters["of_server_tick"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kServerTickSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
    for (const gp::Kind kind : gp::show_kinds())
        benchmark::RegisterBenchmark(("HostUpdate/show16/" + std::string(kind.name())).c_str(),
                                     [kind](benchmark::State& state) { host_update(state, kind); })
            ->Unit(benchmark::kMicrosecond);
    for (const gp::Kind kind : {gp::Kind::NeonTag, gp::Kind::SkylineObby, gp::Kind::NeonMaze})
        benchmark::RegisterBenchmark(("HostUpdate/arena16/" + std::string(kind.name())).c_str(),
                                     [kind](benchmark::State& state) { host_update(state, kind); })
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
