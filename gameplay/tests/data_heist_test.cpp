/*
 * Plays the data heist mode tick by tick and checks who holds the core, what the hold is worth and
 * how pulses and drones take it away. Most tests start from loose_at() or carried_by(), then let
 * tick() run the state against the pawns of a Stand, which gathers the commands. A carrier's hold
 * grows with the tick length, and a pulse, a drone or a fall leads to relocate(), which cuts the
 * hold and puts the core elsewhere. Many clocks come in pairs around a limit, and a tick length of
 * 0 freezes movement and hold. The last tests cover text, drawing, guides and saved states.
 */
#include "kovali/gameplay/show/data_heist.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/hostile_saves.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::data_heist {
namespace {

using testing::Stand;

// Pulse timing scales with the clock over this length, so a clock of 7000 means a progress of
// 0.07.
constexpr std::uint64_t kDuration = 100000;

// The Stand outlives the World made here, so commands from earlier ticks stay in it and later
// checks see running totals.
void tick(State& s, Stand& stand, std::uint64_t now, std::uint64_t dt = 50) {
    World w = stand.at(now, dt, kDuration);
    s.tick(w);
}

// Keeps the order in which the events were issued, so a comparison also checks that order.
std::vector<std::uint32_t> finished(const Stand& stand) {
    std::vector<std::uint32_t> ids;
    for (const Event& e : stand.cmds.events) {
        if (const auto* f = std::get_if<Finished>(&e))
            ids.push_back(f->id);
    }
    return ids;
}

// A state with the core loose at (x, z), takeable from t0 + 800, and no drones or pulses due.
State loose_at(float x, float z, std::uint64_t t0 = 0) {
    State s = State::make(3);
    // Carrier 0 means nobody, which works because pawn ids start at 1. A t0 far in the future,
    // such as 1000000, keeps the core loose for a whole test.
    s.core = Core{0, {x, z}, t0};
    s.next_pulse = std::numeric_limits<std::uint64_t>::max();
    return s;
}

State carried_by(std::uint32_t id, std::uint64_t t0, std::uint64_t held = 0) {
    State s = loose_at(0, 0);
    s.core = Core{id, {0, 0}, t0};
    // Without a hold no entry is made, so the map stays as it is for a pawn that has never
    // carried.
    if (held > 0)
        s.held[id] = held;
    return s;
}

TEST(DataHeistPossession, TakingTheLooseCore) {
    struct Case {
        const char* name;
        std::uint64_t now;
        std::vector<Vec3> bodies;
        std::uint32_t taker;
    };
    // The first two rows sit either side of the 800 ms lock. Among several the distances are 1.5,
    // 0.5 and 1.0 m, so pawn 2 wins; at 1.0 m each the pawn added first wins. A pawn exactly 1.8 m
    // away gets nothing.
    const std::vector<Case> cases = {
        {"locked at 700 ms", 700, {{0, 0, 0}}, 0},
        {"taken at 800 ms", 800, {{0, 0, 0}}, 1},
        {"the nearest of several", 800, {{1.5f, 0, 0}, {0, 0, 0.5f}, {1.0f, 0, 0}}, 2},
        {"the first on a tie", 800, {{0, 0, 1.0f}, {1.0f, 0, 0}}, 1},
        {"nobody above 2.5 m", 800, {{0, 2.5f, 0}}, 0},
        {"nobody at 1.8 m", 800, {{1.8f, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        State s = loose_at(0, 0);
        Stand stand;
        for (const Vec3& p : c.bodies)
            stand.add(p);
        tick(s, stand, c.now);
        EXPECT_EQ(s.core.by, c.taker) << c.name;
        if (c.taker != 0) {
            // Taking the core restarts t0, and the steal lock of the new carrier is measured from
            // it.
            EXPECT_EQ(s.core.t0, c.now) << c.name;
            EXPECT_EQ(s.core.at[0], c.bodies[c.taker - 1].x) << c.name;
            ASSERT_FALSE(stand.cmds.fx.empty()) << c.name;
            EXPECT_EQ(stand.cmds.fx.front().kind, FxKind::spark) << c.name;
            EXPECT_EQ(stand.cmds.fx.front().color, 0xffb02eu) << c.name;
        }
    }
}

TEST(DataHeistPossession, StealingAfterTheLock) {
    struct Case {
        std::uint64_t now;
        Vec3 thief;
        std::uint32_t carrier;
    };
    // The carrier has held since 0, so the lock ends at exactly 1500. The last two rows are past
    // the lock but fail on reach: a thief 2.2 m higher, or 1.6 m to the side.
    for (const Case& c : {Case{1499, {1, 0, 0}, 1}, Case{1500, {1, 0, 0}, 2},
                          Case{1500, {1, 2.2f, 0}, 1}, Case{1500, {1.6f, 0, 0}, 1}}) {
        State s = carried_by(1, 0);
        Stand stand;
        stand.add({0, 0, 0});
        stand.add(c.thief);
        tick(s, stand, c.now);
        EXPECT_EQ(s.core.by, c.carrier) << c.now << " " << c.thief.x << " " << c.thief.y;
    }
}

TEST(DataHeistPossession, AnAbsentCarrierDropsTheCoreAtItsClampedSpot) {
    State s = carried_by(1, 0);
    Stand stand;
    // The flag is set on the returned pawn at once, before the next add() can move the pawns in
    // memory.
    stand.add({29.0f, 0, -28.5f}).present = false;
    stand.add({28.0f, 0, -27.0f});
    tick(s, stand, 5000);
    EXPECT_EQ(s.core.by, 0u);
    // Both coordinates are held within 27 m of the centre. Pawn 2 at (28, -27) is then 1 m from
    // the core, so it is the lock and not the distance that stops it at 5750.
    EXPECT_EQ(s.core.at, (std::array<float, 2>{27.0f, -27.0f}));
    EXPECT_EQ(s.core.t0, 5000u);
    tick(s, stand, 5750);  // pawn 2 stands by it, but the core is not takeable yet
    EXPECT_EQ(s.core.by, 0u);
    tick(s, stand, 5800);
    EXPECT_EQ(s.core.by, 2u);
}

TEST(DataHeistHold, ScoresTwelveASecondAndWinsAtThirtySeconds) {
    struct Case {
        std::uint64_t before;
        std::int64_t score;
        bool over;
    };
    // The score is worked out from the total hold, not added up per tick: 40 + 12 per second,
    // rounded down. After this tick 950 becomes 1000 ms and gives 52, 29949 becomes 29999 and
    // gives 40 + 359 = 399, and 30000 gives 40 + 360 plus 100 for the win.
    for (const Case& c : {Case{0, 40, false}, Case{950, 52, false}, Case{29949, 399, false},
                          Case{29950, 500, true}}) {
        State s = carried_by(2, 0, c.before);
        Stand stand;
        stand.add({10, 0, 0});
        stand.add({0, 0, 0});
        stand.add({-10, 0, 0});
        stand.add({0, 0, 10}).present = false;
        tick(s, stand, 20000);
        EXPECT_EQ(stand.pawns[1].score, c.score) << c.before;
        EXPECT_EQ(s.held[2], c.before + 50);
        EXPECT_EQ(s.best, c.before + 50);
        EXPECT_EQ(s.over, c.over);
        if (c.over) {
            // The absent fourth pawn gets no finish event.
            EXPECT_EQ(finished(stand), (std::vector<std::uint32_t>{1, 2, 3}));
            const State was = s;
            const std::size_t events = stand.cmds.events.size();
            // Once over is set a further tick must change nothing, or the hold would keep growing
            // and the finish would be issued again.
            tick(s, stand, 20050);
            EXPECT_EQ(s, was);
            EXPECT_EQ(stand.cmds.events.size(), events);
        }
    }
}

TEST(DataHeistRelocation, WipesThreeSecondsAndBestFalls) {
    State s = carried_by(1, 0, 2000);
    s.held[2] = 1500;
    s.best = 2000;
    Stand stand;
    stand.add({5, 0, 5}).score = 64;
    stand.add({-5, 0, -5});
    World w = stand.at(9000, 50, kDuration);
    s.relocate(w, stand.pawns[0].pos);
    // Taking 3000 from 2000 stops at 0; the unsigned hold must not wrap.
    EXPECT_EQ(s.held[1], 0u);
    EXPECT_EQ(stand.pawns[0].score, 40);
    // The best hold is found again among all pawns, so pawn 2 now leads with 1500 although the
    // record had been 2000.
    EXPECT_EQ(s.best, 1500u);
    EXPECT_EQ(s.hint_until[1], 11200u);
    EXPECT_EQ(s.core.by, 0u);
    // The core's t0 is set 1200 ms ahead, and with the usual 800 ms on top it can be taken from
    // 11000.
    EXPECT_EQ(s.core.t0, 10200u);
    // Fourteen attempts of two coordinates each are counted even when an early one is accepted, so
    // the random sequence moves on by the same amount whatever the outcome.
    EXPECT_EQ(s.draws, 28u);
    EXPECT_GE(std::hypot(s.core.at[0] - 5.0f, s.core.at[1] - 5.0f), 18.0f);
    for (const auto& q : kPillars)
        EXPECT_GE(std::hypot(s.core.at[0] - q[0], s.core.at[1] - q[1]), 5.0f);
}

TEST(DataHeistRelocation, WithoutAnEligibleDrawTheSignsOfTheOriginDecide) {
    struct Case {
        Vec3 origin;
        std::array<float, 2> spot;
    };
    // Each coordinate becomes 15 with the sign opposite to the origin's. The sign bit is what
    // counts, so 0.0 leads to -15 and -0.0 to 15, though the two compare equal.
    for (const Case& c : {Case{{0.0f, 0, 0.0f}, {-15, -15}}, Case{{-0.0f, 0, 0.0f}, {15, -15}},
                          Case{{0.0f, 0, -0.0f}, {-15, 15}}, Case{{-0.0f, 0, -0.0f}, {15, 15}}}) {
        State s =
            State::make(1749);  // its first fourteen draws all lie near the centre or a pillar
        Stand stand;
        World w = stand.at(0, 50, kDuration);
        s.relocate(w, c.origin);
        EXPECT_EQ(s.core.at, c.spot);
        EXPECT_EQ(s.draws, 28u);
        ASSERT_EQ(stand.cmds.fx.size(), 2u);
        // The first effect marks the place the core left, the second the place it appears.
        EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::blast);
        EXPECT_EQ(stand.cmds.fx[1].pos.y, 1.3f);
    }
}

TEST(DataHeistRelocation, FallsRespawnAndRelocateOnlyForTheCarrier) {
    State s = carried_by(2, 0, 4000);
    Stand stand;
    stand.add({3, -12, 3});
    stand.add({40, -12, 3});
    World w = stand.at(9000, 50, kDuration);
    // Pawn 1 does not carry the core, so its fall only brings it back and leaves core and hold
    // alone.
    s.fell(w, 1);
    EXPECT_EQ(s.core.by, 2u);
    s.fell(w, 2);
    EXPECT_EQ(s.core.by, 0u);
    EXPECT_EQ(s.held[2], 1000u);
    ASSERT_EQ(stand.cmds.respawn.size(), 2u);
    // The angle depends on the pawn's id: for id 2 it is 225 degrees, so the pawn returns at x = 6
    // × cos 225° = -4.24.
    const float a = 2.0f * kTwoPi * 0.0625f * 5.0f;
    EXPECT_NEAR(stand.cmds.respawn[1].second.x, 6.0f * std::cos(a), 1e-5f);
    EXPECT_EQ(stand.cmds.respawn[1].second.y, 0.1f);
    // The blast marks the clamped fall spot.
    EXPECT_EQ(stand.cmds.fx.front().pos.x, 30.0f);
}

TEST(DataHeistPulses, IntervalTelegraphAndRadiusOverTheShow) {
    struct Case {
        std::uint64_t now;
        std::size_t group;
        std::uint64_t next;
        std::uint64_t telegraph;
        float r;
    };
    for (const Case& c :
         {Case{7000, 1, 7000 + 5818, 1272, 5.105f}, Case{30000, 2, 30000 + 5220, 1180, 5.45f},
          Case{60000, 3, 60000 + 4440, 1060, 5.9f}, Case{97499, 3, 97499 + 3465, 910, 6.4625f}}) {
        State s = carried_by(1, 0);
        // The helper put the pulses off for good, so the due time is set again. The later rows are
        // long overdue, and the next pulse is still counted from the current clock, with no
        // catching up.
        s.next_pulse = 7000;
        Stand stand;
        stand.add({0, 0, 0});
        tick(s, stand, c.now);
        ASSERT_EQ(s.pulses.size(), c.group) << c.now;
        EXPECT_EQ(s.count, c.group);
        EXPECT_EQ(s.next_pulse, c.next) << c.now;
        for (std::size_t i = 0; i < c.group; ++i) {
            EXPECT_EQ(s.pulses[i].n, i + 1);
            EXPECT_EQ(s.pulses[i].hit - s.pulses[i].t0, c.telegraph) << c.now;
            EXPECT_NEAR(s.pulses[i].r, c.r, 1e-4f) << c.now;
        }
    }
    // No new pulse starts in the last 2500 ms, nor while nobody carries the core. The loose core's
    // late t0 keeps the pawn from becoming a carrier.
    for (const auto& [now, loose] : {std::pair{97500ull, false}, std::pair{8000ull, true}}) {
        State s = loose ? loose_at(20, 20, 100000) : carried_by(1, 0);
        s.next_pulse = 7000;
        Stand stand;
        stand.add({0, 0, 0});
        tick(s, stand, now);
        EXPECT_TRUE(s.pulses.empty()) << now;
    }
}

TEST(DataHeistPulses, AimedAheadOfARunningCarrierAndClamped) {
    State s = carried_by(1, 0);
    s.next_pulse = 7000;
    Stand stand;
    stand.add({20, 0, 0}, {20, 0, 0});  // led as if at 12 m/s: 12 × 1.272 s
    tick(s, stand, 7000);
    ASSERT_EQ(s.pulses.size(), 1u);
    // The lead of 12 × 1.272 = 15.3 m would put the centre at x = 35.3, so it is cut to 27.
    EXPECT_EQ(s.pulses[0].at, (std::array<float, 2>{27.0f, 0.0f}));
}

TEST(DataHeistPulses, StrikeOnceBetweenTicksAndThrowOutward) {
    State s = loose_at(-20, -20, 1000000);
    // The strike at 1225 falls between two ticks, so the tick at 1250 has to deliver it and the
    // one at 1300 must not repeat it.
    s.pulses = {Pulse{1, {0, 0}, 1000, 1225, 6.0f}};
    Stand stand;
    stand.add({0, 0, 0});
    stand.add({3, 0, 4});
    stand.add({3, 3.0f, 0});
    tick(s, stand, 1200);
    EXPECT_TRUE(stand.cmds.push.empty());
    tick(s, stand, 1250);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    // A pawn on the exact centre has no outward direction, so it is only thrown up.
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{0, 6.0f, 0}));
    ASSERT_EQ(stand.pushes(2).size(), 1u);
    // Pawn 2 is 5 m out in the direction (0.6, 0.8), which at 10 m/s gives (6, 8).
    EXPECT_NEAR(stand.pushes(2)[0].x, 6.0f, 1e-5f);
    EXPECT_NEAR(stand.pushes(2)[0].z, 8.0f, 1e-5f);
    EXPECT_TRUE(stand.pushes(3).empty());
    tick(s, stand, 1300);
    EXPECT_EQ(stand.cmds.push.size(), 2u);
    // A pulse stays listed for a while after its strike and is gone 300 ms after it, at 1525.
    EXPECT_EQ(s.pulses.size(), 1u);
    tick(s, stand, 1525);
    EXPECT_TRUE(s.pulses.empty());
}

TEST(DataHeistPulses, AStrikeOnTheCarrierRelocatesTheCore) {
    State s = carried_by(1, 0, 5000);
    // Two pulses strike in the same tick. The first one already takes the core away, so the second
    // still throws the pawn but cuts no further hold.
    s.pulses = {Pulse{1, {0, 0}, 1000, 2000, 5.0f}, Pulse{2, {0, 0}, 1000, 2000, 5.0f}};
    Stand stand;
    stand.add({1, 0, 0});
    tick(s, stand, 2000);
    EXPECT_EQ(s.core.by, 0u);
    // The tick's 50 ms are credited before the strike: 5000 + 50 - 3000 = 2050.
    EXPECT_EQ(s.held[1], 2050u);
    EXPECT_EQ(stand.pawns[0].hint, "Pulse hit · core lost · 3 s of hold wiped");
    EXPECT_EQ(stand.pushes(1).size(), 2u);
}

TEST(DataHeistDrones, CountFollowsThePresentBodiesAndTheBestHold) {
    struct Case {
        std::size_t bodies;
        std::uint64_t best;
        std::size_t drones;
    };
    // The drones make up for missing pawns: 4 less the pawns present, plus one from a best hold of
    // 15000. With four pawns there are none, even with that bonus.
    for (const Case& c :
         {Case{1, 0, 3}, Case{2, 0, 2}, Case{3, 0, 1}, Case{4, 0, 0}, Case{1, 15000, 4},
          Case{3, 15000, 2}, Case{4, 15000, 0}, Case{2, 14999, 2}}) {
        State s = loose_at(0, 0, 1000000);
        s.best = c.best;
        Stand stand;
        for (std::size_t i = 0; i < c.bodies; ++i)
            stand.add({static_cast<float>(i) * 3.0f, 0, 5});
        tick(s, stand, 1000);
        ASSERT_EQ(s.drones.size(), c.drones) << c.bodies << " " << c.best;
        for (std::size_t i = 0; i < c.drones; ++i) {
            // New drones wait 1500 ms at a corner before they move, so here until 2500.
            EXPECT_EQ(s.drones[i].stun, 2500u);
            EXPECT_NEAR(std::fabs(s.drones[i].at[0]), 28.0f, 1e-5f);
        }
    }
    State s = loose_at(0, 0, 1000000);
    Stand stand;
    stand.add({0, 0, 5});
    tick(s, stand, 1000);
    stand.add({0, 0, -5});
    // A second pawn lowers the number from 3 to 2 at once. The clock is still within the stun, so
    // the drone that stays is found at its corner.
    tick(s, stand, 1050);
    EXPECT_EQ(s.drones.size(), 2u);
    EXPECT_EQ(s.drones[1].at, (std::array<float, 2>{-28.0f, -28.0f}));
}

TEST(DataHeistDrones, PushedOutOfThePillarsButNotFromTheirCentre) {
    struct Case {
        std::array<float, 2> from;
        std::array<float, 2> to;
    };
    // A loose core sends drone 0 home to (25, 25) at 8 m/s.
    for (const Case& c :
         {Case{{13.0f, 11.0f}, {13.0f, 13.0f - 3.6f}}, Case{{13.0f, 13.0f}, {13.0f, 13.0f}},
          Case{{13.0f, 8.0f}, {13.0f, 8.0f}}}) {
        State s = loose_at(0, 0, 1000000);
        s.drones = {Drone{c.from, {0, 0}, 0, 0}};
        Stand stand;
        // Three pawns call for exactly one drone, so the one placed above is neither removed nor
        // joined by others.
        stand.add({0, 0, 0});
        stand.add({1, 0, 0});
        stand.add({2, 0, 0});
        // A tick of length 0 lets the drone cover no ground, so a change of position comes from
        // the pillar.
        tick(s, stand, 1000, 0);
        ASSERT_EQ(s.drones.size(), 1u);
        EXPECT_NEAR(s.drones[0].at[0], c.to[0], 1e-4f) << c.from[0] << "," << c.from[1];
        EXPECT_NEAR(s.drones[0].at[1], c.to[1], 1e-4f) << c.from[0] << "," << c.from[1];
    }
}

TEST(DataHeistDrones, TheLaterOfTwoCatchersThrowsTheCarrier) {
    State s = carried_by(1, 0, 4000);
    // The first drone would throw the carrier towards +x, the second towards -z, so the direction
    // of the push shows which of them counted.
    s.drones = {Drone{{-1.0f, 0.0f}, {0, 0}, 0, 0}, Drone{{0.0f, 1.0f}, {0, 0}, 0, 0}};
    Stand stand;
    stand.add({0, 0, 0});
    tick(s, stand, 2000, 0);
    EXPECT_EQ(s.core.by, 0u);
    // Two catches in one tick still give a single push and a single cut in the hold, from 4000 to
    // 1000; a tick of length 0 adds nothing to it.
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_NEAR(stand.pushes(1)[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(stand.pushes(1)[0].y, 5.0f, 1e-5f);
    EXPECT_NEAR(stand.pushes(1)[0].z, -9.0f, 1e-5f);
    EXPECT_EQ(stand.pawns[0].hint, "Caught by a hunter · core lost · 3 s of hold wiped");
    EXPECT_EQ(s.held[1], 1000u);
    for (const Drone& d : s.drones)
        EXPECT_EQ(d.stun, 3500u);
}

TEST(DataHeistDrones, NoCatchWithinTheStealLock) {
    State s = carried_by(1, 1000, 4000);
    s.drones = {Drone{{0.0f, 1.0f}, {0, 0}, 0, 0}};
    Stand stand;
    stand.add({0, 0, 0});
    // The lock runs 1500 ms from the take at 1000. A drone already touching the carrier at 2499
    // does nothing and is not stunned either, so it can catch in the very next tick.
    tick(s, stand, 2499, 0);
    EXPECT_EQ(s.core.by, 1u);
    EXPECT_TRUE(stand.cmds.push.empty());
    EXPECT_EQ(s.drones[0].stun, 0u);
    tick(s, stand, 2500, 0);
    EXPECT_EQ(s.core.by, 0u);
}

TEST(DataHeistText, HintsAndBanners) {
    State s = carried_by(1, 0, 12340);
    Stand stand;
    stand.add({0, 0, 0});
    stand.add({10, 0, 0});
    tick(s, stand, 1400);
    // The tick raises the hold to 12390 ms, shown rounded to 12.4.
    EXPECT_EQ(stand.pawns[0].hint, "You hold the core · 12.4 / 30 s · keep moving");
    EXPECT_EQ(stand.pawns[1].hint, "");  // frozen during the steal lock
    // This clock is past the lock that ended at 1500 and begins a new 200 ms step, so the hint is
    // written again.
    tick(s, stand, 1600);
    EXPECT_EQ(stand.pawns[1].hint, "Touch the carrier to steal · your hold 0.0 s");
    stand.pawns[1].hint.clear();
    tick(s, stand, 1650);  // not a new 200 ms step
    EXPECT_EQ(stand.pawns[1].hint, "");

    struct Case {
        std::uint64_t best;
        bool carried;
        std::uint64_t t;
        const char* text;
    };
    // Whole seconds are rounded with halves going to the even number, so 2500 shows as 2 but 3500
    // as 4. The pulse text runs from the pulse's t0 of 500 up to, not including, its strike at
    // 1000, whether or not the core is held.
    for (const Case& c : {
             Case{2500, false, 0, "Core loose · longest hold 2 / 30 s"},
             Case{3500, false, 0, "Core loose · longest hold 4 / 30 s"},
             Case{12600, true, 0,
                  "Core held · longest hold 13 / 30 s · touch the carrier to steal"},
             Case{0, true, 500, "PULSE · carrier, change direction"},
             Case{0, false, 999, "PULSE · carrier, change direction"},
             Case{0, false, 1000, "Core loose · longest hold 0 / 30 s"},
         }) {
        State b = c.carried ? carried_by(1, 0) : loose_at(0, 0);
        b.best = c.best;
        b.pulses = {Pulse{1, {0, 0}, 500, 1000, 5.0f}};
        EXPECT_EQ(b.banner(c.t), c.text);
    }
}

TEST(DataHeistStage, CoreGrowsInAndDronesAreDrawnAtMost250MsAhead) {
    State s = loose_at(4, 5, 1200);
    // A best hold of 45 s is more than the 30 s needed, so the progress fill has to stop at 1.
    s.best = 45000;
    s.drones = {Drone{{0, 0}, {4, 0}, 1000, 0}, Drone{{1, 1}, {0, 0}, 1000, 5000}};
    struct Case {
        std::uint64_t t;
        float size;
        float alpha;
    };
    for (const Case& c :
         {Case{1200, 0.25f, 0.5f}, Case{1600, 0.525f, 0.5f}, Case{2000, 0.8f, 1.0f}}) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        ASSERT_EQ(scene.props.size(), 4u + 2u + 3u + 3u);
        EXPECT_EQ(scene.props[4].fill, 1.0f);
        const Prop& orb = scene.props[6];
        EXPECT_EQ(orb.id, 0x30000u);
        EXPECT_NEAR(orb.half.x, c.size, 1e-5f) << c.t;
        EXPECT_EQ(orb.alpha, c.alpha) << c.t;
        const Prop& drone = scene.props[9];
        EXPECT_EQ(drone.id, 0x60000u);
        EXPECT_EQ(drone.shape, shape::drone);
        // The drone's position is carried forward by its velocity for at most 250 ms, so at 1600
        // and at 2000 it is drawn at the same x = 1.
        EXPECT_NEAR(drone.center.x, 4.0f * std::min<float>(250, c.t - 1000) / 1000.0f, 1e-5f);
        EXPECT_EQ(scene.props[10].id, 0x70000u);
        EXPECT_EQ(scene.props[11].id, 0x60001u);  // stunned: no ring
        EXPECT_EQ(scene.props[11].color, 0x2a3442u);
    }
    State held = carried_by(2, 1000);
    // The colour changes at the moment the steal lock ends, 1500 ms after the take at 1000.
    for (const auto& [t, color] : {std::pair{2499ull, 0xeaf6ffu}, std::pair{2500ull, 0xffb02eu}}) {
        Scene scene;
        held.scene(t, std::nullopt, scene);
        ASSERT_EQ(scene.props.size(), 7u);
        EXPECT_EQ(scene.props[6].color, color);
        // A carried core is tied to the pawn's id, so the client can move it along with the pawn.
        EXPECT_EQ(scene.props[6].anchor, std::optional<std::uint32_t>(2));
        EXPECT_EQ(scene.props[6].center.y, 2.6f);
    }
}

TEST(DataHeistGuide, ChaseWithLeadAndFleeAlongTheBestDirection) {
    Pawn me;
    me.id = 1;
    me.present = true;
    Pawn carrier;
    carrier.id = 2;
    carrier.present = true;
    carrier.pos = {12, 0, 0};
    carrier.vel = {0, 0, 10};
    const std::vector<Pawn> all = {me, carrier};
    State s = carried_by(2, 0);
    const Guide chase = s.hint(1000, me, all);
    ASSERT_TRUE(chase.goal);
    EXPECT_NEAR(chase.goal->z, 8.0f, 1e-5f);  // lead capped at 0.8 s
    // When the carrier is not among the given pawns there is nothing to chase, and the guide is
    // empty.
    EXPECT_EQ(s.hint(1000, me, {&me, 1}), Guide{});

    // Alone, the point nearest the centre wins.
    State mine = carried_by(1, 0);
    Pawn off = me;
    off.pos = {5, 0, 0};
    const Guide flee = mine.hint(1000, off, {&off, 1});
    ASSERT_TRUE(flee.goal);
    // The points tried lie 8 m away. From x = 5 the one due west, at -3, is closest to the centre.
    EXPECT_NEAR(flee.goal->x, -3.0f, 1e-4f);
    EXPECT_NEAR(flee.goal->z, 0.0f, 1e-4f);
    // A rival east sends the carrier west.
    const std::vector<Pawn> two = {me, carrier};
    // From the centre the points 8 m away are all equally far from it, so the rival at x = 12
    // decides and the opposite side wins.
    const Guide away = mine.hint(1000, me, two);
    ASSERT_TRUE(away.goal);
    EXPECT_NEAR(away.goal->x, -8.0f, 1e-4f);
    EXPECT_NEAR(away.goal->z, 0.0f, 1e-4f);
    EXPECT_EQ(loose_at(3, 4).hint(0, me, all), (Guide{Vec3{3, 0, 4}, false}));
}

TEST(DataHeistState, RestoresTheSavedFieldsAndRefusesBrokenStates) {
    State s = carried_by(2, 4000, 9000);
    s.pulses = {Pulse{7, {1.5f, -2}, 100, 1300, 5.5f}};
    s.count = 7;
    s.drones = {Drone{{3, 4}, {1, -1}, 200, 300}};
    s.best = 9000;
    s.draws = 56;
    const nlohmann::json saved = Boxed<State>(s).save();
    ASSERT_FALSE(saved.is_null());
    const auto back = games::registry().restore(Kind::DataHeist, std::string_view(saved.dump()));
    ASSERT_NE(back, nullptr);
    State want = s;
    // Single holds, the next pulse time and the draw count are not saved and come back empty or 0,
    // while best survives.
    want.held.clear();
    want.next_pulse = 0;
    want.draws = 0;
    EXPECT_EQ(*state_of<State>(*back), want);

    const char* array =
        R"([5, [0, [1, 2], 10], [[1, [0, 0], 0, 900, 5]], 1, [[[1, 1], [0, 0], 0, 0]], 0])";
    // The same state can be given as plain arrays, with the fields in the order seed, core,
    // pulses, count, drones, best.
    ASSERT_NE(games::registry().restore(Kind::DataHeist, std::string_view(array)), nullptr);
    for (
        const char* bad : {
            R"([5, [0, [1, 2], 10], [], 1, []])",
            R"([5, [0, [1, 2]], [], 1, [], 0])",
            R"([5, [0, [1e39, 2], 10], [], 1, [], 0])",
            R"([5, [0, [1, 2], 10], [[1, [0, 0], 0, 900, 1e39]], 1, [], 0])",
            R"([5, [0, [1, 2], 10], [], 1, [[[1, 1], [1e39, 0], 0, 0]], 0])",
            R"({"seed": 5, "seed": 5, "core": [0, [0, 0], 0], "pulses": [], "count": 0, "drones": [], "best": 0})",
            R"({"seed": 5, "core": [-1, [0, 0], 0], "pulses": [], "count": 0, "drones": [], "best": 0})",
        }) {
        EXPECT_EQ(games::registry().restore(Kind::DataHeist, std::string_view(bad)), nullptr)
            << bad;
    }
}

TEST(DataHeistState, HostileTimesAreDrawnSafely) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // The values are extreme but fit their types, 1e30 being within the range of a float, so the
    // state is read and the drawing code has to deal with them.
    const char* hostile =
        R"({"seed":1,"core":{"by":4294967295,"at":[1e30,-1e30],"t0":18446744073709551615},)"
        R"("pulses":[{"n":4294967295,"at":[0,0],"t0":18446744073709551614,"hit":18446744073709551615,"r":1e30}],)"
        R"("count":4294967295,"best":18446744073709551615,)"
        R"("drones":[{"at":[1e30,-1e30],"vel":[1e30,1e30],"t0":18446744073709551615,"stun":0}]})";
    const auto mode = games::registry().restore(Kind::DataHeist, std::string_view(hostile));
    ASSERT_NE(mode, nullptr);
    Pawn p;
    p.present = true;
    // The same id as the saved carrier, so that the pawn is taken for the one holding the core.
    p.id = 4294967295u;
    // The clocks include 0, far before the saved times, and the last two possible values, which
    // are the pulse's start and its strike.
    testing::expect_drawn_safely(*mode, {std::uint64_t{0}, std::uint64_t{40000}, kMax - 1, kMax},
                                 7u, p);
}

}  // namespace
}  // namespace kovali_gameplay::show::data_heist
