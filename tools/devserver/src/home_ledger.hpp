#pragma once
// The devserver's home ledger: one purse per player and a handful of homes for sale, answering
// the players' home requests (list, buy, setPrimary, return) so the homes panel can be tried end
// to end. A home one player bought is for sale to nobody else. A purchase request id seen before
// gets the same receipt again, marked replayed. The purse is the one every payment moves (homes,
// city games, missions, jobs, the shop, fares and fines) and the one the client's purse shows.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kovali/protocol/velthorium.hpp"

namespace devserver {

class HomeLedger {
  public:
    HomeLedger();

    // Every purse starts with this much.
    static constexpr std::int64_t kStartingCredits = 2500;

    // The reply to one home request of `player`.
    protocol::HomeFeedback answer(std::uint32_t player, const protocol::HomeRequest& request);
    // Adds `delta` credits to the player's purse (a negative delta pays for something); false,
    // and no change, when the purse holds too little.
    bool add_credits(std::uint32_t player, std::int64_t delta);
    std::int64_t balance(std::uint32_t player) const;

    // A payment into the wallet under a transaction id; the same id again pays nothing and
    // gives the first payment's figures, marked replayed.
    struct Credit {
        std::int64_t amount = 0;
        std::int64_t balance = 0;  // after the payment
        std::uint64_t wallet_revision = 0;
        bool replayed = false;
    };
    Credit credit(std::uint32_t player, const std::string& transaction_id, std::int64_t amount);
    std::uint64_t wallet_revision(std::uint32_t player) const;

    struct Parcel {
        std::string id;
        std::string label;
        std::int64_t price = 0;
        float x = 0.0F;
        float z = 0.0F;
        std::uint64_t revision = 1;
    };
    struct Receipt {
        std::string transaction_id;
        std::string parcel_id;
        std::int64_t amount = 0;
    };

  private:
    // One player's purse and homes.
    struct Account {
        std::int64_t balance = kStartingCredits;
        std::uint64_t wallet_revision = 1;
        std::vector<Parcel> owned;
        std::string primary;
        std::map<std::string, Receipt> receipts;  // by purchase request id
        std::map<std::string, Credit> credits;    // by transaction id
    };

    Account& account(std::uint32_t player) { return accounts_[player]; }
    std::string view_json(std::uint32_t player, const Account& account, const Receipt* receipt,
                          bool replayed) const;

    std::vector<Parcel> available_;
    std::map<std::uint32_t, Account> accounts_;
    std::uint64_t purchases_ = 0;  // numbers the receipts' transactions across the ledger
};

}  // namespace devserver
