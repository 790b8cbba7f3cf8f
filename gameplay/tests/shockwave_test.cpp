/*
 * Checks one show's rules by ticking its State in worlds that a Stand builds, then reading back
 * what the tick left behind. State::make or quiet gives the state, the Stand holds the pawns and
 * makes a World for a clock and a tick length, and tick then changes rings, touches, throws,
 * pushes and hints. Tests of drawing, guidance, banners and saves ask the state for its output at
 * a chosen time. A Stand keeps its pawns and their pushes from one world to the next, so the order
 * of ticks within a case matters.
 */
#include "kovali/gameplay/show/shockwave.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::shockwave {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 70000;
// The largest clock value has two uses: quiet puts the next wave there, and travel() and end()
// return it for a ring that never finishes.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// A state that schedules no waves of its own: the case places its rings by hand.
State quiet(std::vector<Pulse> pulses = {}) {
    State s = State::make(7);
    // State::make leaves the first wave due at 3000, so without this line a later tick would add
    // its own rings to the ones a case placed.
    s.next = kNever;
    s.pulses = std::move(pulses);
    return s;
}

// An expanding ring from the centre pylon at 10 m/s.
Pulse ring_at(std::uint64_t fire, std::uint32_t n = 1) {
    // The warning starts one second before the ring fires. The times are unsigned, so the start is
    // clamped: a fire of 9000 gives 8000, while 1000 or less gives 0 rather than a huge wrapped
    // value.
    return Pulse{n, 0, fire > 1000 ? fire - 1000 : 0, fire, 10.0f, 46.0f, false};
}

using testing::find;

TEST(ShockwaveWaves, FirstWaveAtThreeSeconds) {
    State s = State::make(7);
    Stand stand;
    // One millisecond before the wave is due nothing may happen; the same state then ticks at
    // exactly 3000, which shows that the due time is inclusive.
    World early = stand.at(2999, 50, kDuration);
    s.tick(early);
    EXPECT_TRUE(s.pulses.empty());
    World first = stand.at(3000, 50, kDuration);
    s.tick(first);
    EXPECT_EQ(s.wave, 1u);
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.next, 3000u + 4135u);
    ASSERT_EQ(s.pulses.size(), 1u);
    const Pulse& p = s.pulses[0];
    EXPECT_EQ(p.n, 1u);
    EXPECT_EQ(p.t0, 3000u);
    EXPECT_EQ(p.fire, 4670u);
    EXPECT_FLOAT_EQ(p.v, 9.128572f);
    EXPECT_EQ(p.reach, 46.0f);
    EXPECT_FALSE(p.inward);
    // Travel is reach over speed in whole milliseconds: 46 / 9.128572 = 5.0391 s, cut to 5039.
    EXPECT_EQ(p.travel(), 5039u);
    EXPECT_EQ(s.count, 1u);
}

TEST(ShockwaveWaves, AtTheEndRingsAreFastAndWarningsShort) {
    State s = State::make(7);
    s.wave = 1;  // the next is wave 2: an overload
    Stand stand;
    World w = stand.at(69999, 50, kDuration);
    s.tick(w);
    ASSERT_EQ(s.kind, 4);
    ASSERT_EQ(s.pulses.size(), 5u);
    // The warning shrinks as the show goes on: 1670 ms at 3 s, 1000 ms here. Speed rises from 9.13
    // to 12 m/s meanwhile, so the travel drops to 46 / 12 = 3.833 s.
    EXPECT_EQ(s.pulses[0].fire - s.pulses[0].t0, 1000u);
    EXPECT_NEAR(s.pulses[0].v, 12.0f, 1e-4f);
    EXPECT_EQ(s.pulses[0].travel(), 3833u);
    // The five rings fire 550 ms apart, so the last is 4 * 550 = 2200 ms behind the first. The
    // pause of 2700 ms is added after that offset, not counted from the first ring.
    EXPECT_EQ(s.next, 69999u + 2200u + 2700u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s.pulses[i].fire, 69999u + 1000u + 550u * i) << i;
        // Pylons fire in turn and wrap after the fifth: a start at 3 gives 3, 4, 0, 1, 2. The
        // starting pylon is left open.
        EXPECT_EQ(s.pulses[i].c, (s.pulses[0].c + i) % 5) << i;
    }
}

TEST(ShockwaveWaves, PatternsByClockAndWave) {
    struct Case {
        std::uint64_t clock;
        std::uint32_t wave;  // the wave being scheduled
        std::uint8_t kind;
        std::size_t rings;
    };
    // The clock sets which patterns are possible and the wave number picks among them, so the rows
    // sit on both sides of 12, 26, 40 and 57 s. Ring counts follow the clock too: kind 2 has two
    // rings at 26 s and three at 40 s, kind 3 has one at 40 s and two at 57 s.
    const Case cases[] = {
        {3000, 1, 0, 1},  {11999, 5, 0, 1}, {12000, 3, 1, 2}, {12000, 4, 0, 1}, {25999, 5, 1, 2},
        {26000, 4, 2, 2}, {26000, 5, 1, 2}, {40000, 5, 3, 1}, {40000, 6, 2, 3}, {56999, 7, 1, 2},
        {57000, 3, 4, 5}, {57000, 4, 3, 2}, {69000, 5, 4, 5},
    };
    for (const Case& c : cases) {
        State s = State::make(3);
        // The tick raises the wave number before it chooses a pattern, so the state starts one
        // lower; a next of 0 makes the wave due at once.
        s.wave = c.wave - 1;
        s.next = 0;
        Stand stand;
        World w = stand.at(c.clock, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.kind, c.kind) << c.clock << " wave " << c.wave;
        EXPECT_EQ(s.pulses.size(), c.rings) << c.clock << " wave " << c.wave;
        for (const Pulse& p : s.pulses)
            EXPECT_LT(p.t0, p.fire);
    }
}

TEST(ShockwaveWaves, CollapseRingsCloseFromTheShrinkingEdge) {
    struct Case {
        std::uint64_t clock;
        float reach;
        float v;
        std::uint64_t travel;
    };
    // Collapse rings run at 0.8 of the normal speed: at 40 s that is 0.8 * 10.714286 = 8.571428
    // m/s, and 26.14 / 8.571428 gives 3049 ms. A travel of 0 marks a row whose travel is not
    // compared.
    const Case cases[] = {
        {40000, 26.14f, 8.571428f, 3049},
        {57000, 19.04f, 0.8f * (3.0f * (57000.0f / 70000.0f) + 9.0f), 0},
    };
    for (const Case& c : cases) {
        State s = State::make(3);
        s.wave = c.clock == 40000 ? 4 : 3;  // wave 5 at 40 s, wave 4 at 57 s: collapse
        s.next = 0;
        Stand stand;
        World w = stand.at(c.clock, 50, kDuration);
        s.tick(w);
        ASSERT_EQ(s.kind, 3);
        const Pulse& p = s.pulses[0];
        EXPECT_TRUE(p.inward);
        EXPECT_EQ(p.c, 0);
        EXPECT_EQ(p.t0, c.clock);
        EXPECT_FLOAT_EQ(p.reach, c.reach);
        EXPECT_FLOAT_EQ(p.v, c.v);
        if (c.travel) {
            EXPECT_EQ(p.travel(), c.travel);
        }
        // Closing: at the start of its travel it is at its reach, at the end at the centre.
        EXPECT_EQ(p.arrival(p.reach), p.fire);
        EXPECT_EQ(p.arrival(0.0f), p.fire + p.travel());
        // A closing ring starts at its reach and only moves inward, so a point farther out has no
        // arrival time.
        EXPECT_EQ(p.arrival(p.reach + 0.1f), std::nullopt);
    }
}

TEST(ShockwaveRings, ClearedInTheAirHitOnTheDeckIgnoredBelow) {
    struct Case {
        float y;
        bool cleared;
        bool hit;
    };
    // The limits are inclusive at 1.2 and at -1.5: from 1.2 up the pawn clears the ring, from -1.5
    // to just under 1.2 it is hit, and lower down it is ignored.
    const Case cases[] = {
        {1.2f, true, false}, {3.0f, true, false},  {1.19f, false, true},
        {0.0f, false, true}, {-1.5f, false, true}, {-1.51f, false, false},
    };
    for (const Case& c : cases) {
        State s = quiet({ring_at(1000)});
        Stand stand;
        stand.add({0.0f, c.y, 5.0f});
        // The ring left at 1000, so after 500 ms at 10 m/s its radius is 5 m, exactly the pawn's
        // distance.
        World w = stand.at(1500, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.cleared.contains(1), c.cleared) << c.y;
        EXPECT_EQ(s.thrown.contains(1), c.hit) << c.y;
        const auto pushes = stand.pushes(1);
        ASSERT_EQ(pushes.size(), c.hit ? 1u : 0u) << c.y;
        if (c.hit) {
            EXPECT_NEAR(pushes[0].x, 0.0f, 1e-5f);
            EXPECT_FLOAT_EQ(pushes[0].y, 3.5f);
            EXPECT_FLOAT_EQ(pushes[0].z, 30.0f);
            // Two timers start at the hit at 1500: the freeze lasts 600 ms and the throw 450 ms,
            // so the shoving ends before the freeze does.
            EXPECT_EQ(stand.pawns[0].frozen_until, 2100u);
            EXPECT_EQ(s.thrown.at(1).until, 1950u);
        }
        // The ring deals with the pawn once.
        World again = stand.at(1550, 50, kDuration);
        // This tick sweeps from 5.0 to 5.5 m, which still covers a pawn at 5 m once the margin is
        // added. The remembered touch is what keeps cleared at 1.
        s.tick(again);
        EXPECT_EQ(stand.pushes(1).size(), c.hit ? 2u : 0u) << c.y;  // the shove, not a new hit
        if (c.cleared) {
            EXPECT_EQ(s.cleared.at(1), 1u);
        }
    }
}

TEST(ShockwaveRings, ATickTouchesTheBandItSwept) {
    struct Case {
        std::uint64_t clock;
        std::uint64_t dt;
        float d;
        bool touched;
    };
    // Radius 10.0 to 10.2 in a 20 ms tick: the band is 9.4 to 10.8.
    const Case cases[] = {
        {2020, 20, 9.39f, false},  {2020, 20, 9.41f, true},    {2020, 20, 10.79f, true},
        {2020, 20, 10.81f, false}, {2000, 1000, 0.5f, true},   {2000, 1000, 5.0f, true},
        {2000, 1000, 10.5f, true}, {2000, 1000, 10.7f, false},
    };
    // The rows with a 1000 ms tick sweep from the centre out to 10 m at once. A pawn at 5 m must
    // not be skipped by such a long step, and the 0.6 m margin puts the outer limit at 10.6.
    for (const Case& c : cases) {
        State s = quiet({ring_at(1000)});
        Stand stand;
        stand.add({c.d, 0.0f, 0.0f});
        World w = stand.at(c.clock, c.dt, kDuration);
        s.tick(w);
        // The pair holds the ring's number first and the pawn's id second.
        EXPECT_EQ(s.touched.contains({1u, 1u}), c.touched) << c.clock << " " << c.d;
    }
}

TEST(ShockwaveRings, ThrownPawnsAreShovedUntilTheirTimeRunsOut) {
    State s = quiet();
    // The direction has length 1, so the pushes below show the shove's own length, 1.68 on a 16 ms
    // tick, split over x and z.
    s.thrown[1] = Thrown{{0.6f, -0.8f}, 1450};
    Stand stand;
    stand.add({10.0f, 0.0f, 0.0f});
    World w = stand.at(1000, 16, kDuration);
    s.tick(w);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_NEAR(stand.pushes(1)[0].x, 0.6f * 1.68f, 1e-5f);
    EXPECT_NEAR(stand.pushes(1)[0].z, -0.8f * 1.68f, 1e-5f);
    EXPECT_EQ(stand.pawns[0].hint, "Hit \xc2\xb7 get back to the core");
    // The end time is exclusive: at 1450 no push is added, the entry goes and the hint returns to
    // the ring count, all in the same tick.
    World over = stand.at(1450, 16, kDuration);
    s.tick(over);
    EXPECT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_FALSE(s.thrown.contains(1));
    EXPECT_EQ(stand.pawns[0].hint, "Rings cleared 0 \xc2\xb7 jump as the ring reaches you");
}

TEST(ShockwaveRings, RemovedAfterTheirTravelWithTheirTouches) {
    State s = quiet({ring_at(1000)});
    // Ring 9 is not among the pulses, so its pair goes on the first tick, while the pair of ring 1
    // stays as long as that ring does.
    s.touched = {{1, 5}, {9, 5}};
    Stand stand;
    // 46 m at 10 m/s takes 4600 ms. The ring is kept for another 200 ms after that, so it is still
    // there at 5799 and gone at 5800.
    const std::uint64_t end = 1000 + 4600;
    World before = stand.at(end + 199, 50, kDuration);
    s.tick(before);
    EXPECT_EQ(s.pulses.size(), 1u);
    EXPECT_EQ(s.touched, (std::set<std::pair<std::uint32_t, std::uint32_t>>{{1, 5}}));
    World gone = stand.at(end + 200, 50, kDuration);
    s.tick(gone);
    EXPECT_TRUE(s.pulses.empty());
    EXPECT_TRUE(s.touched.empty());
}

TEST(ShockwaveRings, SavedSpeedsAndTimesNeverWrap) {
    // A ring of speed 0 never ends; one firing at the end of the clock is not drawn early and not
    // dropped as if its travel were over.
    const Pulse still{1, 0, 0, 1000, 0.0f, 46.0f, false};
    EXPECT_EQ(still.travel(), kNever);
    EXPECT_EQ(still.end(), kNever);
    const Pulse back{2, 0, 0, 1000, -3.0f, 46.0f, false};
    EXPECT_EQ(back.travel(), 0u);
    // Plain addition would wrap: kNever - 100 + 4600 comes out as 4499, which lies before the
    // clock of 5000 used below, and the ring would be dropped before it had fired. end() therefore
    // stops at kNever.
    const Pulse late{3, 1, kNever - 5000, kNever - 100, 10.0f, 46.0f, false};
    EXPECT_EQ(late.end(), kNever);
    State s = quiet({still, late});
    Stand stand;
    World w = stand.at(5000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.pulses.size(), 2u);
    Scene early;
    s.scene(5000, std::nullopt, early);
    EXPECT_EQ(find(early, 0x80000 + 3), nullptr);
    Scene end;
    s.scene(kNever, std::nullopt, end);
    ASSERT_NE(find(end, 0x80000 + 3), nullptr);
    // The ring fired 100 ms before this clock, so at 10 m/s its radius is 1 m.
    EXPECT_NEAR(find(end, 0x80000 + 3)->half.x, 1.0f, 1e-3f);
}

TEST(ShockwaveScene, SectionSlabsBlinkThenFall) {
    struct Case {
        std::uint64_t t;
        bool drawn;
        bool solid;
        std::uint32_t color;
        float emissive;
        float y;
        float alpha;
    };
    // The section warns from 14500, blinking between bright and dim, as at 14660. From 18000 it is
    // no longer solid and sinks and fades for 900 ms: 18450 is halfway, with alpha and glow at
    // half.
    const Case cases[] = {
        {14499, true, true, 0x19d3ff, 0.7f, -0.5f, 1.0f},
        {14500, true, true, 0xff2d43, 2.4f, -0.5f, 1.0f},
        {14660, true, true, 0xff2d43, 0.5f, -0.5f, 1.0f},
        {18000, true, false, 0xff2d43, 1.5f, -0.5f, 1.0f},
        {18450, true, false, 0xff2d43, 0.75f, -4.5f, 0.5f},
        {18900, false, false, 0, 0, 0, 0},
    };
    const State s = quiet();
    for (const Case& c : cases) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* slab = find(scene, 0x10001);
        ASSERT_EQ(slab != nullptr, c.drawn) << c.t;
        ASSERT_NE(find(scene, 0x10001 + 8), nullptr);  // the innermost section stands
        if (!c.drawn) {
            // The section's four slabs, 0x10001 to 0x10004, vanish together.
            EXPECT_EQ(find(scene, 0x10004), nullptr);
            continue;
        }
        EXPECT_EQ(slab->shape, shape::box);
        EXPECT_EQ(slab->solid, c.solid) << c.t;
        EXPECT_EQ(slab->color, c.color) << c.t;
        EXPECT_FLOAT_EQ(slab->emissive, c.emissive) << c.t;
        EXPECT_FLOAT_EQ(slab->center.y, c.y) << c.t;
        EXPECT_FLOAT_EQ(slab->alpha, c.alpha) << c.t;
        EXPECT_FLOAT_EQ(slab->center.z, 24.5f);
        EXPECT_FLOAT_EQ(slab->half.x, 27.0f);
        EXPECT_FLOAT_EQ(slab->half.z, 2.5f);
    }
    Scene scene;
    s.scene(0, std::nullopt, scene);
    // The side slabs are shorter so that corners do not overlap: the first slab covers z from 22
    // to 27, this one z from -22 to 22.
    EXPECT_FLOAT_EQ(find(scene, 0x10003)->center.x, 24.5f);
    EXPECT_FLOAT_EQ(find(scene, 0x10003)->half.z, 22.0f);
}

TEST(ShockwaveScene, RingsFadeOverTheirLastEightMetres) {
    struct Case {
        std::uint64_t t;  // 10 m/s from 0: the radius is t / 100
        bool drawn;
        float alpha;
    };
    // Alpha is the distance left over 8, at most 1: radius 42 of 46 gives 0.5, and 45.7 gives
    // 0.0375. At 45.9 it would be 0.0125, which is already too faint to be drawn.
    const Case cases[] = {
        {1000, true, 1.0f},    {3800, true, 1.0f},  {4200, true, 0.5f},
        {4570, true, 0.0375f}, {4590, false, 0.0f}, {4600, false, 0.0f},
    };
    for (const Case& c : cases) {
        const State s = quiet({Pulse{7, 0, 0, 0, 10.0f, 46.0f, false}});
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* body = find(scene, 0x80000 + 7);
        const Prop* edge = find(scene, 0x90000 + 7);
        ASSERT_EQ(body != nullptr, c.drawn) << c.t;
        ASSERT_EQ(edge != nullptr, c.drawn) << c.t;
        if (!c.drawn)
            continue;
        EXPECT_NEAR(body->alpha, c.alpha, 1e-5f) << c.t;
        EXPECT_NEAR(edge->alpha, 0.5f * c.alpha, 1e-5f) << c.t;
        EXPECT_NEAR(body->half.x, static_cast<float>(c.t) / 100.0f, 1e-4f);
        // The edge trails an expanding ring by 0.8 m on the inside; a closing ring has it 0.8 m on
        // the outside.
        EXPECT_NEAR(edge->half.x, static_cast<float>(c.t) / 100.0f - 0.8f, 1e-4f);
        EXPECT_EQ(body->color, 0xffb02eu);
    }
}

TEST(ShockwaveScene, ChargingPylonsAndCollapseWarnings) {
    const Pulse charging{1, 2, 1000, 2000, 10.0f, 46.0f, false};
    const Pulse collapse{2, 0, 1000, 3000, 8.0f, 26.14f, true};
    const State s = quiet({charging, collapse});
    Scene scene;
    // At 1500 the first ring is halfway through its warning of 1000 ms and the collapse ring a
    // quarter through its 2000 ms, hence the fills of 0.5 and 0.25.
    s.scene(1500, std::nullopt, scene);
    // Pylon props are numbered by pylon and ring props by ring, so 0x30002 belongs to the charging
    // ring's pylon 2, while 0x60002 below belongs to collapse ring number 2.
    const Prop* head = find(scene, 0x30002);
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(head->half.x, 0.8f + 0.35f);
    EXPECT_EQ(head->color, 0xffb02eu);
    ASSERT_NE(find(scene, 0x40002), nullptr);
    EXPECT_FLOAT_EQ(find(scene, 0x40002)->fill, 0.5f);
    EXPECT_FLOAT_EQ(find(scene, 0x50002)->alpha, 0.5f);
    // The collapse ring's pylon does not charge; its warning glows instead.
    EXPECT_EQ(find(scene, 0x40000), nullptr);
    EXPECT_EQ(find(scene, 0x30000)->color, 0x19d3ffu);
    const Prop* warn = find(scene, 0x60002);
    ASSERT_NE(warn, nullptr);
    EXPECT_FLOAT_EQ(warn->half.x, 26.14f);
    EXPECT_FLOAT_EQ(warn->alpha, 0.25f * 0.25f + 0.2f);
    EXPECT_FLOAT_EQ(find(scene, 0x70002)->fill, 0.25f);
    // Closing: pink ring with a violet outer edge.
    Scene closing;
    s.scene(4000, std::nullopt, closing);
    EXPECT_EQ(find(closing, 0x60002), nullptr);
    // One second after firing at 8 m/s the ring has closed from 26.14 to 18.14 m.
    EXPECT_NEAR(find(closing, 0x80002)->half.x, 18.14f, 1e-4f);
    EXPECT_EQ(find(closing, 0x80002)->color, 0xff3d9au);
    EXPECT_NEAR(find(closing, 0x90002)->half.x, 18.94f, 1e-4f);
    EXPECT_EQ(find(closing, 0x90002)->color, 0x8a5cffu);
}

TEST(ShockwaveGuide, JumpCueWindows) {
    // A seed for which neither ring is overlooked by pawn 1.
    std::uint64_t seed = 1;
    // A draw under 0.05 makes a pawn overlook a ring, which would hide the cue and fail the timing
    // rows. The loop takes the first seed whose draws for rings 1 and 2 are both high enough.
    while (kit::unit(seed, 17 + 131) < 0.05f || kit::unit(seed, 17 + 262) < 0.05f)
        ++seed;
    struct Case {
        const char* name;
        std::vector<Pulse> rings;
        std::uint64_t clock;
        bool grounded;
        bool jump;
    };
    // The pawn stands 10 m from the centre: a 10 m/s ring fired at f arrives at f + 1000.
    const Case cases[] = {
        {"one ring, early", {ring_at(9000)}, 9649, true, false},
        {"one ring, in time", {ring_at(9000)}, 9650, true, true},
        {"two rings, early", {ring_at(9000), ring_at(10500, 2)}, 8349, true, false},
        {"two rings, in time", {ring_at(9000), ring_at(10500, 2)}, 8350, true, true},
        {"two rings, in the air", {ring_at(9000), ring_at(10500, 2)}, 9900, false, false},
        {"rings far apart", {ring_at(9000), ring_at(12000, 2)}, 8350, true, false},
        {"passed", {ring_at(9000)}, 10100, true, false},
        {"none", {}, 9900, true, false},
    };
    for (const Case& c : cases) {
        State s = quiet(c.rings);
        s.seed = seed;
        Pawn p;
        p.id = 1;
        p.pos = {10.0f, 0.0f, 0.0f};
        p.grounded = c.grounded;
        const Guide g = s.hint(c.clock, p, {});
        EXPECT_EQ(g.jump, c.jump) << c.name;
        ASSERT_TRUE(g.goal.has_value());
        // The goal does not depend on the rings: pawn 1 is always sent to the same spot 5 m from
        // the centre.
        EXPECT_NEAR(g.goal->x, 5.0f * std::cos(1.9f), 1e-5f);
    }
    State s = quiet({ring_at(9000)});
    s.thrown[1] = Thrown{{1.0f, 0.0f}, 20000};
    Pawn p;
    p.id = 1;
    p.grounded = true;
    // While a pawn is thrown it gets an empty guide, with neither goal nor jump, although a ring
    // is 100 ms away from the 10 m mark.
    EXPECT_EQ(s.hint(9900, p, {}), Guide{});
}

TEST(ShockwaveGuide, BannerByTimeAndRings) {
    struct Case {
        std::vector<Pulse> rings;
        std::uint8_t kind;
        std::uint64_t clock;
        std::string banner;
    };
    // It fires at 13000 and needs 26.14 / 8 = 3.267 s, so it is still closing at 14500, where the
    // deck warning must take precedence.
    const Pulse collapse{2, 0, 12000, 13000, 8.0f, 26.14f, true};
    const Case cases[] = {
        {{}, 0, 5000, "Watch the pylons"},
        {{collapse}, 0, 14499, "COLLAPSE RING \xe2\x80\x94 it closes on the centre, jump it"},
        {{collapse}, 0, 14500, "DECK SECTION FAILING \xe2\x80\x94 move inward"},
        {{}, 0, 53999, "DECK SECTION FAILING \xe2\x80\x94 move inward"},
        {{ring_at(5000)}, 1, 5000, "Two pylons charging \xe2\x80\x94 rings will cross"},
        {{ring_at(5000)}, 2, 5000, "DOUBLE PULSE \xe2\x80\x94 two rings from one pylon"},
        {{ring_at(5000)}, 3, 5000, "Pylon charging \xe2\x80\x94 jump the ring"},
        {{ring_at(5000)}, 4, 5000, "OVERLOAD \xe2\x80\x94 every pylon fires"},
        {{ring_at(5000)}, 4, 9600, "Watch the pylons"},
    };
    // Without a deck warning or a closing ring, the kind chooses the text, but only while a ring
    // is live: the ring fired at 5000 ends at 9600 and the banner falls back to its idle text.
    for (const Case& c : cases) {
        State s = quiet(c.rings);
        s.kind = c.kind;
        EXPECT_EQ(s.banner(c.clock), c.banner) << c.clock;
    }
}

TEST(ShockwaveState, SavesInKeyOrderAndRestores) {
    State s = State::make(7);
    s.pulses.push_back(Pulse{3, 2, 10, 20, 26.14f, 46.0f, true});
    const std::string saved = json::write(s).value().dump();
    // A float is widened to double when written, so 26.14f appears as 26.139999389648438. The
    // exact text matters because the save is compared as a string.
    EXPECT_EQ(saved, R"({"count":0,"kind":0,"next":3000,"pulses":[{"c":2,"fire":20,)"
                     R"("inward":true,"n":3,"reach":46.0,"t0":10,"v":26.139999389648438}],)"
                     R"("seed":7,"wave":0})");
    const auto mode = games::registry().restore(Kind::Shockwave, std::string_view(saved));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->save().dump(), saved);
    // The pulses come last here, unlike in a written save, so the accepted row also shows that
    // reading does not depend on key order.
    const std::string base = R"({"count":0,"kind":0,"next":3000,"seed":7,"wave":0,"pulses":)";
    struct Case {
        std::string pulses;
        bool reads;
    };
    // A ring may also be read as a plain array, provided that all seven values are there in field
    // order. A number in place of the boolean or a missing field refuses the whole save.
    const Case cases[] = {
        {R"([[1,0,0,5,10,46,false]])", true},
        {R"([{"n":1,"c":0,"t0":0,"fire":5,"v":10,"reach":46,"inward":0}])", false},
        {R"([{"n":1,"c":0,"t0":0,"fire":5,"v":10,"reach":46}])", false},
        {R"([[1,0,0,5,10,46]])", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(games::registry().restore(Kind::Shockwave,
                                            std::string_view(base + c.pulses + "}")) != nullptr,
                  c.reads)
            << c.pulses;
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::shockwave
