// Ghost grid: the three hold times, the sentries' beams and cover, the seekers, the heat and the
// lift; and the hall's scene.
#include "kovali/gameplay/mission/ghost_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "crew.hpp"
#include "kovali/gameplay/mission/sim.hpp"
#include "support/scene_props.hpp"

namespace kovali_gameplay::mission::ghost_grid {
namespace {

using testing::Crew;
// In milliseconds, on the same clock as the tick times. The lift test finishes at 90000, exactly
// half of it, so the time part of that score is 375.
constexpr std::uint64_t kDuration = 180000;

// Aims are brought to length 1 because the kit's pick does not normalise them, and a longer aim
// would widen its cone. There is no guard for a zero vector, which would give NaN, so callers pass
// a real direction.
Vec3 unit(Vec3 v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

using kovali_gameplay::testing::find;

// Holds the aim on one target in 50 ms ticks and expects completion on exactly the last one: 40
// ticks are 2000 ms for a node, 20 are 1000 ms for a sentry, 18 are 900 ms for a seeker.
TEST(GhostGrid, EachTargetHasItsOwnHoldTime) {
    struct Case {
        std::string_view name;
        Vec3 feet;
        // Worked out anew before each tick from the state and the tick's time, because a seeker
        // moves while it is being hacked; the other two targets ignore both arguments.
        std::function<Vec3(const State&, std::uint64_t)> target;
        int ticks;
        std::function<bool(const State&)> done;
    };
    const std::vector<Case> cases{
        {"node",
         {-18, 0, -14},
         [](const State&, std::uint64_t) {
             return Vec3{-18, 2.6f, -6};
         },
         40,
         [](const State& s) { return s.done[0]; }},
        {"sentry",
         {-22, 0, 0},
         [](const State&, std::uint64_t) {
             return Vec3{-22, 3.2f, 8};
         },
         20,
         [](const State& s) { return s.dark[1] != 0; }},
        {"seeker",
         {8, 0, 2},
         [](const State& s, std::uint64_t t) {
             // Uses the extrapolated position at the tick's time, not the stored one, so the aim
             // stays on a seeker that is chasing the pawn.
             const auto p = seeker_at(s.seekers[1], t);
             return Vec3{p[0], 1.6f, p[1]};
         },
         18,
         [](const State& s) { return s.seekers[1].still != 0; }},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so heat, links or darkened sentries from one case cannot
        // change the timing of the next.
        State s = State::make(1);
        Crew crew({{1, c.feet}});
        crew.pawn(1).act.hack = true;
        std::uint64_t t = 0;
        for (int i = 1; i <= c.ticks; ++i) {
            t = 50 * static_cast<std::uint64_t>(i);
            // The aim starts 1.2 m above the feet, the height links are drawn from. For the node
            // this gives (0, 1.4, 8) before it is scaled.
            crew.pawn(1).act.aim = unit(c.target(s, t) - (c.feet + Vec3{0, 1.2f, 0}));
            crew.tick(s, t, kDuration);
            // Comparing with the tick number checks both sides: finishing a tick early fails as
            // surely as not finishing on the last one.
            EXPECT_EQ(c.done(s), i == c.ticks) << c.name << " tick " << i;
        }
        // A completed hold removes its link, so the next hack has to start from zero.
        EXPECT_TRUE(s.links.empty()) << c.name;
        if (c.name == "sentry") {
            // The field stores the time at which the darkness ends, not a length: finished at
            // 1000, the sentry is dark until 10000.
            EXPECT_EQ(s.dark[1], t + 9000);
        }
        if (c.name == "seeker") {
            // A hacked seeker stands still for 6000 ms, here from 900 to 6900, four times the 1500
            // ms pause it takes after a zap.
            EXPECT_EQ(s.seekers[1].still, t + 6000);
            EXPECT_EQ(s.seekers[1].v, (std::array<float, 2>{0, 0}));
        }
    }
    // Looking away for one tick restarts a hold.
    State s = State::make(1);
    Crew crew({{1, {-22, 0, 0}}});
    crew.pawn(1).act.hack = true;
    for (int i = 1; i <= 30; ++i) {
        // Ticks 1 to 9 gather 450 ms, then the look along +x on tick 10 drops the link. Had that
        // progress been kept, the hold would have ended well before tick 30.
        crew.pawn(1).act.aim = i == 10 ? Vec3{1, 0, 0} : unit(Vec3{0, 2.0f, 8});
        crew.tick(s, 50 * static_cast<std::uint64_t>(i), kDuration);
        EXPECT_EQ(s.dark[1] != 0, i == 30) << i;  // 20 ticks from tick 11
    }
}

TEST(GhostGrid, SentryBeamsCatchOneMemberPer900Ms) {
    // At 1500 ms sentry 0 looks straight along +z from (0, -4).
    ASSERT_NEAR(sentry_angle(0, 1500), 0.0f, 1e-6f);
    State s = State::make(1);
    // Both members stand in the beam, one 0.5 m off its centre line and the other 0.3 m, so a
    // single push shows that one catch shuts out the second.
    Crew crew({{1, {0.5f, 0, 0}}, {2, {-0.3f, 0, 2}}});
    crew.tick(s, 1500, kDuration);
    ASSERT_EQ(crew.cmds.push.size(), 1u);
    EXPECT_EQ(crew.cmds.push[0].first, 1u);
    // The push points from the sentry to the member at 8 m/s along the floor. The offset is (0.5,
    // 4) with length sqrt(16.25), so z gets 8 * 4 / 4.031, about 7.94; the upward 4 is separate.
    EXPECT_NEAR(crew.cmds.push[0].second.z, 8.0f * 4.0f / std::sqrt(16.25f), 1e-4f);
    EXPECT_EQ(crew.cmds.push[0].second.y, 4.0f);
    EXPECT_EQ(s.heat, 35u);
    // The time from which a sentry may catch again: 1500 + 900.
    EXPECT_EQ(s.lull, 2400u);
    // 900 ms later the next catch: the beam has turned by then.
    const float a = sentry_angle(0, 2400);
    // Places member 2 on the centre line of the beam as it will be at 2400, 5 m out from the
    // sentry, so that the lull is what holds back the catch.
    crew.pawn(2).pos = {5 * std::sin(a), 0, -4 + 5 * std::cos(a)};
    crew.pawn(1).pos = {20, 0, -20};
    // 50 ms before the lull ends. The check after it tolerates a push on the other member and
    // fails if member 2 leads the list.
    crew.tick(s, 2350, kDuration);
    EXPECT_TRUE(crew.cmds.push.empty() || crew.cmds.push[0].first != 2);
    // Exactly at the end of the lull a catch is allowed again, so the limit is inclusive; the
    // second catch adds another 35 heat.
    crew.tick(s, 2400, kDuration);
    EXPECT_TRUE(crew.pushed(2));
    EXPECT_EQ(s.heat, 70u);
}

TEST(GhostGrid, CoverHeightAndIdsKeepMembersSafe) {
    // Heat is listed apart from the catch because the two can differ: the high id is pushed like
    // the others but adds no heat.
    struct Case {
        std::string_view name;
        std::uint32_t id;
        Vec3 feet;
        bool caught;
        std::uint64_t heat;
    };
    // The ticks run at 1500 ms, when sentry 0 looks along +z, so x is the distance from the beam's
    // centre line. 0.7 m is outside, and a height of exactly 2.4 m is still caught while 2.41 m is
    // not.
    for (const Case& c : {
             Case{"open_floor", 1, {0, 0, 3}, true, 35},
             Case{"behind_cover_wall_2", 1, {0, 0, 8}, false, 0},
             Case{"above_2_4_m", 1, {0, 2.41f, 3}, false, 0},
             Case{"at_2_4_m", 1, {0, 2.4f, 3}, true, 35},
             Case{"beside_the_beam", 1, {0.7f, 0, 3}, false, 0},
             Case{"high_id", 2000000, {0, 0, 3}, true, 0},
         }) {
        State s = State::make(1);
        Crew crew({{c.id, c.feet}});
        crew.tick(s, 1500, kDuration);
        EXPECT_EQ(crew.pushed(c.id), c.caught) << c.name;
        EXPECT_EQ(s.heat, c.heat) << c.name;
    }
    // A blinded sentry catches nobody.
    State s = State::make(1);
    // One millisecond after the tick, so the sentry is still dark for a member who would otherwise
    // be caught, as in the open_floor case.
    s.dark[0] = 1501;
    Crew crew({{1, {0, 0, 3}}});
    crew.tick(s, 1500, kDuration);
    EXPECT_FALSE(crew.pushed(1));
}

TEST(GhostGrid, SeekersChaseZapAndPause) {
    struct Case {
        std::string_view name;
        std::uint64_t t;
        bool dodging;
        bool pushed;
        std::uint64_t heat;
    };
    for (const Case& c : {
             Case{"zap", 3000, false, true, 35},
             Case{"dodged", 3000, true, false, 0},
         }) {
        State s = State::make(1);
        // Setting the motion's start to the tick's time leaves no elapsed time to extrapolate, so
        // the seeker is at its stored position when the zap is decided.
        s.seekers[0].at = c.t;
        Crew crew({{1, {-8, 0, 11}}});
        crew.pawn(1).act.dodging = c.dodging;
        crew.tick(s, c.t, kDuration);
        EXPECT_EQ(crew.pushed(1), c.pushed) << c.name;
        EXPECT_EQ(s.heat, c.heat) << c.name;
        // The seeker pauses either way and its zap interval restarts.
        EXPECT_EQ(s.seekers[0].still, c.t + 1500) << c.name;
        EXPECT_EQ(s.seekers[0].zap, c.t) << c.name;
        EXPECT_EQ(s.seekers[0].v, (std::array<float, 2>{0, 0})) << c.name;
    }
    // No zap in the first 2500 ms: it chases at 3.4 m/s instead.
    State s = State::make(1);
    Crew crew({{1, {-8, 0, 11}}});
    // 2500 itself still counts as too early. The pawn shares the seeker's x, so the whole 3.4 m/s
    // shows up in the z component.
    crew.tick(s, 2500, kDuration);
    EXPECT_FALSE(crew.pushed(1));
    EXPECT_EQ(s.seekers[0].v[1], 3.4f);
    // The tick restarts the motion from its own time, so later positions are extrapolated from
    // here.
    EXPECT_EQ(s.seekers[0].at, 2500u);
    // Motion is extrapolated at most 400 ms and kept in the hall.
    Seeker far{{24.0f, 0.0f}, {3.0f, -2.0f}, 1000, 0, 0};
    // After 200 ms x would be 24.6 but stops at the hall's limit of 24.5, while z moves freely to
    // -0.4.
    EXPECT_EQ(seeker_at(far, 1200), (std::array<float, 2>{24.5f, -0.4f}));
    // 8000 ms have passed but 400 count: z is -2 * 0.4 = -0.8, not -16.
    EXPECT_EQ(seeker_at(far, 9000), (std::array<float, 2>{24.5f, -0.8f}));
    // A time before the motion's start counts as no time passed; a plain unsigned subtraction
    // would wrap to a huge value and give the capped 400 ms of motion.
    EXPECT_EQ(seeker_at(far, 500), (std::array<float, 2>{24.0f, 0.0f}));
    // A pawn beyond 30 m is not chased.
    State calm = State::make(1);
    Crew distant({{1, {20, 0, -22}}});
    distant.tick(calm, 100, kDuration);
    EXPECT_EQ(calm.seekers[0].v, (std::array<float, 2>{0, 0}));
}

TEST(GhostGrid, TheLiftFinishesOnlyAfterTheFourthNode) {
    State s = State::make(1);
    s.done = {true, true, true, false};
    s.heat = 70;
    // Both pawns are over the lift, but the second is 1.5 m up and 1 m aside, and it gets no
    // finish below.
    Crew crew({{1, {0, 0, -22}}, {2, {1, 1.5f, -22}}});
    crew.tick(s, 90000, kDuration);
    EXPECT_TRUE(crew.cmds.events.empty());
    EXPECT_EQ(crew.pawn(1).score, 175);
    // The goal is the one node still open, the fourth.
    EXPECT_EQ(crew.pawn(1).goal, (Vec3{14, 0, 18}));
    EXPECT_EQ(s.banner(0), "OVERRIDE THE RELAY NODES · 3/4");
    s.done[3] = true;
    crew.tick(s, 90000, kDuration);
    // Half the time is left, which gives 250 + 125 = 375, less the heat of 70. The list has one
    // entry, so pawn 2 has not finished and is still guided to the lift.
    EXPECT_EQ(crew.cmds.events, (std::vector<Event>{Finished{1, 305}}));
    EXPECT_EQ(crew.pawn(2).hint, "All four overridden. Back to the lift.");
    EXPECT_EQ(crew.pawn(2).goal, (Vec3{0, 0, -22}));
    EXPECT_EQ(s.banner(0), "OVERRIDDEN · BACK TO THE LIFT");
    EXPECT_EQ(s.hint(0, crew.pawn(2), {}), (show::Guide{Vec3{-9, 0, -14}, false}));
    EXPECT_EQ(s.spawn(12), (Vec3{-2.4f, 0, -26.8f}));
    EXPECT_EQ(s.spawn(15), (Vec3{2.4f, 0, -26.8f}));
}

TEST(GhostGridScene, HallSentriesSeekersAndLinks) {
    State s = State::make(1);
    Scene first;
    s.scene(0, std::nullopt, first);
    // Hall: floor, four walls, ceiling, four strips, the lift pad and four cover walls.
    ASSERT_GE(first.props.size(), 15u);
    EXPECT_EQ(first.props[10].id, 0x30000u);
    EXPECT_EQ(first.props[10].color, 0x2a3442u);
    EXPECT_EQ(first.props[11].id, 0x40000u);
    std::size_t solid = 0;
    for (const Prop& p : first.props)
        solid += p.solid ? 1 : 0;
    // Floor, four walls, ceiling and four cover walls. The strips, the pad, the nodes, the
    // sentries and the seekers must not block movement.
    EXPECT_EQ(solid, 10u);
    EXPECT_FALSE(find(first, 0x30001));
    struct Angle {
        std::uint32_t sentry;
        std::uint64_t t;
        float angle;
    };
    // At time 0 the three sentries face different ways. Sentry 0 swings from -1.25 to 1.25 in 3000
    // ms and is back at 6000.
    for (const Angle& a : {Angle{0, 0, -1.25f}, Angle{1, 0, 1.93f}, Angle{2, 0, -1.39f},
                           Angle{0, 1500, 0.0f}, Angle{0, 3000, 1.25f}, Angle{0, 6000, -1.25f}}) {
        Scene scene;
        s.scene(a.t, std::nullopt, scene);
        const Prop* head = find(scene, 0x60008 + a.sentry);
        ASSERT_TRUE(head);
        EXPECT_NEAR(head->yaw, a.angle, 1e-5f) << a.sentry << " at " << a.t;
        const Prop* beam = find(scene, 0x60010 + a.sentry);
        ASSERT_TRUE(beam);
        // A beam's centre is its start and `to` its far end, so at 1.25 radians the 17 m beam
        // reaches about 16.13 m along x.
        EXPECT_NEAR(beam->to.x - beam->center.x, 17.0f * std::sin(a.angle), 1e-4f);
        EXPECT_EQ(beam->center.y, 0.9f);
    }
    // A blinded sentry keeps turning its dark head and draws no beam; a stopped seeker is dark.
    s.dark[2] = 5000;
    s.seekers[1].still = 5000;
    s.done = {true, true, true, true};
    // Nine links, one more than are drawn. Each takes two ids, so the eighth ends at 0x8000f and a
    // ninth would begin at 0x80010.
    s.links.assign(9, kit::Link{1, 0, 1000, {0, 1, 0}, {1, 1, 1}});
    Scene later;
    // The last millisecond of both pauses; the scene at 5000 below shows that the end time itself
    // is already active again.
    s.scene(4999, std::nullopt, later);
    EXPECT_FALSE(find(later, 0x60012));
    EXPECT_EQ(find(later, 0x60008 + 2)->color, 0x2a3442u);
    EXPECT_NEAR(find(later, 0x60008 + 2)->yaw, sentry_angle(2, 4999), 1e-6f);
    EXPECT_EQ(find(later, 0x70001)->color, 0x2a3442u);
    EXPECT_EQ(find(later, 0x70009)->alpha, 0.5f);
    EXPECT_EQ(find(later, 0x30000)->color, 0x35f2a0u);
    EXPECT_TRUE(find(later, 0x30001));
    EXPECT_EQ(find(later, 0x50008)->color, 0x35f2a0u);
    EXPECT_TRUE(find(later, 0x8000f));
    EXPECT_FALSE(find(later, 0x80010));
    Scene back;
    s.scene(5000, std::nullopt, back);
    EXPECT_TRUE(find(back, 0x60012));
    EXPECT_EQ(find(back, 0x70001)->color, 0xff3d9au);
}

TEST(GhostGrid, PlaysThroughOnTheHarness) {
    Sim sim("ghost_grid", 1, 2);
    const Sim::Policy hold = [](std::uint32_t) { return show::sim::Steer::Hold(); };
    sim.step(hold);
    EXPECT_EQ(sim.mission.view().show.banner, "OVERRIDE THE RELAY NODES · 0/4");
    const auto state = [&sim] { return show::state_of<State>(sim.mission.live.mode()); };
    const Sim::Acts aim_ahead = [](std::uint32_t id) {
        Act a;
        a.hack = id == 1;
        // From 1.2 m above the floor to a node 2.6 m up and 6 m ahead, matching where the loop
        // puts the body.
        a.aim = unit(Vec3{0, 1.4f, 6});
        return a;
    };
    for (const auto& [x, z] :
         {std::pair{-18.0f, -6.0f}, {18.0f, -6.0f}, {-14.0f, 18.0f}, {14.0f, 18.0f}}) {
        // 60 steps leave slack over the 40 ticks of 50 ms that a node's hold takes.
        for (int i = 0; i < 60 && sim.mission.active(); ++i) {
            // The body is put back and stopped before each step, since a push from a beam or a
            // seeker would carry it off the aim line and restart the hold.
            sim.body(1).pos = {x, 0, z - 6};
            sim.body(1).vx = sim.body(1).vz = 0.0f;
            sim.step(hold, aim_ahead);
        }
    }
    EXPECT_EQ(state()->done, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(sim.mission.view().show.banner, "OVERRIDDEN · BACK TO THE LIFT");
    sim.body(1).pos = {0, 0, -22};
    sim.step(hold);
    EXPECT_EQ(sim.pawn(1).out, 1);
    EXPECT_EQ(sim.pawn(2).out, 1);  // its spawn is on the lift
    // The mission ends once both pawns are out.
    EXPECT_FALSE(sim.mission.active());
}

}  // namespace
}  // namespace kovali_gameplay::mission::ghost_grid
