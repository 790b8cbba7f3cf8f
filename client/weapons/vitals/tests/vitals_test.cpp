// The vitals model: the police state by priority and its labels, the wanted stars, the health
// gauge's hit, trail and flash, and the purse's count-up, merged changes and fading figure.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kovali/weapons/vitals.hpp"

namespace {

using kovali::vitals::Gauge;
using kovali::vitals::Police;
using kovali::vitals::Purse;
using Kind = Police::Kind;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The first row sets every condition and must still give Arrest. The later rows switch the higher
// ones off, or make them NaN or infinite, so that the next rule has to take over. A scan needs the
// drone, the target flag and a finite positive value together; if one of the last two fails, the
// state stays DroneComing.
TEST(PoliceState, TheFirstRuleThatAppliesWins) {
    struct Row {
        float arrest;
        bool officer, drone, target;
        float scan;
        std::uint64_t lock;
        float heat;
        Police want;
    };
    const Row rows[] = {
        {0.3F, true, true, true, 0.5F, 9, 4.0F, {Kind::Arrest, 0.3F, 0}},
        {1.7F, false, false, false, 0.0F, 0, 0.0F, {Kind::Arrest, 1.0F, 0}},
        {0.0F, true, false, false, 0.0F, 0, 0.0F, {Kind::OfficerComing, 0.0F, 0}},
        {nan, true, false, false, 0.0F, 0, 0.0F, {Kind::OfficerComing, 0.0F, 0}},
        {inf, false, false, false, 0.0F, 0, 0.0F, {Kind::Calm, 0.0F, 0}},
        {-inf, false, false, false, 0.0F, 0, 0.0F, {Kind::Calm, 0.0F, 0}},
        {0.0F, false, true, false, 0.5F, 0, 0.0F, {Kind::DroneComing, 0.0F, 0}},
        {0.0F, false, true, true, 0.0F, 0, 0.0F, {Kind::DroneComing, 0.0F, 0}},
        {0.0F, false, true, true, nan, 0, 0.0F, {Kind::DroneComing, 0.0F, 0}},
        {0.0F, false, true, true, inf, 0, 0.0F, {Kind::DroneComing, 0.0F, 0}},
        {0.0F, false, true, true, 0.25F, 0, 0.0F, {Kind::Scanning, 0.25F, 0}},
        {0.0F, false, true, true, 3.0F, 0, 0.0F, {Kind::Scanning, 1.0F, 0}},
        {0.0F, false, false, false, 0.0F, 65, 0.0F, {Kind::HackLocked, 0.0F, 65}},
        {0.0F, false, false, false, 0.0F, 0, 0.05F, {Kind::Noticed, 0.0F, 0}},
        {0.0F, false, false, false, 0.0F, 0, 0.049F, {Kind::Calm, 0.0F, 0}},
        {0.0F, false, false, false, 0.0F, 0, nan, {Kind::Calm, 0.0F, 0}},
        {0.0F, false, false, false, 0.0F, 0, inf, {Kind::Calm, 0.0F, 0}},
    };
    for (const Row& row : rows) {
        // The distance from the start of the array is the row's index, which names the failing
        // row.
        SCOPED_TRACE(static_cast<int>(&row - rows));
        EXPECT_EQ(Police::of(row.arrest, row.officer, row.drone, row.target, row.scan, row.lock,
                             row.heat),
                  row.want);
    }
}

TEST(PoliceState, LabelsPrintMinutesSecondsAndRoundedPercent) {
    // 0.125 is exact in binary, so 12.5 really is a tie and must round up to 13. The 42-second row
    // checks that the minutes are printed even when they are zero.
    struct Row {
        Police police;
        std::string want;
    };
    const Row rows[] = {
        {{Kind::Calm, 0.0F, 0}, ""},
        {{Kind::Noticed, 0.0F, 0}, "NOTICED"},
        {{Kind::HackLocked, 0.0F, 65}, "HACKING LOCKED 1:05"},
        {{Kind::HackLocked, 0.0F, 42}, "HACKING LOCKED 0:42"},
        {{Kind::HackLocked, 0.0F, 720}, "HACKING LOCKED 12:00"},
        {{Kind::DroneComing, 0.0F, 0}, "DRONE COMING"},
        {{Kind::Scanning, 0.5F, 0}, "SCAN 50%"},
        {{Kind::Scanning, 0.125F, 0}, "SCAN 13%"},
        {{Kind::Scanning, -0.2F, 0}, "SCAN 0%"},
        {{Kind::OfficerComing, 0.0F, 0}, "OFFICER COMING"},
        {{Kind::Arrest, 0.5F, 0}, "ARREST 50%"},
        {{Kind::Arrest, 1.0F, 0}, "ARREST 100%"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.police.label(), row.want);
    // HackLocked is the last kind before the chase begins and DroneComing the first within it, so
    // these two checks pin the boundary in the order of the enum.
    EXPECT_FALSE((Police{Kind::HackLocked, 0.0F, 1}).chase());
    EXPECT_TRUE((Police{Kind::DroneComing, 0.0F, 0}).chase());
    EXPECT_TRUE((Police{Kind::Arrest, 0.0F, 0}).chase());
}

// Values just under and exactly on a threshold show that reaching it is enough. Infinite heat
// gives no stars rather than five.
TEST(WantedStars, CountTheThresholdsTheHeatReaches) {
    const std::pair<float, int> rows[] = {{0.49F, 0}, {0.5F, 1},   {1.0F, 2},  {2.0F, 3},
                                          {3.9F, 4},  {3.949F, 4}, {3.95F, 5}, {4.0F, 5},
                                          {nan, 0},   {inf, 0},    {-inf, 0},  {-1.0F, 0}};
    for (const auto& [heat, want] : rows)
        EXPECT_EQ(kovali::vitals::stars(heat), want) << heat;
}

TEST(HealthGauge, AHitHoldsTheTrailThenLetsItFall) {
    Gauge gauge;
    // A new gauge starts with an age of 99 s, so it does not flash before the first hit.
    EXPECT_EQ(gauge.flash(), 0.0F);
    // With no time passing the whole hold of 0.45 s is left for the frames that follow.
    EXPECT_NEAR(gauge.advance(0.0F, 0.6F), 0.4F, 1e-6F);
    EXPECT_EQ(gauge.value, 0.6F);
    EXPECT_EQ(gauge.trail, 1.0F);
    EXPECT_EQ(gauge.flash(), 1.0F);
    // The trail waits 0.45 s: five frames of 0.1 s.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(gauge.advance(0.1F, 0.6F), 0.0F);
        EXPECT_EQ(gauge.trail, 1.0F) << i;
    }
    EXPECT_EQ(gauge.flash(), 0.0F);
    // The fifth frame took the hold from 0.05 to -0.05 without moving the trail. This sixth one is
    // the first to lower it, by 0.7 * 0.1 = 0.07.
    gauge.advance(0.1F, 0.6F);
    EXPECT_NEAR(gauge.trail, 0.93F, 1e-4F);
    for (int i = 0; i < 20; ++i)
        gauge.advance(0.1F, 0.6F);
    // The trail has 0.33 left to fall, which takes five frames; the others show that it stops
    // exactly at the value.
    EXPECT_EQ(gauge.trail, 0.6F);
    EXPECT_EQ(gauge.value, 0.6F);
}

TEST(HealthGauge, SmallDropsRisesAndNonFiniteTargets) {
    {
        // In 32-bit floats 1.0 - 0.9995 is just above the threshold: it counts as a hit.
        Gauge gauge;
        EXPECT_GT(gauge.advance(0.016F, 0.9995F), 0.0F);
    }
    {
        Gauge gauge;
        // A drop of 0.00049 is under the threshold, so it is not reported and the age runs on from
        // 99 s.
        EXPECT_EQ(gauge.advance(0.016F, 0.99951F), 0.0F);
        EXPECT_FLOAT_EQ(gauge.age, 99.016F);
    }
    {
        // The fields are value, trail, hold and age, in that order. A rise above the trail lifts
        // it at once.
        Gauge gauge{0.6F, 0.6F, 0.0F, 5.0F};
        EXPECT_EQ(gauge.advance(0.1F, 0.8F), 0.0F);
        EXPECT_EQ(gauge.value, 0.8F);
        EXPECT_EQ(gauge.trail, 0.8F);
    }
    {
        Gauge gauge{0.5F, 0.9F, 0.0F, 1.0F};
        // A NaN target freezes only the value; the trail still falls from 0.9 to 0.83 and the age
        // still grows.
        EXPECT_EQ(gauge.advance(0.1F, nan), 0.0F);
        EXPECT_EQ(gauge.value, 0.5F);
        EXPECT_NEAR(gauge.trail, 0.83F, 1e-6F);
        EXPECT_NEAR(gauge.age, 1.1F, 1e-6F);
        gauge.advance(0.1F, inf);
        EXPECT_EQ(gauge.value, 0.5F);
    }
    {
        Gauge gauge;
        gauge.advance(0.0F, -3.0F);
        EXPECT_EQ(gauge.value, 0.0F);
    }
}

TEST(CreditPurse, CountsUpMergesQuickChangesAndFadesThem) {
    Purse purse;
    EXPECT_FALSE(purse.change());
    purse.advance(0.016F, 1000);
    EXPECT_EQ(purse.displayed, 1000.0);
    EXPECT_FALSE(purse.change());

    purse.advance(0.1F, 1200);
    ASSERT_TRUE(purse.change());
    EXPECT_EQ(purse.change()->text, "+200");
    EXPECT_TRUE(purse.change()->gain);
    EXPECT_EQ(purse.change()->alpha, 1.0F);
    // 7 times the gap per second: 140 of 200 in the first 0.1 s frame.
    EXPECT_NEAR(purse.displayed, 1140.0, 1e-4);
    purse.advance(0.1F, 1200);
    // The gap left is 60, and 70% of it is 42, so 1140 becomes 1182.
    EXPECT_NEAR(purse.displayed, 1182.0, 1e-3);

    // The first change is 0.2 s old here, so -100 joins +200. The count now runs downwards, and
    // its step of 287 is cut to the gap of 82.
    purse.advance(0.5F, 1100);  // within 1.5 s: merged
    EXPECT_EQ(purse.change()->text, "+100");
    for (int i = 0; i < 25; ++i)
        purse.advance(0.1F, 1100);
    EXPECT_EQ(purse.displayed, 1100.0);
    ASSERT_TRUE(purse.change());
    // The merge restarted the age, which is now 0.5 + 25 * 0.1 = 3.0 s, so the opacity is 0.2 /
    // 0.8 = 0.25.
    EXPECT_NEAR(purse.change()->alpha, 0.25F, 1e-4F);
    purse.advance(0.3F, 1100);
    EXPECT_FALSE(purse.change());

    purse.advance(0.1F, 1050);
    // The earlier figure expired at 3.2 s, so the loss stands alone and is not merged.
    EXPECT_EQ(purse.change()->text, "-50");
    EXPECT_FALSE(purse.change()->gain);
}

TEST(CreditPurse, TheLastStepsAreOneCreditAndNeverOvershoot) {
    Purse purse;
    purse.advance(0.016F, 0);
    // Seven times the gap would be only 0.021 credits in this frame, so the minimum step of one
    // applies.
    purse.advance(0.001F, 3);
    EXPECT_EQ(purse.displayed, 1.0);
    purse.advance(0.001F, 3);
    purse.advance(0.001F, 3);
    EXPECT_EQ(purse.displayed, 3.0);
    purse.advance(0.001F, 3);
    EXPECT_EQ(purse.displayed, 3.0);
    // The step of 70 is limited to the gap of 10, so the figure lands on -7 instead of running
    // past it.
    purse.advance(1.0F, -7);
    EXPECT_EQ(purse.displayed, -7.0);
    // -10 merged with the +3 shown since a moment ago.
    EXPECT_EQ(purse.change()->text, "-7");
}

TEST(CreditPurse, AnUnknownBalanceKeepsTheFigureAndKnownAgainJumps) {
    Purse purse;
    purse.advance(0.1F, std::nullopt);
    EXPECT_FALSE(purse.known);
    EXPECT_EQ(purse.displayed, 0.0);
    purse.advance(0.1F, 500);
    purse.advance(0.1F, 700);
    // Losing the balance stops the count where it is, at about 640 on the way to 700, while the
    // last change goes on ageing.
    purse.advance(0.1F, std::nullopt);
    EXPECT_FALSE(purse.known);
    const double kept = purse.displayed;
    ASSERT_TRUE(purse.change());
    // The change is 0.2 s old before the loop and about 3.4 s after it, past its life of 3.2 s.
    for (int i = 0; i < 32; ++i)
        purse.advance(0.1F, std::nullopt);
    EXPECT_EQ(purse.displayed, kept);
    EXPECT_FALSE(purse.change());
    purse.advance(0.1F, 9000);
    // The figure jumps and no change is shown, since there is no known balance to compare with.
    EXPECT_EQ(purse.displayed, 9000.0);
    EXPECT_FALSE(purse.change());
}

TEST(CreditPurse, ExtremeBalancesSaturate) {
    Purse purse;
    purse.advance(0.1F, std::numeric_limits<std::int64_t>::min());
    purse.advance(0.1F, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(purse.change()->text, "+9223372036854775807");
    // The wait brings the change to 1.7 s, past the merge window. Otherwise the next one would be
    // added to it, and the two extremes would nearly cancel out to -1.
    purse.advance(1.6F, std::numeric_limits<std::int64_t>::max());
    purse.advance(0.1F, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(purse.change()->text, "-9223372036854775808");
}

}  // namespace
