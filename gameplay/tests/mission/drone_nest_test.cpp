// Drone nest: waves, strikes and batons, jams, pickups, the three attacks, the fight cue, the
// finishing score, late members; and the workshop's scene.
#include "kovali/gameplay/mission/drone_nest.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "crew.hpp"
#include "kovali/gameplay/mission/registry.hpp"
#include "kovali/gameplay/mission/sim.hpp"
#include "support/scene_props.hpp"

namespace kovali_gameplay::mission::drone_nest {
namespace {

using testing::Crew;
// Tests the drone fight mostly through single ticks on hand-made states, and twice through a full
// simulation. A drone carries a mode and the time it began, so a test can place it just before an
// attack, a recovery or the end of a jam and then tick at the exact moment. In the expectations
// mode 0 is free, 1 winding up, 2 the state after an attack and 3 the pause after a hit or jam.
// Player attacks count by serial number, and health, pushes and events are read back from the
// crew. The scene tests draw a state at several times without ticking it.
constexpr std::uint64_t kDuration = 180000;

// Starts a drone at full health and at its kind's hover height, with the other fields zero: mode
// 0, no jam, no speed. `at` is both its last update and the start of its mode, so attack timing
// can be reckoned from there.
Drone drone(std::uint32_t id, std::uint8_t kind, float x, float z, std::uint64_t at = 0) {
    Drone d{};
    d.id = id;
    d.kind = kind;
    d.p = {x, kKinds[kind].hover, z};
    d.at = d.since = at;
    d.hp = kKinds[kind].hp;
    return d;
}

// A state with one wave in play and the given drones.
State with(std::vector<Drone> drones) {
    State s = State::make(1);
    s.wave = 1;
    s.drones = std::move(drones);
    return s;
}

void attack(Pawn& p, std::uint8_t kind, std::uint8_t combo, float facing) {
    p.act.kind = kind;
    p.act.combo = combo;
    p.act.facing = facing;
    // The rules take an attack as new only when the serial changes. Without this step a second
    // call would do nothing.
    ++p.act.serial;
}

// A Crew leaves health unset, and the rules read a maximum of 0 as a member who has not been set
// up yet. Filling both values keeps that path out of the fights.
Crew healthy(std::vector<std::pair<std::uint32_t, Vec3>> at) {
    Crew crew(std::move(at));
    for (Pawn& p : crew.pawns)
        p.hp = p.hp_max = 100;
    return crew;
}

using kovali_gameplay::testing::find;

TEST(DroneNest, TheFirstWaveComes4000MsAfterTheStart) {
    Sim sim("drone_nest", 1, 2);
    const Sim::Policy hold = [](std::uint32_t) { return show::sim::Steer::Hold(); };
    sim.step(hold);
    const auto state = [&sim] { return show::state_of<State>(sim.mission.live.mode()); };
    ASSERT_TRUE(state()->next_wave);
    // Taken from the state, since the first step has already moved the clock when the wait begins.
    const std::uint64_t due = *state()->next_wave;
    EXPECT_EQ(sim.pawn(1).hp, 100);
    EXPECT_EQ(sim.pawn(1).score, 40);
    EXPECT_EQ(sim.mission.view().show.banner, "DRONES INCOMING");
    // Stops one step short of the due time, so that the checks below see the last tick without a
    // wave and then the first one with it.
    while (sim.mission.elapsed + 50 < due)
        sim.step(hold);
    EXPECT_EQ(state()->wave, 0u);
    sim.step(hold);
    EXPECT_EQ(sim.mission.elapsed, due);
    EXPECT_EQ(state()->wave, 1u);
    ASSERT_EQ(state()->drones.size(), 2u);
    EXPECT_EQ(state()->drones[1].id, 2u);
    EXPECT_EQ(state()->drones[1].p, (Vec3{12, 1.4f, 16}));
    EXPECT_EQ(sim.mission.view().show.banner, "WAVE 1/3 · 2 LEFT");
}

TEST(DroneNest, StrikesBatonsAndCasts) {
    struct Case {
        std::string_view name;
        std::uint8_t kind;
        std::uint8_t combo;
        bool baton;
        std::uint8_t hp_left;
        std::uint8_t charges_left;
    };
    // Combo 3 takes one more health than a plain punch, and a baton adds one more again for one
    // charge. The cast neither gains from the baton nor spends a charge, so 12 remain.
    for (const Case& c : {
             Case{"punch", 1, 1, false, 11, 0},
             Case{"punch_combo_3", 1, 3, false, 10, 0},
             Case{"punch_combo_3_baton", 1, 3, true, 9, 11},
             Case{"kick_baton", 2, 1, true, 9, 11},
             Case{"cast_baton", 3, 1, true, 10, 12},
         }) {
        State s = with({drone(1, 2, 0, 2.5f)});
        if (c.baton)
            s.charges[1] = 12;
        Crew crew = healthy({{1, {0, 0, 0}}});
        attack(crew.pawn(1), c.kind, c.combo, 0.0f);
        crew.tick(s, 1000, kDuration);
        ASSERT_EQ(s.drones.size(), 1u) << c.name;
        EXPECT_EQ(s.drones[0].hp, c.hp_left) << c.name;
        EXPECT_EQ(s.drones[0].hit, 1000u) << c.name;
        // The map has no entry for a player who was given no baton, and `at` would throw on it.
        EXPECT_EQ(c.baton ? s.charges.at(1) : 0, c.charges_left) << c.name;
        EXPECT_NEAR(s.drones[0].p.z, 2.9f, 1e-5f) << c.name;  // a heavy is knocked 0.4 m
    }
    // Out of reach, behind, too high: a miss.
    for (const Vec3 pos : {Vec3{0, 1.4f, 4.5f}, Vec3{0, 1.4f, -3.0f}, Vec3{0, 5.0f, 2.0f}}) {
        State s = with({drone(1, 0, pos.x, pos.z)});
        s.drones[0].p.y = pos.y;
        Crew crew = healthy({{1, {0, 0, 0}}});
        attack(crew.pawn(1), 1, 1, 0.0f);
        crew.tick(s, 1000, kDuration);
        EXPECT_EQ(s.drones[0].hp, 2u) << pos.z;
    }
    // Two drones at the same distance: the earlier one is hit; a lunger dies of a combo punch.
    State s = with({drone(1, 0, -1, 1.5f), drone(2, 0, 1, 1.5f)});
    Crew crew = healthy({{1, {0, 0, 0}}});
    attack(crew.pawn(1), 1, 3, 0.0f);
    crew.tick(s, 1000, kDuration);
    ASSERT_EQ(s.drones.size(), 1u);
    EXPECT_EQ(s.drones[0].id, 2u);
    EXPECT_EQ(crew.cmds.fx.back().kind, FxKind::blast);
    // The same serial is no new strike.
    crew.tick(s, 1050, kDuration);
    EXPECT_EQ(s.drones[0].hp, 2u);
}

TEST(DroneNest, AHitPausesAllButAWindingUpHeavy) {
    State s = with({drone(1, 2, 0, 2.5f), drone(2, 0, 6, 2.0f)});
    // A heavy that began its wind-up at 500 and is struck in the middle of it, at 1000.
    s.drones[0].mode = 1;
    s.drones[0].since = 500;
    Crew crew = healthy({{1, {0, 0, 0}}, {2, {6, 0, 0}}});
    attack(crew.pawn(1), 1, 1, 0.0f);
    attack(crew.pawn(2), 1, 1, 0.0f);
    crew.tick(s, 1000, kDuration);
    EXPECT_EQ(s.drones[0].mode, 1u);  // the slam goes on
    EXPECT_EQ(s.drones[1].mode, 3u);
    // The pause is made by setting the mode's start back in time. The recover lasts 1100 ms, so a
    // start at 250 ends it at 1350, which is 350 ms after the hit.
    EXPECT_EQ(s.drones[1].since, 1000u - 750u);  // 350 ms left of the lunger's recover
    crew.tick(s, 1300, kDuration);
    EXPECT_EQ(s.drones[1].mode, 3u);
    crew.tick(s, 1350, kDuration);
    EXPECT_EQ(s.drones[1].mode, 0u);
    EXPECT_EQ(s.drones[0].mode, 1u);
    crew.tick(s, 1500, kDuration);
    EXPECT_EQ(s.drones[0].mode, 2u);  // wind-up of 1000 ms from 500
    // The punch knocked the heavy from 2.5 m to 2.9 m, still within reach of its own slam.
    EXPECT_EQ(s.harm, 25u);           // player 1 stood 2.9 m away
    EXPECT_EQ(crew.pawn(1).hp, 75);
}

TEST(DroneNest, AJamHoldsTheDroneThenItRecoversInFull) {
    for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{2}}) {
        State s = with({drone(1, kind, 0, 10)});
        Crew crew = healthy({{1, {0, 0, 0}}});
        crew.pawn(1).act.hack = true;
        crew.pawn(1).act.aim = Vec3{0, 0, 1};
        std::uint64_t t = 0;
        // The time limit ends the loop if the jam never comes, and the check after it then fails.
        while (s.drones[0].jam == 0 && t < 2000) {
            t += 50;
            // The drone may be moving, so the aim is worked out anew each tick, from an eye 1.2 m
            // above the feet to where the drone is at this tick's time.
            const Vec3 at = s.drones[0].at_time(t);
            const Vec3 d = at - Vec3{0, 1.2f, 0};
            const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            crew.pawn(1).act.aim = {d.x / n, d.y / n, d.z / n};
            crew.tick(s, t, kDuration);
        }
        // Eighteen ticks of 50 ms complete the hold, whatever the kind.
        EXPECT_EQ(t, 900u) << int{kind};
        // The heavy shakes off a jam in half the time of the other kind tried here.
        const std::uint64_t jam = kind == 2 ? 2500 : 5000;
        EXPECT_EQ(s.drones[0].jam, t + jam);
        EXPECT_EQ(s.drones[0].hp, kKinds[kind].hp - 1);
        // Letting go keeps a second hold from building up and jamming the drone again.
        crew.pawn(1).act.hack = false;
        const Vec3 still = s.drones[0].p;
        for (t += 50; t < 900 + jam; t += 50) {
            crew.tick(s, t, kDuration);
            ASSERT_EQ(s.drones[0].mode, 3u);
            ASSERT_EQ(s.drones[0].p, still);
        }
        // The last jammed tick restarted the recover: it runs in full after the jam.
        const std::uint64_t ready = 900 + jam - 50 + kKinds[kind].recover;
        for (; t < ready; t += 50) {
            crew.tick(s, t, kDuration);
            ASSERT_EQ(s.drones[0].mode, 3u) << t;
        }
        crew.tick(s, ready, kDuration);
        EXPECT_EQ(s.drones[0].mode, 0u) << int{kind};
    }
}

TEST(DroneNest, TheThreeAttacksAndTheirHeights) {
    struct Case {
        std::string_view name;
        Drone d;
        Vec3 pawn;
        bool dodging;
        std::uint16_t hp;
    };
    // All three began their wind-up at 0, so a tick at the kind's wind-up time lets the attack
    // land at once.
    Drone lunge = drone(1, 0, 0, 3);
    lunge.mode = 1;
    // The lunge hits around this mark and not around the drone, which still hovers 3 m away.
    lunge.mark = {0, 0, 0};
    Drone slam = drone(1, 2, 0, 3);
    slam.mode = 1;
    slam.mark = slam.p;
    Drone shot = drone(1, 1, 0, 10);
    shot.mode = 1;
    // The beam starts at the drone, passes through this point 1 m above the floor and runs on
    // beyond it.
    shot.mark = {0, 1.0f, 0};
    // The lunge misses at exactly 2.2 m from its mark, the radius its floor tell shows. A pawn 2.4
    // m up is still hit and one 2.5 m up is not. The slam reaches 3 m but not 5.01 m. The beam
    // still hits 5.9 m behind the mark and has ended by 6.9 m. Lowering the pawn by 1 m puts the
    // beam over its head.
    for (const Case& c : {
             Case{"lunge", lunge, {1, 0, 0}, false, 90},
             Case{"lunge_dodged", lunge, {1, 0, 0}, true, 100},
             Case{"lunge_2_5_m_up", lunge, {1, 2.5f, 0}, false, 100},
             Case{"lunge_2_4_m_up", lunge, {1, 2.4f, 0}, false, 90},
             Case{"lunge_wide", lunge, {2.2f, 0, 0}, false, 100},
             Case{"slam", slam, {0, 0, 0}, false, 75},
             Case{"slam_2_5_m_up", slam, {0, 2.5f, 0}, false, 100},
             Case{"slam_far", slam, {0, 0, -2.01f}, false, 100},
             Case{"beam", shot, {0, 0, 0}, false, 85},
             Case{"beam_behind_the_mark", shot, {0, 0, -5.9f}, false, 85},
             Case{"beam_past_its_end", shot, {0, 0, -6.9f}, false, 100},
             Case{"beam_over_the_head", shot, {0, -1.0f, 0}, false, 100},
         }) {
        State s = with({c.d});
        Crew crew = healthy({{1, c.pawn}});
        crew.pawn(1).act.dodging = c.dodging;
        crew.tick(s, kKinds[c.d.kind].windup, kDuration);
        EXPECT_EQ(crew.pawn(1).hp, c.hp) << c.name;
        EXPECT_EQ(s.harm, 100u - c.hp) << c.name;
        // The drone leaves its wind-up after the attack whether or not anyone was hit.
        EXPECT_EQ(s.drones[0].mode, 2u) << c.name;
    }
    // The lunger ends up over its mark; the push throws away from it.
    State s = with({lunge});
    Crew crew = healthy({{1, {1, 0, 0}}});
    crew.tick(s, 700, kDuration);
    EXPECT_EQ(s.drones[0].p, (Vec3{0, 1.4f, 0}));
    ASSERT_EQ(crew.cmds.push.size(), 1u);
    // The pawn stands 1 m from the mark toward +x, so it is thrown 6 that way and 3 upward.
    EXPECT_EQ(crew.cmds.push[0].second, (Vec3{6, 3, 0}));
}

TEST(DroneNest, WavesChainAndTheClearedNestFinishesEveryone) {
    // A wave in play without drones counts as cleared in the very next tick.
    State s = with({});
    // About 5 m from where the pack will appear, so it is not picked up in the tick that creates
    // it.
    Crew crew = healthy({{1, {5, 0, 5}}});
    crew.tick(s, 10000, kDuration);
    // The pause between waves is 2200 ms, counted from the clearing tick.
    EXPECT_EQ(s.next_wave, 12200u);
    EXPECT_EQ(s.heal, (Vec3{0, 0, 4}));
    EXPECT_EQ(crew.pawn(1).score, 100);
    EXPECT_EQ(crew.pawn(1).step, 1u);
    EXPECT_EQ(s.banner(0), "WAVE 1 CLEARED · NEXT INCOMING");
    crew.tick(s, 12200, kDuration);
    EXPECT_EQ(s.wave, 2u);
    EXPECT_EQ(s.drones.size(), 5u);
    EXPECT_EQ(s.drones[4].kind, 1u);
    EXPECT_EQ(s.serial, 5u);
    // The pack heals 35 up to the maximum.
    crew.pawn(1).hp = 50;
    crew.pawn(1).pos = {0.5f, 0, 4.5f};
    crew.tick(s, 12250, kDuration);
    EXPECT_EQ(crew.pawn(1).hp, 85);
    EXPECT_FALSE(s.heal);

    // 60 s used and 40 health taken: 416 - 80.
    State last = State::make(1);
    last.wave = 3;
    // Each point of health the crew lost costs 2, hence the 80. Both members get the same score.
    last.harm = 40;
    Crew two = healthy({{1, {0, 0, 0}}, {2, {3, 0, 0}}});
    two.pawn(2).hp = 0;  // down in the clearing tick: finishes all the same
    two.tick(last, 60000, kDuration);
    EXPECT_EQ(two.cmds.events, (std::vector<Event>{Finished{1, 336}, Finished{2, 336}}));
    EXPECT_EQ(last.banner(0), "NEST CLEARED");
    EXPECT_EQ(two.pawn(1).step, 3u);
}

TEST(DroneNest, DownAtZeroHealthAndTheLateMember) {
    // The far drone keeps the wave open. Without it the nest would be cleared, and a member at
    // zero health would finish instead.
    State s = with({drone(1, 0, 15, 15)});
    Crew crew = healthy({{1, {0, 0, 0}}});
    crew.pawn(1).hp = 0;
    crew.tick(s, 5000, kDuration);
    EXPECT_TRUE(crew.eliminated(1, "DOWN"));

    // Player 2 is away at the start and first present a tick later: it plays at full health.
    State fresh = State::make(1);
    Crew late({{1, {0, 0, 0}}, {2, {2, 0, 0}}});
    late.pawn(2).present = false;
    late.pawn(2).bonus_hp = 20;
    // `start` has to run before the first tick, so its world is built by hand. That world works on
    // the crew's own pawns, and changes show up there.
    World w = late.at(50, kDuration);
    fresh.start(w);
    EXPECT_EQ(late.pawn(1).hp, 100);
    // An absent member is left at 0, which marks it as still to be set up.
    EXPECT_EQ(late.pawn(2).hp_max, 0);
    EXPECT_EQ(fresh.next_wave, 4050u);
    late.pawn(2).present = true;
    // Player 2 enters this tick with zero health. Setting it up has to come before the check for
    // being down, or it would be eliminated on arrival.
    late.tick(fresh, 100, kDuration);
    EXPECT_EQ(late.pawn(2).out, 0);
    // 100 plus the member's own bonus of 20, for both the health and its maximum.
    EXPECT_EQ(late.pawn(2).hp, 120);
    EXPECT_EQ(late.pawn(2).hp_max, 120);
    EXPECT_EQ(late.pawn(2).score, 40);
}

TEST(DroneNest, GuideAndFightCue) {
    State s = with({drone(1, 0, 0, 10), drone(2, 2, 10, 0)});
    Pawn p;
    // Both drones are 10 m away and the first in the list wins. The goal lies on the floor, 1.9 m
    // short of the drone.
    EXPECT_EQ(s.hint(0, p, {}), (show::Guide{Vec3{0, 0, 8.1f}, false}));
    EXPECT_EQ(s.fight(0, p, {}), 0u);
    p.pos = {0, 0, 8};
    EXPECT_FALSE(s.hint(0, p, {}).goal);  // under 2.2 m
    EXPECT_EQ(s.fight(0, p, {}), 1u);     // within 0.6 + 2.8
    // A heavy about to slam raises the cue from farther off: 5.4 m is enough, while the next
    // position, about 6.4 m away, is not.
    s.drones[1].mode = 1;
    p.pos = {4.6f, 0, 0};
    EXPECT_EQ(s.fight(0, p, {}), 4u);  // a heavy winding up 5.4 m away
    p.pos = {4.4f, 0, -3};
    EXPECT_EQ(s.fight(0, p, {}), 0u);
    EXPECT_EQ(State::make(1).hint(0, p, {}), show::Guide{});
}

TEST(DroneNestScene, RoomPickupsDronesAndTells) {
    State bare = State::make(1);
    // Without batons, drones or a healing pack the scene holds just the room's fixed props.
    bare.batons = {false, false};
    Scene room;
    bare.scene(0, std::nullopt, room);
    ASSERT_EQ(room.props.size(), 14u);
    EXPECT_EQ(room.props[13].id, 0x30003u);
    EXPECT_EQ(room.props[7].id, 0x20004u);

    State s = State::make(1);
    s.heal = Vec3{0, 0, 4};
    Drone hit = drone(7, 0, 2, 2);
    hit.hit = 1000;
    hit.hp = 1;
    // The id is one past the 16-bit range, so its low 16 bits are 0. Prop ids are a base plus
    // those bits.
    Drone jammed = drone(65536, 2, -5, 5);
    jammed.jam = 9000;
    Drone lunging = drone(3, 0, 4, 4);
    lunging.mode = 1;
    lunging.since = 1000;
    lunging.mark = {4, 0, 6};
    Drone moving = drone(4, 1, 0, 0, 0);
    // Last updated at time 0 with speed 2 along x and -1 along z, which the drawing has to
    // extrapolate.
    moving.v = {2.0f, -1.0f};
    s.drones = {hit, jammed, lunging, moving};
    Scene at;
    s.scene(1100, std::nullopt, at);
    EXPECT_EQ(find(at, 0x40000)->color, 0x19d3ffu);
    EXPECT_EQ(find(at, 0x4000b)->half.x, 1.6f);
    EXPECT_EQ(find(at, 0x40014)->center, (Vec3{0, 1.2f, 4}));
    EXPECT_EQ(find(at, 0x50007)->color, 0xeaf6ffu);  // 100 ms after the hit
    EXPECT_EQ(find(at, 0x50007)->emissive, 4.0f);
    EXPECT_EQ(find(at, 0x60007)->color, 0xff3d9au);  // the disc never flashes
    // The disc shows the health left: 1 of this kind's 2.
    EXPECT_EQ(find(at, 0x60007)->fill, 0.5f);
    // Id 65536 wraps to prop index 0: a dark heavy with a 2.2 m jam ring.
    EXPECT_EQ(find(at, 0x80000)->half.x, 2.2f);
    EXPECT_EQ(find(at, 0x50000)->color, 0x2a3442u);
    EXPECT_EQ(find(at, 0x60000)->color, 0x2a3442u);
    // 100 ms into the 700 ms lunge wind-up; at 350 ms half filled, at the lunge point.
    Scene half;
    s.scene(1350, std::nullopt, half);
    // Base 0x70000 plus drone id 3. At 1350 the wind-up has run 350 of its 700 ms, so the fill is
    // one half.
    const Prop* tell = find(half, 0x70003);
    ASSERT_TRUE(tell);
    EXPECT_EQ(tell->center, (Vec3{4, 0.04f, 6}));
    EXPECT_EQ(tell->fill, 0.5f);
    EXPECT_EQ(tell->half.x, 2.2f);
    EXPECT_NEAR(find(half, 0x50003)->yaw, 0.0f, 1e-6f);  // facing its mark along +z
    Scene later;
    s.scene(1160, std::nullopt, later);
    // 160 ms after the hit the white flash is over and the kind's own colour is back.
    EXPECT_EQ(find(later, 0x50007)->color, 0xff3d9au);
    // Ten seconds after its last update a drone has moved only 400 ms worth.
    Scene long_after;
    s.scene(10000, std::nullopt, long_after);
    // 0.4 s at that speed gives 0.8 and -0.4. The limit stops a drone without updates from
    // drifting away.
    EXPECT_EQ(find(long_after, 0x50004)->center, (Vec3{0.8f, 2.0f, -0.4f}));
    // The jam ended at 9000, so its ring is no longer drawn at 10000.
    EXPECT_FALSE(find(long_after, 0x80000));
}

TEST(DroneNest, StateReader) {
    // Eleven values in fixed order. The two variants below each break one rule: a kind beyond 2,
    // and a missing last value.
    const std::string_view drone_ok = R"([1,2,[0,1.7,0],[0,0],0,12,0,0,[0,0,0],0,0])";
    const std::string_view drone_kind_3 = R"([1,3,[0,1.7,0],[0,0],0,12,0,0,[0,0,0],0,0])";
    const std::string_view drone_short = R"([1,2,[0,1.7,0],[0,0],0,12,0,0,[0,0,0],0])";
    struct Case {
        std::string_view name;
        // Owns its text because some rows are built by `fmt::format`, and a view of such a
        // temporary would dangle inside the loop.
        std::string state;
        bool restores;
    };
    // An array state has six values and may have a seventh, so five and eight are refused. There
    // must be exactly two batons. An object may leave out the next wave and the pack, but not the
    // serial.
    for (const Case& c : {
             Case{"object", R"({"wave":0,"drones":[],"batons":[true,true],"serial":0})", true},
             Case{"array_6", R"([0,[],null,[true,true],null,0])", true},
             Case{"array_7", R"([0,[],4000,[true,false],[0,0,4],0,[]])", true},
             Case{"array_5", R"([0,[],null,[true,true],null])", false},
             Case{"array_8", R"([0,[],null,[true,true],null,0,[],1])", false},
             Case{"one_baton", R"([0,[],null,[true],null,0])", false},
             Case{"drone", fmt::format(R"([1,[{}],null,[true,true],null,1])", drone_ok), true},
             Case{"drone_kind_3", fmt::format(R"([1,[{}],null,[true,true],null,1])", drone_kind_3),
                  false},
             Case{"drone_10_values",
                  fmt::format(R"([1,[{}],null,[true,true],null,1])", drone_short), false},
             Case{"no_serial", R"({"wave":0,"drones":[],"batons":[true,true]})", false},
         }) {
        EXPECT_EQ(registry().restore("drone_nest", c.state) != nullptr, c.restores) << c.name;
    }
}

TEST(DroneNest, ClearsTheNestOnTheHarness) {
    Sim sim("drone_nest", 3, 2);
    const auto state = [&sim] { return show::state_of<State>(sim.mission.live.mode()); };
    // Both players cast at the nearest drone every step and stand their ground.
    std::uint32_t serial = 0;
    const Sim::Policy hold = [](std::uint32_t) { return show::sim::Steer::Hold(); };
    // The serial is shared by both players and only grows, so every cast has a number its player
    // has not used and counts as a new strike.
    const Sim::Acts cast = [&](std::uint32_t id) {
        Act a;
        const Vec3 me = sim.pawn(id).pos;
        // Points into the live state, so it is good only within this call: the next step may
        // remove drones.
        const Drone* near = nullptr;
        float best = 0.0f;
        for (const Drone& d : state()->drones) {
            const float g = ground_distance(d.at_time(sim.mission.elapsed), me);
            if (!near || g < best) {
                near = &d;
                best = g;
            }
        }
        // Between waves there is no target, and the empty act makes no attack.
        if (near) {
            const Vec3 at = near->at_time(sim.mission.elapsed);
            a.kind = 3;
            a.serial = ++serial;
            // Facing 0 looks along +z, so x comes first: a drone straight toward +x gives a
            // quarter turn.
            a.facing = std::atan2(at.x - me.x, at.z - me.z);
        }
        return a;
    };
    sim.run(hold, cast);
    EXPECT_EQ(state()->wave, 3u);
    EXPECT_TRUE(state()->drones.empty());
    // One event for each player, and both are finishes, so nobody went down on the way.
    EXPECT_EQ(sim.events.size(), 2u);
    for (const Event& e : sim.events)
        EXPECT_TRUE(std::holds_alternative<Finished>(e));
    EXPECT_EQ(sim.mission.view().show.banner, "NEST CLEARED");
}

}  // namespace
}  // namespace kovali_gameplay::mission::drone_nest
