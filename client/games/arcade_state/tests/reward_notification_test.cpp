// The credits notice: when one is made, its title, and the count-up of the shown balance.
#include "kovali/games/reward_notification.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/text/chars.hpp"

namespace {

using kovali::RewardNotification;

TEST(RewardNotification, OnlyAPositiveAmountCoveredByTheBalanceMakesANotice) {
    struct Case {
        std::int64_t amount;
        std::int64_t balance;
        bool made;
    };
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // The balance must be at least the amount, so 80 against 79 fails. The rows with the extremes
    // matter because highest minus lowest does not fit in 64 bits.
    const std::vector<Case> cases = {
        {1, 1, true},    {80, 500, true},          {0, 500, false},          {-5, 500, false},
        {80, 79, false}, {highest, highest, true}, {highest, lowest, false}, {1, lowest, false}};
    for (const Case& c : cases) {
        const auto notice = RewardNotification::create(c.amount, c.balance, 3, "Game", true);
        EXPECT_EQ(notice.has_value(), c.made) << c.amount << " " << c.balance;
        if (notice) {
            EXPECT_EQ(notice->amount, c.amount);
            EXPECT_EQ(notice->balance, c.balance);
            EXPECT_EQ(notice->wallet_revision, 3U);
            EXPECT_TRUE(notice->won);
            // A new notice has no start time; the count-up begins only when shown_at is set.
            EXPECT_FALSE(notice->shown_at);
        }
    }
}

TEST(RewardNotification, TheTitleLosesControlCharactersAndIsCutTo48) {
    struct Case {
        std::string title;
        std::string want;
    };
    // 60 characters with a newline as the 31st. Control characters go before the cut, so 18
    // letters b remain; cutting first would leave 17.
    const std::string sixty = std::string(30, 'a') + "\n" + std::string(29, 'b');
    const std::vector<Case> cases = {
        {sixty, std::string(30, 'a') + std::string(18, 'b')},
        {"Tab\there\x7f and \u0085next", "Tabhere and next"},
        {std::string(50, 'x'), std::string(48, 'x')},
        {"\u00e9t\u00e9 " + std::string(50, '\xc3'), ""},
    };
    for (const Case& c : cases) {
        const auto notice = RewardNotification::create(5, 10, 1, c.title, false);
        ASSERT_TRUE(notice);
        // An empty want marks the title of broken UTF-8 bytes, for which only the length limit is
        // checked.
        if (!c.want.empty()) {
            EXPECT_EQ(notice->title, c.want);
        }
        EXPECT_LE(kovali::text::char_count(notice->title), 48U);
    }
}

TEST(RewardNotification, TheShownBalanceCountsUpAlongACubicEaseOut) {
    RewardNotification notice = *RewardNotification::create(80, 500, 4, "Game", false);
    // The count starts at the balance before the reward: 500 - 80 = 420.
    EXPECT_EQ(notice.balance_at(3.0, 500, 4), 420) << "not shown yet: the start";
    notice.shown_at = 10.0;
    struct Case {
        double now;
        std::int64_t want;
    };
    // The count takes 1.2 s. At 10.6 it is halfway, and 1 - 0.5^3 = 0.875 of 80 is 70, giving 490.
    // Times outside the span stay at either end.
    for (const Case& c : {Case{9.0, 420}, Case{10.0, 420}, Case{10.6, 490}, Case{11.2, 500},
                          Case{12.0, 500}, Case{1e300, 500}}) {
        EXPECT_EQ(notice.balance_at(c.now, 500, 4), c.want) << c.now;
    }
    // If balance or revision differs from the notice's own, the given balance is returned without
    // counting.
    EXPECT_EQ(notice.balance_at(10.6, 480, 4), 480) << "another balance";
    EXPECT_EQ(notice.balance_at(10.6, 500, 5), 500) << "another revision";
    EXPECT_EQ(notice.balance_at(10.6, std::nullopt, 4), std::nullopt);
}

TEST(RewardNotification, TheCountUpNeverOverflows) {
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    RewardNotification notice = *RewardNotification::create(highest, highest, 1, "", false);
    notice.shown_at = 0.0;
    EXPECT_EQ(notice.balance_at(0.0, highest, 1), 0);
    const std::int64_t middle = *notice.balance_at(0.6, highest, 1);
    // Halfway is seven eighths of the amount; the bounds allow a shortfall of up to 1/400 but no
    // excess.
    EXPECT_GE(middle, highest - highest / 8 - highest / 400);
    EXPECT_LE(middle, highest - highest / 8);
    EXPECT_EQ(notice.balance_at(1.2, highest, 1), highest);
}

}  // namespace
