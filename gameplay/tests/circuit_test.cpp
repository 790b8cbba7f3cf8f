/*
 * Tests the circuit race: three laps of eight gates on a square track, with sweeper arms that
 * knock runners aside and slabs that phase out late in the race. A Stand supplies runners and
 * records the commands, and tick_at runs one tick at a given time. Progress is a count of gates
 * passed, from 0 to 24, so count % 8 is the gate owed next and count / 8 the laps done. Ticks,
 * falls, guide, banner and scene work from this count or from the runner's index on the guide
 * line.
 */
#include "kovali/gameplay/show/circuit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::circuit {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 110000;

// The exact reference point of gate g, so a runner put there passes it if that gate is owed.
Vec3 in_gate(std::uint64_t g) {
    return {gate(g).x, gate(g).h, gate(g).z};
}

using testing::find;

void tick_at(State& s, Stand& stand, std::uint64_t t) {
    World w = stand.at(t, 50, kDuration);
    s.tick(w);
}

TEST(CircuitCourse, RimAndGateTables) {
    // The track runs round a square with sides at 24 m from the centre. Distance along a side
    // counts from its first corner and a positive offset points outwards: on side 0, 31 m along
    // gives x = 31 - 24 = 7; on side 2, an offset of 1.5 gives z = -25.5.
    EXPECT_EQ(rim(0, 31.0f, 0.0f, 3.0f), (Vec3{7.0f, 3.0f, 24.0f}));
    EXPECT_EQ(rim(1, 5.5f, -1.8f, 3.0f), (Vec3{22.2f, 3.0f, 18.5f}));
    EXPECT_EQ(rim(2, 6.0f, 1.5f, 3.0f), (Vec3{18.0f, 3.0f, -25.5f}));
    EXPECT_EQ(rim(3, 27.5f, 0.0f, 9.0f), (Vec3{-24.0f, 9.0f, 3.5f}));
    // Narrow gates are 2.5 m deep along the track and 3.5 m across it.
    struct Case {
        std::uint64_t g;
        Vec3 p;
        bool in;
    };
    // Edges count as inside: gate 0 at (7, 24) takes x = 9.5 and refuses 9.6. Sides 1 and 3 swap
    // the axes. Height counts too, so passing below gate 6 at 8.4 does not do.
    const Case cases[] = {
        {0, {9.5f, 3.0f, 27.5f}, true},    {0, {9.6f, 3.0f, 24.0f}, false},
        {2, {27.5f, 3.0f, 2.5f}, true},    {2, {24.0f, 3.0f, 2.6f}, false},
        {1, {28.5f, 3.0f, 19.5f}, true},   {6, {-24.0f, 8.5f, 0.0f}, true},
        {6, {-24.0f, 8.4f, 0.0f}, false},  {6, {-24.0f, 15.49f, 0.0f}, true},
        {7, {-24.0f, 9.5f, 24.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inside(c.g, c.p), c.in) << c.g << " " << c.p.x << " " << c.p.z;
}

TEST(CircuitTick, GatesCountOnlyInOrder) {
    State s;
    // Counts and gate numbers start at 0 in the state but at 1 in the hints, so owing gate 1 reads
    // as gate 2.
    s.gates[1] = 1;  // owes gate 1
    Stand stand;
    stand.add(in_gate(2)).grounded = true;
    tick_at(s, stand, 1000);
    EXPECT_EQ(s.gates[1], 1);
    EXPECT_TRUE(s.missed[1]);
    EXPECT_EQ(stand.pawns[0].hint, "GATE MISSED \xc2\xb7 go back for gate 2");
    // The score is not refreshed for the gate already held, which would make it 40 + 260 * 1 / 24
    // = 50.
    EXPECT_EQ(stand.pawns[0].score, 40);
    // In the air over the next gate: no miss is noted, but the old one stands until gate 1.
    stand.pawns[0].grounded = false;
    tick_at(s, stand, 1050);
    EXPECT_EQ(stand.pawns[0].hint, "GATE MISSED \xc2\xb7 go back for gate 2");
    stand.pawns[0].pos = in_gate(1);
    tick_at(s, stand, 1100);
    EXPECT_EQ(s.gates[1], 2);
    EXPECT_FALSE(s.missed[1]);
    EXPECT_EQ(stand.pawns[0].hint, "Lap 1/3 \xc2\xb7 gate 3/8");
    // Integer division: 260 * 2 / 24 = 21, so the score is 61.
    EXPECT_EQ(stand.pawns[0].score, 40 + 260 * 2 / 24);
    EXPECT_EQ(stand.pawns[0].step, 2u);
    EXPECT_EQ(stand.pawns[0].target, 24u);
}

// A runner who stays in a gate gets it once, because the next tick already asks for the following
// gate.
TEST(CircuitTick, OnePassPerTick) {
    State s;
    Stand stand;
    stand.add(in_gate(0));
    tick_at(s, stand, 1000);
    tick_at(s, stand, 1050);
    EXPECT_EQ(s.gates[1], 1);
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].size, 1.8f);
    // The lap gate sparks bigger, and the last gate of the race is named.
    s.gates[1] = 7;
    stand.pawns[0].pos = in_gate(7);
    tick_at(s, stand, 1100);
    EXPECT_EQ(stand.cmds.fx.back().size, 3.0f);
    EXPECT_EQ(stand.pawns[0].hint, "Lap 2/3 \xc2\xb7 gate 1/8");
    // A count of 22 owes gate 22 % 8 = 6; passing it leaves one gate to go.
    s.gates[1] = 22;
    stand.pawns[0].pos = in_gate(6);
    tick_at(s, stand, 1150);
    EXPECT_EQ(stand.pawns[0].hint, "Final gate");
}

TEST(CircuitTick, FinishersScoreByPlace) {
    // 99000 of 110000 ms left: a bonus of 90.
    struct Case {
        int before;
        std::int64_t score;
    };
    // Take off the bonus of 90 and the places pay 400, 340, 270 for the fourth and 250 from the
    // fifth on.
    for (const Case c : {Case{0, 490}, Case{1, 430}, Case{3, 360}, Case{4, 340}, Case{7, 340}}) {
        State s;
        Stand stand;
        // Runners already out decide the place. They are parked 50 m below the track so that they
        // touch no gate.
        for (int i = 0; i < c.before; ++i)
            stand.add({0.0f, -50.0f, 0.0f}).out = 1;
        const std::uint32_t id = stand.add(in_gate(7)).id;
        s.gates[id] = 23;
        tick_at(s, stand, 11000);
        const Pawn& p = stand.pawns.back();
        EXPECT_EQ(p.score, c.score) << c.before;
        EXPECT_EQ(p.out, 1);
        EXPECT_EQ(p.step, 24u);
        EXPECT_EQ(s.gates[id], 24);
    }
}

// A runner without a gate returns to the start of the guide line. With 9 gates the last one passed
// is number 8, which is gate 8 % 8 = 0, and the runner appears 0.1 m above it.
TEST(CircuitFell, BackToTheLastGate) {
    State s;
    s.gates[2] = 9;
    Stand stand;
    stand.add({});
    stand.add({});
    World w = stand.at(5000, 50, kDuration);
    s.fell(w, 1);
    s.fell(w, 2);
    ASSERT_EQ(stand.cmds.respawn.size(), 2u);
    EXPECT_EQ(stand.cmds.respawn[0].second, (Vec3{-26.7f, 3.1f, 21.3f}));
    EXPECT_EQ(s.line[1], 0u);
    EXPECT_EQ(stand.cmds.respawn[1].second, (Vec3{7.0f, 3.1f, 24.0f}));
    EXPECT_EQ(s.line[2], 2u);
    EXPECT_EQ(s.immune_until[2], 5600u);
}

// The time at which sweeper j's arm points along the angle (mod 2π), searched from t0 in ms.
std::uint64_t pointing(std::uint64_t j, float angle, std::uint64_t t0) {
    // Has no upper end, so it relies on the arm turning through the angle. The window is 0.004 rad
    // wide, so an arm slower than 4 rad/s cannot skip it in 1 ms steps.
    for (std::uint64_t t = t0;; ++t) {
        const float a = sweeper_angle(j, t) - angle;
        // remainder brings the difference to the range -π to π, so angles just either side of a
        // full turn count as close.
        if (std::fabs(std::remainder(a, 2.0f * std::numbers::pi_v<float>)) < 0.002f)
            return t;
    }
}

TEST(CircuitTick, SweepersKnockThenSpareFor800Ms) {
    State s;
    Stand stand;
    const std::uint64_t t = 7000;
    const Vec3 base{sweeper(0).x, 3.0f, sweeper(0).z};
    // The middle of the arm at that time. The arm moves on between ticks, so the runner has to be
    // placed anew for each one; otherwise a missing knock could come from distance alone.
    const auto on_arm = [&](std::uint64_t at) {
        const Vec3 tip = sweeper_tip(0, at);
        return Vec3{(base.x + tip.x) / 2.0f, 3.0f, (base.z + tip.z) / 2.0f};
    };
    stand.add(on_arm(t));
    tick_at(s, stand, t);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    const float a = sweeper_angle(0, t);
    const Vec3 v = stand.pushes(1)[0];
    // The knock is at right angles to the arm, the way it turns for a growing angle, with 11 m/s
    // sideways and 4 upwards.
    EXPECT_NEAR(v.x, -std::sin(a) * 11.0f, 1e-4f);
    EXPECT_EQ(v.y, 4.0f);
    EXPECT_NEAR(v.z, std::cos(a) * 11.0f, 1e-4f);
    EXPECT_EQ(s.immune_until[1], t + 800);
    EXPECT_EQ(stand.cmds.fx.back().kind, FxKind::zap);
    for (std::uint64_t at : {t + 50, t + 799}) {
        stand.pawns[0].pos = on_arm(at);
        tick_at(s, stand, at);
    }
    EXPECT_EQ(stand.pushes(1).size(), 1u);
    stand.pawns[0].pos = on_arm(t + 800);
    tick_at(s, stand, t + 800);
    EXPECT_EQ(stand.pushes(1).size(), 2u);
    // A jump clears a low arm.
    stand.pawns[0].pos = on_arm(t + 1700);
    stand.pawns[0].pos.y = 4.3f;
    tick_at(s, stand, t + 1700);
    EXPECT_EQ(stand.pushes(1).size(), 2u);
    // After a fall the runner is spared for 600 ms.
    World w = stand.at(t + 2000, 50, kDuration);
    s.fell(w, 1);
    // The fall at t + 2000 protects until t + 2600, so 2599 is the last millisecond covered.
    stand.pawns[0].pos = on_arm(t + 2599);
    tick_at(s, stand, t + 2599);
    EXPECT_EQ(stand.pushes(1).size(), 2u);
}

TEST(CircuitHint, WaitsForAnArmCrossingTheRun) {
    // Guide index 10 on the long straight: the last point passed is (18, -25.5), the next
    // (6, -25.5). Sweeper 2 stands at (12, -20) with a 7.5 m arm.
    State s;
    s.line[1] = 10;
    Pawn p;
    p.id = 1;
    p.grounded = true;
    p.pos = {18.0f, 3.0f, -25.5f};
    const Vec3 back{18.0f, 3.0f, -25.5f};
    const Vec3 ahead{6.0f, 3.0f, -25.5f};
    // The arm will lie across the run at x = 12 half a second from now.
    const std::uint64_t across = pointing(2, -std::numbers::pi_v<float> / 2.0f, 1000);
    EXPECT_EQ(s.hint(across - 500, p, {}), (Guide{back, false}));
    // The arm swings away from the run for the next 1.4 s: go.
    const std::uint64_t away = pointing(2, std::numbers::pi_v<float> / 2.0f, across);
    EXPECT_EQ(s.hint(away, p, {}), (Guide{ahead, false}));
    // Not at the last point: no probing.
    p.pos = {14.0f, 3.0f, -25.5f};
    EXPECT_EQ(s.hint(across - 500, p, {}), (Guide{ahead, false}));
    // Jump points: to the point, jumping while still 1.5 m off; back to the previous point
    // while airborne next to it.
    s.line[1] = 1;
    p.pos = {-11.8f, 3.0f, 24.0f};
    EXPECT_EQ(s.hint(0, p, {}), (Guide{Vec3{6.0f, 3.0f, 24.0f}, true}));
    p.grounded = false;
    EXPECT_EQ(s.hint(0, p, {}), (Guide{Vec3{-11.8f, 3.0f, 24.0f}, false}));
    // Airborne but 1 m from the target and far from the previous point, so the guide keeps going
    // for the target.
    p.pos = {5.0f, 3.0f, 24.0f};
    EXPECT_EQ(s.hint(0, p, {}), (Guide{Vec3{6.0f, 3.0f, 24.0f}, false}));
}

TEST(CircuitScene, SlabsPhaseFrom45Seconds) {
    const State s;
    struct Case {
        std::uint64_t t;
        std::uint32_t id;
        bool solid;
        std::uint32_t color;
        float alpha;
    };
    // From 45000 the violet slabs take turns: slab 5 is there while slab 14 is out, turns red as a
    // warning at 46100, is out at 46900 and back at 48000. A slab that is out stays drawn at alpha
    // 0.12 but is not solid. Slab 4 is not violet and keeps still.
    const Case cases[] = {
        {44999, 0x10005, true, 0x8a5cff, 1.0f}, {44999, 0x1000e, true, 0x8a5cff, 1.0f},
        {45000, 0x10005, true, 0x8a5cff, 1.0f}, {45000, 0x1000e, false, 0x8a5cff, 0.12f},
        {46100, 0x10005, true, 0xff2d43, 1.0f}, {46900, 0x10005, false, 0x8a5cff, 0.12f},
        {48000, 0x10005, true, 0x8a5cff, 1.0f}, {45000, 0x10004, true, 0x19d3ff, 1.0f},
    };
    for (const Case& c : cases) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* slab = find(scene, c.id);
        ASSERT_NE(slab, nullptr);
        EXPECT_EQ(slab->solid, c.solid) << c.t << " " << c.id;
        EXPECT_EQ(slab->color, c.color) << c.t << " " << c.id;
        EXPECT_EQ(slab->alpha, c.alpha) << c.t << " " << c.id;
    }
    Scene scene;
    s.scene(0, std::nullopt, scene);
    // Slab 12, the 6 m step on side 3: along 13..19, top 6, 3.6 thick.
    const Prop* step = find(scene, 0x1000c);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->center, (Vec3{-24.0f, 4.2f, -8.0f}));
    EXPECT_EQ(step->half, (Vec3{3.0f, 1.8f, 3.0f}));
}

// The highest count leads: 15 / 8 + 1 = 2 and 16 / 8 + 1 = 3. A finisher's 24 would give lap 4, so
// the number is held at 3.
TEST(CircuitBanner, LeaderLap) {
    State s;
    EXPECT_EQ(s.banner(0), "Leader on lap 1/3 \xc2\xb7 take every gate in order");
    s.gates[4] = 15;
    EXPECT_EQ(s.banner(0), "Leader on lap 2/3 \xc2\xb7 take every gate in order");
    s.gates[5] = 16;
    EXPECT_EQ(s.banner(1000), "Leader on lap 3/3 \xc2\xb7 take every gate in order");
    s.gates[5] = 24;
    EXPECT_EQ(s.banner(45000),
              "Leader on lap 3/3 \xc2\xb7 violet slabs are phasing \xc2\xb7 sweepers faster");
}

TEST(CircuitScene, RestoredStateLightsTheViewersNextGate) {
    const auto s = json::read_text<State>(R"({"gates":{"7":23,"9":2}})");
    ASSERT_TRUE(s);
    // The guide line is not part of this text and starts out empty; drawing works from the gate
    // counts.
    EXPECT_TRUE(s->line.empty());
    struct Case {
        std::optional<std::uint32_t> viewer;
        std::optional<std::uint32_t> lit;
        std::uint32_t color;
    };
    // Viewer 7 has 23 gates and sees the last one in its own colour. Viewer 3 has no entry and so
    // owes gate 0. Without a viewer no gate is lit.
    const Case cases[] = {
        {7, 7, 0xffb02e}, {9, 2, 0x35f2a0}, {3, 0, 0x35f2a0}, {std::nullopt, std::nullopt, 0}};
    for (const Case& c : cases) {
        Scene scene;
        s->scene(1000, c.viewer, scene);
        for (std::uint32_t g = 0; g < 8; ++g) {
            const Prop* ring = find(scene, 0x50000 + g);
            ASSERT_NE(ring, nullptr);
            // An empty optional equals no number, so nothing counts as lit without a viewer.
            const bool lit = c.lit == g;
            EXPECT_EQ(ring->color, lit ? c.color : 0x19d3ffu) << g;
            EXPECT_EQ(ring->emissive, lit ? 3.0f : 0.6f) << g;
            EXPECT_EQ(find(scene, 0x60000 + g) != nullptr, lit) << g;
        }
    }
    // The array form holds the map alone.
    const auto array = json::read_text<State>(R"([{"12":3}])");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->gates.at(12), 3);
    // Refused: a player key that is not a number, a count of 300, an array without its map, and a
    // bare number.
    for (const char* bad : {R"({"gates":{"x":3}})", R"({"gates":{"3":300}})", "[]", "7"})
        EXPECT_FALSE(json::read_text<State>(bad)) << bad;
}

}  // namespace
}  // namespace kovali_gameplay::show::circuit
