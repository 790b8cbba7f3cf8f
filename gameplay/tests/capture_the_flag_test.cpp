/*
 * Tests the two-team flag game by placing bodies and flags directly, ticking at exact times and
 * reading flags, scores, texts and events. Most rules are tried one millisecond before and at
 * their limit, which works because the state stores the moment something began and compares it
 * with the tick's time. Team 0 is cyan with its base at z = 24, team 1 is magenta at z = -24, and
 * an entry in the flag list belongs to the team whose flag it is, not to its carrier. Further
 * groups cover the guard drones, the route and guide, the drawn scene and the refusal of bad
 * saves.
 */
#include "kovali/gameplay/show/capture_the_flag.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <chrono>
#include <cmath>
#include <string>
#include <variant>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/teams.hpp"
#include "support/hostile_saves.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::capture_the_flag {
namespace {

using testing::Stand;

// In milliseconds; the timeout test calls the time limit at exactly this moment.
constexpr std::uint64_t kDuration = 150000;

// The first place of a team's row behind its base.
constexpr float kRowStart = -3.5f * 2.4f;

// A show with placed bodies; pawn ids from 1, odd ids on team 0 and even ids on team 1.
struct Match {
    State s = State::make(11);
    Stand stand;

    Pawn& add(Vec3 pos) { return stand.add(pos); }
    // Ids count from 1 and the list from 0, so pawn(1) is the first body added.
    Pawn& pawn(std::uint32_t id) { return stand.pawns[id - 1]; }
    // The default step of 1 ms keeps movement over time negligible, so the chosen positions and
    // times decide the outcome.
    void tick(std::uint64_t t, std::uint64_t dt = 1) {
        World w = stand.at(t, dt, kDuration);
        s.tick(w);
    }
    // Keeps the order in which the events were sent, so a test can check who finished and in what
    // order at once.
    std::vector<std::uint32_t> finished() const {
        std::vector<std::uint32_t> out;
        for (const Event& e : stand.cmds.events) {
            if (const auto* f = std::get_if<Finished>(&e))
                out.push_back(f->id);
        }
        return out;
    }
};

// Pawn 1 (team 0) at the enemy base, pawn 2 (team 1) far from everything.
Match at_enemy_base() {
    // The two bodies are over 40 m apart, so the taker cannot be tagged while a test repeats the
    // take.
    Match m;
    m.add({0.0f, 0.1f, -24.0f});
    m.add({-20.0f, 0.1f, 20.0f});
    return m;
}

// A row has eight places 2.4 m apart, from -8.4 to 8.4. The argument counts bodies from 0 and its
// lowest bit gives the team: 3 is the second place of team 1, and 17 is its ninth, which wraps
// round to the first.
TEST(CaptureTheFlagRules, OpensWithThePhaseFromTheSeedAndBothFlagsHome) {
    const State s = State::make(11);
    EXPECT_EQ(s.phase, kit::unit(11, 1) * 6.2831855f);
    EXPECT_EQ(s.flags[0], Flag{});
    EXPECT_EQ(s.flags[1], Flag{});
    EXPECT_EQ(s.spawn(0), (Vec3{kRowStart, 0.1f, 27.5f}));
    EXPECT_EQ(s.spawn(3), (Vec3{-2.5f * 2.4f, 0.1f, -27.5f}));
    EXPECT_EQ(s.spawn(17), (Vec3{kRowStart, 0.1f, -27.5f}));
}

TEST(CaptureTheFlagRules, RewardsOnlyTheFirstFiveTakesFromTheBase) {
    Match m = at_enemy_base();
    std::vector<std::int64_t> gains;
    for (std::uint64_t i = 0; i < 7; ++i) {
        const std::int64_t before = m.pawn(1).score;
        m.tick(1000 + 10 * i);
        ASSERT_EQ(m.s.flags[1].state, kCarried) << i;
        ASSERT_EQ(m.s.flags[1].by, 1u);
        gains.push_back(m.pawn(1).score - before);
        // Puts the flag home by hand for the next take. The number of rewarded takes survives
        // this, so it is not kept in the flag; otherwise all seven takes would pay.
        m.s.flags[1] = Flag{};
    }
    EXPECT_EQ(gains, (std::vector<std::int64_t>{10, 10, 10, 10, 10, 0, 0}));
    // A dropped flag picked up pays nothing.
    Match dropped = at_enemy_base();
    // A flag reads state, carrier, place and the time the state began. This one lies right where
    // pawn 1 stands, so the next tick picks it up.
    dropped.s.flags[1] = Flag{kDropped, 0, {0.0f, 0.0f, -24.0f}, 900};
    dropped.tick(1000);
    EXPECT_EQ(dropped.s.flags[1].state, kCarried);
    EXPECT_EQ(dropped.pawn(1).score, 0);
    EXPECT_EQ(std::get<0>(dropped.s.notice), kTaken);
    EXPECT_EQ(dropped.s.banner(1000), "MAGENTA FLAG TAKEN");
}

// Milliseconds after the start of the rule under test, and whether it has taken effect by then;
// the return test uses it too.
struct TagCase {
    std::uint64_t after;
    bool tags;
};

// The flag is taken at 1000 with an opponent 1 m away, so the tag can only wait for the protected
// second: nothing at 1999, a tag at 2000.
TEST(CaptureTheFlagRules, ATagAfterTheFirstSecondDropsTheFlagAndSendsTheCarrierHome) {
    for (const TagCase c : {TagCase{999, false}, TagCase{1000, true}}) {
        Match m;
        m.add({0.0f, 0.1f, -24.0f});
        m.add({1.0f, 0.1f, -24.0f});
        m.tick(1000);
        ASSERT_EQ(m.s.flags[1].state, kCarried);
        const std::uint64_t t = 1000 + c.after;
        m.tick(t);
        if (!c.tags) {
            EXPECT_EQ(m.s.flags[1].state, kCarried);
            continue;
        }
        // The flag lies where the carrier stood, lowered to the deck. The place has to be read
        // before the carrier is moved home, or the flag would drop at its spawn.
        EXPECT_EQ(m.s.flags[1], (Flag{kDropped, 0, {0.0f, 0.0f, -24.0f}, t}));
        EXPECT_EQ(m.pawn(1).pos, (Vec3{kRowStart, 0.1f, 27.5f}));
        EXPECT_EQ(m.pawn(1).frozen_until, t + 800);
        EXPECT_EQ(m.pawn(1).hint, "Tagged · the flag is down");
        EXPECT_EQ(m.pawn(2).score, 15);
        EXPECT_EQ(m.s.notice, std::make_tuple(kDown, std::uint8_t{1}, t + 2500));
        // A notice ends at its stored time, not after it: 2499 ms later the text still shows, and
        // at 2500 the score line is back.
        EXPECT_EQ(m.s.banner(t + 2499), "Carrier down · MAGENTA flag on the ground");
        EXPECT_EQ(m.s.banner(t + 2500), "CYAN 0 – 0 MAGENTA · first to 3");
    }
}

// Pawn 2 stands on its own team's flag and pawn 1 is far off, so only the time since the drop at
// 1000 counts.
TEST(CaptureTheFlagRules, OwnTeamReturnsADroppedFlagAfter1200Ms) {
    for (const TagCase c : {TagCase{1199, false}, TagCase{1200, true}}) {
        Match m;
        m.add({20.0f, 0.1f, 20.0f});
        m.add({5.0f, 0.1f, -10.0f});
        m.s.flags[1] = Flag{kDropped, 0, {5.0f, 0.0f, -10.0f}, 1000};
        m.tick(1000 + c.after);
        EXPECT_EQ(m.s.flags[1].state, c.tags ? kHome : kDropped) << c.after;
        EXPECT_EQ(m.pawn(2).score, c.tags ? 10 : 0);
        if (c.tags) {
            EXPECT_EQ(m.s.banner(1000 + c.after), "MAGENTA flag returned");
        }
    }
}

// The flag's state at the start, the time that passes and the state expected then.
struct TimerCase {
    std::uint8_t state;
    std::uint64_t after;
    std::uint8_t then;
};

// Both bodies stand away from the flags and bases, so nobody can pick up, return or capture, and
// the timers alone act. From 1100 a dropped flag goes home at 7100 and a carried one at 21100.
TEST(CaptureTheFlagRules, FlagsReturnAfterLyingSixSecondsOrBurningTwenty) {
    for (const TimerCase c :
         {TimerCase{kDropped, 5999, kDropped}, TimerCase{kDropped, 6000, kHome},
          TimerCase{kCarried, 19999, kCarried}, TimerCase{kCarried, 20000, kHome}}) {
        Match m;
        m.add({20.0f, 0.1f, 10.0f});
        m.add({-20.0f, 0.1f, 20.0f});
        // A dropped flag needs a place but no carrier, a carried one a carrier but no place; both
        // start their timer at 1100.
        m.s.flags[1] = c.state == kDropped ? Flag{kDropped, 0, {5.0f, 0.0f, 10.0f}, 1100}
                                           : Flag{kCarried, 1, {}, 1100};
        m.tick(1100 + c.after);
        EXPECT_EQ(m.s.flags[1].state, c.then) << c.after;
        if (c.state == kCarried && c.then == kHome) {
            EXPECT_EQ(m.pawn(1).hint, "The flag burned out · it is back at its base");
        }
    }
}

// Pawn 1 stands at its own base with the enemy flag for both ticks. It scores only in the second,
// once its own flag is back, and keeps its load until then.
TEST(CaptureTheFlagRules, CapturesOnlyWithTheOwnFlagHome) {
    Match m;
    m.add({0.0f, 0.1f, 24.0f});
    m.add({-5.0f, 0.1f, -15.0f});
    m.s.flags[1] = Flag{kCarried, 1, {}, 1000};
    m.s.flags[0] = Flag{kCarried, 2, {}, 1000};
    m.s.safe_until[2] = 99999;
    m.tick(2000);
    EXPECT_EQ(m.s.caps[0], 0);
    EXPECT_EQ(m.s.flags[1].state, kCarried);
    m.s.flags[0] = Flag{};
    m.tick(2001);
    EXPECT_EQ(m.s.caps[0], 1);
    EXPECT_EQ(m.s.flags[1], Flag{});
    EXPECT_EQ(m.pawn(1).score, 80);
    // A capture notice stays for 3500 ms, from 2001 to 5501, longer than the 2500 ms of a drop or
    // a return.
    EXPECT_EQ(m.s.notice, std::make_tuple(kCapture, std::uint8_t{0}, std::uint64_t{5501}));
    EXPECT_EQ(m.s.banner(2001), "CYAN CAPTURE · 1 – 0");
}

// The scorer goes from 100 to 330: 80 for the capture and 150 for the win. Its teammate gets 30
// and 150, which makes 280, and the other side gets nothing. Losers finish as well.
TEST(CaptureTheFlagRules, TheThirdCaptureWinsAndEndsTheShow) {
    Match m;
    m.add({0.0f, 0.1f, 24.0f});
    m.add({-5.0f, 0.1f, -15.0f});
    m.add({10.0f, 0.1f, 10.0f});
    for (std::uint32_t id = 1; id <= 3; ++id)
        m.pawn(id).score = 100;
    m.s.caps = {2, 0};
    m.s.flags[1] = Flag{kCarried, 1, {}, 1000};
    m.tick(2000);
    EXPECT_EQ(m.s.caps[0], 3);
    EXPECT_TRUE(m.s.ended);
    EXPECT_EQ(m.pawn(1).score, 330);
    EXPECT_EQ(m.pawn(3).score, 280);
    EXPECT_EQ(m.pawn(2).score, 100);
    EXPECT_EQ(m.finished(), (std::vector<std::uint32_t>{1, 2, 3}));
    const State before = m.s;
    // Pawn 2 now stands at the enemy base with the flag at home, which would be a take in a
    // running match. The state staying equal shows that nothing is played after the end.
    m.pawn(2).pos = {0.0f, 0.1f, 24.0f};
    m.tick(2250, 250);
    EXPECT_EQ(m.s, before);
    EXPECT_EQ(m.s.banner(9000), "CYAN 3 – 0 MAGENTA · first to 3");
}

struct TimeoutCase {
    std::array<std::uint8_t, 2> caps;
    std::array<std::int64_t, 2> scores;
};

// The 150 for winning goes to the side with more captures, however small its lead. At 1 to 1
// nobody gets it, but everyone still finishes.
TEST(CaptureTheFlagRules, TheTimeLimitRewardsOnlyTheTeamAhead) {
    for (const TimeoutCase c : {TimeoutCase{{1, 1}, {0, 0}}, TimeoutCase{{0, 2}, {0, 150}},
                                TimeoutCase{{2, 1}, {150, 0}}}) {
        Match m;
        m.add({0.0f, 0.1f, 10.0f});
        m.add({0.0f, 0.1f, -10.0f});
        m.s.caps = c.caps;
        World w = m.stand.at(kDuration, 50, kDuration);
        m.s.timeout(w);
        EXPECT_EQ(m.pawn(1).score, c.scores[0]);
        EXPECT_EQ(m.pawn(2).score, c.scores[1]);
        EXPECT_EQ(m.finished(), (std::vector<std::uint32_t>{1, 2}));
    }
}

// fell acts on the id it is given and not on the height, so pawn 3 is sent home although it stands
// at 0.1. Unlike a tag, the fall brings the flag home at once and costs no frozen time.
TEST(CaptureTheFlagRules, AFallWithTheFlagSendsItHomeWithoutAFreeze) {
    Match m;
    m.add({3.0f, -12.0f, 0.0f});
    m.add({1.0f, 0.1f, 0.0f});
    m.add({3.0f, 0.1f, 0.0f});
    m.s.flags[1] = Flag{kCarried, 3, {}, 1000};
    World w = m.stand.at(3000, 50, kDuration);
    m.s.fell(w, 3);
    EXPECT_EQ(m.s.flags[1], Flag{});
    EXPECT_EQ(m.s.notice, std::make_tuple(kReturned, std::uint8_t{1}, std::uint64_t{5500}));
    EXPECT_EQ(m.pawn(3).pos, (Vec3{-2.5f * 2.4f, 0.1f, 27.5f}));  // second of team 0
    EXPECT_EQ(m.pawn(3).frozen_until, 0u);
    EXPECT_TRUE(m.stand.cmds.fx.empty());
}

// The number of drones is 3 plus the captures, at most 5, so 7 captures still give 5. A body that
// is not present does not count as a player, and as soon as one is present the drones are gone on
// the next tick.
TEST(CaptureTheFlagGuards, GuardAnEmptyTeamWithThreeToFiveDrones) {
    for (const auto& [caps, wanted] :
         std::vector<std::pair<std::uint8_t, std::size_t>>{{0, 3}, {1, 4}, {2, 5}, {7, 5}}) {
        Match m;
        m.add({0.0f, 0.1f, 28.0f});
        m.add({0.0f, 0.1f, -10.0f}).present = false;
        m.s.caps = {caps, 0};
        m.tick(1000);
        ASSERT_EQ(m.s.drones.size(), wanted) << int(caps);
        for (std::size_t i = 0; i < wanted; ++i) {
            EXPECT_EQ(m.s.drones[i].team, 1);
            // Numbered from 0 without gaps, as each drone's number goes into finding its place on
            // the patrol.
            EXPECT_EQ(m.s.drones[i].n, i);
        }
        EXPECT_EQ(m.s.banner(1000),
                  fmt::format("Captures {}/3 · the guards speed up with every one", int(caps)));
        m.pawn(2).present = true;
        m.tick(1001);
        EXPECT_TRUE(m.s.drones.empty());
    }
}

TEST(CaptureTheFlagGuards, ACaughtCarrierSendsTheFlagHome) {
    Match m;
    m.add({1.0f, 0.1f, -24.0f});
    m.add({0.0f, 0.1f, -10.0f}).present = false;
    // Asks where the first guard of team 1 will be at 1000 and puts the carrier there. No drone
    // exists before the tick, so it has to be placed and make its catch within the same one.
    const Vec3 slot = m.s.patrol(1, 0, 1000);
    m.pawn(1).pos = {slot.x, 0.1f, slot.z};
    m.s.flags[1] = Flag{kCarried, 1, {}, 500};
    m.tick(1000);
    // A guard's catch sends the flag straight home, while a tag by a player leaves it on the
    // ground.
    EXPECT_EQ(m.s.flags[1], Flag{});
    EXPECT_EQ(m.pawn(1).pos.z, 27.5f);
    EXPECT_EQ(m.pawn(1).hint, "Caught by a guard drone · back to base");
}

// Where the carrier was when lost, and where the flag must come to rest.
struct DropCase {
    Vec3 at;
    Vec3 lies;
};

// The platforms' top is at 2.6, so a flag lost over one stays up there. At x = 21.1 the spot is
// just past the edge and the flag lies on the deck at 0. Places outside the deck are pulled in to
// 28, or nobody could reach the flag.
TEST(CaptureTheFlagRules, ALostFlagLiesOnThePlatformOrInsideTheDeck) {
    for (const DropCase c : {DropCase{{17.0f, 2.7f, 0.0f}, {17.0f, 2.6f, 0.0f}},
                             DropCase{{-21.0f, 2.7f, 4.0f}, {-21.0f, 2.6f, 4.0f}},
                             DropCase{{21.1f, 0.1f, 0.0f}, {21.1f, 0.0f, 0.0f}},
                             DropCase{{40.0f, 0.1f, -50.0f}, {28.0f, 0.0f, -28.0f}}}) {
        Match m;
        // The carrier has left the show, which drops the flag without any tag.
        m.add(c.at).present = false;
        m.add({0.0f, 0.1f, -24.0f});
        m.s.flags[1] = Flag{kCarried, 1, {}, 500};
        m.tick(1000);
        EXPECT_EQ(m.s.flags[1], (Flag{kDropped, 0, c.lies, 1000})) << c.at.x;
    }
}

// A start, a goal, the side preferred for crossing and the next point to run to.
struct RouteCase {
    const char* what;
    Vec3 from;
    Vec3 goal;
    float bias;
    Vec3 way;
};

// The middle is passed at x = 10 or -10, and the bias picks the side for a body not yet in a gap.
// From z = -15 the first point is the gap's mouth at -5.6; from -3 it is already beyond the
// middle, at 5.8. Toward the other base the signs of z swap.
TEST(CaptureTheFlagRoute, CrossesTheMiddleThroughAGap) {
    for (const RouteCase c : {
             RouteCase{"deep in the goal's half", {0, 0, 5}, {0, 0, 24}, 1, {0, 0, 24}},
             RouteCase{"airborne", {0, 2, -10}, {0, 0, 24}, 1, {0, 0, 24}},
             RouteCase{"in a gap near the middle", {10, 0, -3}, {0, 0, 24}, 1, {10, 0, 5.8f}},
             RouteCase{"in a gap far back", {10, 0, -8}, {0, 0, 24}, 1, {10, 0, -5.6f}},
             RouteCase{"bias right", {0, 0, -15}, {0, 0, 24}, 1, {10, 0, -5.6f}},
             RouteCase{"bias left", {0, 0, -15}, {0, 0, 24}, -1, {-10, 0, -5.6f}},
             RouteCase{"toward the far side", {-24, 0, 6}, {0, 0, -24}, 1, {-24, 0, -5.8f}},
         }) {
        EXPECT_EQ(route(c.from, c.goal, c.bias), c.way) << c.what;
    }
}

// The run goes from the given place to the base of the team passed in. A start far off the deck is
// never called clear, even with the drone out of the way.
TEST(CaptureTheFlagHint, RunIsClearSeesASweeperOnThePath) {
    struct Case {
        const char* what;
        std::array<float, 2> drone;
        Vec3 from;
        bool clear;
    };
    for (const Case c : {Case{"on the path", {0.0f, -14.0f}, {0, 0, -4}, false},
                         Case{"off the path", {20.0f, -14.0f}, {0, 0, -4}, true},
                         Case{"from far off the deck", {20.0f, -14.0f}, {0, 0, 1e9f}, false}}) {
        State s = State::make(3);
        // After team and number come the place, the velocity and the time these were taken. The
        // velocity is zero, so the drone is still at this place when asked at 1000.
        s.drones = {Drone{1, 2, c.drone, {0.0f, 0.0f}, 1000, 7}};
        EXPECT_EQ(s.run_is_clear(1, c.from, 1000), c.clear) << c.what;
    }
}

// Looking along a path of 1e9 m in small steps would take far too long, so the work must not grow
// with the distance. The steady clock is used because it does not jump when the system time is
// set.
TEST(CaptureTheFlagHint, AFarPawnIsAnsweredAtOnce) {
    State s = State::make(3);
    s.drones = {Drone{1, 2, {20.0f, -14.0f}, {0.0f, 0.0f}, 1000, 0}};
    Stand stand;
    stand.add({0.0f, 0.1f, -1e9f});
    stand.add({0.0f, 0.1f, -20.0f}).present = false;
    const auto t0 = std::chrono::steady_clock::now();
    const Guide g = s.hint(1000, stand.pawns[0], stand.pawns);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_TRUE(g.goal.has_value());
}

// With a guard on the line the attacker holds at x = -4 and z = -5.2, on the side of its bias and
// just beyond the middle. Both calls use the same time, so only the moved drone changes the
// answer.
TEST(CaptureTheFlagHint, AnAttackerWaitsUntilTheRunIsClear) {
    State s = State::make(3);
    s.drones = {Drone{1, 2, {0.0f, -14.0f}, {0.0f, 0.0f}, 1000, 7}};
    Stand stand;
    stand.add({4.0f, 0.1f, -10.0f});  // odd id: bias -1, the team's first pawn: no defender
    const Vec3 wait{-4.0f, 0.0f, 0.2166667f * -24.0f};
    EXPECT_EQ(s.hint(1000, stand.pawns[0], stand.pawns).goal, wait);
    s.drones[0].at = {25.0f, -14.0f};
    EXPECT_EQ(s.hint(1000, stand.pawns[0], stand.pawns).goal, (Vec3{0.0f, 0.0f, -24.0f}));
}

// The coin is fixed for each window of 2500 ms: the two calls fall 100 ms after its start and on
// its last millisecond and must agree, or a body would keep changing its mind.
TEST(CaptureTheFlagHint, TheCoinGivesNoGoalInAboutThirtyPercentOfWindows) {
    State s = State::make(3);
    Stand stand;
    stand.add({0.0f, 0.1f, 20.0f});
    stand.add({0.0f, 0.1f, -20.0f});
    int none = 0;
    constexpr int kWindows = 2000;
    for (int w = 0; w < kWindows; ++w) {
        const std::uint64_t t = static_cast<std::uint64_t>(w) * 2500 + 100;
        const Guide g = s.hint(t, stand.pawns[0], stand.pawns);
        EXPECT_EQ(g, s.hint(t + 2399, stand.pawns[0], stand.pawns));  // one coin per window
        none += g.goal ? 0 : 1;
    }
    // Over 2000 windows a 30 percent coin has a standard deviation of about 0.01, so 0.04 leaves
    // wide room while still catching a wrong share. The seed is fixed, so the result is the same
    // in each run.
    EXPECT_NEAR(static_cast<double>(none) / kWindows, 0.3, 0.04);
}

// One flag is carried and one lies on a platform, both for 3000 ms at the time drawn, so each
// state's props and timer can be checked in one scene.
TEST(CaptureTheFlagScene, DrawsTheDeckBasesFlagsAndDrones) {
    State s = State::make(3);
    s.caps = {1, 0};
    s.flags[0] = Flag{kCarried, 2, {}, 1000};
    s.flags[1] = Flag{kDropped, 0, {17.0f, 2.6f, 0.0f}, 1000};
    s.drones = {Drone{1, 0, {3.0f, -20.0f}, {4.0f, 0.0f}, 1000, 0}};
    Scene props;
    s.scene(4000, std::nullopt, props);
    std::vector<std::uint32_t> ids;
    for (const Prop& p : props.props)
        ids.push_back(p.id);
    // The props of team 0 start at 0xa0000 and those of team 1 at 0x140000. Only the flag on the
    // ground adds the ids ending in 8 and 9. The order matters as well, since the checks below go
    // by index.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{
                       0x10000,  0x10001,  0x10002,  0xa0000,  0xa0001,  0xa0002,  0xa0003,
                       0xa0004,  0xa0006,  0xa0007,  0x140000, 0x140001, 0x140002, 0x140003,
                       0x140004, 0x140006, 0x140007, 0x140008, 0x140009, 0x1e0000, 0x1f0000}));
    const auto& p = props.props;
    EXPECT_EQ(p[1].center, (Vec3{-17.0f, 1.3f, 0.0f}));
    EXPECT_EQ(p[5].emissive, 3.0f);  // the first cyan lamp is lit
    EXPECT_EQ(p[6].emissive, 0.4f);
    EXPECT_EQ(p[8].anchor, 2u);
    EXPECT_EQ(p[8].center, (Vec3{0.0f, 0.0f, 24.0f}));
    // 3000 of the 20000 ms of burning are gone, which leaves 0.85; the dropped flag below has used
    // 3000 of its 6000 and shows 0.5.
    EXPECT_FLOAT_EQ(p[9].fill, 0.85f);
    EXPECT_EQ(p[9].alpha, 0.7f);  // 4000 / 250 is even
    EXPECT_EQ(p[15].center, (Vec3{17.0f, 2.6f, 0.0f}));
    EXPECT_FLOAT_EQ(p[16].fill, 0.5f);
    EXPECT_FLOAT_EQ(p[17].center.y - p[17].half.y, 2.6f);
    EXPECT_FLOAT_EQ(p[17].center.y + p[17].half.y, 11.6f);
    // The drone's place is 3000 ms old, but it is carried forward by at most 250 ms: 3 + 4 * 0.25
    // = 4. Without the limit it would be drawn at x = 15.
    EXPECT_EQ(p[19].center, (Vec3{4.0f, 1.4f, -20.0f}));  // 250 ms ahead at most
    EXPECT_EQ(p[19].color, 0xffb02eu);
}

TEST(CaptureTheFlagState, RefusesOutOfTableFlagStatesAndDroneTeams) {
    State s = State::make(3);
    // The edits below replace pieces of the saved text, so there has to be a drone whose team can
    // be changed.
    s.drones = {Drone{1, 0, {3.0f, -20.0f}, {4.0f, 0.0f}, 1000, 0}};
    const std::string saved = json::write(s)->dump();
    testing::expect_edits_refused(Kind::CaptureTheFlag, saved,
                                  {{"flag state 3", "\"state\":0", "\"state\":3"},
                                   {"drone team 2", "\"team\":1", "\"team\":2"}});
}

TEST(CaptureTheFlagState, TeamTableNamesAndColoursBothSides) {
    EXPECT_EQ(teams::team(0).name, "CYAN");
    EXPECT_EQ(teams::team(1).title, "Magenta");
    EXPECT_EQ(teams::team(1).color, 0xff3d9au);
    EXPECT_EQ(teams::team(2).color, 0x19d3ffu);  // only the lowest bit counts
    EXPECT_EQ(teams::other(0), 1);
}

}  // namespace
}  // namespace kovali_gameplay::show::capture_the_flag
