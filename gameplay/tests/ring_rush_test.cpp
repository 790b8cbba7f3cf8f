/*
 * Checks the ring race by driving State directly: its course, the crossing test, ticks, falls,
 * hints and scenes. A tick passes a ring when the move from a pawn's last chest point to its
 * present one crosses the ring's plane inside the rim, so a pass takes two ticks, and jump_through
 * makes both. State::prog holds, per pawn id, the rings passed and a bit mask of gold taken, while
 * State::last holds the chest points. Scores, hints and the viewer's scene follow from prog and
 * the clock.
 */
#include "kovali/gameplay/show/ring_rush.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::ring_rush {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 100000;

// The feet of a player whose chest lies `along` metres past the target's centre.
Vec3 feet(const Hoop& h, float along, float up = 0.0f) {
    // The chest is 0.85 m above the feet, and (dx, dz) is the flat direction through the hoop. For
    // a centre at y = 3 the feet go to 2.15.
    return {h.centre.x + along * h.dx, h.centre.y - 0.85f + up, h.centre.z + along * h.dz};
}

void tick_at(State& s, Stand& stand, std::uint64_t t) {
    World w = stand.at(t, 50, kDuration);
    s.tick(w);
}

// Starts the show for the stand's pawns, fixing the par times in the race.
void start(State& s, Stand& stand) {
    // Pawns must be added before this, as the number of par times depends on how many take part.
    World w = stand.at(0, 0, kDuration);
    s.start(w);
}

// Moves pawn 1 through ring `i` (or another target) over two ticks.
void jump_through(State& s, Stand& stand, const Hoop& h, std::uint64_t t, float span = 2.0f) {
    // The first tick records the chest half a span before the plane; the second, 50 ms later,
    // finds it as far behind. The pass is therefore dated t + 50.
    stand.pawns[0].pos = feet(h, -span / 2.0f);
    tick_at(s, stand, t);
    stand.pawns[0].pos = feet(h, span / 2.0f);
    tick_at(s, stand, t + 50);
}

using testing::find;

TEST(RingRushCourse, SeedPicksTheMirrorAndThePhase) {
    EXPECT_FALSE(State::make(2).course.flip);
    EXPECT_TRUE(State::make(3).course.flip);
    EXPECT_EQ(State::make(2).course.phase, kit::unit(2, 1) * 6.2831855f);
    const Hop h = State::make(2).course.hop(0);  // straight along +x, platform half 3
    EXPECT_EQ(h.dx, 1.0f);
    EXPECT_EQ(h.dz, 0.0f);
    EXPECT_EQ(h.reach, 3.0f);
    const Hoop r = State::make(2).course.ring(0, 0);
    // The start platform is centred on x = -23 with half width 3, so the first ring hangs 6.2 - 3
    // = 3.2 m beyond its edge.
    EXPECT_EQ(r.centre, (Vec3{-23.0f + 6.2f, 3.0f, 23.0f}));
}

TEST(RingRushCourse, FlipMirrorsTheRouteButNotTheSpawns) {
    State plain = State::make(2);
    // A copy with flip set, not State::make(3): another seed would bring its own phase, and rings
    // compared at the same time could no longer be expected to mirror.
    State mirrored = plain;
    mirrored.course.flip = true;
    for (std::size_t i = 0; i <= kRings; ++i) {
        const Vec3 a = plain.course.point(i).top;
        EXPECT_EQ(mirrored.course.point(i).top, (Vec3{-a.x, a.y, a.z})) << i;
    }
    for (std::size_t i = 0; i < kRings; ++i) {
        for (std::uint64_t t : {0ull, 1234ull, 56789ull}) {
            const Vec3 a = plain.course.ring(i, t).centre;
            EXPECT_EQ(mirrored.course.ring(i, t).centre, (Vec3{-a.x, a.y, a.z})) << i << " " << t;
        }
    }
    for (std::size_t k = 0; k < kGold; ++k) {
        const Vec3 a = plain.course.gold(k).centre;
        EXPECT_EQ(mirrored.course.gold(k).centre, (Vec3{-a.x, a.y, a.z})) << k;
    }
    EXPECT_EQ(plain.spawn(0), (Vec3{-25.0f, 0.1f, 20.6f}));
    // Only the platform centre changes sign; the offset of the spawn stays: -23 - 2 = -25 and 23 -
    // 2 = 21.
    EXPECT_EQ(mirrored.spawn(0), (Vec3{21.0f, 0.1f, 20.6f}));
    EXPECT_EQ(mirrored.spawn(6), (Vec3{19.5f, 0.1f, 20.6f + 3.2f}));
}

TEST(RingRushPassing, ChestCrossesThePlaneWithinTheRadius) {
    const Hoop h{{0.0f, 5.0f, 0.0f}, 1.0f, 0.0f};
    struct Case {
        const char* name;
        Vec3 from, to;
        bool passes;
    };
    // At 7.4 the chest is 2.4 m above the centre, past the 2.35 radius. A move that ends on the
    // plane counts, one that stays within the plane does not, and direction makes no difference.
    for (const Case& c : {
             Case{"straight through", {-1, 5, 0}, {1, 5, 0}, true},
             Case{"backwards", {1, 5, 0}, {-1, 5, 0}, true},
             Case{"onto the plane", {-1, 5, 0}, {0, 5, 0}, true},
             Case{"short of it", {-2, 5, 0}, {-1, 5, 0}, false},
             Case{"over the top", {-1, 7.4f, 0}, {1, 7.4f, 0}, false},
             Case{"along the plane", {0, 5, -1}, {0, 5, 1}, false},
             Case{"inside the rim", {-1, 5, 2.34f}, {1, 5, 2.34f}, true},
             Case{"outside the rim", {-1, 5, 2.36f}, {1, 5, 2.36f}, false},
         }) {
        EXPECT_EQ(passes(c.from, c.to, h, 2.35f), c.passes) << c.name;
    }
}

TEST(RingRushTick, OnlyTheNextRingCounts) {
    State s = State::make(2);
    Stand stand;
    stand.add({});
    s.prog[1] = {2, 0};
    jump_through(s, stand, s.course.ring(3, 1000), 1000);
    EXPECT_EQ(s.prog[1].first, 2);
    EXPECT_TRUE(stand.cmds.fx.empty());
    jump_through(s, stand, s.course.ring(2, 2000), 2000);
    EXPECT_EQ(s.prog[1].first, 3);
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].size, 3.5f);
    EXPECT_EQ(stand.pawns[0].step, 3u);
    // 40 plus 65 for three rings out of twelve. The running score has no part for time, unlike the
    // 65 added at a finish in the tests below.
    EXPECT_EQ(stand.pawns[0].score, 40 + 65);
}

TEST(RingRushTick, TheFirstTickAndAFiveMetreJumpPassNothing) {
    {
        // First sight only records the chest point.
        State s = State::make(2);
        Stand stand;
        stand.add(feet(s.course.ring(0, 0), 1.0f));
        tick_at(s, stand, 50);
        EXPECT_EQ(s.prog[1].first, 0);
        EXPECT_TRUE(s.last.contains(1));
    }
    struct Case {
        float span;
        std::uint8_t rings;
    };
    // The chest moves the whole span in one tick: 4.99 m still passes the ring, 5.01 m does not.
    for (const Case& c : {Case{5.01f, 0}, Case{4.99f, 1}}) {
        State s = State::make(2);
        Stand stand;
        stand.add({});
        jump_through(s, stand, s.course.ring(0, 1000), 1000, c.span);
        EXPECT_EQ(s.prog[1].first, c.rings) << c.span;
    }
}

TEST(RingRushTick, GoldRingsOnce) {
    State s = State::make(2);
    Stand stand;
    stand.add({});
    s.prog[1] = {3, 0};
    jump_through(s, stand, s.course.gold(1), 1000);
    // Bit k stands for gold k, so gold(1) sets 0b010. The second pass below finds the bit set and
    // adds nothing.
    EXPECT_EQ(s.prog[1].second, 0b010);
    EXPECT_EQ(stand.cmds.fx.back().color, 0xffb02eu);
    EXPECT_EQ(stand.pawns[0].score, 40 + 65 + 15);
    EXPECT_EQ(stand.pawns[0].hint, "Ring 4/12 \xc2\xb7 gold 1/3");
    jump_through(s, stand, s.course.gold(1), 2000);
    EXPECT_EQ(s.prog[1].second, 0b010);
    EXPECT_EQ(stand.pawns[0].score, 40 + 65 + 15);
}

TEST(RingRushTick, RingElevenFinishesWithItsScoreSetFirst) {
    // Solo at 35 s of 100: the 30 s par has passed (k = 1, 340), 65 for the time, two gold 30.
    State s = State::make(2);
    Stand stand;
    stand.add({});
    start(s, stand);
    EXPECT_EQ(s.pars, 3u);
    s.prog[1] = {11, 0b101};
    // The finish falls on the second tick, at 34950 + 50 = 35000 ms, which leaves exactly 65 s of
    // the 100.
    jump_through(s, stand, s.course.ring(11, 34950), 34950);
    EXPECT_EQ(s.prog[1].first, 12);
    EXPECT_EQ(stand.pawns[0].out, 1);
    EXPECT_EQ(stand.pawns[0].score, 435);
    ASSERT_EQ(stand.cmds.events.size(), 1u);
    EXPECT_EQ(std::get<Finished>(stand.cmds.events[0]).score, 435);
    EXPECT_EQ(stand.pawns[0].step, 12u);
}

TEST(RingRushPars, ParTimesRaceInShowsUnderFourPlayers) {
    for (std::uint64_t n = 1; n <= 5; ++n) {
        State s = State::make(2);
        Stand stand;
        for (std::uint64_t i = 0; i < n; ++i)
            stand.add({});
        start(s, stand);
        // Par times fill the field up to four: 3, 2, 1, then 0. The condition keeps 4 - n from
        // wrapping at n = 5, as n is unsigned.
        EXPECT_EQ(s.pars, n <= 4 ? 4 - n : 0) << n;
        // Player 1 finishes first at 35 s: behind one par when any par races.
        s.prog[1] = {11, 0};
        jump_through(s, stand, s.course.ring(11, 34950), 34950);
        // The first par lies at 30 s, so at 35 s the first player to finish ranks second and gets
        // 340 in place of 400.
        EXPECT_EQ(stand.pawns[0].score, n < 4 ? 340 + 65 : 400 + 65) << n;
    }
    struct Case {
        std::uint64_t pars;
        std::uint64_t t;
        std::string text;
    };
    // Seconds are rounded up: at 29001 ms the 999 ms left read as 1 s. A par still shows at its
    // own moment, and one millisecond later the hint moves on to the next at 42 s. With no par
    // left to race, that part of the text is dropped.
    for (const Case& c : {Case{3, 12000, "Ring 1/12 \xc2\xb7 gold 0/3 \xc2\xb7 18 s to par"},
                          Case{3, 29001, "Ring 1/12 \xc2\xb7 gold 0/3 \xc2\xb7 1 s to par"},
                          Case{3, 30000, "Ring 1/12 \xc2\xb7 gold 0/3 \xc2\xb7 0 s to par"},
                          Case{3, 30001, "Ring 1/12 \xc2\xb7 gold 0/3 \xc2\xb7 12 s to par"},
                          Case{1, 30001, "Ring 1/12 \xc2\xb7 gold 0/3"},
                          Case{3, 55001, "Ring 1/12 \xc2\xb7 gold 0/3"},
                          Case{0, 100, "Ring 1/12 \xc2\xb7 gold 0/3"}}) {
        State s = State::make(2);
        s.pars = c.pars;
        Stand stand;
        stand.add({});
        tick_at(s, stand, c.t);
        EXPECT_EQ(stand.pawns[0].hint, c.text) << c.pars << " " << c.t;
        EXPECT_EQ(stand.pawns[0].score, 0);  // no ring and no gold yet
    }
}

TEST(RingRushTick, TheGroundResetsARunnerPastItsFirstRing) {
    struct Case {
        const char* name;
        std::uint8_t ring;
        float vy;
        bool reset;
    };
    // Being low is not enough: a pawn dropping at 3 m/s is not reset yet, and one without a ring
    // stays where it is.
    for (const Case& c :
         {Case{"after ring 5", 5, 0.5f, true}, Case{"still falling", 5, -3.0f, false},
          Case{"no ring yet", 0, 0.0f, false}}) {
        State s = State::make(2);
        Stand stand;
        stand.add({0.0f, 0.1f, 0.0f}, {0.0f, c.vy, 0.0f});
        s.prog[1] = {c.ring, 0};
        s.last[1] = {0.0f, 0.95f, 0.0f};
        tick_at(s, stand, 5000);
        EXPECT_EQ(!stand.cmds.respawn.empty(), c.reset) << c.name;
        if (c.reset) {
            EXPECT_EQ(stand.cmds.respawn[0].second, (Vec3{9.0f, 12.6f, 3.0f}));
            EXPECT_EQ(stand.pawns[0].frozen_until, 5600u);
            // The old chest point must go, or the move back to the platform could be tested as a
            // pass through rings.
            EXPECT_FALSE(s.last.contains(1));
        }
    }
}

TEST(RingRushFell, BackToTheLastPlatformOrTheStart) {
    State s = State::make(3);  // mirrored
    Stand stand;
    stand.add({0.0f, -11.0f, 0.0f});
    stand.add({0.0f, -11.0f, 0.0f});
    s.prog[2] = {3, 0};
    s.last[1] = {};
    s.last[2] = {};
    World w = stand.at(1000, 50, kDuration);
    s.fell(w, 1);
    s.fell(w, 2);
    ASSERT_EQ(stand.cmds.respawn.size(), 2u);
    // No ring passed means the start, here the mirrored spawn(0). Pawn 2 goes back to the platform
    // reached by its third ring, also mirrored.
    EXPECT_EQ(stand.cmds.respawn[0].second, (Vec3{21.0f, 0.1f, 20.6f}));
    EXPECT_EQ(stand.cmds.respawn[1].second, (Vec3{-18.0f, 7.6f, 21.0f}));
    EXPECT_TRUE(s.last.empty());
    EXPECT_TRUE(stand.cmds.events.empty());
}

TEST(RingRushGuide, RunUpHesitationAndTheLowRing) {
    State s = State::make(2);
    s.prog[1] = {1, 0};
    const Point p1 = s.course.point(1);
    const Hoop h1 = s.course.ring(1, 1729 + 250);
    // Hints aim at where the ring will be 250 ms later. The run-up point is 3.1 m short of that,
    // held within 2.7 m of the platform's centre on both axes.
    const Vec3 run_up{std::clamp(h1.centre.x - 3.1f * h1.dx, p1.top.x - 2.7f, p1.top.x + 2.7f),
                      p1.top.y,
                      std::clamp(h1.centre.z - 3.1f * h1.dz, p1.top.z - 2.7f, p1.top.z + 2.7f)};
    const Vec3 through{h1.centre.x + 1.5f * h1.dx, h1.centre.y, h1.centre.z + 1.5f * h1.dz};
    Pawn pawn;
    pawn.id = 1;
    pawn.grounded = true;
    pawn.pos = {p1.top.x - 2.0f, p1.top.y, p1.top.z};
    EXPECT_EQ(s.hint(1729, pawn, {}), (Guide{run_up, false}));
    pawn.pos = run_up;
    // Player 1 hesitates while (clock + 371) mod 1500 < 440.
    EXPECT_EQ(s.hint(1229, pawn, {}), Guide{});
    EXPECT_EQ(s.hint(1729, pawn, {}).goal, s.hint(1729, pawn, {}).goal);
    // At 1729 the sum is 2100, mod 1500 = 600, so the wait is over; at 1229 it was 1600, mod 1500
    // = 100.
    const Guide go = s.hint(1729, pawn, {});
    EXPECT_EQ(go.goal->y, through.y);
    EXPECT_NEAR(ground_distance(*go.goal, through), 0.0f, 1e-4f);
    EXPECT_TRUE(go.jump);
    pawn.grounded = false;
    EXPECT_FALSE(s.hint(1729, pawn, {}).jump);
    // In the air before the ring: keep flying through; fallen below: back to the platform.
    pawn.pos = feet(h1, -2.0f);
    EXPECT_NEAR(ground_distance(*s.hint(1729, pawn, {}).goal, through), 0.0f, 1e-4f);
    pawn.pos = {p1.top.x, 0.0f, p1.top.z + 8.0f};
    EXPECT_EQ(s.hint(1729, pawn, {}).goal, p1.top);
    // On platform 6 the low ring is taken by running off the edge.
    s.prog[1] = {6, 0};
    const Point p6 = s.course.point(6);
    pawn.pos = p6.top;
    pawn.grounded = true;
    const Guide low = s.hint(1729, pawn, {});
    const Hoop h6 = s.course.ring(6, 1729 + 250);
    ASSERT_TRUE(low.goal);
    EXPECT_FALSE(low.jump);
    EXPECT_NEAR(
        ground_distance(*low.goal, {h6.centre.x + 1.5f * h6.dx, 0.0f, h6.centre.z + 1.5f * h6.dz}),
        0.0f, 1e-4f);
    // Finished runners get no guidance.
    s.prog[1] = {12, 0};
    EXPECT_EQ(s.hint(1729, pawn, {}), Guide{});
}

TEST(RingRushScene, WithoutAViewerEverythingIsUndimmed) {
    const State s = State::make(2);
    Scene scene;
    s.scene(1000, std::nullopt, scene);
    // 13 platforms, 12 rings with 12 props of the 0x20000 group, 3 gold with 3 of the 0x60000
    // group, and one at 0x70000: 44 in all.
    EXPECT_EQ(scene.props.size(), 1u + 11 + 1 + 12 + 12 + 3 + 3 + 1);
    for (std::uint32_t i = 0; i < kRings; ++i) {
        const Prop* ring = find(scene, 0x30000 + i);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->shape, shape::hoop);
        EXPECT_EQ(ring->color, 0x19d3ffu);
        EXPECT_EQ(ring->emissive, 1.6f);
        EXPECT_EQ(ring->center, s.course.ring(i, 1000).centre);
        EXPECT_EQ(find(scene, 0x20000 + i)->color, 0x19d3ffu);
    }
    for (std::uint32_t k = 0; k < kGold; ++k) {
        EXPECT_EQ(find(scene, 0x50000 + k)->emissive, 2.8f);
        EXPECT_NE(find(scene, 0x60000 + k), nullptr);
    }
    EXPECT_EQ(find(scene, 0x40000), nullptr);
    EXPECT_TRUE(find(scene, 0x10005)->solid);
    EXPECT_EQ(find(scene, 0x1000c)->center, (Vec3{25.0f, 21.7f, -7.0f}));
    EXPECT_EQ(find(scene, 0x70000)->center, (Vec3{25.0f, 30.0f, -7.0f}));
    EXPECT_EQ(find(scene, 0x10000)->center, (Vec3{-23.0f, 0.05f, 23.0f}));
}

TEST(RingRushScene, MarksTheViewersNextRingAndGold) {
    State s = State::make(2);
    s.prog[7] = {4, 0b010};
    Scene scene;
    s.scene(1000, 7u, scene);
    // Two more for the marker on the next ring (0x40000 and 0x40001), one fewer because gold 1 is
    // taken and its 0x60001 prop is left out.
    EXPECT_EQ(scene.props.size(), 44u + 2 - 1);
    for (std::uint32_t i = 0; i < kRings; ++i) {
        const Prop* ring = find(scene, 0x30000 + i);
        // With four rings passed, 0 to 3 are dimmed, 4 stands out, 5 keeps the plain glow of 1.6
        // and the rest fall to 0.9.
        if (i < 4) {
            EXPECT_EQ(ring->color, 0x2a3442u) << i;
            EXPECT_EQ(ring->alpha, 0.3f) << i;
        } else if (i == 4) {
            EXPECT_EQ(ring->color, 0x35f2a0u);
            EXPECT_EQ(ring->emissive, 3.5f);
        } else {
            EXPECT_EQ(ring->alpha, 0.7f) << i;
            EXPECT_EQ(ring->emissive, i == 5 ? 1.6f : 0.9f) << i;
        }
        EXPECT_EQ(find(scene, 0x20000 + i)->color, i == 4 ? 0x35f2a0u : 0x19d3ffu) << i;
    }
    const Vec3 h = s.course.ring(4, 1000).centre;
    EXPECT_EQ(find(scene, 0x40000)->center, (Vec3{h.x, h.y + 6.7f, h.z}));
    EXPECT_EQ(find(scene, 0x40001)->center, h);
    // Gold already taken stays in the scene, but faint.
    EXPECT_EQ(find(scene, 0x50001)->alpha, 0.25f);
    EXPECT_EQ(find(scene, 0x60001), nullptr);
    EXPECT_NE(find(scene, 0x60000), nullptr);
    // The beacon follows the next ring right after the hoop, before the later rings.
    std::size_t hoop = 0;
    while (scene.props[hoop].id != 0x30004)
        ++hoop;
    EXPECT_EQ(scene.props[hoop + 1].id, 0x40000u);
    EXPECT_EQ(scene.props[hoop + 2].id, 0x40001u);
    // A viewer without a record sees the undimmed stage.
    Scene other;
    s.scene(1000, 8u, other);
    Scene none;
    s.scene(1000, std::nullopt, none);
    EXPECT_EQ(other, none);
}

}  // namespace
}  // namespace kovali_gameplay::show::ring_rush
