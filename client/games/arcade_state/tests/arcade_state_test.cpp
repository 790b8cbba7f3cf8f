// The round mirror over small server messages: wallet, round revisions, player changes, the
// pending request, the join, results and rewards, and the status line.
#include "kovali/games/arcade_state.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "kovali/text/chars.hpp"

namespace {

using namespace arcade_test;
using kovali::ArcadeState;
using kovali::InputMode;

// The offers run in order on one state, so each wanted balance depends on those before it. At
// revision 5 the balance 120 is refused because 100 is already held under that number, and
// revision 4 is older. Revision 6 moves the wallet to 80. A balance of -1 is refused although
// revision 7 is newer, and the held revision stays at 6.
TEST(ArcadeWallet, OffersOfOlderOrConflictingRevisionsChangeNothing) {
    struct Offer {
        std::uint64_t revision;
        std::int64_t balance;
        std::int64_t want;
    };
    const std::vector<Offer> offers = {{5, 100, 100}, {5, 120, 100}, {5, 100, 100},
                                       {4, 90, 100},  {6, 80, 80},   {7, -1, 80}};
    ArcadeState arcade;
    for (const Offer& offer : offers) {
        arcade.offer_wallet(offer.balance, offer.revision);
        EXPECT_EQ(arcade.wallet, offer.want) << offer.revision << " " << offer.balance;
    }
    EXPECT_EQ(arcade.wallet_revision, 6U);
}

TEST(ArcadeWallet, FeedbackOffersAndForgetsTheBalance) {
    ArcadeState arcade = observed();
    protocol::ArcadeFeedback notice = answer(7, "");
    notice.wallet_available = true;
    notice.balance = 250;
    notice.wallet_revision = 3;
    arcade.feedback(notice, 11.0);
    EXPECT_EQ(arcade.wallet, 250);

    // The balance and revision fields still hold 250 and 3 here, so the cleared flag and the code
    // must be what empties the wallet. Only the balance goes; the revision stays at 3.
    notice.wallet_available = false;
    notice.code = "WALLET_UNAVAILABLE";
    arcade.feedback(notice, 11.5);
    EXPECT_FALSE(arcade.wallet);
    EXPECT_EQ(arcade.wallet_revision, 3U);

    // A refused request still carries the confirmed wallet.
    notice = answer(7, "", false, "No");
    notice.wallet_available = true;
    notice.balance = 260;
    notice.wallet_revision = 4;
    arcade.feedback(notice, 12.0);
    EXPECT_EQ(arcade.wallet, 260);
}

// The older state differs in phase and also brings a venue, so a partial update would show. With
// revision 4 against 5, the phase, the venue and the time of observation must all stay as they
// were.
TEST(ArcadeObserve, ALowerRevisionOfTheSameRoundIsIgnoredWhole) {
    ArcadeState arcade;
    const protocol::RoundState newer = round_state("r1", "neon_signal", 2, 5);
    arcade.observe(&newer, nullptr, 7U, 10.0);

    protocol::RoundState older = round_state("r1", "neon_signal", 3, 4);
    const protocol::ArcadeVenue place = venue();
    arcade.observe(&older, &place, 7U, 11.0);
    EXPECT_EQ(arcade.round.phase, 2);
    EXPECT_EQ(arcade.round.revision, 5U);
    EXPECT_FALSE(arcade.venue);
    EXPECT_EQ(arcade.observed_at, 10.0);

    // An equal revision is accepted, so only a strictly lower one is dropped. The same state and
    // venue now take effect together.
    older.revision = 5;
    arcade.observe(&older, &place, 7U, 12.0);
    EXPECT_EQ(arcade.round.phase, 3);
    EXPECT_TRUE(arcade.venue);
    EXPECT_EQ(arcade.observed_at, 12.0);

    // Another round may come with any revision.
    const protocol::RoundState other = round_state("r2", "neon_signal", 1, 1);
    arcade.observe(&other, nullptr, 7U, 13.0);
    EXPECT_EQ(arcade.round.round_id, "r2");
}

TEST(ArcadeObserve, ARoundChangeEndsTheRequestTheResultAndTheStatus) {
    ArcadeState arcade = observed("r1");
    (void)arcade.begin(1, "games-7-1-1", 10.0);
    // The empty transaction id makes this a result without a payment, which still fills
    // last_result. That gives the round change below something to clear besides the request.
    arcade.apply_result(reward_result("r1", 7, "", 0, 0, 0), false);
    ASSERT_TRUE(arcade.pending);
    ASSERT_TRUE(arcade.last_result);

    // A repeated state of the same round must not end the request; otherwise every update from the
    // server would cancel a waiting join.
    const protocol::RoundState same = round_state("r1");
    arcade.observe(&same, nullptr, 7U, 10.5);
    EXPECT_TRUE(arcade.pending);
    EXPECT_TRUE(arcade.last_result);

    // A null round counts as a change to no round: the stored round returns to its default value,
    // and the request, result and status that belonged to r1 go with it.
    arcade.observe(nullptr, nullptr, 7U, 11.0);
    EXPECT_FALSE(arcade.pending);
    EXPECT_FALSE(arcade.last_result);
    EXPECT_EQ(arcade.status, "");
    EXPECT_EQ(arcade.round, protocol::RoundState{});
}

// Each case takes the venue from the fixture and changes one thing, apart from the last, so a
// refusal can be traced to that change. Capacity is tested at its edges: 0 is refused, 64 kept and
// 65 refused. A kept venue must be stored unchanged, not clamped.
TEST(ArcadeObserve, VenuesArePlacedOnlyWithinTheirBounds) {
    struct Case {
        std::string name;
        void (*change)(protocol::ArcadeVenue&);
        bool kept;
    };
    const std::vector<Case> cases = {
        {"sound", [](protocol::ArcadeVenue&) {}, true},
        {"capacity 0", [](protocol::ArcadeVenue& v) { v.capacity = 0; }, false},
        {"capacity 64", [](protocol::ArcadeVenue& v) { v.capacity = 64; }, true},
        {"capacity 65", [](protocol::ArcadeVenue& v) { v.capacity = 65; }, false},
        {"no finish", [](protocol::ArcadeVenue& v) { v.finish.reset(); }, false},
        {"no start", [](protocol::ArcadeVenue& v) { v.start.reset(); }, false},
        {"half 0", [](protocol::ArcadeVenue& v) { v.start->half_y = 0.0F; }, false},
        {"far away", [](protocol::ArcadeVenue& v) { v.finish->center_x = 100000.0F; }, false},
        {"not a number",
         [](protocol::ArcadeVenue& v) {
             // NaN compares false with any limit, so a check that only asks whether a value is too
             // large would let it through. This case holds the bounds check to refusing it.
             v.start->center_z = std::numeric_limits<float>::quiet_NaN();
         },
         false},
        {"disabled and broken",
         [](protocol::ArcadeVenue& v) {
             // A disabled venue is kept without its other fields being checked. Users of the venue
             // must therefore look at enabled and start before reading the zones, as wanted does
             // in venue_markers.cpp.
             v.enabled = false;
             v.capacity = 0;
             v.start.reset();
         },
         true},
    };
    for (const Case& c : cases) {
        ArcadeState arcade;
        protocol::ArcadeVenue place = venue();
        c.change(place);
        arcade.observe(nullptr, &place, 7U, 1.0);
        EXPECT_EQ(arcade.venue.has_value(), c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(*arcade.venue, place) << c.name;
        }
    }
}

// Long lists are cut, not refused. Participants 0 to 69 leave 0 to 63, so the last id of 63 shows
// that the front of the list was kept and not the end. Six zones become four.
TEST(ArcadeObserve, KeepsTheFirstEntriesOfLongLists) {
    protocol::RoundState round = round_state("r1");
    for (std::uint32_t i = 0; i < 70; ++i) {
        round.participants.push_back({.player_id = i});
        // Ids from 1000 keep these results apart from local player 7, so none of them is taken as
        // the player's own.
        round.results.push_back({.round_id = "r1", .player_id = 1000 + i});
    }
    round.zones.assign(6, zone(1.0F, 1.0F));
    ArcadeState arcade;
    arcade.observe(&round, nullptr, 7U, 1.0);
    EXPECT_EQ(arcade.round.participants.size(), 64U);
    EXPECT_EQ(arcade.round.participants.back().player_id, 63U);
    EXPECT_EQ(arcade.round.results.size(), 64U);
    EXPECT_EQ(arcade.round.zones.size(), 4U);
}

// A change of player ends the request and status even though the round stays r1. It also starts a
// new first observation, in which results count as already known: they are recorded and not
// announced.
TEST(ArcadeObserve, AnotherLocalPlayerStartsOverWithoutANotice) {
    ArcadeState arcade = observed("r1");
    arcade.offer_wallet(100, 2);
    (void)arcade.begin(3, "games-7-1-1", 10.0);

    protocol::RoundState round = round_state("r1");
    round.results.push_back(reward_result("r1", 9, "tx-9", 40, 140, 3));
    arcade.observe(&round, nullptr, 9U, 11.0);
    EXPECT_EQ(arcade.local_player, 9U);
    EXPECT_FALSE(arcade.pending);
    EXPECT_EQ(arcade.status, "");
    // The first observation records the result and its wallet, but announces nothing.
    ASSERT_TRUE(arcade.last_result);
    EXPECT_EQ(arcade.wallet, 140);
    EXPECT_FALSE(arcade.reward);
    EXPECT_TRUE(arcade.seen_rewards.contains("tx-9"));

    // Player 9 again: a new reward is announced.
    round.results.push_back(reward_result("r1", 9, "tx-10", 20, 160, 4));
    // The list still holds tx-9 beside tx-10. Only tx-10 is new to seen_rewards, so the notice
    // shows 20 and not 40.
    arcade.observe(&round, nullptr, 9U, 12.0);
    ASSERT_TRUE(arcade.reward);
    EXPECT_EQ(arcade.reward->amount, 20);
}

// The round is the same before and after, so it is the absent player id alone that empties the
// wallet. The balance belongs to a player and must not stay on screen for nobody.
TEST(ArcadeObserve, NoPlayerIdForgetsTheKnownOne) {
    ArcadeState arcade = observed("r1");
    arcade.offer_wallet(50, 1);
    const protocol::RoundState round = round_state("r1");
    arcade.observe(&round, nullptr, std::nullopt, 11.0);
    EXPECT_FALSE(arcade.local_player);
    EXPECT_FALSE(arcade.wallet);
}

TEST(ArcadeFeedback, OnlyTheLocalPlayersPendingAnswerCounts) {
    ArcadeState arcade = observed("r1");
    (void)arcade.begin(3, "games-7-1-1", 10.0);

    // Each answer fails on one point only: the first has the right request id but player 8, the
    // second has player 7 but another request id. Neither may touch the request or the status.
    arcade.feedback(answer(8, "games-7-1-1", true, "not yours"), 10.1);
    arcade.feedback(answer(7, "games-7-0-9", true, "stale"), 10.2);
    EXPECT_TRUE(arcade.pending);
    EXPECT_EQ(arcade.status, "Refreshing wallet and game status\u2026");

    // The server's own notice sets the status and leaves the request waiting.
    arcade.feedback(answer(7, "", true, "Round starting"), 10.3);
    EXPECT_TRUE(arcade.pending);
    EXPECT_EQ(arcade.status, "Round starting");

    // Only the matching request id ends the wait, and its message then replaces the notice from
    // the server.
    arcade.feedback(answer(7, "games-7-1-1", true, "Wallet refreshed"), 10.4);
    EXPECT_FALSE(arcade.pending);
    EXPECT_EQ(arcade.status, "Wallet refreshed");
}

// The answer names player 0, so a missing local player must not be treated as player 0.
TEST(ArcadeFeedback, WithoutAKnownPlayerNothingApplies) {
    ArcadeState arcade;
    arcade.feedback(answer(0, "", true, "hello"), 1.0);
    EXPECT_EQ(arcade.status, "");
}

TEST(ArcadeFeedback, AnAcceptedJoinForAnotherRoundIsIgnored) {
    protocol::ArcadeFeedback join = answer(7, "games-7-1-1", true, "Joined");
    join.joined = true;
    join.round_id = "r2";

    // While r1 is shown, an accepted join for r2 is dropped whole. The request keeps waiting even
    // though the request id matches, so it ends by another answer, a round change or its deadline.
    ArcadeState shown = observed("r1");
    (void)shown.begin(1, "games-7-1-1", 10.0);
    shown.feedback(join, 10.5);
    EXPECT_FALSE(shown.joined);
    EXPECT_TRUE(shown.pending);
    EXPECT_EQ(shown.status, "Joining\u2026");

    // With no round shown there is nothing to contradict r2, so the join is taken. It stays
    // unconfirmed until a round state shows r2, and joined_at starts the grace period for that.
    ArcadeState none;
    none.observe(nullptr, nullptr, 7U, 10.0);
    (void)none.begin(1, "games-7-1-1", 10.0);
    none.feedback(join, 10.5);
    EXPECT_TRUE(none.joined);
    EXPECT_EQ(none.joined_round, "r2");
    EXPECT_EQ(none.joined_at, 10.5);
    EXPECT_FALSE(none.joined_confirmed);
    EXPECT_FALSE(none.pending);
    EXPECT_EQ(none.status, "Joined");
}

TEST(ArcadeFeedback, RefusalsLeaveTheJoinAndAcceptedLeavesEndIt) {
    ArcadeState arcade = observed("r1");
    protocol::ArcadeFeedback join = answer(7, "", true, "Joined");
    join.joined = true;
    join.round_id = "r1";
    arcade.feedback(join, 10.0);
    ASSERT_TRUE(arcade.joined);
    // The joined round is the one already shown, so the join is confirmed at once and gets no
    // grace period.
    EXPECT_TRUE(arcade.joined_confirmed);

    arcade.feedback(answer(7, "", false, "Cannot leave now"), 10.5);
    EXPECT_TRUE(arcade.joined);
    EXPECT_EQ(arcade.status, "Cannot leave now");

    // This answer differs from the refusal before it in being accepted. Accepted feedback without
    // the joined flag means the player is out, and the round name and confirmation are cleared
    // with it.
    arcade.feedback(answer(7, "", true, "Left"), 11.0);
    EXPECT_FALSE(arcade.joined);
    EXPECT_EQ(arcade.joined_round, "");
    EXPECT_FALSE(arcade.joined_confirmed);
}

// The message has 200 groups of three characters, 600 characters in 1200 bytes. The cut at 512
// falls after 170 whole groups and two more characters. A cut at 512 bytes would instead split the
// two-byte letter of group 86, since 85 groups take 510 bytes and the next a takes one.
TEST(ArcadeFeedback, TheMessageIsCutTo512CharactersNeverInsideOne) {
    std::string message;
    for (int i = 0; i < 200; ++i)
        message += "a\u00e9\u20ac";  // 1, 2 and 3 bytes
    ASSERT_EQ(kovali::text::char_count(message), 600U);
    ArcadeState arcade = observed();
    arcade.feedback(answer(7, "", true, message), 11.0);
    EXPECT_EQ(kovali::text::char_count(arcade.status), 512U);
    EXPECT_EQ(arcade.status, kovali::text::first_chars(message, 512));
}

TEST(ArcadeJoin, ARoundStateThatDoesNotShowTheJoinedRoundDropsItAfterTheGrace) {
    protocol::ArcadeFeedback join = answer(7, "", true, "Joined");
    join.joined = true;
    join.round_id = "r2";
    ArcadeState arcade;
    arcade.observe(nullptr, nullptr, 7U, 10.0);
    arcade.feedback(join, 10.0);

    // 0.8 seconds after the join the round state may still be behind the answer, so the missing r2
    // is tolerated.
    arcade.observe(nullptr, nullptr, 7U, 10.8);
    EXPECT_TRUE(arcade.joined) << "within the grace";
    const protocol::RoundState r2 = round_state("r2", "neon_signal", 4);
    arcade.observe(&r2, nullptr, 7U, 10.9);
    EXPECT_TRUE(arcade.joined);
    EXPECT_TRUE(arcade.joined_confirmed);

    // Confirmed: the next round state without it ends it at once.
    arcade.observe(nullptr, nullptr, 7U, 11.0);
    EXPECT_FALSE(arcade.joined);
    EXPECT_EQ(arcade.joined_round, "");

    // Unconfirmed: after more than a second.
    arcade.feedback(join, 20.0);
    // The join is from 20.0. Exactly one second later it still holds; at 21.01 the limit is passed
    // and it ends.
    arcade.observe(nullptr, nullptr, 7U, 21.0);
    EXPECT_TRUE(arcade.joined);
    arcade.observe(nullptr, nullptr, 7U, 21.01);
    EXPECT_FALSE(arcade.joined);
}

// r1 is still the shown round, so the join ends because of phase 0 and not because the round is
// gone. It ends 0.2 seconds after joining, so the one-second grace does not hold it.
TEST(ArcadeJoin, TheJoinedRoundGoingIdleEndsTheJoin) {
    ArcadeState arcade = observed("r1");
    protocol::ArcadeFeedback join = answer(7, "", true, "Joined");
    join.joined = true;
    join.round_id = "r1";
    arcade.feedback(join, 10.0);
    const protocol::RoundState idle = round_state("r1", "neon_signal", 0, 2);
    arcade.observe(&idle, nullptr, 7U, 10.2);
    EXPECT_FALSE(arcade.joined);
}

TEST(ArcadeRewards, OneTransactionPaysOneNotice) {
    ArcadeState arcade = observed("r1");
    arcade.result(reward_result("r1", 7, "tx-1", 80, 500, 3));
    ASSERT_TRUE(arcade.reward);
    EXPECT_EQ(arcade.reward->amount, 80);
    EXPECT_EQ(arcade.reward->title, "Neon Signal");
    EXPECT_TRUE(arcade.reward->won);
    EXPECT_EQ(arcade.wallet, 500);

    // Clearing the notice makes a second one noticeable. The wallet then goes to 520 at revision
    // 4, so the repeat below, with revision 5, would pull it back to 500 if the revision alone
    // decided.
    arcade.reward.reset();
    arcade.offer_wallet(520, 4);
    // The same transaction again, with an old balance: neither a notice nor a wallet change.
    arcade.result(reward_result("r1", 7, "tx-1", 80, 500, 5));
    EXPECT_FALSE(arcade.reward);
    EXPECT_EQ(arcade.wallet, 520);
    EXPECT_EQ(arcade.last_result->round_id, "r1");

    // After a reconnection the repeated result pays no second notice either.
    arcade.disconnect();
    const protocol::RoundState round = round_state("r1");
    arcade.observe(&round, nullptr, 7U, 30.0);
    arcade.observe(&round, nullptr, 7U, 30.1);
    // disconnect emptied the wallet but kept the transaction id. The repeated result therefore
    // fills the wallet again with 500, while the notice stays away.
    arcade.result(reward_result("r1", 7, "tx-1", 80, 500, 3));
    EXPECT_FALSE(arcade.reward);
    EXPECT_EQ(arcade.wallet, 500);
}

// The first result is for the right player in another round, the second for another player in the
// right round. Both are dropped before their transaction ids are recorded, so seen_rewards stays
// empty.
TEST(ArcadeRewards, ResultsOfOthersOrOtherRoundsAreDropped) {
    ArcadeState arcade = observed("r1");
    arcade.result(reward_result("r2", 7, "tx-1", 80, 500, 3));
    arcade.result(reward_result("r1", 8, "tx-2", 80, 500, 3));
    EXPECT_FALSE(arcade.last_result);
    EXPECT_FALSE(arcade.wallet);
    EXPECT_EQ(arcade.seen_rewards.size(), 0U);
}

// The numbers follow the check in RewardNotification::create: 500 less 80 leaves 420 and a notice,
// net 0 is below the least amount of 1, and 50 less 80 is negative. The replayed case has good
// numbers, so there only the flag stops the notice. The wallet takes the balance in all four.
TEST(ArcadeRewards, RewardsThatMakeNoNoticeStillMoveTheWallet) {
    struct Case {
        std::string name;
        std::int64_t net;
        std::int64_t balance;
        bool replayed;
        bool notice;
    };
    const std::vector<Case> cases = {
        {"paid", 80, 500, false, true},
        {"net 0", 0, 500, false, false},
        {"balance below net", 80, 50, false, false},
        {"replayed", 80, 500, true, false},
    };
    for (const Case& c : cases) {
        ArcadeState arcade = observed("r1");
        protocol::RoundResult result = reward_result("r1", 7, "tx-1", c.net, c.balance, 3);
        result.economy_reward->replayed = c.replayed;
        arcade.result(result);
        EXPECT_EQ(arcade.reward.has_value(), c.notice) << c.name;
        EXPECT_TRUE(arcade.last_result) << c.name;
        EXPECT_EQ(arcade.wallet, c.balance) << c.name;
    }
}

// The wallet is already at revision 8, so a notice from revision 7 would count up to 500 while the
// player holds 900. The id is still remembered, so a later repeat is recognised.
TEST(ArcadeRewards, AStaleRewardIsRecordedWithoutANotice) {
    ArcadeState arcade = observed("r1");
    arcade.offer_wallet(900, 8);
    arcade.result(reward_result("r1", 7, "tx-1", 80, 500, 7));
    EXPECT_FALSE(arcade.reward);
    EXPECT_EQ(arcade.wallet, 900);
    EXPECT_TRUE(arcade.seen_rewards.contains("tx-1"));
}

// The title of the round comes first, then the catalogue name for the game id, then a fixed text
// for an id the catalogue does not know.
TEST(ArcadeRewards, TheTitleFallsBackToTheCatalogueAndThenToCityGame) {
    struct Case {
        std::string title;
        std::string game;
        std::string want;
    };
    const std::vector<Case> cases = {{"Harbour Sprint", "neon_signal", "Harbour Sprint"},
                                     {"", "code_breaker", "Code Breaker"},
                                     {"", "no_such_game", "City game"}};
    for (const Case& c : cases) {
        ArcadeState arcade;
        protocol::RoundState round = round_state("r1", c.game);
        round.title = c.title;
        arcade.observe(&round, nullptr, 7U, 1.0);
        // Amount 5 with balance 5 starts the count at 0, the lowest value that still makes a
        // notice.
        arcade.result(reward_result("r1", 7, "tx", 5, 5, 1));
        ASSERT_TRUE(arcade.reward) << c.want;
        EXPECT_EQ(arcade.reward->title, c.want);
    }
}

TEST(ArcadeRewards, ObservedResultsAnnounceOnlyForTheSamePlayer) {
    ArcadeState arcade;
    protocol::RoundState round = round_state("r1");
    round.results.push_back(reward_result("r1", 7, "tx-1", 10, 110, 2));
    arcade.observe(&round, nullptr, 7U, 1.0);  // the first observation after connecting
    EXPECT_FALSE(arcade.reward);
    EXPECT_EQ(arcade.wallet, 110);
    // tx-1 stays in the list, as results of a round add up. The balance of 120 shows that the
    // notice comes from tx-2 and that the known tx-1 is passed over.
    round.results.push_back(reward_result("r1", 7, "tx-2", 10, 120, 3));
    arcade.observe(&round, nullptr, 7U, 1.1);
    ASSERT_TRUE(arcade.reward);
    EXPECT_EQ(arcade.reward->balance, 120);
}

// The remembered ids are bounded: the 1,024 most recently seen stay.
TEST(ArcadeRewards, RemembersThe1024MostRecentTransactions) {
    ArcadeState arcade = observed("r1");
    // Result i pays 1 with balance and revision both 1 + i, so every one is newer than the last.
    // The 1024 ids fill the memory exactly, and tx-0 must still be there.
    for (int i = 0; i < 1024; ++i)
        arcade.apply_result(reward_result("r1", 7, fmt::format("tx-{}", i), 1, 1 + i, 1 + i),
                            false);
    EXPECT_EQ(arcade.seen_rewards.size(), 1024U);
    EXPECT_TRUE(arcade.seen_rewards.contains("tx-0"));

    // Seeing tx-0 again makes it recent; the next new id forgets tx-1 instead.
    arcade.apply_result(reward_result("r1", 7, "tx-0", 1, 1, 1), false);
    arcade.apply_result(reward_result("r1", 7, "tx-1024", 1, 2000, 2000), false);
    EXPECT_EQ(arcade.seen_rewards.size(), 1024U);
    EXPECT_TRUE(arcade.seen_rewards.contains("tx-0"));
    EXPECT_FALSE(arcade.seen_rewards.contains("tx-1"));
    EXPECT_TRUE(arcade.seen_rewards.contains("tx-1024"));

    // A copy keeps its own memory.
    ArcadeState copy = arcade;
    // At this point tx-2 is the oldest id, because tx-0 was renewed and tx-1 forgotten. The new id
    // pushes tx-2 out of the copy only; with shared memory the original would lose it too and gain
    // tx-new.
    copy.apply_result(reward_result("r1", 7, "tx-new", 1, 3000, 3000), false);
    EXPECT_TRUE(copy.seen_rewards.contains("tx-new"));
    EXPECT_FALSE(arcade.seen_rewards.contains("tx-new"));
    EXPECT_FALSE(copy.seen_rewards.contains("tx-2"));
    EXPECT_TRUE(arcade.seen_rewards.contains("tx-2"));
}

// An id that cannot be remembered could not be recognised when it comes again and might pay twice.
// So 128 characters pay as usual, while 129 give no notice, no wallet change and no remembered id.
// The result itself is recorded for both.
TEST(ArcadeRewards, AnIdTooLongToRememberPaysNothing) {
    for (std::size_t length : {std::size_t{128}, std::size_t{129}}) {
        ArcadeState arcade = observed("r1");
        arcade.result(reward_result("r1", 7, std::string(length, 'x'), 80, 500, 3));
        const bool kept = length <= 128;
        EXPECT_TRUE(arcade.last_result) << length;
        EXPECT_EQ(arcade.reward.has_value(), kept) << length;
        EXPECT_EQ(arcade.wallet.has_value(), kept) << length;
        EXPECT_EQ(arcade.seen_rewards.size(), kept ? 1U : 0U) << length;
    }
}

// A leave names the joined round, r0, even while r1 is shown, and falls back to the shown round
// when no join is known. The refresh with r0 joined still names r1. The unknown kind 9 gets the
// refresh status but keeps its number in the action.
TEST(ArcadeRequests, BeginNamesTheRoundAndTheStatus) {
    struct Case {
        std::uint32_t kind;
        std::string joined_round;
        std::string want_round;
        std::string want_status;
    };
    const std::vector<Case> cases = {
        {1, "", "r1", "Joining\u2026"},
        {2, "", "r1", "Leaving\u2026"},
        {2, "r0", "r0", "Leaving\u2026"},
        {3, "r0", "r1", "Refreshing wallet and game status\u2026"},
        {4, "", "r1", "Sending your input\u2026"},
        {9, "", "r1", "Refreshing wallet and game status\u2026"},
    };
    for (const Case& c : cases) {
        ArcadeState arcade = observed("r1");
        arcade.joined_round = c.joined_round;
        const protocol::ArcadeAction action = arcade.begin(c.kind, "games-7-1-1", 20.0);
        EXPECT_EQ(action.action, static_cast<std::int32_t>(c.kind));
        EXPECT_EQ(action.request_id, "games-7-1-1");
        EXPECT_EQ(action.round_id, c.want_round) << c.kind;
        EXPECT_TRUE(action.input.empty());
        EXPECT_EQ(arcade.status, c.want_status);
        // The deadline is four seconds after the start: 20.0 gives 24.0.
        EXPECT_EQ(arcade.pending, (kovali::Pending{"games-7-1-1", 24.0, c.kind}));
    }
}

// The deadline itself counts as too late: at 23.999 the request still waits, at 24.0 it is given
// up and the status says so.
TEST(ArcadeRequests, TickGivesUpARequestAtItsDeadline) {
    ArcadeState arcade = observed("r1");
    (void)arcade.begin(1, "games-7-1-1", 20.0);
    arcade.tick(23.999);
    EXPECT_TRUE(arcade.pending);
    arcade.tick(24.0);
    EXPECT_FALSE(arcade.pending);
    EXPECT_EQ(arcade.status, "The server did not reply. Refresh or try again.");
}

// result is given no time, so shown_at stays empty until a tick supplies it. Until then balance_at
// takes now as the start and shows the balance before the reward. The first tick at 10.2 puts the
// end at 15.7, and the notice is gone at that moment, not after it.
TEST(ArcadeRequests, TheNoticeLastsFiveAndAHalfSecondsFromItsFirstTick) {
    ArcadeState arcade = observed("r1");
    arcade.result(reward_result("r1", 7, "tx-1", 80, 500, 3));
    ASSERT_TRUE(arcade.reward);
    EXPECT_FALSE(arcade.reward->shown_at);
    arcade.tick(10.2);
    EXPECT_EQ(arcade.reward->shown_at, 10.2);
    arcade.tick(15.69);
    EXPECT_TRUE(arcade.reward);
    arcade.tick(15.7);
    EXPECT_FALSE(arcade.reward);
}

// The state is filled first so that each cleared field had something to lose. The seen ids must
// survive, or a result repeated after reconnecting would be announced again. The wallet revision
// returns to 0, so the next connection can begin with a low one.
TEST(ArcadeRequests, DisconnectKeepsOnlyTheSeenRewards) {
    ArcadeState arcade = observed("r1");
    const protocol::ArcadeVenue place = venue();
    const protocol::RoundState round = round_state("r1");
    arcade.observe(&round, &place, 7U, 10.0);
    arcade.result(reward_result("r1", 7, "tx-1", 80, 500, 3));
    (void)arcade.begin(1, "games-7-1-1", 10.0);
    arcade.disconnect();

    EXPECT_TRUE(arcade.seen_rewards.contains("tx-1"));
    EXPECT_FALSE(arcade.venue);
    EXPECT_FALSE(arcade.pending);
    EXPECT_FALSE(arcade.reward);
    EXPECT_FALSE(arcade.wallet);
    EXPECT_FALSE(arcade.local_player);
    EXPECT_EQ(arcade.round, protocol::RoundState{});
    EXPECT_EQ(arcade.wallet_revision, 0U);
    EXPECT_EQ(arcade.observed_at, 0.0);
}

// Input needs phase 4, a join and a game that takes input; each empty mode in the list lacks one
// of these or has a player who is finished or watching. A player without an entry in the list
// still gets input, as do the enrolled and active ones.
TEST(ArcadeQueries, InputModeFollowsTheGameTheJoinAndThePlayersStatus) {
    struct Case {
        std::string game;
        std::int32_t phase;
        bool joined;
        std::optional<std::int32_t> status;
        InputMode want;
    };
    using protocol::ParticipantStatus;
    const std::vector<Case> cases = {
        {"memory_circuit", 4, true, std::nullopt, InputMode::code(5)},
        {"code_breaker", 4, true, ParticipantStatus::Active, InputMode::code(4)},
        {"pulse_timing", 4, true, ParticipantStatus::Enrolled, InputMode::press()},
        {"courier_dash", 4, true, std::nullopt, InputMode::press()},
        {"team_relay", 4, true, std::nullopt, InputMode::press()},
        {"rhythm_steps", 4, true, std::nullopt, InputMode::step()},
        {"neon_signal", 4, true, std::nullopt, {}},
        {"code_breaker", 3, true, std::nullopt, {}},
        {"code_breaker", 4, false, std::nullopt, {}},
        {"code_breaker", 4, true, ParticipantStatus::Finished, {}},
        {"code_breaker", 4, true, ParticipantStatus::Spectator, {}},
    };
    for (const Case& c : cases) {
        ArcadeState arcade;
        protocol::RoundState round = round_state("r1", c.game, c.phase);
        if (c.status)
            round.participants.push_back({.player_id = 7, .status = *c.status});
        // Player 8 is finished in every case, so a lookup that took the wrong entry would switch
        // the input off for player 7.
        round.participants.push_back({.player_id = 8, .status = ParticipantStatus::Finished});
        arcade.observe(&round, nullptr, 7U, 1.0);
        // The join is set by hand after observe, because feedback and its confirmation are not the
        // subject here.
        arcade.joined = c.joined;
        arcade.joined_round = "r1";
        EXPECT_EQ(arcade.input_mode(), c.want) << c.game << " " << c.phase;
    }
}

TEST(ArcadeQueries, ParticipantIsTheLocalPlayersEntry) {
    ArcadeState arcade;
    protocol::RoundState round = round_state("r1");
    round.participants = {{.player_id = 3}, {.player_id = 7, .finish_order = 2}};
    arcade.observe(&round, nullptr, 7U, 1.0);
    ASSERT_NE(arcade.participant(), nullptr);
    EXPECT_EQ(arcade.participant()->finish_order, 2U);
    // Player 4 has no entry in the round, so the lookup gives null. Callers have to check the
    // pointer before reading from it.
    arcade.local_player = 4;
    EXPECT_EQ(arcade.participant(), nullptr);
}

// The fixture was observed at 10.0, so 9.0 lies before it and gives 0, while 11.5 gives 1.5.
TEST(ArcadeQueries, AgeNeverGoesBelowZero) {
    const ArcadeState arcade = observed();
    EXPECT_EQ(arcade.age(9.0), 0.0);
    EXPECT_DOUBLE_EQ(arcade.age(11.5), 1.5);
    // Seconds become whole milliseconds by cutting off the rest: 1.9 ms gives 1. Negative times
    // and NaN give 0 and huge ones the largest value, because converting such a double directly to
    // an unsigned integer is undefined in C++. balance_at depends on this when now lies before
    // shown_at: the count then stays at its start.
    EXPECT_EQ(kovali::whole_ms(0.0019), 1U);
    EXPECT_EQ(kovali::whole_ms(-3.0), 0U);
    EXPECT_EQ(kovali::whole_ms(1e300), ~std::uint64_t{0});
    EXPECT_EQ(kovali::whole_ms(std::numeric_limits<double>::quiet_NaN()), 0U);
}

}  // namespace
