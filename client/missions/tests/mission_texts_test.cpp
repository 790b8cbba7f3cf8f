// The mission feed's words: reply sentences, clocks, the visa line and the police line.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/missions/mission_state.hpp"

namespace {

using kovali::MissionState;
using kovali::mission_state::clock;
using kovali::mission_state::reply_text;
using kovali::mission_state::Visa;

// Codes are matched whole and with their case, and an unknown one gives no sentence rather than a
// general one. The AIR_NO codes here share a sentence but AIR_PAYING has its own, so a test on the
// AIR_ prefix alone would be wrong.
TEST(MissionTexts, ReplyCodesExactly) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"FULL", "Every mission space is in use. Try again shortly."},
        {"full", std::nullopt},
        {"FULL ", std::nullopt},
        {"", std::nullopt},
        {"NOPE", std::nullopt},
        {"AIR_NO_PAD", "The air taxi cannot do that."},
        {"AIR_NO_TAXI", "The air taxi cannot do that."},
        {"AIR_NO_ROUTE", "The air taxi cannot do that."},
        {"AIR_PAYING", "Paying the fare..."},
        {"CREW_FULL", "Two are already going around with you."},
        {"ROB_NOT_CRIMINAL", "Only criminals rob. Take the job first (O)."},
        {"POLICE_JAMMED", "Police drone jammed for a few seconds. That will not be forgotten."},
    };
    for (const auto& [code, sentence] : cases) {
        const auto got = reply_text(code);
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, sentence)
            << '"' << code << '"';
    }
}

TEST(MissionTexts, Clock) {
    // Milliseconds round up to the next second, so 0:00 appears only when nothing is left, and
    // 59,999 carries over into 1:00. Minutes are not split into hours. The largest value would
    // overflow if the rounding added 999 before dividing.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0:00"},          {1, "0:01"},
        {999, "0:01"},        {1'000, "0:01"},
        {1'001, "0:02"},      {59'999, "1:00"},
        {61'001, "1:02"},     {65'000, "1:05"},
        {3'600'000, "60:00"}, {UINT64_MAX, "307445734561825:52"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(clock(ms), text) << ms;
}

TEST(MissionTexts, VisaLine) {
    const std::string tail = ": complete a mission or a city event";
    // The visa values are the seconds remaining, the local time they were received, the days, and
    // the flag that gives the occupation line whatever time remains.
    struct Case {
        Visa visa;
        double now;
        std::string line;
    };
    // Units round down, so 172,799 s is still one day and 7,199 s one hour; below 120 s the line
    // stops counting. At 89.0 a visa stamped 10.0 has used 79 of its 200 s, and the 121 left give
    // 2 minutes. A clock of 1e30 has to be limited before it becomes an integer, as an
    // out-of-range conversion is undefined in C++.
    const std::vector<Case> cases = {
        {{172'800, 0, 0, false}, 0, "Visa 2 days"},
        {{172'799, 0, 0, false}, 0, "Visa 1 day"},
        {{86'400, 0, 0, false}, 0, "Visa 1 day"},
        {{86'399, 0, 0, false}, 0, "VISA ENDS IN 23 HOURS" + tail},
        {{10'800, 0, 0, false}, 0, "VISA ENDS IN 3 HOURS" + tail},
        {{7'199, 0, 0, false}, 0, "VISA ENDS IN 1 HOUR" + tail},
        {{150, 0, 0, false}, 0, "VISA ENDS IN 2 MINUTES" + tail},
        {{119, 0, 0, false}, 0, "VISA ENDS IN MOMENTS" + tail},
        {{0, 0, 0, true}, 0, "Visa held by your occupation"},
        {{200, 10.0, 0, false}, 100.9, "VISA ENDS IN MOMENTS" + tail},  // 90 s counted, 110 left
        {{200, 10.0, 0, false}, 89.0, "VISA ENDS IN 2 MINUTES" + tail},
        {{200, 50.0, 0, false}, 10.0, "VISA ENDS IN 3 MINUTES" + tail},  // a future stamp
        {{5, 0, 0, false}, 1e30, "VISA ENDS IN MOMENTS" + tail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.visa.line(c.now), c.line) << c.visa.remaining << " at " << c.now;
}

// One line is chosen from several states by rank. The cases show an officer going before a
// scanning drone, and a hacking lock before the heat.
TEST(MissionTexts, PoliceLine) {
    struct Case {
        const char* name;
        std::uint32_t officer, unit;
        std::optional<kovali::mission_state::HackLock> lock;
        float heat;
        std::uint32_t drone;
        float scan, arrest;
        std::string line;
    };
    const std::string drone = "POLICE DRONE AFTER YOU: outrun it, drive off, or hack it";
    // Arrest progress is capped at 100%, and 12.5% rounds to 13, not to the even 12. A lock of 100
    // s stamped 65.0 has used 35 s at 100.0 and shows 1:05, while one with half a second left no
    // longer shows. Heat starts at 0.05, the least that prints as 0.1, so the line does not read
    // 0.0.
    const std::vector<Case> cases = {
        {"arrest capped", 0, 0, {}, 0, 0, 0, 1.7F, "ARREST 100%: step away, or hit the officer"},
        {"arrest rounds to 0",
         0,
         0,
         {},
         0,
         0,
         0,
         0.004F,
         "ARREST 0%: step away, or hit the officer"},
        {"arrest half away from zero",
         0,
         0,
         {},
         0,
         0,
         0,
         0.125F,
         "ARREST 13%: step away, or hit the officer"},
        {"no arrest, an officer",
         7,
         3,
         {},
         0,
         1,
         0.5F,
         0,
         "OFFICER COMING TO ARREST YOU: get away, or fight (Q, E, Ctrl to guard)"},
        {"scanning",
         0,
         3,
         {},
         0,
         1,
         0.5F,
         0,
         "POLICE SCAN 50%: get away from the drone, or hack it"},
        {"a drone in state 2", 0, 3, {}, 0, 2, 0.5F, 0, drone},
        {"scanning without progress", 0, 3, {}, 0, 1, 0, 0, drone},
        {"locked 65 s", 0, 0, {{100, 65.0}}, 3.0F, 0, 0, 0, "Hacking locked 1:05"},
        {"locked 0.5 s left", 0, 0, {{100, 0.5}}, 0, 0, 0, 0, ""},
        {"a run-out lock gives the heat",
         0,
         0,
         {{10, 0.0}},
         1.3F,
         0,
         0,
         0,
         "Heat 1.3 (police come at 2.0)"},
        {"heat 0.05", 0, 0, {}, 0.05F, 0, 0, 0, "Heat 0.1 (police come at 2.0)"},
        {"heat 0.049", 0, 0, {}, 0.049F, 0, 0, 0, ""},
    };
    // The fields are set directly, so no limit from observe takes part, and the fixed clock of
    // 100.0 makes the lock stamps easy to subtract.
    for (const Case& c : cases) {
        MissionState state;
        state.officer = c.officer;
        state.police_unit = c.unit;
        state.hack_lock = c.lock;
        state.heat = c.heat;
        EXPECT_EQ(state.police_line(100.0, c.drone, c.scan, c.arrest), c.line) << c.name;
    }
}

}  // namespace
