// The round mirror's per-update work: the game view text of a world update (once per update,
// against a 16.7 ms frame) at its largest, and a round with every list full.
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/games/arcade_state.hpp"

namespace {

namespace gp = kovali_gameplay;

// A view within every bound, as close below 256 KiB as whole players allow.
std::string largest_view() {
    // The fixed parts of the view are filled first; players then make up the rest of the size,
    // because each one adds several kilobytes and can be added or dropped whole.
    gp::GameView view;
    view.game_id = "signal_hunt";
    view.title.assign(128, 'T');
    view.instructions.assign(2048, 'i');
    view.stage.assign(512, 's');
    for (int i = 0; i < 32; ++i) {
        gp::Target target;
        // The 0 before > is a fill character, so number 7 becomes 95 zeros and a 7: each id has
        // the full 96 characters and still differs from the others.
        target.id = fmt::format("{:0>96}", i);
        target.label.assign(128, 'l');
        target.kind.assign(64, 'k');
        target.x = static_cast<float>(i);
        target.z = -static_cast<float>(i);
        target.radius = 3.5F;
        target.color = 0x26ACFF;
        target.active = true;
        view.targets.push_back(target);
    }
    view.cue.assign(16, 3);
    gp::ArenaView arena;
    for (int i = 0; i < 96; ++i) {
        gp::ArenaObject object;
        object.id = fmt::format("object-{}", i);
        object.shape = "box";
        object.label.assign(64, 'o');
        object.role.assign(128, 'r');
        object.center = {1.0F * i, 2.0F, 3.0F};
        object.half = {1.0F, 1.0F, 1.0F};
        object.solid = true;
        arena.objects.push_back(object);
    }
    for (std::uint32_t i = 0; i < 16; ++i) {
        gp::ArenaAgent agent;
        agent.player_id = i;
        agent.role.assign(64, 'a');
        agent.goal = gp::Vec3{1.0F, 2.0F, 3.0F};
        arena.agents.push_back(agent);
    }
    arena.banner.assign(512, 'b');
    // The arena has to be in the view before the player loop, since every size measured there is
    // that of the complete text.
    view.arena = arena;
    std::string text;
    for (std::uint32_t id = 0; id < 64; ++id) {
        gp::Progress player;
        player.player_id = id;
        player.hint.assign(512, 'h');
        player.remember.assign(16, 2);
        player.last_answer.assign(16, 1);
        for (int c = 0; c < 32; ++c)
            player.collected.push_back(fmt::format("{:x>96}", c));
        view.players.push_back(player);
        // The whole view is written again after each added player, so separators and escapes are
        // counted exactly. The result is dereferenced at once, so the strings and lists above must
        // stay within what write_game_view accepts.
        std::string next = write_game_view(view)->dump();
        // The player that crosses the limit is taken out again, and text still holds the dump of
        // the step before, which fitted.
        if (next.size() > kovali::ArcadeState::max_view_bytes) {
            view.players.pop_back();
            break;
        }
        text = std::move(next);
    }
    // JSON allows trailing white space, so spaces bring the text to exactly the limit without
    // changing what it means. The loop kept only dumps within the limit, so this never cuts the
    // text.
    text.resize(kovali::ArcadeState::max_view_bytes, ' ');
    return text;
}

kovali::ArcadeState mirror_of(std::string game) {
    kovali::ArcadeState arcade;
    protocol::RoundState round;
    round.round_id = "r1";
    round.game_id = std::move(game);
    arcade.observe(&round, nullptr, 7U, 1.0);
    return arcade;
}

void BM_ObserveLargestGameView(benchmark::State& state) {
    const std::string text = largest_view();
    kovali::ArcadeState arcade = mirror_of("signal_hunt");
    // One untimed pass shows that the text is accepted. If it is not, SkipWithError leaves the
    // timed loop with no passes, so a quick refusal is never reported as parsing speed.
    arcade.observe_game_json(text);
    if (!arcade.view)
        state.SkipWithError("the view was refused");
    for (auto _ : state) {
        arcade.observe_game_json(text);
        benchmark::DoNotOptimize(arcade.view);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ObserveLargestGameView)->Unit(benchmark::kMillisecond);

void BM_ObserveFullRound(benchmark::State& state) {
    protocol::RoundState round;
    round.round_id = "r1";
    round.game_id = "neon_signal";
    round.phase = protocol::RoundPhase::Results;
    for (std::uint32_t i = 0; i < 64; ++i) {
        round.participants.push_back({.player_id = i, .status = 2});
        protocol::RoundResult result;
        result.round_id = "r1";
        result.player_id = i;
        protocol::EconomyReward reward;
        // Every reward differs from the others: player 5 gets tx-5, a balance of 105 and wallet
        // revision 6.
        reward.transaction_id = fmt::format("tx-{}", i);
        reward.net_amount = 10;
        reward.balance = 100 + i;
        reward.wallet_revision = 1 + i;
        result.economy_reward = reward;
        round.results.push_back(result);
    }
    protocol::ArcadeVenue venue;
    venue.enabled = true;
    venue.game_id = "neon_signal";
    venue.capacity = 64;
    protocol::RoundZone zone;
    zone.half_x = zone.half_y = zone.half_z = 2.0F;
    venue.start = zone;
    venue.finish = zone;
    kovali::ArcadeState arcade = mirror_of("neon_signal");
    // The clock starts after the 1.0 that mirror_of used and grows by one frame per pass, so the
    // mirror never sees time run back while the round itself stays the same.
    double now = 2.0;
    for (auto _ : state) {
        arcade.observe(&round, &venue, 7U, now);
        now += 0.016;
        benchmark::DoNotOptimize(arcade.round);
    }
}
BENCHMARK(BM_ObserveFullRound)->Unit(benchmark::kMicrosecond);

}  // namespace
