#pragma once

// The player's purse as the game's purse reads it (after fares, pay, fines, rewards, purchases):
// the city games' wallet, carried by feedback the server sends unasked.

#include <cstdint>

#include "city_games.hpp"
#include "home_ledger.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace devserver {

// Feedback for `player` with no request id and the wallet's balance and revision. A running
// games host's join rides along unchanged; without one, nobody is joined.
protocol::ArcadeFeedback wallet_notice(std::uint32_t player, const HomeLedger& wallet,
                                       const CityGames* games);

}  // namespace devserver
