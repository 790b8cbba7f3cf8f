// The HUD's formatters over their edge values: commas in credits (the most negative amount
// too), distances rounded to 5 m or tenths of a kilometre, headline splits, the clock of an
// hour outside 0..24 and the saturating conversions.
#include "kovali/hud/labels.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The smallest 64-bit value is the hard case: its magnitude is one more than the largest positive
// value, so negating it in the signed type would overflow. The -999 row checks that the minus sign
// does not count as a digit and bring in a comma.
TEST(HudLabels, CreditsGroupDigitsByThree) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-12000, "-12,000"},
        {-999, "-999"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(hud_model::credits_label(amount), text) << amount;
}

// Halves round up, so 2.4 gives 0 m and 2.5 gives 5 m. The switch to kilometres looks at the
// unrounded distance: 994.9 still reads 995 m, while 995.0 reads 1.0 km. Negative and non-finite
// distances give no text, but negative zero counts as zero.
TEST(HudLabels, DistancesRoundToFiveMetresThenTenthsOfAKilometre) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, std::string>> cases = {
        {-1.0F, ""},       {nan, ""},          {inf, ""},           {-0.0F, "0 m"},
        {2.4F, "0 m"},     {2.5F, "5 m"},      {12.4F, "10 m"},     {993.0F, "995 m"},
        {994.9F, "995 m"}, {995.0F, "1.0 km"}, {1500.0F, "1.5 km"}, {412.0F, "410 m"},
    };
    for (const auto& [metres, text] : cases)
        EXPECT_EQ(hud_model::distance_label(metres), text) << metres;
}

// Only a dot with spaces around it separates, so "A·B" stays whole. Both halves are trimmed, and
// the detail keeps its later dots.
TEST(HudLabels, HeadlineSplitsAtTheFirstMiddleDot) {
    struct Case {
        std::string text, title, detail;
    };
    const std::vector<Case> cases = {
        {"LIVE · You are enrolled", "LIVE", "You are enrolled"},
        {"ROUND COMPLETE", "ROUND COMPLETE", ""},
        {"  A  ·  b · c ", "A", "b · c"},
        {"A·B", "A·B", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const auto [title, detail] = hud_model::headline(c.text);
        EXPECT_EQ(title, c.title) << c.text;
        EXPECT_EQ(detail, c.detail) << c.text;
    }
    EXPECT_EQ(hud_model::slashed("a · b · c"), "a / b / c");
    EXPECT_EQ(hud_model::slashed("a·b"), "a·b");
}

// Minutes are cut, not rounded: 13.999 h is 59.94 minutes past 13 and reads 13:59. The hard row is
// -1e-7, because adding 24 to it in float gives exactly 24.0; it must still read 23:59, never
// 24:00.
TEST(HudLabels, ClockWrapsTheHourIntoOneDay) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, std::string>> cases = {
        {24.5F, "00:30"},   {-0.25F, "23:45"}, {13.999F, "13:59"},
        {7.0833F, "07:04"}, {0.0F, "00:00"},   {48.0F, "00:00"},
        {-1e-7F, "23:59"},  {nan, "00:00"},    {std::numeric_limits<float>::infinity(), "00:00"},
    };
    for (const auto& [hour, text] : cases)
        EXPECT_EQ(hud_model::clock_label(hour), text) << hour;
}

// The weather text starts after the first bar, and later bars belong to it. Speed drops its sign:
// -5 m/s times 3.6 is 18 km/h.
TEST(HudLabels, WeatherAndSpeed) {
    EXPECT_EQ(hud_model::weather_words("07:30 | Rain 40%"), "Rain 40%");
    EXPECT_EQ(hud_model::weather_words("07:30 | Rain | wind"), "Rain | wind");
    EXPECT_EQ(hud_model::weather_words("Clear"), "Clear");
    EXPECT_EQ(hud_model::speed_label(-5.0F), "18 km/h");
    EXPECT_EQ(hud_model::speed_label(0.0F), "0 km/h");
}

// Converting a NaN or an out-of-range float to an integer is undefined in C++, so these inputs
// need a defined result: 0 for NaN and negatives, the type's largest value above its range.
TEST(HudLabels, FloatsBecomeWholeNumbersSaturating) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(hud_model::floor_u64(nan), 0U);
    EXPECT_EQ(hud_model::floor_u64(-3.5), 0U);
    EXPECT_EQ(hud_model::floor_u64(30000.9), 30000U);
    EXPECT_EQ(hud_model::floor_u64(1e30), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(hud_model::floor_u32(5e9), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(hud_model::floor_u32(10.4), 10U);
}

}  // namespace
