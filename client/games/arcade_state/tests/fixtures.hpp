/*
 * Builds protocol messages with workable defaults, so a test names just the fields it is about.
 * venue() makes its start and finish with zone(), and observed() feeds a round from round_state()
 * to a new ArcadeState. The three game parameters share one default id, because the mirror's
 * checks compare the round's game with the venue's.
 */
#pragma once
// Small server messages for the round mirror's tests.

#include <cstdint>
#include <optional>
#include <string>

#include "kovali/games/arcade_state.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace arcade_test {

inline protocol::RoundState round_state(std::string id, std::string game = "neon_signal",
                                        std::int32_t phase = protocol::RoundPhase::Enrollment,
                                        std::uint64_t revision = 1) {
    protocol::RoundState round;
    round.round_id = std::move(id);
    round.game_id = std::move(game);
    round.phase = phase;
    round.revision = revision;
    round.phase_remaining_ms = 30000;
    return round;
}

inline protocol::RoundZone zone(float x, float z, float half = 2.0F) {
    protocol::RoundZone out;
    out.center_x = x;
    out.center_z = z;
    out.half_x = half;
    out.half_y = 2.0F;
    out.half_z = half;
    return out;
}

inline protocol::ArcadeVenue venue(std::string game = "neon_signal") {
    protocol::ArcadeVenue out;
    out.enabled = true;
    out.game_id = std::move(game);
    out.start = zone(0.0F, 0.0F);
    out.finish = zone(0.0F, 40.0F, 3.0F);
    out.capacity = 8;
    return out;
}

// The neighbouring arguments share types: swapping round with transaction, or net with balance,
// still compiles. The revision is the wallet's, not the round's.
inline protocol::RoundResult reward_result(std::string round, std::uint32_t player,
                                           std::string transaction, std::int64_t net,
                                           std::int64_t balance, std::uint64_t revision) {
    protocol::RoundResult result;
    result.round_id = std::move(round);
    result.player_id = player;
    result.outcome = protocol::RoundOutcome::Finished;
    result.placement = 1;
    protocol::EconomyReward reward;
    reward.transaction_id = std::move(transaction);
    reward.net_amount = net;
    reward.balance = balance;
    reward.wallet_revision = revision;
    // The reward is copied here, so fields set on the local later would not reach the result.
    result.economy_reward = reward;
    return result;
}

inline protocol::ArcadeFeedback answer(std::uint32_t player, std::string request,
                                       bool accepted = true, std::string message = "OK") {
    protocol::ArcadeFeedback out;
    out.player_id = player;
    out.request_id = std::move(request);
    out.accepted = accepted;
    out.message = std::move(message);
    return out;
}

// A mirror that has seen round `id` for player 7 at time 10.
inline kovali::ArcadeState observed(std::string id = "r1", std::string game = "neon_signal") {
    kovali::ArcadeState arcade;
    const protocol::RoundState round = round_state(std::move(id), std::move(game));
    // The null pointer stands for a message without a venue. A test that needs one must call
    // observe itself, as at_phase does in the invitation tests.
    arcade.observe(&round, nullptr, 7U, 10.0);
    return arcade;
}

}  // namespace arcade_test
