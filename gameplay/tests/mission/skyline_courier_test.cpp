// Skyline courier: the disc, the pads, the rising plasma, the bars and the relay.
#include "kovali/gameplay/mission/skyline_courier.hpp"

#include <gtest/gtest.h>

#include "crew.hpp"
#include "kovali/gameplay/mission/sim.hpp"

namespace kovali_gameplay::mission::skyline_courier {
namespace {

using testing::Crew;
constexpr std::uint64_t kDuration = 120000;

TEST(SkylineCourier, BannerCountsDownToThePlasma) {
    State s = State::make(1);
    // Without a carrier the banner asks for the disc, even at 40000 when the plasma is already
    // rising; the countdown needs somebody to hold it.
    EXPECT_EQ(s.banner(40000), "PICK UP THE MASTER DISC");
    s.carrier = 4;
    struct Case {
        std::uint64_t t;
        std::string_view text;
    };
    // Seconds are rounded up: 1001 ms left shows 2 s, 1000 shows 1 s, and 1 ms still shows 1 s, so
    // the countdown never reads 0.
    for (const Case& c : {Case{0, "CLIMB TO THE RELAY · PLASMA IN 30 s"},
                          Case{29000, "CLIMB TO THE RELAY · PLASMA IN 1 s"},
                          Case{29001, "CLIMB TO THE RELAY · PLASMA IN 1 s"},
                          Case{29999, "CLIMB TO THE RELAY · PLASMA IN 1 s"},
                          Case{28999, "CLIMB TO THE RELAY · PLASMA IN 2 s"},
                          Case{30000, "PLASMA RISING · CLIMB"}}) {
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
    }
    EXPECT_EQ(plasma(30000), -3.0);
    EXPECT_EQ(plasma(60000), 12.0);
}

TEST(SkylineCourier, PlasmaSwallowsOrRescuesByTheHighestPad) {
    State s = State::make(1);
    s.carrier = 9;
    // Member id to highest pad reached. Player 9 has no entry and stays in play by height alone.
    s.reached = {{1, 1}, {2, 2}, {2000000, 2}};
    // The plasma is at 12 here and catches whoever is below 12.15, so 12.1 is caught and 12.2 is
    // not.
    Crew crew({{1, {0, 5, 0}}, {2, {0, 5, 0}}, {2000000, {0, 12.1f, 0}}, {9, {0, 12.2f, 0}}});
    crew.tick(s, 60000, kDuration);
    // Pad 1's top (12 m) is not above 13.5 m: flooded.
    EXPECT_TRUE(crew.eliminated(1, "SWALLOWED"));
    EXPECT_EQ(crew.pawn(2).out, 0);
    // Pad 2's top at 26 is above the 13.5 limit, so the pawn is moved there within the same tick.
    EXPECT_EQ(crew.pawn(2).pos, (Vec3{-9, 26, 9}));
    EXPECT_EQ(crew.pawn(2000000).pos, (Vec3{-9, 26, 9}));
    EXPECT_EQ(crew.pawn(9).pos, (Vec3{0, 12.2f, 0}));  // 12.15 m and above is clear
    EXPECT_EQ(crew.cmds.respawn.size(), 2u);
    EXPECT_EQ(s.penalty, 30u);         // id 2000000 adds none
    EXPECT_EQ(crew.pawn(1).score, 0);  // no status for a swallowed member
    EXPECT_EQ(crew.pawn(2).score, 140);
}

TEST(SkylineCourier, PadsMayBeSkippedAndNeverCountDown) {
    State s = State::make(1);
    Crew crew({{1, {-9, 26, 9}}});
    crew.tick(s, 1000, kDuration);
    EXPECT_EQ(s.reached.at(1), 2u);
    EXPECT_EQ(crew.pawn(1).step, 2u);
    EXPECT_EQ(crew.pawn(1).target, 4u);
    ASSERT_EQ(crew.cmds.fx.size(), 1u);
    EXPECT_EQ(crew.cmds.fx[0].pos, (Vec3{-9, 27, 9}));
    // Back on pad 1 after pad 2: no step is lost and no effect is played.
    crew.pawn(1).pos = {9, 12, -9};
    crew.tick(s, 1050, kDuration);
    EXPECT_EQ(s.reached.at(1), 2u);
    EXPECT_TRUE(crew.cmds.fx.empty());
    // The landing zone reaches 0.3 m below and 2.5 m above the top, and no further.
    crew.pawn(1).pos = {9, 42.5f, 9};
    // 40 + 2.5 = 42.5 still counts, while 53.69 further down is 0.31 below the relay's 54 and does
    // not.
    crew.tick(s, 1100, kDuration);
    EXPECT_EQ(s.reached.at(1), 3u);
    crew.pawn(1).pos = {-6, 53.69f, -6};
    crew.tick(s, 1150, kDuration);
    EXPECT_EQ(s.reached.at(1), 3u);
}

TEST(SkylineCourier, ABarHitHoldsBothBarsFor900Ms) {
    const std::uint64_t t = 2000;
    State s = State::make(1);
    const float x1 = bar_x(0, t);
    const float x2 = bar_x(1, t);
    // All three stand at a bar, but only the first in pawn order is hit, and that hit holds off
    // both bars. Player 1 is 0.3 to the +x side, so it is thrown towards +x.
    Crew crew({{1, {x1 + 0.3f, 26.0f, 9}}, {2, {x2, 40.0f, 9}}, {2000000, {x1, 26.0f, 9}}});
    crew.tick(s, t, kDuration);
    ASSERT_EQ(crew.cmds.push.size(), 1u);
    EXPECT_EQ(crew.cmds.push[0], (std::pair<std::uint32_t, Vec3>{1, {8, 5, 0}}));
    EXPECT_EQ(s.cooldown, t + 900);
    EXPECT_EQ(s.penalty, 30u);
    // 850 ms later nobody is hit, at 900 ms the first member in the window is.
    for (Pawn& p : crew.pawns)
        p.pos.x = p.id == 2 ? bar_x(1, t + 850) : bar_x(0, t + 850) - 0.3f;
    // Everyone has been moved along with the bars, so only the cooldown can explain the missing
    // push.
    crew.tick(s, t + 850, kDuration);
    EXPECT_TRUE(crew.cmds.push.empty());
    for (Pawn& p : crew.pawns)
        p.pos.x = p.id == 2 ? bar_x(1, t + 900) : bar_x(0, t + 900) - 0.3f;
    crew.tick(s, t + 900, kDuration);
    ASSERT_EQ(crew.cmds.push.size(), 1u);
    EXPECT_EQ(crew.cmds.push[0].second.x, -8.0f);
    // The hit window's heights.
    EXPECT_EQ(s.penalty, 60u);
    // For a pad top at 26 these are 0.31 below and 1.25 above it, just outside the window. A fresh
    // state keeps the earlier cooldown out of the result.
    for (const float y : {25.69f, 27.25f}) {
        State fresh = State::make(1);
        Crew one({{1, {bar_x(0, t), y, 9}}});
        one.tick(fresh, t, kDuration);
        EXPECT_TRUE(one.cmds.push.empty()) << y;
    }
}

TEST(SkylineCourier, RelayFinishesTheCarrierFirstThenAnyone) {
    State s = State::make(1);
    s.carrier = 1;
    s.penalty = 30;
    Crew crew({{1, {0, 0, -12}}, {2, {-6, 54, -6}}});
    // Player 2 is at the relay but does not carry the disc, and nothing has been delivered yet, so
    // arriving does not finish it.
    crew.tick(s, 20000, kDuration);
    EXPECT_FALSE(crew.finished(2));
    EXPECT_FALSE(s.delivered);
    EXPECT_EQ(crew.pawn(2).hint, "Stay with the courier.");
    EXPECT_EQ(crew.pawn(1).hint, "Climb. The plasma is rising.");
    EXPECT_EQ(crew.pawn(1).goal, (Vec3{9, 12, -9}));
    crew.pawn(1).pos = {-6, 54, -6};
    crew.pawn(2).pos = {-7, 55, -7};
    // Half of the 120000 ms is left: 375, less the crew's 30, for both. Player 2 is 1 m up and 1.4
    // m off the centre, still within reach.
    crew.tick(s, 60000, kDuration);
    EXPECT_TRUE(s.delivered);
    // Both in the same tick: the carrier first, the other member after it.
    ASSERT_EQ(crew.cmds.events.size(), 2u);
    EXPECT_EQ(crew.cmds.events[0], (Event{Finished{1, 345}}));
    EXPECT_EQ(crew.cmds.events[1], (Event{Finished{2, 345}}));
    Scene scene;
    s.scene(60000, std::nullopt, scene);
    for (const Prop& p : scene.props)
        EXPECT_TRUE(p.id != 0x60000 && p.id != 0x60001);
}

TEST(SkylineCourier, TheDiscReturnsWhenItsCarrierLeaves) {
    State s = State::make(1);
    // Player 2 is right on the disc and player 1 is 0.7 away: pawn order decides, not distance.
    Crew crew({{1, {0.5f, 0, -6.5f}}, {2, {0, 0, -6}}});
    crew.tick(s, 1000, kDuration);
    EXPECT_EQ(s.carrier, 1u);  // the first in pawn order
    EXPECT_EQ(crew.pawn(2).hint, "Stay with the courier.");
    crew.pawn(1).out = 2;
    // The carrier is still set while this tick looks for a pick-up, so player 2, though standing
    // at the disc, gets it a tick later.
    crew.tick(s, 1050, kDuration);
    EXPECT_FALSE(s.carrier);  // cleared at the end of that tick
    crew.tick(s, 1100, kDuration);
    EXPECT_EQ(s.carrier, 2u);
    // A gone pawn clears it too; one merely absent keeps it.
    crew.pawn(2).present = false;
    crew.tick(s, 1150, kDuration);
    EXPECT_EQ(s.carrier, 2u);
    crew.pawns.pop_back();
    crew.tick(s, 1200, kDuration);
    EXPECT_FALSE(s.carrier);
}

TEST(SkylineCourier, GuideClimbsToTheNextHigherTop) {
    State s = State::make(1);
    Pawn p;
    EXPECT_EQ(s.hint(0, p, {}), (show::Guide{Vec3{0, 0, -6}, false}));
    s.carrier = 1;
    struct Case {
        float y;
        std::optional<Vec3> goal;
    };
    // Only the height varies here, and it picks the goal. A top counts as reached from 0.5 m below
    // it: 11.4 still aims at 12, 11.5 at 16. From 53.5 nothing higher is left.
    for (const Case& c :
         {Case{0.0f, Vec3{-3, 4, -13}}, Case{11.4f, Vec3{9, 12, -9}}, Case{11.5f, Vec3{13, 16, -1}},
          Case{12.0f, Vec3{13, 16, -1}}, Case{48.6f, Vec3{-6, 54, -6}},
          Case{44.0f, Vec3{4, 49, -4}}, Case{53.5f, std::nullopt}}) {
        p.pos.y = c.y;
        const show::Guide g = s.hint(0, p, {});
        EXPECT_EQ(g.goal, c.goal) << c.y;
        EXPECT_EQ(g.jump, c.goal.has_value()) << c.y;
    }
}

TEST(SkylineCourier, PlaysThroughOnTheHarness) {
    Sim sim("skyline_courier", 1, 2);
    const Sim::Policy hold = [](std::uint32_t) { return show::sim::Steer::Hold(); };
    sim.step(hold);
    EXPECT_EQ(sim.pawn(1).hint, "Pick up the master disc.");
    EXPECT_EQ(sim.mission.view().show.banner, "PICK UP THE MASTER DISC");
    sim.body(2).pos = {0, 0, -6};
    sim.step(hold);
    EXPECT_EQ(show::state_of<State>(sim.mission.live.mode())->carrier, 2u);
    EXPECT_EQ(sim.mission.view().show.banner, "CLIMB TO THE RELAY · PLASMA IN 30 s");
    for (const Vec3 pad : {Vec3{9, 12, -9}, Vec3{-9, 26, 9}, Vec3{9, 40, 9}}) {
        sim.body(2).pos = pad;
        sim.step(hold);
    }
    EXPECT_EQ(sim.pawn(2).score, 190);
    EXPECT_EQ(sim.pawn(2).goal, (Vec3{-6, 54, -6}));
    // The plasma rises 15 m between 30000 and 60000, half a metre a second, so from -3 it is at 0
    // by 36000. Player 1 has reached no pad to be put back on and is eliminated.
    while (sim.mission.elapsed < 36000)
        sim.step(hold);
    // Player 1 never left the floor: the plasma reached the start point.
    EXPECT_EQ(sim.pawn(1).out, 2);
    EXPECT_EQ(sim.pawn(2).out, 0);
    sim.body(2).pos = {-6, 54, -6};
    sim.step(hold);
    EXPECT_EQ(sim.pawn(2).out, 1);
    EXPECT_FALSE(sim.mission.active());
}

}  // namespace
}  // namespace kovali_gameplay::mission::skyline_courier
