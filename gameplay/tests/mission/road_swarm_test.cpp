// Road swarm: the lead car, waves and launch points, pulses, rams, jams, marks and strikes, the
// finishing score; and the drones' scene.
#include "kovali/gameplay/mission/road_swarm.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "crew.hpp"
#include "kovali/gameplay/mission/registry.hpp"
#include "kovali/gameplay/mission/sim.hpp"

namespace kovali_gameplay::mission::road_swarm {
namespace {

using testing::Crew;
constexpr std::uint64_t kDuration = 210000;

Crew riders(std::vector<std::pair<std::uint32_t, Vec3>> at) {
    Crew crew(std::move(at));
    for (Pawn& p : crew.pawns) {
        p.riding = true;
        p.hp = p.hp_max = 100;
    }
    return crew;
}

// next_mark is set to 2^30 ms, far beyond the times these tests reach, so a drone marks nobody
// unless the test gives it an earlier time.
Drone drone(std::uint32_t id, float x, float z, std::uint64_t at) {
    Drone d{};
    d.id = id;
    d.p = {x, z};
    d.at = at;
    d.next_mark = 1u << 30;
    return d;
}

// Without a rider there is no lead car, so a hundred ticks over 5 s leave next_wave empty. The
// target of 12 is the drones of all three waves together: 3, 4 and 5.
TEST(RoadSwarm, NothingHappensWithoutARider) {
    State s = State::make(1);
    Crew crew({{1, {0, 0, 0}}, {2, {3, 0, 0}}});
    for (std::uint64_t t = 50; t <= 5000; t += 50)
        crew.tick(s, t, kDuration);
    EXPECT_FALSE(s.next_wave);
    EXPECT_EQ(s.banner(0), "ROAD SWARM · GET IN A CAR");
    EXPECT_EQ(crew.pawn(2).hint, "Get in a car: V beside one. The swarm comes for the car.");
    EXPECT_EQ(crew.pawn(2).target, 12u);
}

TEST(RoadSwarm, WavesLaunchAheadAndBehindTheLeadCar) {
    State s = State::make(1);
    Crew crew = riders({{1, {0, 0, 0}}});
    crew.pawn(1).riding = false;
    // The copy is taken after player 1 got out, so the new pawn starts on foot and needs riding
    // set again. The rider is now second in the list, so the lead has to be picked by riding and
    // not by position.
    crew.pawns.push_back(crew.pawns[0]);
    crew.pawns[1].id = 2;
    crew.pawns[1].riding = true;
    crew.pawns[1].pos = {10, 0, 0};
    crew.tick(s, 1000, kDuration);
    // The first tick with a car is at 1000, and the first launch follows 2500 ms later.
    EXPECT_EQ(s.next_wave, 3500u);
    EXPECT_EQ(crew.pawn(1).hint, "Back in the car: V beside one.");
    // Player 2 drives east at 10 m/s: its heading turns to +x.
    for (std::uint64_t t = 1050; t <= 3500; t += 50) {
        crew.pawn(2).pos.x += 0.5f;
        crew.tick(s, t, kDuration);
    }
    ASSERT_EQ(s.wave, 1u);
    ASSERT_EQ(s.drones.size(), 3u);
    const float cx = crew.pawn(2).pos.x;
    // 90 m ahead, 7 m apart across the heading (across is (hz, -hx) = (0, -1)).
    EXPECT_NEAR(s.drones[0].p[0], cx + 90.0f, 1e-3f);
    // Offsets run from -7 to +7 m along the across direction: -7 × (0, -1) puts the first drone at
    // z = +7, and +7 × (0, -1) puts the third at z = -7.
    EXPECT_NEAR(s.drones[0].p[1], 7.0f, 1e-4f);
    EXPECT_NEAR(s.drones[2].p[1], -7.0f, 1e-4f);
    EXPECT_EQ(s.drones[2].next_mark, 3500u + 2500u + 1200u);
    EXPECT_EQ(s.banner(0), "ROAD SWARM · WAVE 1/3 · DRONES DOWN 0/12");
    // The sixth drone launched onwards comes from 45 m behind.
    s.drones.clear();
    // An empty list with a wave under way counts as cleared, and the next launch is set 3000 ms
    // on: 3550 + 3000 = 6550.
    crew.tick(s, 3550, kDuration);
    EXPECT_EQ(s.next_wave, 6550u);
    crew.tick(s, 6550, kDuration);
    // Serials run on across waves: the first wave used 0 to 2, so this one takes 3 to 6. The car
    // has stood still since 3500 but keeps its heading, so ahead is still +x.
    ASSERT_EQ(s.drones.size(), 4u);
    EXPECT_GT(s.drones[1].p[0], cx + 50.0f);  // serial 4 before launch
    EXPECT_LT(s.drones[2].p[0], cx - 30.0f);  // serial 5 before launch
}

TEST(RoadSwarm, APulseNeedsAFreshPressByARiderAndRecharges) {
    State s = State::make(1);
    s.wave = 1;
    Crew crew = riders({{1, {0, 0, 0}}, {2, {40, 0, 0}}});
    crew.pawn(2).riding = false;
    // Drone 1 is about 7 m from player 1 and drone 2 is 30 m away, so a pulse by player 1 takes
    // one and leaves the other. Drone 2 is 10 m from player 2.
    const auto refill = [&s](std::uint64_t t) {
        s.drones = {drone(1, 5, 5, t), drone(2, 30, 0, t)};
    };
    struct Step {
        std::uint64_t t;
        bool fire1;
        bool fire2;
        bool pulses;
    };
    // The rows depend on each other through the button's last state. At 6050 the 5000 ms since the
    // pulse at 1050 have passed, so it is only the press held from 2000 that blocks a pulse. The
    // release at 6100 makes the press at 6150 count.
    for (const Step& st : {
             Step{1000, false, true, false},  // not a rider
             Step{1050, true, false, true},
             Step{1100, true, false, false},  // held, not pressed
             Step{1150, false, false, false},
             Step{2000, true, false, false},  // too early, and the press is used up
             Step{6050, true, false, false},  // still held from 2000
             Step{6100, false, false, false},
             Step{6150, true, false, true},
         }) {
        refill(st.t);
        crew.pawn(1).act.fire = st.fire1;
        crew.pawn(2).act.fire = st.fire2;
        crew.tick(s, st.t, kDuration);
        EXPECT_EQ(s.drones.size(), st.pulses ? 1u : 2u) << st.t;
        if (st.pulses) {
            EXPECT_EQ(s.pulsed, st.t);
        }
    }
    EXPECT_EQ(s.destroyed, 2u);
    EXPECT_EQ(crew.pawn(1).hint, "Pulse recharging: 5 s. Ram them, or hold X to jam one.");
    // At most 950 ms are left here, since the hint reads ready at 11150. It rounds up, so that
    // still shows as 1 s.
    crew.tick(s, 10200, kDuration);
    EXPECT_EQ(crew.pawn(1).hint, "Pulse recharging: 1 s. Ram them, or hold X to jam one.");
    crew.tick(s, 11150, kDuration);
    EXPECT_EQ(crew.pawn(1).hint,
              "Ram them, Q to pulse, hold X to jam one. Keep changing speed: the discs are where "
              "you were going.");
}

TEST(RoadSwarm, OnlyTheLeadCarRams) {
    for (const bool lead_moves : {false, true}) {
        State s = State::make(1);
        s.wave = 1;
        Crew crew = riders({{1, {0, 0, 0}}, {2, {20, 0, 0}}});
        crew.tick(s, 1000, kDuration);
        // The moving car covers 0.5 m in 50 ms (10 m/s) onto the drone.
        const std::uint32_t mover = lead_moves ? 1 : 2;
        const Vec3 from = crew.pawn(mover).pos;
        // From 1.5 m ahead, the 0.5 m move leaves the car 1 m from the drone. When player 2 moves,
        // the lead stays 21.5 m off and the same contact must leave the drone alone.
        s.drones = {drone(1, from.x + 1.5f, 0, 1050)};
        crew.pawn(mover).pos.x += 0.5f;
        crew.tick(s, 1050, kDuration);
        EXPECT_EQ(s.drones.empty(), lead_moves);
        EXPECT_EQ(s.destroyed, lead_moves ? 1u : 0u);
    }
}

TEST(RoadSwarm, MarksStrikesDodgesAndJams) {
    State s = State::make(1);
    s.wave = 1;
    Crew crew = riders({{1, {0, 0, 0}}, {2, {2, 0, 0}}, {3, {9, 0, 0}}});
    crew.pawn(2).riding = crew.pawn(3).riding = false;
    crew.pawn(1).act.dodging = true;
    crew.tick(s, 1000, kDuration);
    s.drones = {drone(1, 10, 30, 1000)};
    s.drones[0].next_mark = 1050;
    crew.tick(s, 1050, kDuration);
    // since is the time the mark was laid, and 0 means no mark. The lead stands still, so the mark
    // falls on its own position. The strike comes 1000 ms later: at 2000 it is still pending, at
    // 2050 it lands. Distance counts from the mark, so player 2 is hit 2 m from it although the
    // drone is some 30 m away.
    EXPECT_EQ(s.drones[0].since, 1050u);
    EXPECT_EQ(s.drones[0].mark, (std::array<float, 2>{0, 0}));
    crew.tick(s, 2000, kDuration);
    EXPECT_EQ(s.drones[0].since, 1050u);
    crew.tick(s, 2050, kDuration);
    EXPECT_EQ(s.drones[0].since, 0u);
    EXPECT_EQ(s.drones[0].next_mark, 2050u + 4200u);
    EXPECT_EQ(crew.pawn(1).hp, 100);  // the lead rolled through...
    EXPECT_EQ(s.damage, 10u);         // ...but its car still counts the strike
    EXPECT_EQ(crew.pawn(2).hp, 90);
    EXPECT_EQ(crew.pawn(3).hp, 100);  // 9 m from the mark

    // A jam just before the strike calls it off; after the jam it marks again when due.
    State j = State::make(1);
    j.wave = 1;
    Crew jam = riders({{1, {0, 0, 0}}});
    j.drones = {drone(1, 0, 10, 1000)};
    jam.tick(j, 1000, kDuration);
    j.drones[0].next_mark = 1050;
    jam.tick(j, 1050, kDuration);
    ASSERT_EQ(j.drones[0].since, 1050u);
    jam.pawn(1).act.hack = true;
    std::uint64_t t = 1050;
    while (j.drones[0].jam == 0) {
        t += 50;
        // The aim is worked out afresh for each tick, from 1.2 m above the feet to where the drone
        // is at that time. Hacking starts at 1100, and 14 ticks of 50 ms make up the 700 ms, so
        // the jam lands 300 ms before the strike due at 2050.
        const auto p = drone_at(j.drones[0], t);
        const Vec3 d = Vec3{p[0], 1.6f, p[1]} - Vec3{0, 1.2f, 0};
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        jam.pawn(1).act.aim = {d.x / n, d.y / n, d.z / n};
        jam.tick(j, t, kDuration);
    }
    EXPECT_EQ(t, 1750u);  // 700 ms
    EXPECT_EQ(j.drones[0].since, 0u);
    jam.pawn(1).act.hack = false;
    // The jam holds for 6000 ms, from 1750 to 7750. The loop's last tick is at 7700, and the one
    // after it, at 7750, lays a new mark.
    for (t += 50; t < 1750 + 6000; t += 50) {
        jam.tick(j, t, kDuration);
        ASSERT_EQ(j.drones[0].since, 0u);
    }
    EXPECT_EQ(jam.pawn(1).hp, 100);
    jam.tick(j, t, kDuration);
    EXPECT_EQ(j.drones[0].since, t);
}

TEST(RoadSwarm, TheThirdWaveClearedFinishesEveryonePresent) {
    State s = State::make(1);
    // Wave 3 with no drones left is the winning state. 105000 is half of kDuration, and 375 fits
    // 250 plus half of another 250. The finish takes precedence over a wreck, so player 2 finishes
    // with hp 0, while the absent player 3 gets no event.
    s.wave = 3;
    Crew crew = riders({{1, {0, 0, 0}}, {2, {5, 0, 0}}, {3, {9, 0, 0}}});
    crew.pawn(2).hp = 0;
    crew.pawn(3).present = false;
    crew.tick(s, 105000, kDuration);
    EXPECT_EQ(crew.cmds.events, (std::vector<Event>{Finished{1, 375}, Finished{2, 375}}));
    EXPECT_EQ(crew.pawn(3).out, 0);
    // A wrecked car goes out at the end of a tick with a car in play.
    State w = State::make(1);
    Crew wreck = riders({{1, {0, 0, 0}}, {2, {5, 0, 0}}});
    wreck.pawn(2).hp = 0;
    wreck.tick(w, 1000, kDuration);
    EXPECT_TRUE(wreck.eliminated(2, "WRECKED"));
    EXPECT_EQ(wreck.pawn(1).score, 40);
}

TEST(RoadSwarm, Scene) {
    State s = State::make(1);
    // 65537 is 0x10001. Only its low 16 bits go into the prop ids, which gives 0x10001 and
    // 0x20001; the high part is left to tell the kinds of prop apart.
    Drone a = drone(65537, 0, 0, 1000);
    a.v = {10, 0};
    a.jam = 5000;
    Drone b = drone(2, 5, 5, 1000);
    b.since = 1200;
    b.mark = {7, 8};
    s.drones = {a, b};
    Scene scene;
    s.scene(1700, std::nullopt, scene);
    ASSERT_EQ(scene.props.size(), 4u);
    EXPECT_EQ(scene.props[0].id, 0x10001u);
    // 700 ms have passed since the drone's at, but drawn motion stops at 400 ms: 10 m/s × 0.4 s =
    // 4 m.
    EXPECT_EQ(scene.props[0].center, (Vec3{4, 1.6f, 0}));  // 400 ms at most
    EXPECT_EQ(scene.props[0].color, 0x2a3442u);
    EXPECT_EQ(scene.props[1].id, 0x20001u);
    EXPECT_EQ(scene.props[3].id, 0x30002u);
    // The mark was laid at 1200, so at 1700 half of the 1000 ms before the strike has gone.
    EXPECT_EQ(scene.props[3].fill, 0.5f);
    EXPECT_EQ(scene.props[3].center, (Vec3{7, 0.16f, 8}));
}

TEST(RoadSwarm, StateReader) {
    const std::string_view d8 = R"([1,[0,0],[0,0],0,[0,0],0,0,0])";
    const std::string_view d7 = R"([1,[0,0],[0,0],0,[0,0],0,0])";
    struct Case {
        std::string_view name;
        std::string state;
        bool restores;
    };
    // The object form may leave out next_wave, the null of the array form, but not links. An array
    // must have its exact length, 7 for the state and 8 for each drone.
    for (const Case& c : {
             Case{"object",
                  R"({"wave":0,"drones":[],"destroyed":0,"pulsed":0,"links":[],"serial":0})", true},
             Case{"object_no_links",
                  R"({"wave":0,"drones":[],"destroyed":0,"pulsed":0,"serial":0})", false},
             Case{"array_7", R"([0,[],0,null,0,[],0])", true},
             Case{"array_6", R"([0,[],0,null,0,[]])", false},
             Case{"drone_8", fmt::format(R"([1,[{}],0,null,0,[],1])", d8), true},
             Case{"drone_7", fmt::format(R"([1,[{}],0,null,0,[],1])", d7), false},
         }) {
        EXPECT_EQ(registry().restore("road_swarm", c.state) != nullptr, c.restores) << c.name;
    }
}

TEST(RoadSwarm, ClearsThreeWavesOnTheHarness) {
    Sim sim("road_swarm", 5, 2);
    sim.set_riders(std::vector<std::uint32_t>{1});
    const auto state = [&sim] { return show::state_of<State>(sim.mission.live.mode()); };
    const Sim::Policy hold = [](std::uint32_t) { return show::sim::Steer::Hold(); };
    // The lead car jumps to the first drone and pulses whenever it can.
    const Sim::Acts acts = [&sim](std::uint32_t id) {
        Act a;
        // Down on even ticks and up on odd ones, because a pulse needs a fresh press; a button
        // held throughout would fire once.
        a.fire = id == 1 && (sim.mission.elapsed / 50) % 2 == 0;
        return a;
    };
    for (int i = 0; i < 4000 && sim.mission.active(); ++i) {
        if (!state()->drones.empty()) {
            const auto p = drone_at(state()->drones.front(), sim.mission.elapsed);
            sim.body(1).pos = {p[0], 0.0f, p[1] + 3.0f};
        }
        sim.step(hold, acts);
    }
    EXPECT_EQ(state()->wave, 3u);
    EXPECT_EQ(state()->destroyed, 12u);
    // One event for each player: the one on foot finishes along with the driver.
    EXPECT_EQ(sim.events.size(), 2u);
    EXPECT_FALSE(sim.mission.active());
    EXPECT_EQ(sim.mission.view().show.banner, "ROAD SWARM · WAVE 3/3 · DRONES DOWN 12/12");
}

}  // namespace
}  // namespace kovali_gameplay::mission::road_swarm
