/*
 * Drives the crushers mode with hand-placed walls at chosen clocks and checks what comes out.
 * quiet() keeps new waves from falling due, sweeping() gives a wall whose front is easy to work
 * out, and a Stand holds the pawns and gathers the commands that tick() issues. Those commands
 * pile up from tick to tick, which the tests over several ticks count on. The clock is passed in,
 * so a test can sit one millisecond either side of a limit. Scenes, banners and guides are asked
 * for directly at a given time, without a tick first.
 */
#include "kovali/gameplay/show/crushers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::crushers {
namespace {

using testing::Stand;

// Progress is the clock over this length, so the first wave at 2000 runs at 2000 / 75000 = 2/75.
constexpr std::uint64_t kDuration = 75000;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// With next at the largest clock value no wave falls due, so a test sees only the walls it passed
// in. The blocks still come from seed 3.
State quiet(std::vector<Wall> walls = {}) {
    State s = State::make(3);
    s.next = kNever;
    s.walls = std::move(walls);
    return s;
}

// Moves towards +x at 10 m/s from clock 1000: its front is at x = -33 + (t - 1000) / 100.
Wall sweeping(std::vector<Gap> gaps = {{10.0f, 3.0f, false}, {-10.0f, 3.0f, true}}) {
    // Gaps must run by rising centre, the order launch() also leaves them in, because the solid
    // segments are the stretches between neighbours. The default list is given as 10, -10 and has
    // to be turned round.
    std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.c < b.c; });
    return Wall{1, 0, 0, 1000, 10.0f, std::move(gaps)};
}

using testing::find;

// Counts over every tick the Stand has been through, not just the last one.
std::size_t zaps(const Stand& stand) {
    return static_cast<std::size_t>(
        std::count_if(stand.cmds.fx.begin(), stand.cmds.fx.end(),
                      [](const Fx& f) { return f.kind == FxKind::zap; }));
}

TEST(CrushersLaunch, SixteenFailedAttemptsMergeIntoOneGap) {
    // Gaps 14 m half wide cannot lie 37 m apart on the 50 m span: the second gap is forced,
    // overlaps the first and only the one with the smaller centre survives.
    State s = quiet();
    const bool lows[] = {false, false};
    // With half width 14 the centres stay within -11 to 11, at most 22 m apart, so no draw can
    // succeed. The target at z = 100 is too far off to reject a draw itself.
    s.launch(0, 0, 1000, 10.0f, lows, 14.0f, {0.0f, 0.0f, 100.0f}, 500);
    ASSERT_EQ(s.walls.size(), 1u);
    ASSERT_EQ(s.walls[0].gaps.size(), 1u);
    const float first = -11.0f + kit::unit(3, 500) * 22.0f;
    // The second gap adds 17 to the salt and each retry adds 131, so the sixteenth attempt, index
    // 15, uses 500 + 17 + 1965 = 2482.
    const float forced = -11.0f + kit::unit(3, 500 + 17 + 131 * 15) * 22.0f;
    EXPECT_EQ(s.walls[0].gaps[0].c, std::min(first, forced));
    EXPECT_EQ(s.walls[0].go, 1000u);
    EXPECT_EQ(s.count, 1u);
}

TEST(CrushersLaunch, GapsAvoidTheTarget) {
    for (std::uint64_t salt = 0; salt < 50; ++salt) {
        State s = quiet();
        const bool lows[] = {false, true};
        const Vec3 target{0.0f, 0.0f, 4.0f};
        s.launch(1, 0, 1000, 10.0f, lows, 3.0f, target, 1009 * salt + 10);
        const auto& gaps = s.walls[0].gaps;
        for (std::size_t k = 0; k < gaps.size(); ++k) {
            // For a half width of 3 and the target at z = 4, a centre has to lie below -2 or above
            // 10.
            EXPECT_GT(std::fabs(gaps[k].c - target.z), gaps[k].h + 3.0f) << salt;
            if (k > 0) {
                // This also pins the order by centre: neighbours keep at least half a metre of
                // solid wall between their edges.
                EXPECT_GE(gaps[k].c - gaps[k].h, gaps[k - 1].c + gaps[k - 1].h + 0.5f);
            }
        }
    }
}

TEST(CrushersLaunch, FreshStateAndFirstWave) {
    const State a = State::make(21);
    const State b = State::make(21);
    EXPECT_EQ(a.blocks, b.blocks);
    EXPECT_EQ(a.next, 2000u);
    // 9 lies outside the directions 0 to 3 that a saved wall may have, so it cannot equal the
    // direction of a real wall.
    EXPECT_EQ(a.last_dir, 9);
    // The larger of the two offsets counts, so the blocks keep out of a square around the centre,
    // not a circle.
    for (const auto& [x, z] : a.blocks)
        EXPECT_GT(std::max(std::fabs(x), std::fabs(z)), 7.9f);

    State s = State::make(21);
    Stand stand;
    stand.add({2.0f, 0.0f, 3.0f});
    World early = stand.at(1999, 50, kDuration);
    s.tick(early);
    EXPECT_TRUE(s.walls.empty());
    World first = stand.at(2000, 50, kDuration);
    s.tick(first);
    ASSERT_EQ(s.walls.size(), 1u);
    EXPECT_EQ(s.kind, 0);
    // The lead counts from the launching tick, giving 4960. The 40 ms taken off equals 1500 ×
    // 2/75.
    EXPECT_EQ(s.walls[0].go, 2000u + 2960u);  // p = 2/75: lead trunc(3000 - 40)
    EXPECT_EQ(s.last_dir, s.walls[0].dir);
}

struct ContactCase {
    const char* name;
    // Positive is ahead of the wall on its way, negative is behind it.
    float rel;  // along position less the front
    float y;
    float z;
    bool contact;
};

TEST(CrushersSweep, ContactGapsAndLowSections) {
    // The open gap covers z 7 to 13 and the low one -13 to -7. The low section still touches at a
    // height of 2.3 and no longer at 2.4, while the rest of the wall is cleared at 8.1. Along the
    // path, 0.91 ahead and 2.21 behind are both just out of reach.
    const ContactCase cases[] = {
        {"in the wall", 0.0f, 0.0f, 0.0f, true},
        {"in the open gap", 0.0f, 0.0f, 12.9f, false},
        {"low section at 2.3", 0.0f, 2.3f, -10.0f, true},
        {"above the low section at 2.4", 0.0f, 2.4f, -10.0f, false},
        {"above the wall", 0.0f, 8.1f, 0.0f, false},
        {"ahead of the front", 0.91f, 0.0f, 0.0f, false},
        {"behind it", -2.21f, 0.0f, 0.0f, false},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        State s = quiet({sweeping()});
        Stand stand;
        stand.add({0.0f + c.rel, c.y, c.z});  // the front is at x = 0 at 4300
        World w = stand.at(4300, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pushes(1).size(), c.contact ? 1u : 0u);
        EXPECT_EQ(stand.pawns[0].hint == "WALL CONTACT \xc2\xb7 slide to the gap", c.contact);
    }
    // The push at the front: (6 × 0.9 + 1.1 × 10) × (1 + 0.175).
    State s = quiet({sweeping()});
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    World w = stand.at(4300, 50, kDuration);
    s.tick(w);
    EXPECT_FLOAT_EQ(stand.pushes(1)[0].x, (6.0f * 0.9f + 11.0f) * 1.175f);
}

// Holds pawn 1 at `rel` behind the front from clock `from` to `to` in 50 ms ticks.
Stand hold(State& s, float rel, std::uint64_t from, std::uint64_t to) {
    Stand stand;
    stand.add({});
    for (std::uint64_t clock = from; clock <= to; clock += 50) {
        // Putting the pawn back before each tick keeps its depth constant, whatever pushes it
        // receives.
        stand.pawns[0].pos = {s.walls[0].front(clock) + rel, 0.0f, 0.0f};
        World w = stand.at(clock, 50, kDuration);
        s.tick(w);
        // Stopping here leaves the elimination's effects at the end of the list, where the caller
        // looks for them.
        if (stand.pawns[0].out != 0)
            break;
    }
    return stand;
}

TEST(CrushersSweep, CrushedAfterAQuarterSecondDeeperThanOneAndAHalfMetres) {
    State deep = quiet({sweeping()});
    // Contact starts with the tick at 3000, so at 3200 only 200 ms have passed; the tick at 3250
    // completes the quarter second.
    Stand held = hold(deep, -1.6f, 3000, 3200);
    EXPECT_EQ(held.eliminated(1), "");
    State deeper = quiet({sweeping()});
    Stand crushed = hold(deeper, -1.6f, 3000, 3250);
    EXPECT_EQ(crushed.eliminated(1), "CRUSHED");
    ASSERT_GE(crushed.cmds.fx.size(), 2u);
    EXPECT_EQ(crushed.cmds.fx[crushed.cmds.fx.size() - 2].kind,
              FxKind::blast);  // before the elimination's own effect

    State shallow = quiet({sweeping()});
    Stand pushed = hold(shallow, -1.4f, 3000, 5000);
    EXPECT_EQ(pushed.eliminated(1), "");
    // The clock of the first contact is kept through two seconds of ticks, so it is the depth of
    // 1.4 m alone that spares the pawn.
    EXPECT_EQ(shallow.pinned.at(1), 3000u);
}

TEST(CrushersSweep, SparksAtMostEveryThreeHundredAndFiftyMilliseconds) {
    State s = quiet({sweeping()});
    // At depth 0 the pawn is never crushed and the whole span is played. A fourth spark would be
    // due at 4050, after the last tick.
    Stand stand = hold(s, 0.0f, 3000, 3950);
    EXPECT_EQ(zaps(stand), 3u);  // at 3000, 3350 and 3700
    EXPECT_EQ(s.zapped.at(1), 3700u);
}

TEST(CrushersGuide, GapHintAndReactionDelay) {
    // The open gap at z 10 of a wall arriving first, a later wall elsewhere: hold in the gap.
    Wall later = sweeping({{-20.0f, 2.0f, false}});
    later.n = 2;
    later.dir = 2;
    later.go = 9000;
    // Wall 1 reaches x = 20 at 1000 + 53 × 100 = 6300, before wall 2 starts at 9000, so the gap of
    // wall 1 decides the hint.
    State s = quiet({sweeping(), later});
    Stand stand;
    stand.add({20.0f, 0.0f, 10.0f});
    World w = stand.at(3000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].hint, "In the gap \xc2\xb7 hold");

    // Pawn 2 reacts 1000 ms after a wall appears.
    Wall fresh = sweeping();
    fresh.t0 = 5000;
    fresh.go = 8000;
    const State g = quiet({fresh});
    Pawn p;
    p.id = 2;
    p.pos = {20.0f, 0.0f, 0.0f};
    const Guide before = g.hint(5999, p, {});
    // The angle is 225 degrees for id 2, which puts the waiting spot near x = -4.95, z = -4.95. At
    // 5999 the wall is 999 ms old and the pawn does not react to it yet.
    const float b = ((2.0f * kTwoPi) * 0.0625f) * 5.0f;
    EXPECT_EQ(before.goal, (Vec3{7.0f * std::cos(b), 0.1f, 7.0f * std::sin(b)}));
    const Guide after = g.hint(6000, p, {});
    // Both gap centres are 10 m from the pawn's z = 0, so distance cannot choose between them.
    // Only z changes, since a wall moving along x is dodged sideways.
    EXPECT_EQ(after.goal, (Vec3{20.0f, 0.0f, 10.0f}));  // the open gap costs less than the low one
}

TEST(CrushersStage, BlocksWarnRiseAndStay) {
    const State s = quiet();
    struct Case {
        std::uint64_t t;
        bool square;
        bool pillar;
        float height;
        // Height and colour are compared only in rows with a pillar. At 24500 the warning square
        // and the half-risen pillar show together; from 25000 the square is gone and the colour
        // changes.
        std::uint32_t color;
    } cases[] = {
        {20999, false, false, 0.0f, 0},
        {21000, true, false, 0.0f, 0},
        {24500, true, true, 2.5f, 0xff2d43},
        {25000, false, true, 5.0f, 0x8a5cff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        for (std::uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(find(scene, 50 * 65536 + i) != nullptr, c.square);
            const Prop* pillar = find(scene, 51 * 65536 + i);
            ASSERT_EQ(pillar != nullptr, c.pillar);
            if (pillar) {
                EXPECT_TRUE(pillar->solid);
                EXPECT_EQ(2.0f * pillar->half.y, c.height);
                EXPECT_EQ(pillar->color, c.color);
            }
        }
        // Only blocks 0 to 2 belong to this group, so the fourth has no square at these clocks.
        EXPECT_EQ(find(scene, 50 * 65536 + 3), nullptr);
    }
}

TEST(CrushersStage, WallSegmentsLanesAndMarkers) {
    const State s = quiet({sweeping({{-27.0f, 3.0f, false}, {10.0f, 3.0f, true}})});
    Scene announced;
    s.scene(500, std::nullopt, announced);
    // Segments: -30..-30 (too short), -24..7, low 7..13, 13..30; lanes for both gaps; markers.
    EXPECT_EQ(find(announced, 20 * 65536 + 1), nullptr);
    const Prop* mid = find(announced, 22 * 65536 + 1);
    ASSERT_NE(mid, nullptr);
    // Before go the front waits at x = -33. The segment from -24 to 7 has its middle at z = -8.5,
    // and y = 4 is half the wall's height.
    EXPECT_EQ(mid->center, (Vec3{-33.0f, 4.0f, -8.5f}));
    EXPECT_EQ(mid->alpha, 0.3f);
    const Prop* low = find(announced, 23 * 65536 + 1);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->half.y, 1.1f);
    EXPECT_EQ(low->color, 0xffb02eu);
    EXPECT_NE(find(announced, 28 * 65536 + 1), nullptr);
    EXPECT_NE(find(announced, 38 * 65536 + 1), nullptr);
    const Prop* lane = find(announced, 11 * 65536 + 1);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->half.x, 30.0f);
    EXPECT_EQ(find(announced, 40 * 65536 + 1)->center, (Vec3{-25.0f, 0.14f, -18.0f}));
    for (const Prop& p : announced.props)
        EXPECT_FALSE(p.anchor) << p.id;

    Scene moving;
    s.scene(4300, std::nullopt, moving);
    EXPECT_EQ(find(moving, 40 * 65536 + 1), nullptr);
    // The lane covers only what the wall has yet to cross: with the front at x = 0 that is 0 to
    // 30, half length 15.
    EXPECT_EQ(find(moving, 11 * 65536 + 1)->half.x, 15.0f);
    Scene crossed;
    // By 7600 the front is at x = -33 + 66 = 33, past the far edge at 30, and the first blocks are
    // not announced until 21000.
    s.scene(1000 + 6600, std::nullopt, crossed);
    EXPECT_TRUE(crossed.props.empty());
}

TEST(CrushersBanner, BlocksThenPatterns) {
    State s = quiet({sweeping()});
    s.kind = 3;
    EXPECT_EQ(s.banner(2000), "Slalom \xc2\xb7 two walls, gaps apart");
    EXPECT_EQ(s.banner(21000), "BLOCKS RISING \xc2\xb7 a wall will crush you against them");
    // No tick has removed the wall, yet it had crossed by 7600, so the banner goes by the clock
    // and not by the list.
    EXPECT_EQ(s.banner(9000), "Watch the edges");
    s.kind = 7;
    EXPECT_EQ(s.banner(2000), "BOX \xc2\xb7 jump the low wall, then find the gaps");
}

TEST(CrushersSaved, RefusesDirectionsAndDrawsHostileTimes) {
    const std::string blocks = R"("blocks":[[1,2],[3,4],[5,6],[7,8],[9,10],[11,12]])";
    for (const auto& [dir, reads] : {std::pair{"3", true}, {"4", false}, {"9", false}}) {
        std::string text =
            R"({"seed":1,"next":0,"wave":0,"count":1,"last_dir":0,"kind":0,)" + blocks +
            R"(,"walls":[{"n":1,"dir":%,"t0":18446744073709551600,"go":18446744073709551610,"v":0,"gaps":[{"c":0,"h":-2,"low":true}]}]})";
        text.replace(text.find('%'), 1, dir);
        const auto mode = games::registry().restore(Kind::Crushers, std::string_view(text));
        EXPECT_EQ(mode != nullptr, reads) << dir;
        if (!mode)
            continue;
        // The saved t0 is 15 below the largest clock value and go is 5 below it, so these clocks
        // fall before the announcement, between the two, and after the start. Speed 0 and half
        // width -2 are read as they stand, and drawing has to cope with both.
        for (std::uint64_t t : {std::uint64_t{0}, kNever - 12, kNever}) {
            Scene scene;
            mode->d_scene(t, std::nullopt, scene);
            EXPECT_FALSE(mode->d_banner(t).empty());
        }
    }
    // Five blocks do not read.
    EXPECT_EQ(
        games::registry().restore(
            Kind::Crushers,
            std::string_view(
                R"({"seed":1,"next":0,"wave":0,"count":0,"last_dir":0,"kind":0,"walls":[],"blocks":[[1,2],[3,4],[5,6],[7,8],[9,10]]})")),
        nullptr);
}

TEST(CrushersFell, SweptOff) {
    State s = quiet();
    Stand stand;
    stand.add({40.0f, -11.0f, 0.0f});
    World w = stand.at(5000, 50, kDuration);
    // fell() takes the pawn's id, which starts at 1, not its index in the Stand.
    s.fell(w, 1);
    EXPECT_EQ(stand.eliminated(1), "SWEPT_OFF");
}

}  // namespace
}  // namespace kovali_gameplay::show::crushers
