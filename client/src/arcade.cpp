/*
 * Keeps the client's view of the arcade round, its join request and its wallet in step with server
 * messages. Wallet values arrive with results and with feedback, so a revision number decides
 * which one is newer.
 */
#include "kovali/client/arcade.hpp"

#include "kovali/protocol/velthorium.hpp"

namespace kovali {

void ArcadeState::observe(const protocol::RoundState* round_state, const protocol::ArcadeVenue*,
                          std::optional<std::uint32_t>, double) {
    // No round also means not joined. A pending request stays, so its feedback can still match.
    if (!round_state) {
        round.reset();
        joined = false;
        return;
    }
    round = ArcadeRound{static_cast<std::uint8_t>(round_state->phase), round_state->game_id};
}

void ArcadeState::observe_game_json(const std::string& json) {
    game_json = json;
}

void ArcadeState::result(const protocol::RoundResult& result) {
    if (!result.economy_reward)
        return;
    const protocol::EconomyReward& reward = *result.economy_reward;
    // An equal revision is accepted. With no balance yet, the first one is taken whatever its
    // revision.
    if (balance && reward.wallet_revision < wallet_revision)
        return;
    balance = reward.balance;
    wallet_revision = reward.wallet_revision;
}

void ArcadeState::feedback(const protocol::ArcadeFeedback& feedback, double) {
    if (!pending || *pending != feedback.request_id)
        return;
    pending.reset();
    joined = feedback.accepted && feedback.joined;
    if (feedback.wallet_available && (!balance || feedback.wallet_revision >= wallet_revision)) {
        balance = feedback.balance;
        wallet_revision = feedback.wallet_revision;
    }
}

void ArcadeState::disconnect() {
    round.reset();
    joined = false;
    pending.reset();
}

}  // namespace kovali
