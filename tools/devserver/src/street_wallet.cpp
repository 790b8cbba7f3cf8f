/*
 * Builds an accepted feedback record from the ledger's balance and revision, adding the round id
 * only when a games host exists and reports the player as joined.
 */
#include "street_wallet.hpp"

namespace devserver {

protocol::ArcadeFeedback wallet_notice(std::uint32_t player, const HomeLedger& wallet,
                                       const CityGames* games) {
    protocol::ArcadeFeedback notice;
    notice.player_id = player;
    notice.accepted = true;
    notice.balance = wallet.balance(player);
    notice.wallet_available = true;
    notice.wallet_revision = wallet.wallet_revision(player);
    notice.joined = games != nullptr && games->joined(player);
    if (notice.joined)
        notice.round_id = games->round_id();
    return notice;
}

}  // namespace devserver
