#pragma once
// The devserver's home ledger: a wallet and a handful of homes for sale, answering the client's
// home requests (list, buy, setPrimary, return) so the homes panel can be tried end to end. A
// purchase request id seen before gets the same receipt again, marked replayed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kovali/protocol/velthorium.hpp"

namespace devserver {

class HomeLedger {
  public:
    HomeLedger();

    // The reply to one home request of `player`.
    protocol::HomeFeedback answer(std::uint32_t player, const protocol::HomeRequest& request);

    // A payment into the wallet under a transaction id; the same id again pays nothing and
    // gives the first payment's figures, marked replayed.
    struct Credit {
        std::int64_t amount = 0;
        std::int64_t balance = 0;  // after the payment
        std::uint64_t wallet_revision = 0;
        bool replayed = false;
    };
    Credit credit(const std::string& transaction_id, std::int64_t amount);
    std::int64_t balance() const { return balance_; }
    std::uint64_t wallet_revision() const { return wallet_revision_; }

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
    std::string view_json(std::uint32_t player, const Receipt* receipt, bool replayed) const;

    std::int64_t balance_ = 2500;
    std::uint64_t wallet_revision_ = 1;
    std::vector<Parcel> available_;
    std::vector<Parcel> owned_;
    std::string primary_;
    std::map<std::string, Receipt> receipts_;  // by purchase request id
    std::map<std::string, Credit> credits_;    // by transaction id
};

}  // namespace devserver
