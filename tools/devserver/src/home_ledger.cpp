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

std::string HomeLedger::view_json(std::uint32_t player, const Receipt* receipt,
                                  bool replayed) const {
    const std::string owner = fmt::format("player-{}", player);
    json available = json::array();
    for (const Parcel& p : available_)
        available.push_back(parcel_json(p, nullptr, false));
    json owned = json::array();
    for (const Parcel& p : owned_)
        owned.push_back(parcel_json(p, &owner, p.id == primary_));
    json view = {{"worldId", "demo"},
                 {"balance", balance_},
                 {"walletRevision", wallet_revision_},
                 {"available", available},
                 {"owned", owned},
                 {"primaryParcelId", primary_.empty() ? json(nullptr) : json(primary_)},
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
    const json action = json::parse(request.data_json, nullptr, false);
    if (!action.is_object() || !action.contains("action") || !action["action"].is_string())
        return refused(player, request.request_id, "bad_request", "");
    const std::string kind = action["action"];
    const std::string parcel =
        action.contains("parcelId") && action["parcelId"].is_string() ? action["parcelId"] : "";

    protocol::HomeFeedback reply;
    reply.player_id = player;
    reply.request_id = request.request_id;
    reply.accepted = true;
    const Receipt* receipt = nullptr;
    bool replayed = false;
    if (kind == "list") {
    } else if (kind == "buy") {
        if (auto seen = receipts_.find(request.request_id); seen != receipts_.end()) {
            receipt = &seen->second;
            replayed = true;
        } else {
            const auto it = std::ranges::find(available_, parcel, &Parcel::id);
            if (it == available_.end())
                return refused(player, request.request_id, "not_available",
                               "That home is no longer for sale.");
            if (balance_ < it->price)
                return refused(player, request.request_id, "insufficient_funds",
                               "Not enough credits for this home.");
            balance_ -= it->price;
            ++wallet_revision_;
            Parcel bought = *it;
            ++bought.revision;
            available_.erase(it);
            if (owned_.empty())
                primary_ = bought.id;
            owned_.push_back(bought);
            receipt = &(receipts_[request.request_id] = Receipt{
                            fmt::format("tx-{}", receipts_.size() + 1), bought.id, -bought.price});
        }
    } else if (kind == "setPrimary") {
        if (std::ranges::find(owned_, parcel, &Parcel::id) == owned_.end())
            return refused(player, request.request_id, "not_owned", "You do not own that home.");
        primary_ = parcel;
        reply.message = "Primary home updated.";
    } else if (kind == "return") {
        if (owned_.empty())
            return refused(player, request.request_id, "no_home", "You do not own a home yet.");
        reply.message = "Heading to your home entrance.";
    } else {
        return refused(player, request.request_id, "bad_request", "");
    }
    reply.data_json = view_json(player, receipt, replayed);
    return reply;
}

HomeLedger::Credit HomeLedger::credit(const std::string& transaction_id, std::int64_t amount) {
    if (const auto paid = credits_.find(transaction_id); paid != credits_.end()) {
        Credit again = paid->second;
        again.replayed = true;
        return again;
    }
    balance_ += amount;
    ++wallet_revision_;
    const Credit paid{amount, balance_, wallet_revision_, false};
    credits_.emplace(transaction_id, paid);
    return paid;
}

}  // namespace devserver
