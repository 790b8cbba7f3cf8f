// The devserver's home ledger: every view it sends reads and validates as the client reads it;
// a purchase debits the wallet once, a repeated request id replays its receipt.
#include "home_ledger.hpp"

#include <string>

#include <gtest/gtest.h>

#include "kovali/gameplay/homes.hpp"

namespace {

namespace homes = kovali_gameplay::homes;

// The same id goes into the request and into the action's JSON, and the player is 7 on every call,
// so calls on one ledger share one wallet and a repeated id makes a replay.
protocol::HomeFeedback ask(devserver::HomeLedger& ledger, const std::string& id,
                           homes::HomeActionKind kind, std::optional<std::string> parcel = {}) {
    const homes::HomeAction action{id, kind, std::move(parcel), 0};
    return ledger.answer(7, protocol::HomeRequest{id, homes::write_action(action)});
}

// EXPECT is used because ASSERT needs a function returning void. An unreadable reply is recorded
// as a failure and gives a default view, so the caller doesn't dereference an empty result.
homes::HomeView view_of(const protocol::HomeFeedback& reply) {
    auto view = homes::read_view(reply.data_json);
    EXPECT_TRUE(view.has_value()) << (view ? "" : view.error().text());
    EXPECT_TRUE(view && view->validate()) << reply.data_json;
    return view ? *view : homes::HomeView{};
}

TEST(HomeLedger, ListBuyReplaySetPrimaryAndReturn) {
    devserver::HomeLedger ledger;
    const auto listed = ask(ledger, "r1", homes::HomeActionKind::list);
    ASSERT_TRUE(listed.accepted);
    EXPECT_EQ(listed.player_id, 7U);
    const homes::HomeView first = view_of(listed);
    EXPECT_EQ(first.balance, 2500);
    EXPECT_EQ(first.available.size(), 5U);

    // No home is owned yet, so the return is refused; the same action as r7 is accepted once homes
    // have been bought.
    EXPECT_FALSE(ask(ledger, "r0", homes::HomeActionKind::return_home).accepted);
    EXPECT_FALSE(ask(ledger, "r2", homes::HomeActionKind::buy, "sky-penthouse").accepted)
        << "too dear";

    // The refused penthouse took nothing from the wallet: 2500 less the 900 of this purchase
    // leaves 1600.
    const auto bought = ask(ledger, "r3", homes::HomeActionKind::buy, "canal-loft");
    ASSERT_TRUE(bought.accepted) << bought.message;
    const homes::HomeView after = view_of(bought);
    EXPECT_EQ(after.balance, 1600);
    EXPECT_GT(after.wallet_revision, first.wallet_revision);
    ASSERT_TRUE(after.receipt);
    EXPECT_EQ(after.receipt->amount, -900);
    EXPECT_FALSE(after.receipt->replayed);
    // The first home bought becomes the primary one without a set_primary request.
    EXPECT_EQ(after.primary_parcel_id, "canal-loft");

    // Same id and same action as r3: the receipt comes back with its first transaction id, marked
    // as replayed.
    const homes::HomeView again =
        view_of(ask(ledger, "r3", homes::HomeActionKind::buy, "canal-loft"));
    EXPECT_EQ(again.balance, 1600) << "a replay debits nothing";
    ASSERT_TRUE(again.receipt);
    EXPECT_TRUE(again.receipt->replayed);
    EXPECT_EQ(again.receipt->transaction_id, after.receipt->transaction_id);

    ASSERT_TRUE(ask(ledger, "r4", homes::HomeActionKind::buy, "garden-flat").accepted);
    const auto primary = ask(ledger, "r5", homes::HomeActionKind::set_primary, "garden-flat");
    ASSERT_TRUE(primary.accepted);
    EXPECT_EQ(view_of(primary).primary_parcel_id, "garden-flat");
    // This home was not bought above, and a primary home has to be an owned one.
    EXPECT_FALSE(ask(ledger, "r6", homes::HomeActionKind::set_primary, "tower-studio").accepted);
    EXPECT_TRUE(ask(ledger, "r7", homes::HomeActionKind::return_home).accepted);
}

}  // namespace
