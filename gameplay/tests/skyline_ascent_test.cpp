/*
 * Checks the climbing show at three levels: pure functions of platform index and time, single
 * calls on a hand-built State, and a guided run in the simulator. Most tests place pawns in a
 * Stand, call tick or fell at a chosen time, then read scores, hints and queued commands from the
 * stand and the climb record from the State. State and stand both live on between calls, so a
 * later tick builds on what earlier ones left.
 */
#include "kovali/gameplay/show/skyline_ascent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::skyline_ascent {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 120000;

Vec3 on(std::uint64_t i) {
    return platform(i).top;
}

// Ticks one pawn at the point at show time t.
void tick_at(State& s, Stand& stand, std::uint64_t t) {
    // The World is made anew for each tick, so pawns moved between calls are seen at their new
    // places. Scores and queued commands stay in the stand.
    World w = stand.at(t, 50, kDuration);
    s.tick(w);
}

TEST(SkylineTower, Geometry) {
    EXPECT_EQ(platform(0).top, (Vec3{17.0f, 3.0f, 0.0f}));
    EXPECT_FLOAT_EQ(platform(0).half, 2.8f);
    EXPECT_FLOAT_EQ(platform(13).half, 1.8f);
    EXPECT_EQ(platform(14).top, (Vec3{0.0f, 46.4f, 0.0f}));
    EXPECT_FLOAT_EQ(platform(14).half, 4.0f);
    // Platform 5 lies at 3.6 radians and 14.25 m from the axis, against 17 m for platform 0, so
    // the tower narrows as it rises.
    EXPECT_FLOAT_EQ(platform(5).top.x, 14.25f * std::cos(3.6f));
    for (std::uint64_t i : {0u, 4u, 8u, 12u})
        EXPECT_TRUE(gold(i));
    for (std::uint64_t i : {2u, 6u, 10u, 14u})
        EXPECT_TRUE(phasing(i));
    // Phasing: gone from 3800 of every 5000 ms, offset 900 ms per platform.
    EXPECT_TRUE(present(2, 5000 - 1800 + 3799));
    EXPECT_FALSE(present(2, 5000 - 1800 + 3800));
    EXPECT_TRUE(present(3, 4000));
}

TEST(SkylineTick, ClimbScoresAndSaves) {
    State s;
    Stand stand;
    stand.add(on(0));
    tick_at(s, stand, 1000);
    // The three numbers are best, saved and next. Best and saved count platforms from 1, so 0
    // means none yet; next is the index to head for. Platform 0 is gold and sets all three to 1.
    EXPECT_EQ(s.climb[1], (Climb{1, 1, 1}));
    EXPECT_EQ(stand.pawns[0].score, 40);
    EXPECT_EQ(stand.pawns[0].step, 1u);
    EXPECT_EQ(stand.pawns[0].target, 15u);
    EXPECT_EQ(stand.pawns[0].hint, "Level 1/15 \xc2\xb7 gold platforms save your climb");
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    stand.pawns[0].pos = on(7);
    tick_at(s, stand, 2000);
    // Platform 7 is not gold, so the save stays at 1 even though the climb went past platform 4.
    // Passing a gold platform does not save; standing on it does.
    EXPECT_EQ(s.climb[1], (Climb{8, 1, 8}));
    EXPECT_EQ(stand.pawns[0].score, 170);  // 40 + floor(260 × 7 / 14)
    // Lower again: neither the score nor the save point moves.
    stand.pawns[0].pos = on(4);
    tick_at(s, stand, 3000);
    // Platform 4 is gold, but it lies below the best of 8, so landing on it now does not save
    // either. Only next follows the pawn down.
    EXPECT_EQ(s.climb[1], (Climb{8, 1, 5}));
    EXPECT_EQ(stand.pawns[0].score, 170);
}

TEST(SkylineTick, ReturnedToTheSaveOnlyFromAboveIt) {
    // Up to platform 4 only: saved is not below best, so the deck is simply the deck.
    State low;
    Stand a;
    a.add(on(4));
    tick_at(low, a, 1000);
    // Best and saved are equal here, which is what keeps the deck visit below from causing a
    // respawn.
    EXPECT_EQ(low.climb[1], (Climb{5, 5, 5}));
    a.pawns[0].pos = {22.0f, 0.0f, -6.0f};
    tick_at(low, a, 2000);
    EXPECT_TRUE(a.cmds.respawn.empty());
    EXPECT_EQ(low.climb[1].next, 0u);
    // Platform 5 first: back to platform 4.
    State high;
    Stand b;
    b.add(on(4));
    tick_at(high, b, 1000);
    // This raises best to 6 while saved stays at 5, so touching the deck now sends the pawn back
    // to platform 5 - 1 = 4.
    b.pawns[0].pos = on(5);
    tick_at(high, b, 1050);
    b.pawns[0].pos = {22.0f, 0.0f, -6.0f};
    tick_at(high, b, 2000);
    ASSERT_EQ(b.cmds.respawn.size(), 1u);
    EXPECT_EQ(b.cmds.respawn[0].second, (Vec3{on(4).x, on(4).y + 0.1f, on(4).z}));
}

TEST(SkylineFell, ToTheSaveOrTheDeck) {
    State s;
    // Pawns get ids 1 and 2 in the order they are added. Pawn 2 has saved 9, which means platform
    // 8, while pawn 1 has no record and goes to the deck.
    s.climb[2] = {9, 9, 9};
    Stand stand;
    stand.add({});
    stand.add({});
    World w = stand.at(0, 50, kDuration);
    s.fell(w, 1);
    s.fell(w, 2);
    ASSERT_EQ(stand.cmds.respawn.size(), 2u);
    EXPECT_EQ(stand.cmds.respawn[0].second, (Vec3{22.0f, 0.1f, -6.0f}));
    EXPECT_EQ(stand.cmds.respawn[1].second, (Vec3{on(8).x, on(8).y + 0.1f, on(8).z}));
}

TEST(SkylineSummit, PhasesOutAndTheGuideWaits) {
    // The summit's cycle value is (t + 12600) mod 5000: 3800 and up at t = 1200.. 2399.
    Pawn p;
    p.id = 1;
    p.present = true;
    p.grounded = true;
    p.pos = on(13);
    State s;
    // The pawn stands on platform 13, its last save was gold platform 12, and the summit, 14, is
    // next.
    s.climb[1] = {14, 13, 14};
    EXPECT_FALSE(present(14, 1200));
    EXPECT_TRUE(present(14, 1199));
    // Without a goal the guide waits. It stops sending pawns at cycle value 3000, 800 ms before
    // the summit vanishes, to leave time for the jump.
    EXPECT_FALSE(s.hint(400, p, {}).goal);  // 3000: about to go
    const Guide g = s.hint(399, p, {});
    EXPECT_EQ(g.goal, (Vec3{0.0f, 46.4f, 0.0f}));
    EXPECT_TRUE(g.jump);

    Stand gone;
    gone.add(on(14));
    // The cycle value is 14100 mod 5000 = 4100, so the summit is absent and being at its position
    // does not finish the climb. At 3000 it is 600 and the finish counts.
    tick_at(s, gone, 1500);
    EXPECT_EQ(gone.pawns[0].out, 0);
    Stand there;
    there.add(on(14));
    tick_at(s, there, 3000);
    EXPECT_EQ(there.pawns[0].out, 1);
    EXPECT_EQ(there.pawns[0].score, 497);  // 400 + floor(117000 × 100 / 120000)
}

TEST(SkylineBeams, OnlyStandingPawnsAreSwept) {
    // Stand on platform 5 where its beam's arm is right now.
    const std::uint64_t t = 4000;
    const auto [a, b] = beam_arm(5, t);
    // The midpoint of the arm's two ends is sure to lie on the beam, at the height of the
    // platform's top.
    const Vec3 spot{(a.x + b.x) / 2.0f, on(5).y, (a.z + b.z) / 2.0f};
    struct Case {
        const char* what;
        float dy;
        float vy;
        bool hit;
    };
    for (const Case c : {Case{"standing", 0.0f, 0.0f, true}, Case{"jumping", 0.0f, 2.0f, false},
                         Case{"above it", 0.5f, 0.0f, false}}) {
        SCOPED_TRACE(c.what);
        State s;
        Stand stand;
        stand.add({spot.x, spot.y + c.dy, spot.z}, {0.0f, c.vy, 0.0f});
        tick_at(s, stand, t);
        ASSERT_EQ(stand.pushes(1).size(), c.hit ? 1u : 0u);
        if (!c.hit)
            continue;
        const float phi = beam_angle(5, t);
        // The push is at right angles to the direction (cos phi, sin phi): 12 m/s sideways and 4
        // m/s up.
        EXPECT_EQ(stand.pushes(1)[0], (Vec3{-12.0f * std::sin(phi), 4.0f, 12.0f * std::cos(phi)}));
        EXPECT_EQ(s.immune_until[1], t + 900);
        tick_at(s, stand, t + 899);  // wherever the beam is, immune
        // Pushes pile up in the stand, so a second hit would make this 2.
        EXPECT_EQ(stand.pushes(1).size(), 1u);
    }
}

TEST(SkylineTexts, BeforeTheFirstPlatformAndTheBanner) {
    State s;
    Stand stand;
    stand.add({22.0f, 0.0f, -6.0f});
    tick_at(s, stand, 1000);
    EXPECT_EQ(stand.pawns[0].hint, "Jump to the first platform");
    EXPECT_EQ(stand.pawns[0].score, 0);
    EXPECT_EQ(
        s.banner(0),
        "First to the summit wins \xc2\xb7 violet platforms phase out \xc2\xb7 jump the beams");
}

TEST(SkylineGuide, AirborneOverAPlatformLandsOnIt) {
    State s;
    // The pawn last stood on platform 3 and is due at 4. While it is 1 m above platform 3 the
    // guide lands it there first; from 3 m it aims at 4 directly.
    s.climb[1] = {4, 1, 4};
    Pawn p;
    p.id = 1;
    p.present = true;
    p.pos = {on(3).x, on(3).y + 1.0f, on(3).z};
    const Guide g = s.hint(0, p, {});
    EXPECT_EQ(g.goal, on(3));
    EXPECT_FALSE(g.jump);
    p.pos.y += 2.0f;  // too high above it: head for the next one
    EXPECT_EQ(s.hint(0, p, {}).goal, on(4));
}

TEST(SkylineState, EmptyRecord) {
    struct Case {
        const char* text;
        bool reads;
    };
    // An object may hold unknown fields and an empty array is accepted, but a filled array, null
    // or a number is refused and restore returns null.
    for (const Case c : {Case{"{}", true}, Case{R"({"seed":7,"x":[1]})", true}, Case{"[]", true},
                         Case{"[1]", false}, Case{"null", false}, Case{"7", false}}) {
        SCOPED_TRACE(c.text);
        const auto mode = games::registry().restore(Kind::SkylineAscent, std::string_view(c.text));
        ASSERT_EQ(mode != nullptr, c.reads);
        if (mode) {
            // The unknown seed and x are dropped on reading, so they do not come back out.
            EXPECT_EQ(mode->save().dump(), "{}");
        }
    }
}

TEST(SkylineSim, RunsToItsEnd) {
    // No registry is passed, so this runs the registered game rather than a hand-built State.
    sim::Sim s(Kind::SkylineAscent, 1, 3);
    s.run([](std::uint32_t) { return sim::Steer::Auto(); });
    EXPECT_EQ(s.playing(), 0u);
    EXPECT_EQ(s.events.size(), 3u);
}

}  // namespace
}  // namespace kovali_gameplay::show::skyline_ascent
