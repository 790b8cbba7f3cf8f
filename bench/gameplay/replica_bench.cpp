// Restoring the stage from a show view: the client does it for every snapshot that carries one.
#include <benchmark/benchmark.h>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "support/probe_game.hpp"

namespace {

using namespace kovali_gameplay;

// A show view of 16 pawns and 48 effects whose saved state is about 64 KiB.
ShowView big_view() {
    // The times in gone run from 1000 to 1000 + 29 * 700 = 21300, so the last two entries lie
    // after the view's show time of 20000.
    testing::Probe probe = testing::Probe::make(99);
    for (std::uint16_t k = 0; k < 30; ++k)
        probe.gone.emplace_back(k, 1000u + k * 700u);
    // The keys 1000 to 1015 are the ids given to the pawns below.
    for (std::uint32_t id = 0; id < 16; ++id)
        probe.lives[1000 + id] = 1;
    // The padding makes up nearly all of the text: 16000 numbers of three digits and a comma come
    // to about 64000 bytes.
    probe.pad.assign(16000, 123);
    ShowView view;
    view.t = 20000;
    view.live = true;
    view.origin = {100, 60, -40};
    view.ground = 1;
    view.state.text = show::Boxed<testing::Probe>(probe).save().dump();
    for (std::uint32_t id = 0; id < 16; ++id) {
        Pawn p;
        p.id = 1000 + id;
        p.hint = "SHIELD UP / it absorbs one direct hit";
        p.goal = Vec3{1, 2, 3};
        view.pawns.push_back(p);
    }
    // Starts run from 16000 to 16000 + 47 * 80 = 19760, all before the show time of 20000.
    for (std::uint64_t i = 0; i < 48; ++i) {
        view.fx.push_back(Fx{16000 + i * 80, FxKind::blast, {1.5f, 0.6f, -2.25f}, 5.1f, 0xffb02e});
    }
    view.banner = "3 inbound · stay out of the red";
    return view;
}

void BM_ReplicaRestore64KiB(benchmark::State& state) {
    const ShowView view = big_view();
    // The saved state is a Probe's, so the probe registry is passed along with the borrowed kind
    // MeteorStorm.
    const auto& registry = testing::probe_registry();
    for (auto _ : state) {
        auto replica = show::Replica::create(Kind::MeteorStorm, view, registry);
        benchmark::DoNotOptimize(replica);
    }
    // Counts the state text alone; the view's pawns and effects are left out of the rate.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * view.state.text.size()));
    state.counters["state_bytes"] = static_cast<double>(view.state.text.size());
}
BENCHMARK(BM_ReplicaRestore64KiB);

// The whole road of one snapshot: game view text -> view -> replica.
void BM_GameViewTextToReplica(benchmark::State& state) {
    GameView game;
    game.game_id = "meteor_storm";
    game.show = big_view();
    // The game view is written once, outside the timing. Its whole text is the base of the byte
    // rate below, unlike the state-only rate of the restore benchmark.
    const std::string text = write_game_view(game).value().dump();
    const auto& registry = testing::probe_registry();
    for (auto _ : state) {
        // A fresh view is read in every iteration, which is why its show can be moved into the
        // replica instead of copied.
        auto read = read_game_view(text);
        auto replica = show::Replica::create(Kind::MeteorStorm, *std::move(read->show), registry);
        benchmark::DoNotOptimize(replica);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GameViewTextToReplica);

}  // namespace
