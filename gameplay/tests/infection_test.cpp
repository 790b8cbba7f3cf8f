/*
 * Drives the infection show through its whole course: routes, release of the carriers, drone
 * launches, catches, the closing ring, bonuses, endings, drawing, guidance and saving. Most rule
 * tests put pawns on a Stand, write State fields by hand, tick at a chosen time and read the
 * result back from the State, the pawns and the collected events. The rules meet in a few shared
 * fields: infected maps a player id to the time from which that carrier can infect, order lists
 * the players caught during play, and clean holds the latest count of runners. Some endings run
 * through Live, where a player with no input counts as absent, and the saving tests go through the
 * game registry.
 */
#include "kovali/gameplay/show/infection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "support/hostile_saves.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::infection {
namespace {

using testing::Stand;

// Milliseconds. The ring reaches its smallest radius at 76000, which leaves 4000 ms of play at
// that size before the end.
constexpr std::uint64_t kDuration = 80000;

// Runs one tick at an absolute time. The clock may jump by seconds between calls while dt stays
// 50, so rules that compare times see the jump, but timers that add up dt move by only 50 ms per
// call.
void tick(State& s, Stand& stand, std::uint64_t now, std::uint64_t dt = 50) {
    World w = stand.at(now, dt, kDuration);
    s.tick(w);
}

// Searches the collected events for a Finished with this id; get_if gives null for the other event
// kinds, which are skipped.
bool finished(const Stand& stand, std::uint32_t id) {
    for (const Event& e : stand.cmds.events) {
        if (const auto* f = std::get_if<Finished>(&e); f && f->id == id)
            return true;
    }
    return false;
}

void expect_near(Vec3 got, Vec3 want, const char* name) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << name;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << name;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << name;
}

// The times at, live and rest stay 0, so the drone has no arming or resting time left and can
// catch in the first tick. A test that needs another phase sets those fields itself.
Drone drone_at(std::uint32_t n, float x, float z, float y = 1.2f) {
    Drone d{};
    d.n = n;
    d.pos = {x, z};
    d.y = y;
    return d;
}

// detour returns the target itself when no wall lies between, otherwise a corner point beside the
// wall, at the target's height. Wall 0 spans x 7..17 and z 11.5..12.5, and the corners stand 1.6 m
// off it: 7 - 1.6 = 5.4 and 11.5 - 1.6 = 9.9. Starting from that corner gives the next one, at z
// 12.5 + 1.6 = 14.1, so repeated calls lead round the wall.
TEST(InfectionRoutes, AroundTheNearestWallInTheWay) {
    struct Case {
        const char* name;
        Vec3 from, to, want;
    };
    for (const Case c : {
             Case{"through wall 0", {12, 0, 5}, {12, 2.5f, 20}, {5.4f, 2.5f, 9.9f}},
             Case{"from its corner", {5.4f, 0, 9.9f}, {12, 2.5f, 20}, {5.4f, 2.5f, 14.1f}},
             Case{"same side", {12, 0, 5}, {20, 1.7f, 5}, {20, 1.7f, 5}},
             Case{"clear diagonal", {-5, 0, -5}, {5, 3, 5}, {5, 3, 5}},
         }) {
        expect_near(detour(c.from, c.to), c.want, c.name);
    }
}

// The edge of the grown box belongs to the box. Segments of zero length are included because they
// have no direction and must come down to a plain test of whether the point is inside.
TEST(InfectionRoutes, SegmentsTouchingABoxCountItsEdge) {
    const Box& w = kWalls[0];  // grown by 0.7: x 6.3..17.7, z 10.8..13.2
    // Computed rather than written as 17.7f, so that rounding in the sum cannot push the grazing
    // segment off the exact edge.
    const float end = w.cx + w.hx + 0.7f;
    struct Case {
        const char* name;
        Vec3 a, b;
        bool crosses;
    };
    for (const Case c : {
             Case{"graze the top edge", {0, 0, 13.2f}, {20, 0, 13.2f}, true},
             Case{"just above it", {0, 0, 13.25f}, {20, 0, 13.25f}, false},
             Case{"graze the end", {end, 0, 0}, {end, 0, 20}, true},
             Case{"through", {12, 0, 5}, {12, 0, 20}, true},
             Case{"short of it", {12, 0, 5}, {12, 0, 10.7f}, false},
             Case{"point inside", {12, 0, 12}, {12, 0, 12}, true},
             Case{"point outside", {12, 0, 14}, {12, 0, 14}, false},
         }) {
        EXPECT_EQ(crosses(c.a, c.b, w, 0.7f), c.crosses) << c.name;
    }
}

TEST(InfectionRoutes, WalkingStaysOffEveryWallAndPlatform) {
    // One short step into each of the nine obstacles grown by 0.6, then the same step beside it.
    struct Case {
        Vec3 a, b;
        bool walkable;
    };
    // The end points lie 0.05 m either side of the grown edge. Wall 0 starts at z 11.5 - 0.6 =
    // 10.9, so 10.95 is refused and 10.85 allowed; the centre platform ends at 3.5 + 0.6 = 4.1 and
    // the smaller ones at 2.8 + 0.6 = 3.4.
    for (const Case c : {
             Case{{12, 0, 8}, {12, 0, 10.95f}, false},    // wall 0
             Case{{-9, 0, 12}, {-10.95f, 0, 12}, false},  // wall 1
             Case{{-12, 0, -8}, {-12, 0, -10.95f}, false},
             Case{{9, 0, -12}, {10.95f, 0, -12}, false},
             Case{{0, 0, 6}, {0, 0, 4.05f}, false},  // centre platform
             Case{{15, 0, 6}, {15, 0, 3.35f}, false},
             Case{{-15, 0, -6}, {-15, 0, -3.35f}, false},
             Case{{6, 0, 15}, {3.35f, 0, 15}, false},
             Case{{-6, 0, -15}, {-3.35f, 0, -15}, false},
             Case{{12, 0, 8}, {12, 0, 10.85f}, true},
             Case{{0, 0, 6}, {0, 0, 4.15f}, true},
             Case{{6, 0, 15}, {3.45f, 0, 15}, true},
             Case{{20, 0, 20}, {25, 0, 25}, true},
         }) {
        EXPECT_EQ(walkable(c.a, c.b), c.walkable)
            << c.a.x << "," << c.a.z << " -> " << c.b.x << "," << c.b.z;
    }
    // blocked keeps a wider margin than the 0.6 above: x 17.69 is beyond 17 + 0.6 but still within
    // 17 + 0.7.
    EXPECT_TRUE(blocked(17.69f, 13.19f));
    EXPECT_FALSE(blocked(17.75f, 12.0f));
}

struct CarrierCase {
    std::uint32_t players;
    std::vector<float> xs;  // the carriers' x on the centre platform
};

// start infects nobody when there is a single player, one of two, and two of eight. The chosen
// pawns are moved onto the centre platform and held until 3000, the same time at which they become
// able to infect.
TEST(InfectionStart, CarriersHalfTheListApartOnTheCentrePlatform) {
    for (const CarrierCase& c :
         {CarrierCase{1, {}}, CarrierCase{2, {0.0f}}, CarrierCase{8, {-1.5f, 1.5f}}}) {
        Stand stand;
        for (std::uint32_t i = 0; i < c.players; ++i)
            stand.add({10, 0.1f, static_cast<float>(i)});
        State s = State::make(9);
        World w = stand.at(0, 50, kDuration);
        s.start(w);
        ASSERT_EQ(s.infected.size(), c.xs.size()) << c.players;
        EXPECT_EQ(s.clean, c.players - c.xs.size());
        // Repeats the draw that start makes, so the seed must match the one given to State::make.
        const std::uint64_t first = kit::pick(9, 1, c.players);
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            // The second carrier sits half the list after the first, wrapping round. With eight
            // players and first = 6 the ids are 6 + 1 = 7 and (6 + 4) % 8 + 1 = 3.
            const std::uint32_t id =
                static_cast<std::uint32_t>((first + c.players * i / 2) % c.players + 1);
            ASSERT_TRUE(s.infected.contains(id));
            EXPECT_EQ(s.infected.at(id), 3000u);
            const Pawn& p = stand.pawns[id - 1];
            EXPECT_EQ(p.pos, (Vec3{c.xs[i], 3.3f, 0.0f}));
            EXPECT_EQ(p.frozen_until, 3000u);
        }
        // Starting carriers stay out of order, because the bonuses for the last clean players are
        // read from its end.
        EXPECT_TRUE(s.order.empty());
    }
}

// The quota is 0 before 3000 and steps up at 20000 and 45000, while present carriers lower it.
// With one carrier it goes 1, 2, 2, and with two it stays at 1. A single tick launches the full
// number, so the cases need no earlier ticks.
TEST(InfectionDrones, QuotaFollowsThePresentCarriersAndTheClock) {
    struct Case {
        std::uint64_t t;
        std::size_t none, one, two;
    };
    for (const Case c : {Case{2999, 0, 0, 0}, Case{3000, 2, 1, 1}, Case{19999, 2, 1, 1},
                         Case{20000, 3, 2, 1}, Case{45000, 4, 2, 1}}) {
        for (std::size_t carriers = 0; carriers <= 2; ++carriers) {
            Stand stand;
            State s = State::make(4);
            stand.add({25, 0.1f, 25});  // the runner, far from the deck centre's platform
            for (std::size_t k = 0; k < carriers; ++k) {
                // The carriers stand more than 40 m from the runner, so no touch can change the
                // number of carriers during the tick.
                stand.add({-20.0f + 3.0f * static_cast<float>(k), 0.1f, -25});
                s.infected[static_cast<std::uint32_t>(k + 2)] = 3000;
            }
            tick(s, stand, c.t);
            const std::size_t want = carriers == 0 ? c.none : (carriers == 1 ? c.one : c.two);
            EXPECT_EQ(s.drones.size(), want) << c.t << " carriers " << carriers;
            EXPECT_EQ(s.count, want);
            for (const Drone& d : s.drones) {
                // A fresh drone starts on a circle of 27 m around the deck centre and arms for
                // 1500 ms.
                EXPECT_EQ(d.live, c.t + 1500);
                EXPECT_NEAR(std::hypot(d.pos[0], d.pos[1]), 27.0f, 1e-4f);
            }
        }
    }
    // With no runner, no drone; a surplus drone vanishes with a spark.
    Stand stand;
    // The only pawn is made a carrier below, which leaves no runner and makes both drones surplus.
    stand.add({5, 0.1f, 5});
    State s = State::make(4);
    s.infected[1] = 3000;
    s.drones = {drone_at(1, 0, 20), drone_at(2, 20, 0)};
    tick(s, stand, 30000);
    EXPECT_TRUE(s.drones.empty());
    EXPECT_EQ(
        std::count_if(stand.cmds.fx.begin(), stand.cmds.fx.end(),
                      [](const Fx& f) { return f.kind == FxKind::spark && f.color == 0xff3d9a; }),
        2);
}

TEST(InfectionDrones, LaunchesFarFromTheRunnersAndTheOtherDrones) {
    Stand stand;
    stand.add({20, 0.1f, 0});
    State s = State::make(11);
    tick(s, stand, 3000);
    ASSERT_EQ(s.drones.size(), 2u);
    // The first takes the bearing nearest to the far side of the deck, the second the next best
    // one that keeps 8 m from it.
    EXPECT_LT(s.drones[0].pos[0], -24.0f);
    // The bound is looser than for the first drone, since keeping 8 m away on the 27 m circle
    // means turning at least 17 degrees from it.
    EXPECT_LT(s.drones[1].pos[0], -10.0f);
    EXPECT_GE(std::hypot(s.drones[0].pos[0] - s.drones[1].pos[0],
                         s.drones[0].pos[1] - s.drones[1].pos[1]),
              8.0f);
}

TEST(InfectionCatch, ANewCarrierIsFrozenAndHarmlessAndItsDroneRests) {
    Stand stand;
    stand.add({10, 0.1f, 20});  // the runner
    stand.add({-25, 0.1f, -25});
    stand.add({-25, 0.1f, 25});  // still clean, so the show goes on
    State s = State::make(2);
    s.infected[2] = 3000;
    // One carrier at 10000 gives a quota of 1, so count and the drone list already match and the
    // tick neither adds nor removes a drone.
    s.count = 1;
    Drone d = drone_at(1, 10.5f, 20);
    d.live = 4000;
    s.drones = {d};
    tick(s, stand, 10000);
    ASSERT_TRUE(s.infected.contains(1));
    // Catch time plus 3000: the new carrier is frozen, and cannot infect, until the same moment.
    EXPECT_EQ(s.infected.at(1), 13000u);
    EXPECT_EQ(stand.pawns[0].frozen_until, 13000u);
    EXPECT_EQ(stand.pawns[0].hint, "Caught by a carrier drone · you are infected");
    // The drone pauses for 1500 ms after its catch.
    EXPECT_EQ(s.drones[0].rest, 11500u);
    EXPECT_EQ(s.order, (std::vector<std::uint32_t>{1}));

    // Harmless while held: a clean pawn beside it stays clean until 13000.
    Stand two;
    two.add({0, 0.1f, 20});
    two.add({0.5f, 0.1f, 20});
    two.add({-25, 0.1f, -25});
    State held = State::make(2);
    held.infected[1] = 13000;
    tick(held, two, 12950);
    EXPECT_FALSE(held.infected.contains(2));
    // The release time itself already counts, so the touch works at 13000 and not only after it.
    tick(held, two, 13000);
    EXPECT_TRUE(held.infected.contains(2));
    EXPECT_EQ(two.pawns[1].hint, "Touched · you are infected");
}

// A carrier takes one victim per tick, the nearest within reach, then waits 1200 ms: caught at
// 5000, ready at 6200. Pawn 3 is 1.0 m away and goes first, pawn 2 is 1.2 m away and follows. Pawn
// 3 is itself held until 8000, so the second catch can only belong to pawn 1.
TEST(InfectionCatch, TheNearerOfTwoTouchedThenTheOtherAfterThePause) {
    Stand stand;
    stand.add({0, 0.1f, 20});     // carrier
    stand.add({1.2f, 0.1f, 20});  // farther
    stand.add({0, 0.1f, 21});     // nearer
    State s = State::make(2);
    s.infected[1] = 3000;
    tick(s, stand, 5000);
    EXPECT_TRUE(s.infected.contains(3));
    EXPECT_FALSE(s.infected.contains(2));
    EXPECT_EQ(s.catches.at(1), 1u);
    EXPECT_EQ(s.ready.at(1), 6200u);
    tick(s, stand, 6150);
    EXPECT_FALSE(s.infected.contains(2));
    tick(s, stand, 6200);
    EXPECT_TRUE(s.infected.contains(2));
    EXPECT_EQ(s.catches.at(1), 2u);
    // The 0 stands for the bonus. Pawn 1 was infected from the start and is not in order, so it
    // gets none, although this catch leaves nobody clean.
    EXPECT_EQ(stand.pawns[0].score, 30 + 120 + 0);
}

// Both drones touch the runner in the same tick. The player must enter order once, since a second
// entry would shift the bonus places, yet both drones go to rest.
TEST(InfectionCatch, TwoDronesOnOneRunnerInfectItOnce) {
    Stand stand;
    stand.add({10, 0.1f, 20});
    stand.add({-25, 0.1f, -25});
    State s = State::make(2);
    s.infected[2] = 3000;
    s.count = 2;
    s.drones = {drone_at(1, 10.4f, 20), drone_at(2, 9.6f, 20)};
    tick(s, stand, 30000);
    EXPECT_EQ(s.order, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(s.drones[0].rest, 31500u);
    EXPECT_EQ(s.drones[1].rest, 31500u);
}

// Time outside the ring adds up and infects at 1500 ms; time inside takes off half as much. The
// steps are 1000, then 1000 - 500 = 500, then 500 + 950 = 1450, still clean, and 50 more reaches
// the limit.
TEST(InfectionContainment, TheTimerDrainsAtHalfRateInside) {
    Stand stand;
    stand.add({0, 0.1f, 30});  // outside 16 m after 76 s
    State s = State::make(2);
    std::uint64_t t = 76000;
    // Steps in ticks of 50 ms because outside_ms sums dt, so one jump of the clock would count as
    // 50 ms only. Clearing after each tick is enough, as a new drone needs 1500 ms to arm. The
    // four runs end at 79000, before the show does.
    auto run = [&](float z, std::uint64_t ms) {
        stand.pawns[0].pos.z = z;
        for (std::uint64_t k = 0; k < ms / 50; ++k) {
            t += 50;
            tick(s, stand, t);
            s.drones.clear();  // keep the drones away
        }
    };
    run(30, 1000);
    EXPECT_EQ(s.outside_ms.at(1), 1000u);
    EXPECT_EQ(stand.pawns[0].hint, "OUTSIDE CONTAINMENT · get back inside the ring");
    run(10, 1000);
    EXPECT_EQ(s.outside_ms.at(1), 500u);
    run(30, 950);
    EXPECT_FALSE(s.infected.contains(1));
    run(30, 50);
    EXPECT_TRUE(s.infected.contains(1));
    EXPECT_EQ(stand.pawns[0].hint, "Outside containment · you are infected");
}

// Once nobody is clean the tick pays 150 to the last entry of order and 75 to the one before, then
// finishes the pawns. Two players give only the first bonus and a lone player none.
TEST(InfectionEnd, BonusesForTheLastTwoCleanWithEnoughPlayers) {
    struct Case {
        std::uint32_t players;
        std::vector<std::int64_t> bonuses;  // the last infected first
    };
    for (const Case& c : {Case{1, {}}, Case{2, {150}}, Case{5, {150, 75}}}) {
        Stand stand;
        State s = State::make(3);
        for (std::uint32_t i = 0; i < c.players; ++i) {
            stand.add({20.0f - 3.0f * static_cast<float>(i), 0.1f, 20});
            if (i > 0) {
                s.infected[i + 1] = 3000;
                s.order.push_back(i + 1);
            }
        }
        // A release at 10000 means a catch at 7000, so at 8000 this player is still held but no
        // longer counts as clean.
        s.infected[1] = 10000;  // the last one clean, just infected
        s.order.push_back(1);
        tick(s, stand, 8000);
        EXPECT_EQ(s.clean, 0u);
        ASSERT_EQ(s.bonus.size(), c.bonuses.size()) << c.players;
        for (std::size_t k = 0; k < c.bonuses.size(); ++k) {
            // Counts back from the end of order. With five players order is 2, 3, 4, 5, 1, so id 1
            // gets 150 and id 5 gets 75.
            const std::uint32_t id = s.order[s.order.size() - 1 - k];
            EXPECT_EQ(s.bonus.at(id), c.bonuses[k]);
            EXPECT_EQ(stand.pawns[id - 1].hint, k == 0 ? "Last one clean" : "Second to last clean");
            EXPECT_EQ(stand.pawns[id - 1].score, 30 + c.bonuses[k]);
        }
        for (const Pawn& p : stand.pawns)
            EXPECT_TRUE(finished(stand, p.id)) << c.players;
    }
}

// clean counts only players whose input arrived, so it can drop to 0 while runners remain. The end
// must therefore not finish pawns that are absent.
TEST(InfectionEnd, AbsentPlayersInALiveShow) {
    auto live = Live::create(Kind::Infection, 6);
    ASSERT_TRUE(live);
    for (std::uint32_t id = 1; id <= 3; ++id)
        live->enrol(id);
    const std::vector<std::pair<std::uint32_t, Vec3>> all = {
        {1, {20, 0.1f, 20}}, {2, {-20, 0.1f, 20}}, {3, {20, 0.1f, -20}}};
    live->tick(0, 50, 6, kDuration, all);
    // A reference into the running show, so the later checks read the state after each further
    // tick.
    const auto& s = *state_of<State>(live->mode());
    ASSERT_EQ(s.infected.size(), 1u);
    const std::uint32_t carrier = s.infected.begin()->first;
    std::vector<std::pair<std::uint32_t, Vec3>> one_missing;
    for (const auto& p : all) {
        // Leaves out the id after the carrier, wrapping from 3 to 1, which is a runner whichever
        // player was drawn.
        if (p.first != (carrier % 3) + 1)
            one_missing.push_back(p);
    }
    // One runner's input is missing: the other runner is still clean, nothing ends.
    EXPECT_TRUE(live->tick(3500, 50, 6, kDuration, one_missing).empty());
    EXPECT_EQ(s.clean, 1u);
    // Nobody's input: no clean pawn is counted, and no live pawn is finished either.
    EXPECT_TRUE(live->tick(3550, 50, 6, kDuration, {}).empty());
    EXPECT_EQ(s.clean, 0u);
    for (const Pawn& p : live->pawns)
        EXPECT_EQ(p.out, 0u);
}

TEST(InfectionEnd, ATickWithNobodyPresentAwardsTheBonusesOnceAndFinishesNobody) {
    Stand stand;
    for (int i = 0; i < 3; ++i)
        stand.add({10.0f * static_cast<float>(i), 0.1f, 0}).present = false;
    State s = State::make(3);
    s.infected = {{1, 3000}, {2, 6000}, {3, 9000}};
    s.order = {2, 3};
    // The count left by an earlier tick; this tick brings it down to 0 with all three players
    // infected and absent.
    s.clean = 1;
    tick(s, stand, 9000);
    EXPECT_EQ(s.clean, 0u);
    // Bonuses do not depend on presence, and player 1 gets none because it is not in order.
    EXPECT_EQ(s.bonus, (std::map<std::uint32_t, std::int64_t>{{2, 75}, {3, 150}}));
    EXPECT_EQ(stand.pawns[2].score, 150);
    EXPECT_TRUE(stand.cmds.events.empty());
    // The second tick again finds nobody clean, and the filled bonus map must not be paid out
    // twice.
    tick(s, stand, 9050);
    EXPECT_EQ(stand.pawns[2].score, 150);
    EXPECT_TRUE(stand.cmds.events.empty());
}

// With the runner absent, clean is 0 while the carrier is present, so the carrier alone is
// finished.
TEST(InfectionEnd, TheOnlyCleanPlayersMissingInputEndsTheCarriersShow) {
    auto live = Live::create(Kind::Infection, 6);
    ASSERT_TRUE(live);
    live->enrol(1);
    live->enrol(2);
    live->tick(
        0, 50, 6, kDuration,
        std::vector<std::pair<std::uint32_t, Vec3>>{{1, {20, 0.1f, 20}}, {2, {-20, 0.1f, 20}}});
    const auto& s = *state_of<State>(live->mode());
    const std::uint32_t carrier = s.infected.begin()->first;
    const std::vector<std::pair<std::uint32_t, Vec3>> carrier_only = {{carrier, {0, 3.3f, 0}}};
    const std::vector<Event> events = live->tick(3050, 50, 6, kDuration, carrier_only);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<Finished>(events[0]).id, carrier);
    // Picks the other player: for carrier 1 index 1, which is id 2, and for carrier 2 index 0,
    // which is id 1.
    EXPECT_EQ(live->pawns[2 - carrier].out, 0u);  // the clean player stays in play
}

TEST(InfectionEnd, FallsAndTheTimeout) {
    Stand stand;
    stand.add({0, -11, 0});
    stand.add({5, 0.1f, 5});
    State s = State::make(1);
    s.infected[2] = 3000;
    World w = stand.at(5000, 50, kDuration);
    // A clean player who falls is put on the centre platform and infected like any other, held for
    // 3000 ms from 5000.
    s.fell(w, 1);
    EXPECT_EQ(stand.pawns[0].pos, (Vec3{0, 3.3f, 0}));
    EXPECT_EQ(s.infected.at(1), 8000u);
    EXPECT_EQ(stand.pawns[0].hint, "Left the deck · you are infected");
    s.fell(w, 2);  // a carrier is only put back
    EXPECT_EQ(s.order.size(), 1u);

    Stand end;
    end.add({10, 0.1f, 10}).score = 100;
    end.add({-10, 0.1f, 10}).score = 80;
    State t = State::make(1);
    t.infected[2] = 3000;
    World tw = end.at(kDuration, 50, kDuration);
    // Reaching the end clean adds 400 to the 100 already scored. A carrier's score stays as it
    // was, and both players are finished.
    t.timeout(tw);
    EXPECT_EQ(end.pawns[0].score, 500);
    EXPECT_EQ(end.pawns[0].hint, "Clean to the end");
    EXPECT_EQ(end.pawns[1].score, 80);
    EXPECT_TRUE(finished(end, 1));
    EXPECT_TRUE(finished(end, 2));
}

// The countdown is the whole seconds left plus one: 3000 / 1000 + 1 = 4 at time 0, and 1 / 1000 +
// 1 = 1 at 2999. After the release the text counts held carriers as infected too, so id 4 with
// release 9000 is among the two. The closing prefix covers 35000 up to but not including 76000.
TEST(InfectionText, Banners) {
    State none = State::make(1);
    State some = State::make(1);
    some.infected = {{1, 3000}, {4, 9000}};
    some.clean = 3;
    some.drones = {drone_at(1, 0, 0)};
    struct Case {
        const State* s;
        std::uint64_t t;
        const char* text;
    };
    for (const Case& c : {
             Case{&none, 0, "Carrier drones launch in 4 — keep moving"},
             Case{&none, 2999, "Carrier drones launch in 1 — keep moving"},
             Case{&some, 0, "Infection releases in 4 — get clear of the marked"},
             Case{&some, 3000, "3 clean · 2 infected · 1 drone"},
             Case{&some, 34999, "3 clean · 2 infected · 1 drone"},
             Case{&some, 35000, "CONTAINMENT CLOSING — 3 clean · 2 infected · 1 drone"},
             Case{&some, 75999, "CONTAINMENT CLOSING — 3 clean · 2 infected · 1 drone"},
             Case{&some, 76000, "3 clean · 2 infected · 1 drone"},
             Case{&none, 76000, "0 clean · 0 infected · 0 drones"},
         }) {
        EXPECT_EQ(c.s->banner(c.t), c.text) << c.t;
    }
}

// A marker is hidden in even slots of 120 ms and shown in odd ones: 119 / 120 = 0 is hidden, 120 /
// 120 = 1 shown, 2880 / 120 = 24 hidden. From the release on it is steady, which 3120 proves, as
// its slot 26 is even.
TEST(InfectionStage, MarkersBlinkUntilReleaseAndTheRingCloses) {
    State s = State::make(1);
    s.infected[7] = 3000;
    auto marked = [&](std::uint64_t t) {
        Scene scene;
        s.scene(t, std::nullopt, scene);
        return std::any_of(scene.props.begin(), scene.props.end(),
                           [](const Prop& p) { return p.id == 0x40007 && p.anchor == 7u; });
    };
    for (std::uint64_t t : {0, 119, 240, 359, 2880, 2999})
        EXPECT_FALSE(marked(t)) << t;
    for (std::uint64_t t : {120, 239, 360, 479, 2879, 3000, 3001, 3120})
        EXPECT_TRUE(marked(t)) << t;

    struct Ring {
        std::uint64_t t;
        float r;
        std::uint32_t color;
        float emissive;
    };
    // The radius falls in a straight line from 41 at 35000 to 16 at 76000. Halfway, at 55500, it
    // is 41 - 25 / 2 = 28.5. The colour changes at 35000, before the radius has moved.
    for (const Ring c : {Ring{0, 41, 0x2a3442, 1.5f}, Ring{34999, 41, 0x2a3442, 1.5f},
                         Ring{35000, 41, 0xffb02e, 3.0f}, Ring{55500, 28.5f, 0xffb02e, 1.8f},
                         Ring{76000, 16, 0xffb02e, 1.5f}}) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        // The ring follows four walls and five platforms, hence index 9.
        const Prop& ring = scene.props[9];
        EXPECT_EQ(ring.id, 0x30000u);
        EXPECT_NEAR(ring.half.x, c.r, 1e-4f) << c.t;
        EXPECT_EQ(ring.color, c.color) << c.t;
        EXPECT_EQ(ring.emissive, c.emissive) << c.t;
    }
}

// Pins the order of the props as well as their values. Ids are a base for the kind of prop plus
// the drone's n, so the parts of one drone keep their ids from frame to frame. An arming drone
// adds three props and a resting one two.
TEST(InfectionStage, WallsPlatformsAndDronesInOrder) {
    State s = State::make(1);
    Drone arming = drone_at(3, 5, 6, 4.2f);
    arming.at = 1000;
    arming.live = 2500;
    Drone resting = drone_at(4, -5, 6, 2.0f);
    resting.vel = {0, 2};
    resting.at = 1000;
    resting.live = 1000;
    resting.rest = 2000;
    s.drones = {arming, resting};
    Scene scene;
    s.scene(1750, std::nullopt, scene);
    ASSERT_EQ(scene.props.size(), 4u + 5u + 1u + 3u + 2u);
    EXPECT_EQ(scene.props[0].id, 0x10000u);
    EXPECT_EQ(scene.props[0].center, (Vec3{12, 3, 12}));
    EXPECT_TRUE(scene.props[0].solid);
    EXPECT_EQ(scene.props[4].id, 0x20000u);
    EXPECT_EQ(scene.props[4].half, (Vec3{3.5f, 1.6f, 3.5f}));
    EXPECT_EQ(scene.props[5].half, (Vec3{2.8f, 1.6f, 2.8f}));
    const Prop& disc = scene.props[10];
    EXPECT_EQ(disc.id, 0x50003u);
    EXPECT_EQ(disc.shape, shape::disc);
    // Share of the arming time that has passed: (1750 - 1000) / (2500 - 1000) = 0.5.
    EXPECT_FLOAT_EQ(disc.fill, 0.5f);
    EXPECT_EQ(scene.props[11].id, 0x60003u);
    // Centred at half the drone's height, 4.2 / 2 = 2.1, so it sits midway between the deck and
    // the drone.
    EXPECT_EQ(scene.props[11].center, (Vec3{5, 2.1f, 6}));
    EXPECT_EQ(scene.props[12].id, 0x70003u);
    EXPECT_EQ(scene.props[12].emissive, 3.0f);
    const Prop& ring = scene.props[13];
    EXPECT_EQ(ring.id, 0x50004u);
    // The drone's time at lies 750 ms back, which at 2 m/s would be 1.5 m, but the ring moves only
    // 0.5 m.
    EXPECT_EQ(ring.center, (Vec3{-5, 0.05f, 6.5f}));  // 250 ms ahead at 2 m/s, no further
    const Prop& body = scene.props[14];
    EXPECT_EQ(body.emissive, 1.0f);
    EXPECT_NEAR(body.yaw, 0.0f, 1e-6f);  // atan2(0, 2)
}

TEST(InfectionGuide, CarriersChaseAroundWallsAndJumpToPlatforms) {
    State s = State::make(1);
    s.infected[1] = 3000;
    Pawn pawns[2];
    pawns[0].id = 1;
    pawns[0].pos = {12, 0.1f, 5};
    pawns[0].present = true;
    pawns[0].grounded = true;
    pawns[1].id = 2;
    pawns[1].pos = {12, 0.1f, 20};
    pawns[1].present = true;
    // A carrier gets no goal before its release time, the same moment from which it can infect.
    EXPECT_FALSE(s.hint(2999, pawns[0], pawns).goal);
    Guide g = s.hint(3000, pawns[0], pawns);
    ASSERT_TRUE(g.goal);
    expect_near(*g.goal, {5.4f, 0.1f, 9.9f}, "around wall 0");
    EXPECT_FALSE(g.jump);
    pawns[1].pos = {15, 3.3f, 1};  // on platform 1
    pawns[0].pos = {10, 0.1f, 1};
    g = s.hint(3000, pawns[0], pawns);
    // Jumping is advised when the target stands on a platform and the carrier is near it on the
    // ground. Without ground contact the advice is dropped, as the last check shows.
    EXPECT_TRUE(g.jump);
    pawns[0].grounded = false;
    EXPECT_FALSE(s.hint(3000, pawns[0], pawns).jump);
}

// A runner is guided only when a threat is near or the ring has left it outside. The steps change
// one condition at a time, so their order matters: positions and the infected entry carry over.
TEST(InfectionGuide, RunnersStayCalmFarFromThreatsAndEvadeNearThem) {
    State s = State::make(1);
    Pawn pawns[2];
    pawns[0].id = 3;
    pawns[0].pos = {20, 0.1f, -5};
    pawns[0].present = true;
    pawns[1].id = 1;
    pawns[1].pos = {-20, 0.1f, -5};
    pawns[1].present = true;
    // No carrier present and no drone: never evades.
    EXPECT_FALSE(s.hint(10000, pawns[0], pawns).goal);
    s.infected[1] = 3000;
    // 40 m away and inside 26 m: calm.
    EXPECT_FALSE(s.hint(10000, pawns[0], pawns).goal);
    // Calm outside the shrunk ring: back toward the centre (around nothing in the way).
    pawns[0].pos = {25, 0.1f, -5};
    const Guide back = s.hint(76000, pawns[0], pawns);
    ASSERT_TRUE(back.goal);
    expect_near(*back.goal, {0, 0.1f, 0}, "home");
    // A carrier 4 m away: a 6 m step that leaves it behind.
    pawns[0].pos = {20, 0.1f, -5};
    pawns[1].pos = {16, 0.1f, -5};
    const Guide run = s.hint(10000, pawns[0], pawns);
    ASSERT_TRUE(run.goal);
    EXPECT_NEAR(ground_distance(*run.goal, pawns[0].pos), 6.0f, 1e-4f);
    EXPECT_GT(ground_distance(*run.goal, pawns[1].pos), 6.0f) << run.goal->x << " " << run.goal->z;
    EXPECT_TRUE(walkable(pawns[0].pos, *run.goal));
    // Ids equal mod 7 test the same bearings.
    pawns[0].id = 10;
    const Guide same = s.hint(10000, pawns[0], pawns);
    ASSERT_TRUE(same.goal);
    // Adding 5 and subtracting 20 takes off the runner's position (20, -5), leaving the bearing of
    // the step.
    const float a3 = std::atan2(run.goal->z + 5, run.goal->x - 20);
    const float a10 = std::atan2(same.goal->z + 5, same.goal->x - 20);
    const float step = kTwoPi / 16.0f;
    // The 16 bearings are turned by id % 7 sevenths of one step. For ids 3 and 10 the angle is k +
    // 3/7 steps, and times 7 that is 7k + 3, so the remainder is 3. Adding 112 = 7 * 16 keeps the
    // value positive without changing the remainder, since atan2 can be negative.
    EXPECT_NEAR(std::fmod(a3 / step * 7.0f + 112.0f, 7.0f), 3.0f, 1e-2f);
    EXPECT_NEAR(std::fmod(a10 / step * 7.0f + 112.0f, 7.0f), 3.0f, 1e-2f);
}

TEST(InfectionState, RestoresTheSavedFieldsAndRefusesBrokenStates) {
    State s = State::make(12);
    s.infected = {{2, 3000}, {9, 12000}};
    s.drones = {drone_at(1, 3.5f, -2), drone_at(2, 1, 1)};
    s.count = 2;
    s.clean = 4;
    s.order = {9};
    s.catches[2] = 1;
    const auto mode = games::registry().create(Kind::Infection, 12);
    ASSERT_NE(mode, nullptr);
    const nlohmann::json saved = Boxed<State>(s).save();
    ASSERT_FALSE(saved.is_null());
    const auto back = games::registry().restore(Kind::Infection, std::string_view(saved.dump()));
    ASSERT_NE(back, nullptr);
    // order and catches are not part of the save, so a restored state has them empty while the
    // other fields set above come back equal.
    State want = s;
    want.order.clear();
    want.catches.clear();
    EXPECT_EQ(*state_of<State>(*back), want);

    // The compact form lists seed, infected, drones, count and clean by position, and each drone
    // as n, pos, vel, y, at, live and rest.
    const char* array = R"([5, {"3": 3000}, [[1, [1, 2], [0, 0], 4.2, 10, 1510, 0]], 1, 2])";
    ASSERT_NE(games::registry().restore(Kind::Infection, std::string_view(array)), nullptr);
    // In turn: a field short, a field too many, a drone without rest, a height too large for a
    // float, a repeated key and a negative player id. Each must yield null rather than a partly
    // filled state.
    for (const char* bad : {
             R"([5, {"3": 3000}, [], 1])",
             R"([5, {"3": 3000}, [], 1, 2, 3])",
             R"([5, {"3": 3000}, [[1, [1, 2], [0, 0], 4.2, 10, 1510]], 1, 2])",
             R"([5, {"3": 3000}, [[1, [1, 2], [0, 0], 1e39, 10, 1510, 0]], 1, 2])",
             R"({"seed": 5, "seed": 5, "infected": {}, "drones": [], "count": 0, "clean": 0})",
             R"({"seed": 5, "infected": {"-1": 0}, "drones": [], "count": 0, "clean": 0})",
         }) {
        EXPECT_EQ(games::registry().restore(Kind::Infection, std::string_view(bad)), nullptr)
            << bad;
    }
}

TEST(InfectionState, HostileTimesAreDrawnSafely) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Extreme but well formed, so restoring accepts it: 1e30 still fits a float. In the first
    // drone at equals live, which makes its arming time 0 long, and at lies after most drawn
    // times, so an unsigned difference could wrap.
    const char* hostile =
        R"({"seed":1,"infected":{"4294967295":18446744073709551615},"count":4294967295,)"
        R"("clean":4294967295,"drones":[{"n":4294967295,"pos":[1e30,-1e30],"vel":[1e30,1e30],)"
        R"("y":-1e30,"at":18446744073709551615,"live":18446744073709551615,"rest":0},)"
        R"({"n":2,"pos":[0,0],"vel":[0,0],"y":0,"at":0,"live":1,"rest":18446744073709551615}]})";
    const auto mode = games::registry().restore(Kind::Infection, std::string_view(hostile));
    ASSERT_NE(mode, nullptr);
    Pawn p;
    p.present = true;
    // The last two times lie at the top of the range, where adding any delay to the clock would
    // wrap round to a small number.
    testing::expect_drawn_safely(*mode, {std::uint64_t{0}, std::uint64_t{40000}, kMax - 1, kMax},
                                 10u, p);
}

}  // namespace
}  // namespace kovali_gameplay::show::infection
