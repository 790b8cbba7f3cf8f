/*
 * Keeps purses and homes in memory and answers home requests written as JSON. A request is parsed,
 * applied to the player's account and answered with the full view of homes and purse, while a
 * refusal returns early with a code and no view. Purchases, credits and plain balance changes
 * share one account per player, and each raises its wallet revision, by which a caller can tell
 * that the purse changed. Purchases and credits also store their outcome by id, so a repeated call
 * moves no money twice.
 */
#include "home_ledger.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace devserver {

namespace {

using json = nlohmann::json;

protocol::HomeFeedback refused(std::uint32_t player, const std::string& request_id,
                               std::string code, std::string message) {
    protocol::HomeFeedback reply;
    reply.player_id = player;
    reply.request_id = request_id;
    reply.accepted = false;
    reply.code = std::move(code);
    reply.message = std::move(message);
    return reply;
}

// The door lies 4 units from the centre along z: canal-loft, centred at (12, -30), has its door at
// (12, -26). A null owner marks a home still for sale.
json parcel_json(const HomeLedger::Parcel& p, const std::string* owner, bool primary) {
    return {{"parcelId", p.id},
            {"label", p.label},
            {"price", p.price},
            {"doorPosition", {p.x, 0.0, p.z + 4.0F}},
            {"centerPosition", {p.x, 0.0, p.z}},
            {"owner", owner ? json(*owner) : json(nullptr)},
            {"revision", p.revision},
            {"isPrimary", primary}};
}

}  // namespace

HomeLedger::HomeLedger()
    : available_{{"canal-loft", "Canal Loft", 900, 12.0F, -30.0F},
                 {"harbor-house", "Harbor House", 1400, -40.0F, 18.0F},
                 {"tower-studio", "Tower Studio", 2200, 55.0F, 60.0F},
                 {"garden-flat", "Garden Flat", 600, -20.0F, -70.0F},
                 {"sky-penthouse", "Sky Penthouse", 9000, 80.0F, -15.0F}} {}

// Looking up a player without an account creates none, so the fallback here and in wallet_revision
// must match the defaults in Account.
std::int64_t HomeLedger::balance(std::uint32_t player) const {
    const auto it = accounts_.find(player);
    return it != accounts_.end() ? it->second.balance : kStartingCredits;
}

std::uint64_t HomeLedger::wallet_revision(std::uint32_t player) const {
    const auto it = accounts_.find(player);
    return it != accounts_.end() ? it->second.wallet_revision : 1;
}

std::string HomeLedger::view_json(std::uint32_t player, const Account& account,
                                  const Receipt* receipt, bool replayed) const {
    const std::string owner = fmt::format("player-{}", player);
    json available = json::array();
    for (const Parcel& p : available_)
        available.push_back(parcel_json(p, nullptr, false));
    json owned = json::array();
    for (const Parcel& p : account.owned)
        owned.push_back(parcel_json(p, &owner, p.id == account.primary));
    json view = {
        {"worldId", "demo"},
        {"balance", account.balance},
        {"walletRevision", account.wallet_revision},
        {"available", available},
        {"owned", owned},
        {"primaryParcelId", account.primary.empty() ? json(nullptr) : json(account.primary)},
        {"receipt", nullptr},
        {"notice", "Homes are permanent: no bills, no expiry."}};
    if (receipt)
        view["receipt"] = {{"transactionId", receipt->transaction_id},
                           {"parcelId", receipt->parcel_id},
                           {"amount", receipt->amount},
                           {"replayed", replayed}};
    return view.dump();
}

protocol::HomeFeedback HomeLedger::answer(std::uint32_t player,
                                          const protocol::HomeRequest& request) {
    // With exceptions off, malformed JSON gives a discarded value, which is no object and so is
    // refused below, before any account is created.
    const json action = json::parse(request.data_json, nullptr, false);
    if (!action.is_object() || !action.contains("action") || !action["action"].is_string())
        return refused(player, request.request_id, "bad_request", "");
    const std::string kind = action["action"];
    const std::string parcel =
        action.contains("parcelId") && action["parcelId"].is_string() ? action["parcelId"] : "";

    Account& mine = account(player);
    protocol::HomeFeedback reply;
    reply.player_id = player;
    reply.request_id = request.request_id;
    reply.accepted = true;
    const Receipt* receipt = nullptr;
    bool replayed = false;
    if (kind == "list") {
    } else if (kind == "buy") {
        // This check must come before the search: the first purchase took the home out of
        // available_, so a retry would be refused as not_available. Only successful purchases
        // leave a receipt, so a refused request id can be tried again.
        if (auto seen = mine.receipts.find(request.request_id); seen != mine.receipts.end()) {
            receipt = &seen->second;
            replayed = true;
        } else {
            const auto it = std::ranges::find(available_, parcel, &Parcel::id);
            if (it == available_.end())
                return refused(player, request.request_id, "not_available",
                               "That home is no longer for sale.");
            // A price equal to the balance passes. From 2500, harbor-house at 1400 leaves 1100 and
            // garden-flat at 600 then leaves 500, too little for canal-loft at 900.
            if (mine.balance < it->price)
                return refused(player, request.request_id, "insufficient_funds",
                               "Not enough credits for this home.");
            mine.balance -= it->price;
            ++mine.wallet_revision;
            // Copied before the erase, which invalidates the iterator.
            Parcel bought = *it;
            ++bought.revision;
            available_.erase(it);
            // Tested before the push, so that the first home becomes the primary one.
            if (mine.owned.empty())
                mine.primary = bought.id;
            mine.owned.push_back(bought);
            // The receipt's amount is negative, as money leaving the purse. The pointer stays good
            // because map entries do not move.
            receipt = &(mine.receipts[request.request_id] =
                            Receipt{fmt::format("tx-{}", ++purchases_), bought.id, -bought.price});
        }
    } else if (kind == "setPrimary") {
        if (std::ranges::find(mine.owned, parcel, &Parcel::id) == mine.owned.end())
            return refused(player, request.request_id, "not_owned", "You do not own that home.");
        mine.primary = parcel;
        reply.message = "Primary home updated.";
    } else if (kind == "return") {
        // Changes nothing in the ledger; it only confirms that the player owns a home.
        if (mine.owned.empty())
            return refused(player, request.request_id, "no_home", "You do not own a home yet.");
        reply.message = "Heading to your home entrance.";
    } else {
        return refused(player, request.request_id, "bad_request", "");
    }
    // Built after the changes, so even a replayed receipt comes with the current balance.
    reply.data_json = view_json(player, mine, receipt, replayed);
    return reply;
}

HomeLedger::Credit HomeLedger::credit(std::uint32_t player, const std::string& transaction_id,
                                      std::int64_t amount) {
    Account& mine = account(player);
    if (const auto paid = mine.credits.find(transaction_id); paid != mine.credits.end()) {
        // A copy, so the stored record keeps its flag unset. The balance returned is the one just
        // after the first payment: if 300 made it 2800 and 600 was spent since, a repeat still
        // reports 2800.
        Credit again = paid->second;
        again.replayed = true;
        return again;
    }
    mine.balance += amount;
    ++mine.wallet_revision;
    const Credit paid{amount, mine.balance, mine.wallet_revision, false};
    mine.credits.emplace(transaction_id, paid);
    return paid;
}

bool HomeLedger::add_credits(std::uint32_t player, std::int64_t delta) {
    Account& mine = account(player);
    // Spending the exact balance is allowed and leaves 0.
    if (delta < 0 && mine.balance < -delta)
        return false;
    mine.balance += delta;
    ++mine.wallet_revision;
    return true;
}

}  // namespace devserver
