// Signal theft: terminals, the beams as functions of time, cuts, hits and the lift.
#include "kovali/gameplay/mission/signal_theft.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "crew.hpp"
#include "kovali/gameplay/mission/sim.hpp"

namespace kovali_gameplay::mission::signal_theft {
namespace {

using testing::Crew;
constexpr std::uint64_t kDuration = 150000;

bool has(const Scene& scene, std::uint32_t id) {
    for (const Prop& p : scene.props) {
        if (p.id == id)
            return true;
    }
    return false;
}

TEST(SignalTheft, BeamsFollowTheClockAndSpeedUpAfterTheAlarm) {
    const Beams start = beams(0, std::nullopt);
    EXPECT_FLOAT_EQ(start.z[0], -15.0f);
    EXPECT_FLOAT_EQ(start.z[1], 31.0f * 0.12f - 15.0f);
    EXPECT_FLOAT_EQ(start.end.x, 19.6f);
    EXPECT_FLOAT_EQ(start.end.z, 8.0f);
    // One leg takes 1 / 0.17 s; the alarm adds 1.7 times that rate.
    EXPECT_NEAR(beams(5000, std::nullopt).z[0], 31.0f * 0.85f - 15.0f, 1e-4f);
    // Four seconds at 0.17 and one at 0.289 (1.7 x 0.17) cover 0.969 of the leg, so z is about
    // 15.04. The time before the alarm keeps the old rate; otherwise the beam would jump when the
    // alarm goes off.
    EXPECT_NEAR(beams(5000, 4000).z[0], 31.0f * (4 * 0.17f + 0.289f) - 15.0f, 1e-4f);
    const Vec3 turned = beams(2000, 1000).end;
    // Two seconds at 1.15 radians a second, and 0.6 more for the second that follows the alarm.
    const double th = 2.0 * 1.15 + 0.6;
    EXPECT_NEAR(turned.x, 15.0 + 4.6 * std::cos(th), 1e-4);
    EXPECT_NEAR(turned.z, 8.0 + 4.6 * std::sin(th), 1e-4);
    // Back and forth between -15 and 16.
    EXPECT_NEAR(beams(1000000 / 170 * 1, std::nullopt).z[0], 16.0f, 0.01f);
    // Integer division gives 11764 ms, or 1.99988 legs, which leaves the beam about 0.004 short of
    // -15; the tolerance of 0.01 covers that.
    EXPECT_NEAR(beams(2000000 / 170, std::nullopt).z[0], -15.0f, 0.01f);
}

TEST(SignalTheft, TerminalsFillDrainAndBreak) {
    State s = State::make(1);
    Crew crew({{1, {-15, 0, -4}}, {2, {-14, 0, -5}}});
    for (int i = 0; i < 25; ++i)
        crew.tick(s, 50 * (i + 1), kDuration);
    EXPECT_NEAR(s.progress[0], 0.5f, 1e-5f);  // two at one terminal: no faster than one
    crew.pawn(1).pos = crew.pawn(2).pos = {0, 0, -24};
    // Draining is slower than filling: an empty tick takes off 50/3000, where an attended one adds
    // 50/2500.
    crew.tick(s, 1300, kDuration);
    EXPECT_NEAR(s.progress[0], 0.5f - 50.0f / 3000.0f, 1e-5f);
    // What is left, 0.483, drains in 1450 ms; the 2000 ms here go well past that to test the lower
    // limit.
    for (int i = 0; i < 40; ++i)
        crew.tick(s, 1350 + 50 * i, kDuration);
    EXPECT_EQ(s.progress[0], 0.0f);  // never below 0
    // 2500 ms of presence in all breaks it.
    crew.pawn(1).pos = {-15, 1.55f, -4};
    // 49 ticks bring it to 0.98 and the one at 7450 completes it. The clock leaps from 3300 to
    // 5000 first, and that gap earns nothing: progress counts 50 ms a tick.
    for (int i = 0; i < 49; ++i)
        crew.tick(s, 5000 + 50 * i, kDuration);
    EXPECT_FALSE(s.hacked[0]);
    crew.tick(s, 7450, kDuration);
    EXPECT_TRUE(s.hacked[0]);
    ASSERT_FALSE(crew.cmds.fx.empty());
    EXPECT_EQ(crew.cmds.fx[0].pos, (Vec3{-15, 1.4f, -4}));
    EXPECT_EQ(crew.pawn(1).score, 100);
    // From (-15, -4) it is 30.0 to (0, 22) and 32.3 to (15, 8).
    EXPECT_EQ(crew.pawn(1).goal, (Vec3{0, 6, 22}));  // the nearer on the ground plane
    // Too high above a terminal does not attend it.
    State high = State::make(1);
    Crew up({{1, {-15, 1.6f, -4}}});
    up.tick(high, 50, kDuration);
    EXPECT_EQ(high.progress[0], 0.0f);
}

TEST(SignalTheft, TheThirdTerminalSetsOffTheAlarm) {
    State s = State::make(1);
    s.hacked = {true, true, false};
    s.progress[2] = 0.99f;
    Crew crew({{1, {0, 6, 22}}});
    crew.tick(s, 40000, kDuration);
    EXPECT_EQ(s.alarm_at, 40000u);
    EXPECT_EQ(crew.pawn(1).hint, "Alarm. Back to the lift.");
    EXPECT_EQ(crew.pawn(1).goal, (Vec3{0, 0, -24}));
    ASSERT_EQ(crew.cmds.fx.size(), 2u);
    EXPECT_EQ(crew.cmds.fx[1].kind, FxKind::shock);
    // alarm_at is already set, but the banner and the scene compare it with the time they are
    // given, so at 39999 both still show the state before the alarm.
    EXPECT_EQ(s.banner(39999), "BREAK THE TERMINALS · 3/3");
    EXPECT_EQ(s.banner(40000), "ALARM · BACK TO THE LIFT");
    EXPECT_EQ(State::make(1).banner(0), "BREAK THE TERMINALS · 0/3");
    Scene before;
    s.scene(39999, std::nullopt, before);
    EXPECT_FALSE(has(before, 0x30001));
    EXPECT_EQ(before.props[0].color, 0x19d3ffu);
    Scene after;
    s.scene(40000, std::nullopt, after);
    EXPECT_TRUE(has(after, 0x30001));
    EXPECT_EQ(after.props[0].color, 0xff2d43u);
}

TEST(SignalTheft, OneBeamHitPer900MsForTheWholeCrew) {
    const std::uint64_t t = 3000;
    const auto on_beam = [](std::uint64_t at) {
        // Stands 0.3 to the -z side of the second beam, at floor height. That side decides the
        // direction of the push, which is why its z is -9 below.
        return Vec3{0.0f, 0.0f, beams(at, std::nullopt).z[1] - 0.3f};
    };
    State s = State::make(1);
    Crew crew({{1, on_beam(t)}, {2, on_beam(t)}});
    crew.tick(s, t, kDuration);
    ASSERT_EQ(crew.cmds.push.size(), 1u);
    EXPECT_EQ(crew.cmds.push[0], (std::pair<std::uint32_t, Vec3>{1, {0, 4, -9}}));
    EXPECT_EQ(s.penalty, 30u);
    EXPECT_EQ(s.cooldown, t + 900);
    // The beam has moved on, so both players are put on it again: only the cooldown can spare them
    // now.
    crew.pawn(1).pos = crew.pawn(2).pos = on_beam(t + 850);
    crew.tick(s, t + 850, kDuration);
    EXPECT_TRUE(crew.cmds.push.empty());
    crew.pawn(1).pos = {0, 0, -24};
    crew.pawn(2).pos = on_beam(t + 900);
    crew.tick(s, t + 900, kDuration);
    EXPECT_TRUE(crew.pushed(2));
    EXPECT_EQ(s.penalty, 60u);
}

TEST(SignalTheft, BeamHeightsPlatformsAndCuts) {
    const std::uint64_t t = 3000;
    const Beams at = beams(t, std::nullopt);
    const Vec3 end = at.end;
    struct Case {
        std::string_view name;
        Vec3 pos;
        // Entry 0 is for the sweeping beams, entry 1 for the turning one. A beam is off while the
        // time is below its entry: t + 1 cuts it at t, t itself does not.
        std::array<std::uint64_t, 2> cut;
        bool hit;
    };
    for (const Case& c : {
             // x = 5 keeps the first six cases clear of the turning beam, which reaches 4.6 from
             // its pivot at x = 15 and so no lower than 10.4.
             Case{"floor", {5, 0, at.z[0]}, {0, 0}, true},
             Case{"jumped_over", {5, 1.25f, at.z[0]}, {0, 0}, false},
             Case{"just_below_the_jump", {5, 1.24f, at.z[0]}, {0, 0}, true},
             Case{"beside", {5, 0, at.z[0] + 0.56f}, {0, 0}, false},
             Case{"sweep_cut", {5, 0, at.z[0]}, {t + 1, 0}, false},
             Case{"sweep_back", {5, 0, at.z[0]}, {t, 0}, true},
             Case{"standing_on_the_platform", {end.x, 3.0f, end.z}, {0, 0}, false},
             Case{"up_by_the_turning_beam", {end.x, 3.3f, end.z}, {0, 0}, true},
             Case{"turning_cut", {end.x, 3.3f, end.z}, {0, t + 1}, false},
             Case{"platform_above_the_sweep", {15, 3.0f, at.z[0]}, {0, t + 1}, false},
         }) {
        // A fresh state for each case, or the cooldown from one hit would hide the next.
        State s = State::make(1);
        s.cut = c.cut;
        Crew crew({{7, c.pos}});
        crew.tick(s, t, kDuration);
        EXPECT_EQ(crew.pushed(7), c.hit) << c.name;
    }
    // The turning beam throws away from the pivot.
    State s = State::make(1);
    Crew crew({{7, {end.x, 3.3f, end.z}}});
    crew.tick(s, t, kDuration);
    ASSERT_EQ(crew.cmds.push.size(), 1u);
    const Vec3 v = crew.cmds.push[0].second;
    EXPECT_NEAR(v.x, 9.0f * (end.x - 15.0f) / 4.6f, 1e-3f);
    EXPECT_NEAR(v.z, 9.0f * (end.z - 8.0f) / 4.6f, 1e-3f);
    // Cut beams are not drawn; the other emitter's still are.
    State cut = State::make(1);
    cut.cut = {t + 1, 0};
    Scene scene;
    cut.scene(t, std::nullopt, scene);
    EXPECT_FALSE(has(scene, 0x60000));
    EXPECT_TRUE(has(scene, 0x60008));
    EXPECT_EQ(scene.props[scene.props.size() - 2].color, 0x2a3442u);
}

TEST(SignalTheft, GuideAndTheLiftScore) {
    State s = State::make(1);
    Pawn p;
    EXPECT_EQ(s.hint(0, p, {}), (show::Guide{Vec3{-15, 0, -4}, false}));
    s.hacked[0] = true;
    // The goal is 3 m above the pawn, so the guide says jump; from y = 2 the last metre needs
    // none.
    EXPECT_EQ(s.hint(0, p, {}), (show::Guide{Vec3{15, 3, 8}, true}));
    p.pos.y = 2.0f;
    EXPECT_EQ(s.hint(0, p, {}), (show::Guide{Vec3{15, 3, 8}, false}));
    s.hacked = {true, true, true};
    EXPECT_EQ(s.hint(0, p, {}), (show::Guide{Vec3{0, 0, -24}, false}));
    // At the lift with half the time left: 375, less 30 a hit.
    s.alarm_at = 60000;
    // Player 2 is 1 m from the lift's centre but 1.5 up, too high to count; at y = 1 it finishes
    // in the next tick.
    Crew crew({{1, {0, 0, -24}}, {2, {1, 1.5f, -24}}});
    crew.tick(s, 75000, kDuration);
    EXPECT_EQ(crew.cmds.events, (std::vector<Event>{Finished{1, 375}}));
    // The penalty is kept once for the crew and comes off this finish: 375 - 30 = 345.
    s.penalty = 30;
    crew.pawn(2).pos.y = 1.0f;
    crew.tick(s, 75000, kDuration);
    EXPECT_EQ(crew.cmds.events, (std::vector<Event>{Finished{2, 345}}));
}

TEST(SignalTheft, PlaysThroughOnTheHarness) {
    Sim sim("signal_theft", 1, 2);
    const Sim::Policy hold = [](std::uint32_t) { return show::sim::Steer::Hold(); };
    sim.step(hold);
    EXPECT_EQ(sim.pawn(1).hint,
              "Stand at a terminal to break it. Jump the beams, or hold X on an emitter to cut "
              "them.");
    const auto state = [&sim] { return show::state_of<State>(sim.mission.live.mode()); };
    for (const Vec3 term : {Vec3{-15, 0, -4}, Vec3{15, 3, 8}, Vec3{0, 6, 22}}) {
        // 60 steps are 3000 ms, more than the 2500 needed. The body is put back before each step
        // because a beam may throw it off.
        for (int i = 0; i < 60 && !state()->alarm_at; ++i) {
            sim.body(2).pos = term;
            sim.step(hold);
        }
    }
    ASSERT_TRUE(state()->alarm_at);
    sim.body(2).pos = {0, 0, -24};
    sim.step(hold);
    EXPECT_EQ(sim.pawn(1).out, 0);  // its spawn point is 2.4 m from the lift's centre
    EXPECT_EQ(sim.pawn(2).out, 1);
    sim.body(1).pos = {-1, 0, -24};
    sim.step(hold);
    EXPECT_EQ(sim.pawn(1).out, 1);
    EXPECT_EQ(sim.pawn(2).out, 1);
    EXPECT_FALSE(sim.mission.active());
}

}  // namespace
}  // namespace kovali_gameplay::mission::signal_theft
