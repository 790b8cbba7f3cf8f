// Blackout run: the watchers' sight, the meters and strikes, the cores and the far door.
#include "kovali/gameplay/mission/blackout_run.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "crew.hpp"
#include "kovali/gameplay/mission/sim.hpp"

namespace kovali_gameplay::mission::blackout_run {
namespace {

using testing::Crew;
// Checks the watchers' patrol and sight as plain functions of time, then the rules built on them
// through two kinds of set-up. A Crew runs single ticks on a hand-made State, so meters, strikes,
// cores and the clock can be set directly and the commands of that tick read back. A Sim runs the
// whole mission in 50 ms steps, where the test moves bodies and supplies acts. Watchers move with
// show time, so positions and aims are computed for the very tick that will judge them.
constexpr std::uint64_t kDuration = 150000;

// A point `along` metres ahead of the watcher and `side` metres to its left, on the floor.
Vec3 ahead(const Watch& w, float along, float side) {
    return {w.pos.x + w.fx * along - w.fz * side, 0.0f, w.pos.z + w.fz * along + w.fx * side};
}

TEST(BlackoutRun, WatchersPingPongAlongTheirLines) {
    // Watcher 0 starts 0.9 of a leg from (-10, 0) toward (20, 0): at x = 17, heading east.
    const Watch w0 = watcher(0, 0);
    // The leg is 30 m long, so 0.9 of it is 27 m from -10, which gives 17.
    EXPECT_NEAR(w0.pos.x, 17.0f, 1e-4f);
    EXPECT_EQ(w0.pos.y, 2.4f);
    EXPECT_EQ(w0.fx, 1.0f);
    // 0.1 leg later (750 ms) it turns at (20, 0) and heads back west.
    const Watch turned = watcher(0, 1125);
    // 1125 ms is 375 ms past the turn. At 3 m per 750 ms that is 1.5 m back from 20.
    EXPECT_NEAR(turned.pos.x, 18.5f, 1e-4f);
    EXPECT_EQ(turned.fx, -1.0f);
    // Watcher 2 runs from (24, 15) toward -x.
    EXPECT_EQ(watcher(2, 0).fx, -1.0f);
    EXPECT_NEAR(watcher(2, 0).pos.z, 15.0f, 1e-6f);
}

TEST(BlackoutRun, SightTable) {
    // By 4000 ms watcher 0 has turned and is near x = 7 heading west, so `ahead` points toward -x
    // here.
    const std::uint64_t t = 4000;
    const Watch w = watcher(0, t);
    struct Case {
        std::string_view name;
        std::uint32_t watcher;
        std::uint64_t t;
        Vec3 pos;
        bool seen;
    };
    const Watch w1a = watcher(1, 356);   // heading east at x ~ -8: shelf (0, -8) is in the way
    const Watch w1b = watcher(1, 1690);  // at x ~ -2: the line passes between two shelves
    // The shelf rows hold only if these fixed times still put watcher 1 where they expect it. A
    // change to the patrol stops the test here instead of giving misleading sight results.
    ASSERT_GT(w1a.fx, 0.0f);
    ASSERT_NEAR(w1a.pos.x, -8.0f, 0.1f);
    ASSERT_NEAR(w1b.pos.x, -2.0f, 0.1f);
    // Rows come in pairs around a limit. Range is measured on the ground: 11.99 m counts although
    // the watcher hangs 2.4 m higher. At 6 m ahead, 3.4 m aside is about 29.5 degrees and 3.6 m
    // about 31, which brackets the cone's half angle. At 8249 ms watcher 0 is at about x = -10, so
    // x = -21.5 is within range and hidden only by the start area. Both shelf rows use one offset,
    // about 29.6 degrees and 11.7 m, so only the shelf decides.
    for (const Case& c : {
             Case{"ahead", 0, t, ahead(w, 6, 0), true},
             Case{"edge_of_range", 0, t, ahead(w, 11.99f, 0), true},
             Case{"beyond_range", 0, t, ahead(w, 12.01f, 0), false},
             Case{"behind", 0, t, ahead(w, -3, 0), false},
             Case{"outside_the_cone", 0, t, ahead(w, 6, 3.6f), false},
             Case{"inside_the_cone", 0, t, ahead(w, 6, 3.4f), true},
             Case{"under_it", 0, t, {w.pos.x, 0.0f, w.pos.z}, true},
             Case{"shelf_top", 0, t, ahead(w, 6, 0) + Vec3{0, 2.41f, 0}, false},
             Case{"just_below_a_shelf_top", 0, t, ahead(w, 6, 0) + Vec3{0, 2.4f, 0}, true},
             Case{"start_area", 0, 8249, {-21.5f, 0, 0}, false},
             Case{"just_outside_the_start_area", 0, 8249, {-20.9f, 0, 0}, true},
             Case{"shelf_between", 1, 356, ahead(w1a, 10.2f, 5.8f), false},
             Case{"between_shelves", 1, 1690, ahead(w1b, 10.2f, 5.8f), true},
         }) {
        EXPECT_EQ(sees(c.watcher, c.t, c.pos), c.seen) << c.name;
    }
}

TEST(BlackoutRun, AFullMeterIsAStrikeAndTheThirdEliminates) {
    const std::uint64_t t = 4000;
    const Vec3 seen = ahead(watcher(0, t), 4, 0);
    State s = State::make(1);
    s.strikes = 1;
    // One seen tick of 50 ms adds 50/600, about 0.083, so 0.99 passes full in a single tick.
    s.meter = {{1, 0.99f}, {2, 0.99f}};
    // All three stand at the same seen point, and the order matters: member 1 takes strike 2, then
    // member 2 takes strike 3 in the same tick.
    Crew crew({{1, seen}, {2, seen}, {3, seen}});
    crew.tick(s, t, kDuration);
    EXPECT_TRUE(s.alert[0]);
    EXPECT_FALSE(s.alert[1]);
    EXPECT_EQ(crew.pawn(1).pos, (Vec3{-26, 0, 0}));  // strike 2: back to the pad
    EXPECT_EQ(crew.pawn(1).out, 0);
    EXPECT_TRUE(crew.eliminated(2, "CAUGHT"));  // strike 3
    EXPECT_EQ(s.strikes, 3u);
    // A strike empties the meter, so one filling counts once.
    EXPECT_EQ(s.meter.at(1), 0.0f);
    EXPECT_EQ(s.meter.at(2), 0.0f);
    EXPECT_NEAR(s.meter.at(3), 50.0f / 600.0f, 1e-6f);
    EXPECT_EQ(crew.pawn(3).hint, "Seen 8%. Break the line of sight.");
    EXPECT_EQ(s.banner(0), "DATA CORES 0/4 · STRIKES 3/3");
    // A later full meter eliminates that member too.
    s.meter[3] = 0.99f;
    crew.tick(s, t, kDuration);
    EXPECT_TRUE(crew.eliminated(3, "CAUGHT"));
    // A blinded watcher sees nobody.
    State blind = State::make(1);
    // The entry is the time at which blindness ends, so t + 1 is the smallest value that still
    // covers tick t.
    blind.blind[0] = t + 1;
    Crew unseen({{1, seen}});
    unseen.tick(blind, t, kDuration);
    EXPECT_FALSE(blind.alert[0]);
    // Passes both when no meter entry was made and when one exists at zero.
    EXPECT_FALSE(blind.meter.contains(1) && blind.meter.at(1) > 0.0f);
}

TEST(BlackoutRun, TheMeterFillsIn600MsAndDrainsIn1500Ms) {
    State s = State::make(1);
    Crew crew({{1, Vec3{}}});
    std::uint64_t t = 4000;
    // Reads `t` by reference and must run before each tick, because the watcher moves 0.2 m in 50
    // ms.
    const auto under = [&] {
        const Watch w = watcher(0, t);
        crew.pawn(1).pos = {w.pos.x, 0.0f, w.pos.z};
    };
    // Twelve ticks of 50 ms make 600 ms. Eleven leave the meter at 11/12, and the twelfth, run
    // below, gives the strike.
    for (int i = 0; i < 11; ++i, t += 50) {
        under();
        crew.tick(s, t, kDuration);
    }
    EXPECT_EQ(s.strikes, 0u);
    EXPECT_NEAR(s.meter.at(1), 11.0f / 12.0f, 1e-5f);
    under();
    crew.tick(s, t, kDuration);
    EXPECT_EQ(s.strikes, 1u);
    EXPECT_EQ(crew.pawn(1).pos, (Vec3{-26, 0, 0}));
    // Each unseen tick takes 1/30. Starting a hair below full leaves room for float rounding, so
    // that about 1/30 remains after 29 ticks and the thirtieth reaches exactly zero.
    s.meter[1] = 1.0f - 1e-7f;
    for (int i = 0; i < 29; ++i)
        crew.tick(s, t += 50, kDuration);  // on the pad: never seen
    EXPECT_GT(s.meter.at(1), 0.0f);
    crew.tick(s, t += 50, kDuration);
    EXPECT_EQ(s.meter.at(1), 0.0f);
}

TEST(BlackoutRun, HintTextsByMeter) {
    struct Case {
        float meter;
        bool all_cores;
        std::string_view text;
    };
    // The warning needs more than 0.05, and it outranks the message about the open door.
    for (const Case& c :
         {Case{0.05f, false, "Keep out of the cones. Hold X on a drone to blind it."},
          Case{0.06f, false, "Seen 6%. Break the line of sight."},
          Case{0.05f, true, "All four. The far door is open."},
          Case{0.5f, true, "Seen 50%. Break the line of sight."}}) {
        State s = State::make(1);
        s.meter[1] = c.meter;
        if (c.all_cores)
            s.cores = {true, true, true, true};
        Crew crew({{1, {-26, 0, 0}}});
        // Filling and draining scale with the tick length, so a length of 0 keeps the meter at the
        // value set above.
        crew.tick(s, 1000, kDuration, 0);  // no time passes: the meter stays
        EXPECT_EQ(crew.pawn(1).hint, c.text) << c.meter;
    }
}

TEST(BlackoutRun, CoresGoalsAndTheFarDoor) {
    State s = State::make(1);
    // Member 1 is about 1.1 m from the core at (-16, 0, 0) and takes it. Member 2 is right over
    // its core but 2.1 m up.
    Crew crew({{1, {-16.5f, 0, 1.0f}}, {2, {0, 2.1f, 15}}});
    crew.tick(s, 75000, kDuration);
    EXPECT_EQ(s.cores, (std::array<bool, 4>{true, false, false, false}));  // too high for core 2
    EXPECT_EQ(crew.pawn(2).goal, (Vec3{0, 0, 15}));
    EXPECT_EQ(crew.pawn(1).score, 90);
    EXPECT_EQ(crew.pawn(1).step, 1u);
    EXPECT_EQ(s.banner(0), "DATA CORES 1/4 · STRIKES 0/3");
    EXPECT_EQ(State::make(1).banner(0), "DATA CORES 0/4 · STRIKES 0/3");

    // With all four and one strike, the door at half time scores 250 + 125 - 60.
    s.cores = {true, true, true, true};
    s.strikes = 1;
    crew.pawn(1).pos = {26, 0, 0};
    // At the door but 2 m up, so this member must not finish in the coming tick.
    crew.pawn(2).pos = {26, 2.0f, 0};
    crew.tick(s, 75000, kDuration);
    // The command queues are renewed each tick, so this list holds only what the tick just run
    // produced.
    EXPECT_EQ(crew.cmds.events, (std::vector<Event>{Finished{1, 315}}));
    EXPECT_EQ(crew.pawn(2).goal, (Vec3{26, 0, 0}));
    EXPECT_EQ(s.banner(0), "REACH THE FAR DOOR · STRIKES 1/3");
    s.strikes = 3;
    crew.pawn(2).pos.y = 0.0f;
    // Three strikes at 60 each cost 180 of the 250, and with 1 s left the time bonus is next to
    // nothing. The expected 100 is therefore the lower limit of the score. Member 1, finished
    // earlier, gets no second event.
    crew.tick(s, 149000, kDuration);
    EXPECT_EQ(crew.cmds.events, (std::vector<Event>{Finished{2, 100}}));
}

TEST(BlackoutRun, HackingAWatcherBlindsIt) {
    Sim sim("blackout_run", 1, 1);
    const Sim::Policy hold = [](std::uint32_t) { return show::sim::Steer::Hold(); };
    const Watch w = watcher(2, 0);
    // Watcher 2 heads toward -x, so 5 m toward +x is at its back.
    sim.body(1).pos = {w.pos.x + 5.0f, 0.0f, 15.0f};  // behind watcher 2, out of its cone
    const auto state = [&sim] { return show::state_of<State>(sim.mission.live.mode()); };
    // Aim at watcher 2 as it moves: 24 ticks of 50 ms complete the 1200 ms hold.
    const Sim::Acts acts = [&sim](std::uint32_t) {
        Act a;
        a.hack = true;
        const Vec3 eye = sim.pawn(1).pos + Vec3{0, 1.2f, 0};
        // The step advances the clock by 50 ms before the rules run, so the aim uses the watcher's
        // position at that later time.
        const Vec3 d = watcher(2, sim.mission.elapsed + 50).pos - eye;
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        a.aim = {d.x / n, d.y / n, d.z / n};
        return a;
    };
    sim.step(hold);  // the pawn takes its place first
    // 23 ticks are 1150 ms, one short of the hold: the link exists but nothing is blind yet.
    for (int i = 0; i < 23; ++i)
        sim.step(hold, acts);
    EXPECT_EQ(state()->blind[2], 0u);
    ASSERT_EQ(state()->links.size(), 1u);
    sim.step(hold, acts);
    // The first step ended at 50 ms and 24 hacking steps followed, so the hold completes at 1250.
    // Blindness is stored as its end, 8000 ms later.
    EXPECT_EQ(state()->blind[2], 1250u + 8000u);
    EXPECT_TRUE(state()->links.empty());
    EXPECT_EQ(sim.pawn(1).out, 0);
}

TEST(BlackoutRun, PlaysThroughOnTheHarness) {
    Sim sim("blackout_run", 2, 2);
    const Sim::Policy hold = [](std::uint32_t) { return show::sim::Steer::Hold(); };
    sim.step(hold);
    EXPECT_EQ(sim.pawn(1).hint, "Keep out of the cones. Hold X on a drone to blind it.");
    EXPECT_EQ(sim.pawn(1).goal, (Vec3{-16, 0, 0}));
    // Player 2 alone collects all four, one step each, and the cores count for the whole crew.
    for (const Vec3 core : {Vec3{-16, 0, 0}, Vec3{0, 0, -15}, Vec3{0, 0, 15}, Vec3{16, 0, 0}}) {
        sim.body(2).pos = core;
        sim.step(hold);
    }
    // Only the first 18 characters are compared, so strikes picked up on the way do not matter.
    EXPECT_EQ(sim.mission.view().show.banner.substr(0, 18), "REACH THE FAR DOOR");
    sim.body(1).pos = {26, 0, 0};
    sim.body(2).pos = {26, 0, 1};
    sim.step(hold);
    EXPECT_EQ(sim.pawn(1).out, 1);
    EXPECT_EQ(sim.pawn(2).out, 1);
    EXPECT_FALSE(sim.mission.active());
    // A fall goes back to the pad without a strike.
    Sim fall("blackout_run", 2, 1);
    fall.body(1).pos = {40, 0, 0};
    // The limit of 40 steps, 2 s, ends the loop even if the body is never brought back.
    for (int i = 0; i < 40 && fall.body(1).pos.x > 0.0f; ++i)
        fall.step(hold);
    EXPECT_NEAR(fall.body(1).pos.x, -26.0f, 1e-4f);
    EXPECT_EQ(show::state_of<State>(fall.mission.live.mode())->strikes, 0u);
}

}  // namespace
}  // namespace kovali_gameplay::mission::blackout_run
