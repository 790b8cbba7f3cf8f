// The objective tracker's cases in their order, the city games block and the mission result
// card with its reason table.
#include "kovali/hud/tracker.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hud_model {

// Prints all four fields so that a failed comparison shows which one differs. Like the next
// operator, it must be in the namespace of the type it prints, or GoogleTest would not find it.
std::ostream& operator<<(std::ostream& os, const Tracker& t) {
    return os << '[' << t.title << "|" << t.line << "|" << t.detail << "|" << t.hint << ']';
}

std::ostream& operator<<(std::ostream& os, const ResultCard& c) {
    return os << '[' << c.label << "|" << c.name << "|" << c.line << "|" << c.detail << ']';
}

}  // namespace hud_model

namespace {

using hud_model::CityGames;
using hud_model::MissionResult;
using hud_model::Objective;
using hud_model::ResultCard;
using hud_model::Tracker;

// A mission of 90.5 s without a pawn. The odd half second makes the rounding of the clock visible,
// and the dot in the banner has to come out as a slash.
hud_model::RunningMission mission(double clock_ms) {
    return {"Heist", 90'500, clock_ms, "Reach the vault · quietly", std::nullopt};
}

// Sets up facts for several sources at once where their order matters, then compares the whole
// tracker, so a line left over from another source would fail.
TEST(HudTracker, CasesInTheirOrder) {
    struct Case {
        std::string name;
        Objective facts;
        Tracker shown;
    };
    std::vector<Case> cases;
    // Each case begins with empty facts, so only what its change sets can reach the tracker.
    auto add = [&](std::string name, auto change, Tracker shown) {
        Objective facts;
        change(facts);
        cases.push_back({std::move(name), facts, std::move(shown)});
    };
    // 300 credits, 75 s left and 412 m to go; the cases expect 1:15 and a distance rounded to 410
    // m.
    const hud_model::HeldJob job{"Courier", "Bring the parcel", "Follow the beacon", 300, 75,
                                 412.0F};
    // Ready now, with the door one metre inside the distance at which a site is tracked.
    const hud_model::NearSite site{"Dock run", "Harbour Tools", 0, 149.0F};

    // 90,500 - 30,000 leaves 60,500 ms, which the clock rounds up to 61 s and shows as 1:01.
    add("a mission with a minute left", [](Objective& f) { f.mission = mission(30'000.0); },
        {"MISSION  1:01", "Heist", "Reach the vault / quietly", ""});
    // The clock is 500 ms past the end, where an unguarded unsigned difference would wrap.
    add("past the mission's end", [](Objective& f) { f.mission = mission(91'000.0); },
        {"MISSION  0:00", "Heist", "Reach the vault / quietly", ""});
    // NaN counts as no time passed, so the full 90.5 s is left and rounds up to 1:31.
    add("a clock not yet known",
        [](Objective& f) { f.mission = mission(std::numeric_limits<double>::quiet_NaN()); },
        {"MISSION  1:31", "Heist", "Reach the vault / quietly", ""});
    add("a pawn with progress",
        [](Objective& f) {
            // The step count joins the title line and the pawn's hint fills the last field, which
            // is empty without a pawn.
            f.mission = mission(30'000.0);
            f.mission->pawn = hud_model::RunningMission::Pawn{2, 5, "Hide in the crates"};
        },
        {"MISSION  1:01", "Heist  2/5", "Reach the vault / quietly", "Hide in the crates"});
    add("a pawn without target",
        [](Objective& f) {
            // Step 2 of a zero target must not appear as 2/0.
            f.mission = mission(30'000.0);
            f.mission->pawn = hud_model::RunningMission::Pawn{2, 0, ""};
        },
        {"MISSION  1:01", "Heist", "Reach the vault / quietly", ""});
    add("a mission before the job",
        [&](Objective& f) {
            f.mission = mission(30'000.0);
            f.job = job;
        },
        {"MISSION  1:01", "Heist", "Reach the vault / quietly", ""});
    // The site alone would be close enough to show, so this also proves that the job comes before
    // it.
    add("a job with a target", [&](Objective& f) { f.job = job, f.site = site; },
        {"COURIER  1:15", "Bring the parcel", "410 m / pays 300 credits", "Follow the beacon"});
    add("a job without target",
        [&](Objective& f) {
            // Without a distance the detail starts directly with the pay, with no slash in front.
            f.job = job;
            f.job->target_distance.reset();
        },
        {"COURIER  1:15", "Bring the parcel", "pays 300 credits", "Follow the beacon"});
    // The unrounded 149 m decides that the site is shown, although its label then reads 150 m.
    add("a site at 149 m", [&](Objective& f) { f.site = site; },
        {"MISSION AT HARBOUR TOOLS", "Dock run",
         "150 m / Walk in, then V at the glowing post at the back", ""});
    add("a resetting site",
        [&](Objective& f) {
            f.site = site;
            f.site->ready_in_s = 40;
        },
        {"MISSION AT HARBOUR TOOLS", "Dock run", "Ready again in 40 s", ""});
    add("a site at 150 m",
        [&](Objective& f) {
            // Exactly 150 m is already too far, so the tracker falls back to the city games.
            f.site = site;
            f.site->door_distance = 150.0F;
        },
        {"CITY GAMES", "Next event soon", "P opens City Games", ""});
    add("a site during a round",
        [&](Objective& f) {
            // Even 3 m from the door the round wins. No venue is given, so the line falls back to
            // the general name.
            f.site = site;
            f.site->door_distance = 3.0F;
            f.games.round_under_way = true;
            f.games.status = "LIVE · You are enrolled";
        },
        {"CITY GAMES", "City game", "LIVE / You are enrolled", ""});
    for (const Case& c : cases)
        EXPECT_EQ(hud_model::objective(c.facts), c.shown) << c.name;
}

TEST(HudTracker, CityGamesBlock) {
    struct Case {
        std::string name;
        CityGames games;
        Tracker shown;
    };
    // Title, distance to the start, whether an event is scheduled, the milliseconds to it and the
    // seconds since that was received. With 412 m it also serves the rows with a round under way.
    const CityGames::Venue venue{"Neon Sprint", 412.0F, true, 125'000, 10.4};
    // The rows without a round separate three states that look alike: an unscheduled venue and a
    // time of 0 both read "soon", but 3,000 ms received 9 s ago is overdue and stays at 0:00. The
    // fields are named in declaration order, which C++ requires of designated initialisers.
    std::vector<Case> cases = {
        {"no venue, no round", {}, {"CITY GAMES", "Next event soon", "P opens City Games", ""}},
        {"next event received 10.4 s ago",
         {.venue = venue},
         {"CITY GAMES", "Next event in 1:55", "P opens City Games", ""}},
        {"not scheduled",
         {.venue = CityGames::Venue{"Neon Sprint", 1.0F, false, 125'000, 0.0}},
         {"CITY GAMES", "Next event soon", "P opens City Games", ""}},
        {"no time given",
         {.venue = CityGames::Venue{"Neon Sprint", 1.0F, true, 0, 0.0}},
         {"CITY GAMES", "Next event soon", "P opens City Games", ""}},
        {"an event already due",
         {.venue = CityGames::Venue{"Neon Sprint", 1.0F, true, 3'000, 9.0}},
         {"CITY GAMES", "Next event in 0:00", "P opens City Games", ""}},
        {"a round to walk to",
         {.status = "ENROLMENT OPEN · P to join", .round_under_way = true, .venue = venue},
         {"CITY GAMES", "Neon Sprint", "ENROLMENT OPEN / P to join / 410 m", ""}},
        {"a joined round leaves the distance out",
         {.status = "LIVE · You are enrolled",
          .round_under_way = true,
          .joined = true,
          .venue = venue},
         {"CITY GAMES", "Neon Sprint", "LIVE / You are enrolled", ""}},
        {"a round without detail nor venue",
         {.status = "ROUND COMPLETE", .round_under_way = true},
         {"CITY GAMES", "City game", "ROUND COMPLETE", ""}},
        {"an untitled venue without start",
         {.status = "A · b · c",
          .round_under_way = true,
          .venue = CityGames::Venue{"", std::nullopt, false, 0, 0.0}},
         {"CITY GAMES", "City game", "A / b / c", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hud_model::city_games(c.games), c.shown) << c.name;
}

TEST(HudTracker, ResultCard) {
    struct Case {
        std::string name;
        MissionResult result;
        ResultCard card;
    };
    // The 4,001 ms until the return are one more than a whole number of seconds, so a rounded-down
    // count would read 4 and not the expected 5.
    const MissionResult complete{
        MissionResult::Outcome::complete, "Heist", 420, 1250, true, "", 4'001, false};
    // Copies the paid result on purpose: the credits and the score remain set, and the failed
    // cards must show neither.
    MissionResult failed = complete;
    failed.outcome = MissionResult::Outcome::failed;
    failed.reason = "SWALLOWED";
    // Takes the result by value, so a change in one row never reaches the shared base or another
    // row.
    auto with = [](MissionResult r, auto change) {
        change(r);
        return r;
    };
    const std::vector<Case> cases = {
        {"paid", complete, {"MISSION COMPLETE", "Heist", "+1,250 credits", "Score 420 of 500"}},
        {"not paid yet",
         with(complete, [](MissionResult& r) { r.paid = false; }),
         {"MISSION COMPLETE", "Heist", "Payment on its way", "Score 420 of 500"}},
        {"still in the mission space, 4,001 ms",
         with(complete, [](MissionResult& r) { r.in_mission_space = true; }),
         {"MISSION COMPLETE", "Heist", "+1,250 credits",
          "Score 420 of 500 / Back to the shop in 5 s"}},
        {"still in the mission space, 4,000 ms",
         with(complete,
              [](MissionResult& r) {
                  // An exact number of seconds must not be rounded up, so 4,000 ms reads 4. The
                  // negative score is printed as it is, without being raised to 0.
                  r.in_mission_space = true;
                  r.returns_in_ms = 4'000;
                  r.score = -3;
              }),
         {"MISSION COMPLETE", "Heist", "+1,250 credits",
          "Score -3 of 500 / Back to the shop in 4 s"}},
        {"failed",
         failed,
         {"MISSION FAILED", "Heist", "The plasma reached you.",
          "The terminal will let you try again shortly."}},
        {"failed in the mission space",
         with(failed, [](MissionResult& r) { r.in_mission_space = true; }),
         {"MISSION FAILED", "Heist", "The plasma reached you.", "Back to the shop in 5 s"}},
        {"no result", with(complete, [](MissionResult& r) { r.outcome = {}; }), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hud_model::result_card(c.result), c.card) << c.name;
}

// The lower-case "left" shows that the match is exact, and the unknown and empty reasons both end
// in the general sentence, so a failed card always has one.
TEST(HudTracker, FailureReasons) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LEFT", "You left the mission."},
        {"DOWN", "Your health ran out."},
        {"FELL", "You fell."},
        {"CAUGHT", "Seen three times."},
        {"SWALLOWED", "The plasma reached you."},
        {"TIME_EXPIRED", "Out of time."},
        {"EATEN", "The run ended."},
        {"", "The run ended."},
        {"left", "The run ended."},
    };
    for (const auto& [reason, text] : cases)
        EXPECT_EQ(hud_model::failure_text(reason), text) << reason;
}

}  // namespace
