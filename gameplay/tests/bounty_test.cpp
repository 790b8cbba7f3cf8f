/*
 * Checks the bounty show, in which one prize is loose (kind 0), carried by a pawn (kind 1) or
 * carried by a hunter drone (kind 2), with who naming the carrier. Most tests set that state by
 * hand, place pawns on a stand and run single ticks on either side of a time limit, then read back
 * the carrier, freezes, pushes and scores. Layout, payout, flight, scene, guide and text are
 * queried directly at chosen times. The last test covers saving and restoring.
 */
#include "kovali/gameplay/show/bounty.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::bounty {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 90000;

// Builds a new world for each call, so all that carries over between ticks lives in the state and
// the stand.
void tick(State& s, Stand& stand, std::uint64_t now, std::uint64_t dt = 50) {
    World w = stand.at(now, dt, kDuration);
    s.tick(w);
}

// A bounty already carried by a pawn. The even seed keeps the stage unturned, and next_pulse at
// its maximum keeps pulses out of the ticks under test.
State held_by(std::uint32_t id, std::uint64_t since) {
    State s = State::make(2);
    s.kind = 1;
    s.who = id;
    s.since = since;
    s.next_pulse = std::numeric_limits<std::uint64_t>::max();
    return s;
}

Hunter hunter(std::uint32_t n, Vec3 p, Vec3 v = {}) {
    return Hunter{n, p, v, 0, 0};
}

// A turned stage swaps x and z: the height of 7 at (21, 0) is found at (0, 21) instead. The centre
// platform, 3.2 high, still counts at 5.7 and ends by 5.75, and the wall at z = 12.5 stops
// counting as floor at exactly 60000.
TEST(BountyLayout, OddSeedsTurnTheStageAndTheHeightField) {
    EXPECT_FALSE(State::make(2).turned);
    EXPECT_TRUE(State::make(7).turned);
    struct Case {
        bool turned;
        float x, z;
        std::uint64_t now;
        float h;
    };
    for (const Case& c : {Case{false, 21, 0, 0, 7.0f}, Case{true, 0, 21, 0, 7.0f},
                          Case{true, 21, 0, 0, 0.0f}, Case{false, 5.7f, 0, 0, 3.2f},
                          Case{false, 5.75f, 0, 0, 0.0f}, Case{false, 0, 12.5f, 59999, 3.2f},
                          Case{false, 0, 12.5f, 60000, 0.0f}, Case{false, 7.2f, 12.5f, 0, 3.2f},
                          Case{true, 12.5f, 0, 0, 3.2f}, Case{false, 12.5f, 0, 0, 0.0f}}) {
        EXPECT_EQ(floor_at(c.turned, c.x, c.z, c.now), c.h)
            << c.turned << " " << c.x << "," << c.z << " at " << c.now;
    }
}

// The rate steps up at 30 s and 60 s, and the total adds the thirds: 30 * 1 + 30 * 2 + 30 * 3 =
// 180.
TEST(BountyPayout, RatesAndTotal) {
    EXPECT_EQ(rate(29999), 1.0f);
    EXPECT_EQ(rate(30000), 2.0f);
    EXPECT_EQ(rate(60000), 3.0f);
    EXPECT_FLOAT_EQ(total(30000), 30.0f);
    EXPECT_FLOAT_EQ(total(60000), 90.0f);
    EXPECT_FLOAT_EQ(total(90000), 180.0f);
}

// The expected values fit 40 + 440 * earned / divisor, cut to a whole number. With the best
// earning, 10, as divisor, 5 earned gives 260. With a divisor of 45, 10 earned gives 137 and 5
// earned gives 88.
TEST(BountyScores, TheBestEarnerScores480UnlessALargerDivisorApplies) {
    struct Case {
        std::uint64_t now;
        float drones;
        std::int64_t best, other;
    };
    for (const Case& c :
         {Case{1000, 0, 480, 260}, Case{90000, 0, 137, 88}, Case{90000, 100, 74, 57}}) {
        State s = State::make(2);
        s.earned = {{1, 10.0f}, {2, 5.0f}};
        s.drone_earned = c.drones;
        Stand stand;
        for (int i = 0; i < 6; ++i)
            stand.add({});
        World w = stand.at(c.now, 50, kDuration);
        s.scores(w);
        EXPECT_EQ(stand.pawns[0].score, c.best) << c.now;
        EXPECT_EQ(stand.pawns[1].score, c.other) << c.now;
        // A pawn that earned nothing still gets the base score of 40.
        EXPECT_EQ(stand.pawns[2].score, 40) << c.now;
    }
}

TEST(BountyCatch, TheLooseBountyAfter600Ms) {
    // Loose since 1000, so 1599 is one millisecond too early and 1600 is the first moment a touch
    // counts.
    for (const auto& [now, kind] : {std::pair{1599ull, 0}, std::pair{1600ull, 1}}) {
        State s = State::make(2);
        s.since = 1000;
        Stand stand;
        stand.add({0, 3.2f, 1.0f});
        tick(s, stand, now);
        EXPECT_EQ(s.kind, kind) << now;
    }
}

// Pawn 2 takes the bounty from pawn 1 once the 1500 ms shield is over. The stand records pushes
// without moving anyone, so pawn 1 stays within reach for the later ticks.
TEST(BountyCatch, TheLoserWaitsAndEveryoneNearIsShovedAndHeld) {
    State s = held_by(1, 0);
    Stand stand;
    stand.add({0, 0, 0});
    stand.add({1, 0, 0});
    stand.add({-3, 0, 0});
    stand.add({-10, 0, 0});
    tick(s, stand, 1499);
    EXPECT_EQ(s.who, 1u);  // shielded
    tick(s, stand, 1500);
    ASSERT_EQ(s.who, 2u);
    EXPECT_EQ(s.last_holder, 1u);
    // The loser may not take it back for 2500 ms: 1500 + 2500 = 4000.
    EXPECT_EQ(s.last_until, 4000u);
    // The loser is held for 900 ms and a bystander for 450 ms. The taker and the pawn 11 m from it
    // are left alone.
    EXPECT_EQ(stand.pawns[0].frozen_until, 2400u);
    EXPECT_EQ(s.dazed[1], 2400u);
    EXPECT_EQ(stand.pawns[2].frozen_until, 1950u);
    EXPECT_EQ(stand.pawns[1].frozen_until, 0u);
    EXPECT_EQ(stand.pawns[3].frozen_until, 0u);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    // The shove points away from the new carrier, who stands at x = 1, and slightly upward.
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{-9.0f, 3.5f, 0.0f}));
    // Moves the bystander away, so that only the former carrier is near when its wait ends.
    stand.pawns[2].pos = {-10, 0, 0};
    tick(s, stand, 3950);
    EXPECT_EQ(s.who, 2u);  // pawn 1 still beside it, too soon
    tick(s, stand, 4000);
    EXPECT_EQ(s.who, 1u);
}

// Both a pawn and a hunter are near the carrier when the shield ends, and the pawn wins. Without a
// rival pawn the hunter gets it.
TEST(BountyCatch, APawnBeatsAHunterAfterTheShield) {
    State s = held_by(1, 0);
    s.drones = {hunter(1, {0, 1.0f, 0})};
    Stand stand;
    stand.add({0, 0, 0});
    stand.add({1, 0, 0});
    tick(s, stand, 1500);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.who, 2u);

    State alone = held_by(1, 0);
    alone.drones = {hunter(3, {0, 1.0f, 0})};
    Stand one;
    one.add({0, 0, 0});
    tick(alone, one, 1500);
    EXPECT_EQ(alone.kind, 2);
    // The carrier is stored as the hunter's number, 3, not as its place in the list, which is 0.
    EXPECT_EQ(alone.who, 3u);
}

TEST(BountyCatch, TakingItBackFromAHunterStunsIt) {
    State s = State::make(2);
    s.kind = 2;
    s.who = 2;
    s.drones = {hunter(1, {20, 1.5f, 20}), hunter(2, {5, 1.2f, 5})};
    s.next_pulse = std::numeric_limits<std::uint64_t>::max();
    Stand stand;
    stand.add({5, 0, 6});
    tick(s, stand, 1500);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.who, 1u);
    // The robbed hunter is found by its number, 2, at index 1, and is stunned for 2500 ms. The
    // reboot time is set to 1200 ms after the catch.
    EXPECT_EQ(s.drones[1].stun, 4000u);
    EXPECT_EQ(s.reboot, 2700u);

    State stale = State::make(2);
    stale.kind = 2;
    // No hunter has number 9, so the tick drops the stale carrier and the bounty becomes loose
    // again.
    stale.who = 9;
    Stand nobody;
    tick(stale, nobody, 1000);
    EXPECT_EQ(stale.kind, 0);
}

TEST(BountyPads, NotAgainWithin1200MsNorAbove0Point4) {
    State s = State::make(2);
    Stand stand;
    stand.add({12, 0, 0});
    // At the same distance on the opposite side, but 0.4 up, this pawn gets no launch.
    stand.add({-12, 0.4f, 0});
    tick(s, stand, 1000);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{0, 17, 0}));
    EXPECT_TRUE(stand.pushes(2).empty());
    // 1150 ms after the first launch is too soon; 1200 ms, reached at 2200, is enough. The stand
    // adds up the pushes of all ticks.
    tick(s, stand, 2150);
    EXPECT_EQ(stand.pushes(1).size(), 1u);
    tick(s, stand, 2200);
    EXPECT_EQ(stand.pushes(1).size(), 2u);
}

TEST(BountyHunters, TurnInAnArcAndClimbBeforeATower) {
    const State s = State::make(2);
    Hunter h = hunter(1, {0, 5.0f, 0}, {0, 0, 10});
    // The goal lies straight behind, yet one step turns the heading by at most 2 rad/s * 0.05 s =
    // 0.1 rad, so the hunter still moves forward.
    s.fly(h, {0, 5.0f, -10}, 1.5f, 10.0f, 2.0f, 1000, 0.05f);
    EXPECT_NEAR(std::atan2(h.v.x, h.v.z), -0.1f, 1e-5f);
    EXPECT_GT(h.p.z, 0.0f);

    Hunter t = hunter(1, {16.5f, 1.5f, 0}, {7.5f, 0, 0});
    s.fly(t, {30, 1.5f, 0}, 1.5f, 7.5f, 3.0f, 1000, 0.05f);
    // Before the tower, 7 high at x = 21, the hunter holds its x and only climbs, here by 0.4 in
    // one step.
    EXPECT_EQ(t.p.x, 16.5f);
    EXPECT_NEAR(t.p.y, 1.9f, 1e-5f);
    for (int i = 0; i < 19; ++i)
        s.fly(t, {30, 1.5f, 0}, 1.5f, 7.5f, 3.0f, 1000, 0.05f);
    EXPECT_GT(t.p.x, 17.0f);
    // Twenty steps of 0.4 would end at 9.5; the climb levels off earlier, at 8.4, which clears the
    // tower.
    EXPECT_NEAR(t.p.y, 8.4f, 1e-4f);
}

TEST(BountyHunters, TheHoldingHunterKeepsOffTheTowers) {
    State s = State::make(2);
    s.kind = 2;
    s.who = 1;
    s.drones = {hunter(1, {13, 1.5f, 0})};
    s.next_pulse = std::numeric_limits<std::uint64_t>::max();
    Stand stand;
    stand.add({5, 0, -1});
    tick(s, stand, 1000);
    // The farthest points from the player lie over the tower: the next one, at 60°, is taken.
    EXPECT_NEAR(s.drones[0].v.x, 7.5f * 0.5f, 1e-4f);
    EXPECT_NEAR(s.drones[0].v.z, 7.5f * std::sqrt(3.0f) / 2.0f, 1e-4f);
}

// The walls change colour at 57000, lose solidity at 60000 and are gone at 60800. While they sink,
// six walls and six slots are drawn together, hence 12; afterwards only the slots remain.
TEST(BountyStage, WallsWarnSinkAndLeaveTheirSlots) {
    struct Case {
        std::uint64_t t;
        std::uint32_t first;
        bool solid;
        std::uint32_t color;
        std::size_t wall_props;
    };
    for (const Case& c :
         {Case{56999, 0x10000, true, 0x19d3ff, 6}, Case{57000, 0x10000, true, 0xffb02e, 6},
          Case{59999, 0x10000, true, 0xffb02e, 6}, Case{60000, 0x10000, false, 0xffb02e, 12},
          Case{60799, 0x10000, false, 0xffb02e, 12}, Case{60800, 0x20000, false, 0x2a3442, 6}}) {
        State s = State::make(2);
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        // The other 22 props are the same at every time, so the total is 28, or 34 during the
        // sinking.
        EXPECT_EQ(scene.props.size(), c.wall_props + 7 + 12 + 3) << c.t;
        EXPECT_EQ(scene.props[0].id, c.first) << c.t;
        EXPECT_EQ(scene.props[0].solid, c.solid) << c.t;
        EXPECT_EQ(scene.props[0].color, c.color) << c.t;
    }
}

TEST(BountyStage, AStillHuntersYawIsItsNumber) {
    State s = State::make(2);
    s.drones = {hunter(2, {3, 1.5f, 3}), hunter(70000, {4, 1.5f, 4}, {1, 0, 0})};
    Scene scene;
    s.scene(1000, std::nullopt, scene);
    ASSERT_EQ(scene.props.size(), 6u + 7 + 12 + 3 + 2);
    // Hunters come after the 28 stage props, and their ids add the number to 0xa0000.
    EXPECT_EQ(scene.props[28].id, 0xa0002u);
    EXPECT_EQ(scene.props[28].yaw, 2.0f);
    // A moving hunter faces along its velocity: atan2(1, 0) is a quarter turn. The still one above
    // has no direction, so its number serves as the yaw.
    EXPECT_NEAR(scene.props[29].yaw, kPi / 2.0f, 1e-5f);
}

TEST(BountyGuide, JumpsAndNoGoals) {
    Pawn me;
    me.id = 1;
    me.present = true;
    me.grounded = true;
    struct Case {
        const char* name;
        Vec3 pos;
        std::uint64_t now;
        bool jump;
    };
    for (const Case& c : {Case{"a wall 3 m ahead", {0, 0, 15}, 1000, true},
                          Case{"the wall sunk", {0, 0, 15}, 60000, false},
                          Case{"the platform within 7.5 m", {6, 0, 0}, 1000, true},
                          Case{"the platform farther", {8, 0, 0}, 1000, false}}) {
        Pawn p = me;
        p.pos = c.pos;
        // The pawn is the only one in the list. While the bounty is loose, the goal is the centre
        // of the platform whether or not a jump is needed.
        const Guide g = State::make(2).hint(c.now, p, {&p, 1});
        ASSERT_TRUE(g.goal) << c.name;
        EXPECT_EQ(*g.goal, (Vec3{0, 3.2f, 0})) << c.name;
        EXPECT_EQ(g.jump, c.jump) << c.name;
    }
    State s = held_by(1, 0);
    EXPECT_EQ(s.hint(1000, me, {&me, 1}), Guide{});  // no threats
    // A dazed carrier gets no goal until the daze ends: none at 1000, and at 1001 it flees from
    // the pawn at x = 5 towards negative x.
    s.dazed[1] = 1001;
    Pawn other = me;
    other.id = 2;
    other.pos = {5, 0, 0};
    const std::vector<Pawn> two = {me, other};
    EXPECT_EQ(s.hint(1000, me, two), Guide{});
    const Guide flee = s.hint(1001, me, two);
    ASSERT_TRUE(flee.goal);
    EXPECT_LT(flee.goal->x, 0.0f);
}

TEST(BountyText, HintsAndBanners) {
    State s = held_by(1, 0);
    Stand stand;
    stand.add({0, 0, 0});
    stand.add({12.5f, 0, 0});
    stand.add({7.4f, 0, 0});
    tick(s, stand, 1000);
    EXPECT_EQ(stand.pawns[0].hint, "You carry the bounty · x1 · stay out of reach");
    // Distances are rounded to the nearest 5 m: 12.5 goes up to 15 and 7.4 goes down to 5.
    EXPECT_EQ(stand.pawns[1].hint, "Catch the carrier · 15 m · shielded");
    EXPECT_EQ(stand.pawns[2].hint, "Catch the carrier · 5 m · shielded");
    EXPECT_EQ(stand.pawns[1].step, 0u);
    // The target equals the total payout of the full 90 s.
    EXPECT_EQ(stand.pawns[1].target, 180u);

    struct Case {
        std::uint8_t kind;
        std::uint64_t t;
        const char* text;
    };
    // The retracting notice at 57000 takes precedence over the line for the current carrier, and
    // appears with the walls' change of colour.
    for (const Case& c :
         {Case{0, 1000, "Bounty is loose on the centre platform. First touch takes it."},
          Case{1, 1000, "Bounty taken. Carrier shielded. x1"},
          Case{1, 31000, "Bounty x2. Touch the carrier to take it."},
          Case{2, 61000, "A drone has the bounty. Take it back. x3"},
          Case{2, 57000, "Cover retracting. Bounty goes to x3."}}) {
        State b = State::make(2);
        b.kind = c.kind;
        b.since = 0;
        EXPECT_EQ(b.banner(c.t), c.text);
    }
}

TEST(BountyState, RestoresAndRefusesHostileStates) {
    State s = held_by(3, 4000);
    s.drones = {Hunter{1, {1, 2, 3}, {0, 0, 1}, 5000, 6000}};
    s.stamp = 7000;
    s.reboot = 100;
    s.pulse = {6500, {1, 0, 2}};
    s.earned[3] = 4.0f;
    const nlohmann::json saved = Boxed<State>(s).save();
    ASSERT_FALSE(saved.is_null());
    const auto back = games::registry().restore(Kind::Bounty, std::string_view(saved.dump()));
    ASSERT_NE(back, nullptr);
    // Earnings and the next pulse time are not part of the saved form, so the expected copy resets
    // them before comparing.
    State want = s;
    want.earned.clear();
    want.next_pulse = 0;
    EXPECT_EQ(*state_of<State>(*back), want);

    // The array form lists the fields by position. The hunter number 70000 does not fit 16 bits
    // and must still load and draw.
    const char* array =
        R"([4, false, 2, 70000, 0, [[70000, [1, 2, 3], [0, 0, 0], 0, 0]], 0, 0, [0, [0, 0, 0]]])";
    const auto odd = games::registry().restore(Kind::Bounty, std::string_view(array));
    ASSERT_NE(odd, nullptr);
    for (std::uint64_t t :
         {std::uint64_t{0}, std::uint64_t{60000}, std::numeric_limits<std::uint64_t>::max()}) {
        Scene scene;
        odd->d_scene(t, std::nullopt, scene);
        EXPECT_FALSE(scene.props.empty());
    }
    // Each entry breaks one rule: a kind above 2, a missing pulse, a number where a boolean
    // belongs, and twice a coordinate of 1e39, beyond the range of a float.
    for (const char* bad : {
             R"([4, false, 3, 0, 0, [], 0, 0, [0, [0, 0, 0]]])",
             R"([4, false, 0, 0, 0, [], 0, 0])",
             R"([4, 0, 0, 0, 0, [], 0, 0, [0, [0, 0, 0]]])",
             R"([4, false, 0, 0, 0, [[1, [1e39, 2, 3], [0, 0, 0], 0, 0]], 0, 0, [0, [0, 0, 0]]])",
             R"([4, false, 0, 0, 0, [], 0, 0, [0, [0, 1e39, 0]]])",
         }) {
        EXPECT_EQ(games::registry().restore(Kind::Bounty, std::string_view(bad)), nullptr) << bad;
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::bounty
