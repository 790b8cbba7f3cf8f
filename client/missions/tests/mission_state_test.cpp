// The mission mirror: what one update keeps, the view's serial and fade, the notice's life and
// the queries the HUD, keys and jobs panel read.
#include "kovali/missions/mission_state.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/mission_fixtures.hpp"

namespace {

using kovali::MissionState;
using mission_test::offer;
using mission_test::site;
using mission_test::view_json;
using protocol::MissionUpdate;

// Stands in for a broken number from the server. NaN compares unequal even to itself, so the tests
// check what the state kept, or that an entry is gone, and don't look for the NaN.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Keeps the order of the stored sites, so comparing the result with a list checks which sites were
// dropped and that the rest kept their order.
std::vector<std::string> ids(const MissionState& state) {
    std::vector<std::string> out;
    for (const auto& s : state.sites)
        out.push_back(s.mission_id);
    return out;
}

// Builds the expected ids from their numbers: {1, 3} gives "m1", "m3", the same form the test
// gives its sites.
std::vector<std::string> numbered(std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers)
        out.push_back("m" + std::to_string(n));
    return out;
}

// The order of the two steps is the point here: sites with a non-finite place are removed first
// and the cap of 16 is applied to what is left. Capping first would let broken sites use up places
// that good ones further down the list could have had.
TEST(MissionObserve, SitesDropBeforeTheCap) {
    MissionUpdate update;
    for (int i = 1; i <= 20; ++i)
        update.sites.push_back(site("m" + std::to_string(i), {0, 0, 0}));
    MissionState state;
    // Passes a copy, because the same update is altered and sent again below; only the last call
    // may move from it.
    state.observe(MissionUpdate{update}, 1.0);
    EXPECT_EQ(ids(state), numbered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    // Index 1 is m2 and index 5 is m6. One breaks only the door and the other only the terminal,
    // so either position is enough to drop a site.
    update.sites[1].door_y = inf;
    update.sites[5].terminal_x = nan;
    state.observe(std::move(update), 2.0);
    // Of 20 sites 18 are finite, and the first 16 of those end at m18. With the cap applied first,
    // only 14 would be left, ending at m16.
    EXPECT_EQ(ids(state), numbered({1, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(state.sites[0].terminal, (glm::vec3{0, 0, 0}));
}

TEST(MissionObserve, OffersNeedAPriceAndAFinitePlace) {
    MissionUpdate update;
    // Price 1 is the smallest that is kept; 0 and -5 are dropped. "far" has a good price, so only
    // its NaN place can be what removes it.
    update.offers = {offer("zero", 0, {0, 0, 0}), offer("minus", -5, {0, 0, 0}),
                     offer("one", 1, {0, 0, 0}), offer("far", 3, {nan, 0, 0})};
    MissionState state;
    state.observe(std::move(update), 1.0);
    ASSERT_EQ(state.offers.size(), 1u);
    EXPECT_EQ(state.offers[0].item_id, "one");
    EXPECT_EQ(state.offers[0].price, 1);
}

TEST(MissionObserve, PhaseTextsExactly) {
    // The text has to match to the letter: a capital or a trailing space gives phase 0, the same
    // as no text at all.
    const std::vector<std::pair<std::string, int>> cases = {
        {"active", 1}, {"complete", 2}, {"failed", 3}, {"Active", 0}, {"", 0}, {"active ", 0}};
    for (const auto& [text, phase] : cases) {
        MissionUpdate update;
        update.phase = text;
        MissionState state;
        // Starts from a phase other than 0, so the unknown texts show that an update resets the
        // phase rather than leaving the old one standing.
        state.phase = 2;
        state.observe(std::move(update), 1.0);
        EXPECT_EQ(state.phase, phase) << '"' << text << '"';
    }
}

// One view text sent while a stage view is already held, and whether a view is still held
// afterwards.
struct ViewCase {
    const char* name;
    std::string json;
    bool kept;
};

// A view text that cannot be used counts as no view. It removes the one held from the update
// before, so the state does not go on showing a stage the server no longer describes. The length
// limit includes 65,536 bytes itself.
TEST(MissionObserve, ViewLengthAndReading) {
    const std::vector<ViewCase> cases = {
        {"65,536 bytes", view_json(false, 65'536), true},
        {"65,537 bytes", view_json(false, 65'537), false},
        {"bad JSON", view_json(false).substr(0, 40), false},
        {"trailing characters", view_json(false) + "x", false},
        {"the array form", mission_test::array_view_json(), false},
        {"empty", "", false},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        MissionState state;
        MissionUpdate first;
        first.view_json = view_json(false);
        // Puts a stage view in place at 1.0, which raises the serial to 1 and starts a fade.
        // Without it the cases below could not tell a view that was dropped from one that was
        // never there.
        state.observe(std::move(first), 1.0);
        ASSERT_TRUE(state.view);
        MissionUpdate next;
        next.view_json = c.json;
        state.observe(std::move(next), 2.0);
        EXPECT_EQ(state.view.has_value(), c.kept);
        EXPECT_EQ(state.fade_start, c.kept ? 1.0 : 2.0) << "leaving the stage starts the fade";
        // Losing a view does not raise the serial, and neither does replacing it directly; it goes
        // up when a view arrives while none is held.
        EXPECT_EQ(state.view_serial, 1u);
    }
}

// Serial and fade follow different rules. The serial rises when a view arrives after none, whether
// city or stage. The fade restarts when the player enters or leaves a stage, so a city view alone
// never starts one.
TEST(MissionObserve, ViewSerialAndFade) {
    // The serial and fade start expected after this update. The steps of one run share a
    // MissionState, so a step's result depends on the steps before it.
    struct Step {
        std::string json;
        double now;
        std::uint64_t serial;
        std::optional<double> fade_start;
    };
    // The last run shows both rules: a stage at 1.0 gives serial 1 and fade 1.0, no view at 2.0
    // keeps serial 1 but moves the fade to 2.0, and a stage at 3.0 gives serial 2 and fade 3.0.
    const std::vector<std::pair<const char*, std::vector<Step>>> runs = {
        {"a city view raises the serial without a fade",
         {{view_json(true), 1.0, 1, std::nullopt}, {view_json(true), 2.0, 1, std::nullopt}}},
        {"a stage view raises the serial and fades, repeats change neither",
         {{view_json(false), 1.0, 1, 1.0},
          {view_json(false), 2.0, 1, 1.0},
          {view_json(false), 3.0, 1, 1.0}}},
        {"city to stage fades without a new serial",
         {{view_json(true), 1.0, 1, std::nullopt}, {view_json(false), 2.0, 1, 2.0}}},
        {"a new run after none counts again",
         {{view_json(false), 1.0, 1, 1.0}, {"", 2.0, 1, 2.0}, {view_json(false), 3.0, 2, 3.0}}},
    };
    for (const auto& [name, steps] : runs) {
        SCOPED_TRACE(name);
        MissionState state;
        for (const Step& step : steps) {
            MissionUpdate update;
            update.view_json = step.json;
            state.observe(std::move(update), step.now);
            EXPECT_EQ(state.view_serial, step.serial) << "at " << step.now;
            EXPECT_EQ(state.fade_start, step.fade_start) << "at " << step.now;
        }
    }
}

TEST(MissionObserve, ClampedNumbers) {
    // Finite values are clamped, grapple to 0..120 and heat to 0..4. Infinity is not treated as a
    // very large number: it gives 0 like NaN, not the upper limit.
    const std::vector<std::tuple<float, float, float, float>> cases = {
        // grapple in, grapple kept, heat in, heat kept
        {150.0F, 120.0F, 5.5F, 4.0F}, {-3.0F, 0.0F, -1.0F, 0.0F},   {nan, 0.0F, nan, 0.0F},
        {inf, 0.0F, -inf, 0.0F},      {42.5F, 42.5F, 1.25F, 1.25F},
    };
    for (const auto& [grapple, grapple_kept, heat, heat_kept] : cases) {
        MissionUpdate update;
        update.grapple_range = grapple;
        update.heat = heat;
        MissionState state;
        state.observe(std::move(update), 1.0);
        EXPECT_EQ(state.grapple_range, grapple_kept) << grapple;
        EXPECT_EQ(state.heat, heat_kept) << heat;
    }
}

TEST(MissionObserve, VisaLockJobAirAndCaps) {
    MissionUpdate update;
    // The visa ran out 60 s before the server's own clock. The remaining time must stop at 0 and
    // not wrap round to a huge unsigned number.
    update.visa_expires_at = 100;
    update.server_now = 160;
    update.visa_days = 7;
    update.hack_locked_seconds = 30;
    for (std::uint32_t i = 1; i <= 6; ++i)
        update.crew.push_back(i);
    for (int i = 0; i < 10; ++i)
        update.boosts.push_back({"b" + std::to_string(i), 10});
    for (int i = 0; i < 10; ++i)
        update.job_offers.push_back({"j" + std::to_string(i), "", "", ""});
    // Pad 0 has a NaN place, so 33 of the 34 pads are good and the cap of 32 keeps ids 1 to 32.
    for (std::uint32_t i = 0; i < 34; ++i)
        update.air_pads.push_back({.id = i, .x = i == 0 ? nan : 0.0F});
    update.air = protocol::AirRide{.remaining_m = inf};
    update.job = protocol::JobStatus{.job = "courier", .x = 1, .y = 2, .z = 3};
    MissionState state;
    state.observe(MissionUpdate{update}, 5.0);
    ASSERT_TRUE(state.visa);
    EXPECT_EQ(state.visa->remaining, 0u);
    // The local time of the update is stored beside the server's seconds, since later countdowns
    // are measured from it.
    EXPECT_EQ(state.visa->at, 5.0);
    EXPECT_EQ(state.visa->days, 7u);
    ASSERT_TRUE(state.hack_lock);
    EXPECT_EQ(state.hack_lock->seconds, 30u);
    EXPECT_EQ(state.hack_lock->at, 5.0);
    EXPECT_EQ(state.crew, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(state.boosts.size(), 8u);
    ASSERT_EQ(state.job_offers.size(), 8u);
    EXPECT_EQ(state.job_offers[7].id, "j7");
    ASSERT_EQ(state.air_pads.size(), 32u);
    EXPECT_EQ(state.air_pads[0].id, 1u) << "the NaN pad is dropped before the cap";
    EXPECT_FALSE(state.air);
    ASSERT_TRUE(state.job);
    EXPECT_EQ(state.job->at, 5.0);

    // A server time of 0 means there is nothing to measure the visa against, so it goes even
    // though the expiry is still set. A lock of 0 seconds is stored as no lock.
    update.server_now = 0;
    update.hack_locked_seconds = 0;
    update.job->x = nan;
    update.air->remaining_m = 12.0F;
    state.observe(std::move(update), 6.0);
    EXPECT_FALSE(state.visa);
    EXPECT_FALSE(state.hack_lock);
    EXPECT_FALSE(state.job) << "a NaN target drops the whole job";
    EXPECT_TRUE(state.air);
}

// The notice is stamped 10.0 and lasts 4.5 s, so it shows at 14.4 and is gone at 14.5. Updates
// with an empty or unknown code neither replace it nor restart its time, though they do move
// updated_at.
TEST(MissionObserve, NoticeLastsItsOwnTime) {
    MissionState state;
    MissionUpdate full;
    full.code = "FULL";
    state.observe(std::move(full), 10.0);
    MissionUpdate empty;
    state.observe(std::move(empty), 12.0);
    MissionUpdate unknown;
    unknown.code = "full";
    state.observe(std::move(unknown), 13.0);
    EXPECT_EQ(state.notice(14.4), "Every mission space is in use. Try again shortly.");
    EXPECT_EQ(state.notice(14.5), std::nullopt);
    EXPECT_TRUE(state.reply_notice) << "an expired notice stays stored";
    EXPECT_EQ(state.updated_at, 13.0);
}

// Code that remembers the last serial it saw would miss a new view if clearing set the count back
// to 0, because the next view would be number 1 again. The view itself is cleared, so the city
// view that follows counts as new and gives 2.
TEST(MissionObserve, ClearKeepsTheSerial) {
    MissionState state;
    MissionUpdate update;
    update.view_json = view_json(false);
    update.sites.push_back(site("a", {0, 0, 0}));
    update.code = "BUSY";
    update.phase = "active";
    state.observe(std::move(update), 1.0);
    state.clear();
    EXPECT_EQ(state.view_serial, 1u);
    EXPECT_TRUE(state.sites.empty());
    EXPECT_FALSE(state.view);
    EXPECT_FALSE(state.reply_notice);
    EXPECT_FALSE(state.fade_start);
    EXPECT_EQ(state.phase, 0);
    MissionUpdate again;
    again.view_json = view_json(true);
    state.observe(std::move(again), 2.0);
    EXPECT_EQ(state.view_serial, 2u);
}

// Time is taken off in whole elapsed seconds: at 103.9 three have passed, leaving 7 and 1. At
// 104.0 Luck reaches 0 and leaves the list. A clock earlier than the update takes nothing off.
TEST(MissionQueries, BoostsCountDown) {
    MissionState state;
    MissionUpdate update;
    update.boosts = {{"Speed", 10}, {"Luck", 4}};
    state.observe(std::move(update), 100.0);
    using B = kovali::mission_state::Boost;
    EXPECT_EQ(state.boosts_now(99.0), (std::vector<B>{{"Speed", 10}, {"Luck", 4}}));
    EXPECT_EQ(state.boosts_now(103.9), (std::vector<B>{{"Speed", 7}, {"Luck", 1}}));
    EXPECT_EQ(state.boosts_now(104.0), (std::vector<B>{{"Speed", 6}}));
    EXPECT_EQ(state.boosts_now(110.0), std::vector<B>{});
}

TEST(MissionQueries, FadeSteps) {
    MissionState state;
    EXPECT_EQ(state.fade(3.0), 0.0F);
    state.fade_start = 10.0;
    const std::vector<std::pair<double, float>> cases = {
        {9.9, 0.0F}, {10.0, 1.0F}, {10.2, 1.0F}, {10.575, 0.5F}, {10.9, 0.0F}, {12.0, 0.0F}};
    // Compared with a tolerance, because 10.575 - 10.0 is not exact in binary.
    for (const auto& [now, level] : cases)
        EXPECT_NEAR(state.fade(now), level, 1e-5) << now;
    EXPECT_EQ(state.fade(std::numeric_limits<double>::quiet_NaN()), 0.0F) << "a NaN clock";
}

// Terminals and offers are both searched in list order and the first in reach wins, so the order
// of an update decides between overlapping places. Height is tested apart from the horizontal
// distance.
TEST(MissionQueries, TerminalsAndOffers) {
    MissionState state;
    MissionUpdate update;
    update.sites = {site("first", {2, 0, 0}), site("second", {0, 0, 0}), site("high", {0, 10, 0})};
    update.offers = {offer("near", 5, {4.6F, 0, 0}), offer("later", 5, {0, 0, 0})};
    state.observe(std::move(update), 1.0);
    struct Case {
        glm::vec3 point;
        const char* terminal;
        const char* offer;
    };
    // "near" is 4.6 m from the origin and still beats "later", which is right there. From (0, 0,
    // 3) it is about 5.5 m away and out of reach, so "later" is found.
    const std::vector<Case> cases = {
        {{0, 0, 0}, "first", "near"},  // overlapping terminals: the earlier wins, not the nearest
        {{-1.0F, 0, 0}, "first", "later"},  // 3.0 m horizontally is in reach
        {{-1.01F, 0, 0}, "second", "later"},
        {{0, 0, 3.0F}, "second", "later"},
        {{0, 7.0F, 0}, "", ""},  // 3.0 m vertically is out of reach
        {{0, 2.99F, 0}, "first", "near"},
        {{20, 0, 0}, "", ""},
    };
    for (const Case& c : cases) {
        const auto* terminal = state.at_terminal(c.point);
        const auto* offer_here = state.offer_at(c.point);
        EXPECT_EQ(terminal ? terminal->mission_id : "", c.terminal)
            << c.point.x << " " << c.point.y;
        EXPECT_EQ(offer_here ? offer_here->item_id : "", c.offer) << c.point.x << " " << c.point.y;
    }
    // Holding a view of either kind hides the terminals but leaves the offers, so a player in a
    // mission can still buy but not start another.
    for (bool city : {false, true}) {
        MissionState held = state;
        held.view = *kovali_gameplay::read_mission_view(view_json(city));
        EXPECT_EQ(held.at_terminal({0, 0, 0}), nullptr) << "city " << city;
        ASSERT_NE(held.offer_at({0, 0, 0}), nullptr) << "city " << city;
    }
}

// The doors are measured, not the terminals: all three terminals are at the origin, and a search
// by terminal would return "far" as the first of them.
TEST(MissionQueries, NearestDoorTiesToTheEarlier) {
    MissionState state;
    EXPECT_FALSE(state.nearest({0, 0, 0}));
    MissionUpdate update;
    update.sites = {site("far", {0, 0, 0}, {9, 0, 0}), site("east", {0, 0, 0}, {3, 50, 0}),
                    site("west", {0, 0, 0}, {-3, 0, 0})};
    state.observe(std::move(update), 1.0);
    const auto nearest = state.nearest({0, 0, 0});
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->site->mission_id, "east") << "height does not count, ties keep the first";
    EXPECT_FLOAT_EQ(nearest->distance, 3.0F);
    // From x = 100 the doors are 91, 97 and 103 m away, and the closest is still returned.
    EXPECT_EQ(state.nearest({100, 0, 0})->site->mission_id, "far") << "no distance limit";
}

// The seconds run down from the time of the update and stop at 0: at 60.0 ten have passed and 55
// are left, while at 200.0 the 150 passed are more than the 65 given.
TEST(MissionQueries, JobTaskAndTarget) {
    MissionState state;
    EXPECT_FALSE(state.job_task(0.0));
    EXPECT_FALSE(state.job_target());
    MissionUpdate update;
    update.job = protocol::JobStatus{
        .job = "courier", .has_task = true, .x = 1, .y = 2, .z = 3, .seconds_left = 65};
    state.observe(MissionUpdate{update}, 50.0);
    EXPECT_FALSE(state.job_target()) << "has_target clear";
    ASSERT_TRUE(state.job_task(50.5));
    EXPECT_EQ(state.job_task(50.5)->seconds_left, 65u);
    EXPECT_EQ(state.job_task(60.0)->seconds_left, 55u);
    EXPECT_EQ(state.job_task(200.0)->seconds_left, 0u);
    EXPECT_EQ(state.job_task(10.0)->seconds_left, 65u) << "a clock behind counts no time";

    update.job->has_target = true;
    state.observe(MissionUpdate{update}, 51.0);
    EXPECT_EQ(state.job_target(), (glm::vec3{1, 2, 3}));
    // has_target is still set here. The target needs both flags, so without a task there is
    // nothing to point at.
    update.job->has_task = false;
    state.observe(std::move(update), 52.0);
    EXPECT_FALSE(state.job_target());
    EXPECT_FALSE(state.job_task(52.0));
}

}  // namespace
