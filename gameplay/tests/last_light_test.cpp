/*
 * Tests the game of staying inside a shrinking light that moves along a path fixed by the seed.
 * State::make lays out path and pillars up front; tick then advances pulses, cells and shields,
 * while banner, hint and scene are asked about a clock without advancing the game. Cases that need
 * a known geometry use still_light() to pin the light at the deck centre. Most then run a single
 * tick on a fresh Stand and compare the State and recorded commands with values worked out by
 * hand.
 */
#include "kovali/gameplay/show/last_light.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <cmath>
#include <string>
#include <vector>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::last_light {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 80000;

// A light that stays at the deck centre for the whole show, with no pillars and no cells.
State still_light() {
    State s = State::make(7);
    // A path with one point gives that point at every clock, because the centre is held before the
    // first point and after the last.
    s.path = {Point{0, 0.0f, 0.0f, false}};
    s.pillars.clear();
    // This is past the end of the show, so no cell appears unless a case sets an earlier time. The
    // pulse from make() stays in place, announced at 9000 and firing at 10500.
    s.next_cell = 1'000'000;
    return s;
}

using testing::find;

std::size_t count_fx(const Cmds& cmds, FxKind kind) {
    std::size_t n = 0;
    for (const Fx& f : cmds.fx)
        n += f.kind == kind ? 1 : 0;
    return n;
}

// Distance across the deck, with height left out.
float ground(float ax, float az, float bx, float bz) {
    return std::hypot(bx - ax, bz - az);
}

TEST(LastLightPath, InvariantsOverManySeeds) {
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
        // Multiplying spreads the seeds out, so the 400 cases are not just neighbouring values.
        const State s = State::make(seed * 0x9e37 + 11);
        ASSERT_GE(s.path.size(), 3u) << seed;
        EXPECT_EQ(s.path[0], (Point{0, 0.0f, 0.0f, false})) << seed;
        // Two identical points hold the light at the centre for the first five seconds.
        EXPECT_EQ(s.path[1], (Point{5000, 0.0f, 0.0f, false})) << seed;
        // The path outlasts the 80000 ms show by at least ten seconds, so a lookup late in the
        // show still falls between two points.
        EXPECT_GE(std::get<0>(s.path.back()), 90000u) << seed;
        std::size_t jumps = 0;
        for (std::size_t i = 0; i < s.path.size(); ++i) {
            const auto& [t, x, z, jump] = s.path[i];
            EXPECT_LE(std::fabs(x), 20.0f) << seed << " " << i;
            EXPECT_LE(std::fabs(z), 20.0f) << seed << " " << i;
            if (i > 0) {
                // Times must strictly increase. The centre is interpolated between neighbouring
                // points, and two equal times would leave a span of zero to divide by.
                EXPECT_LT(std::get<0>(s.path[i - 1]), t) << seed << " " << i;
            }
            if (!jump)
                continue;
            ++jumps;
            // A jump needs two points before it, and the first two points of the path are the
            // opening hold, so index 3 is the earliest possible.
            ASSERT_GE(i, 3u);
            const Point& hold = s.path[i - 1];
            const Point& before = s.path[i - 2];
            // A relocation is three points: before and hold at the same place 2200 ms apart, then
            // the landing 450 ms later. The flag sits on the landing point alone, so code looking
            // for the warning has to step back from it.
            EXPECT_EQ(t - std::get<0>(hold), 450u) << seed;
            EXPECT_FALSE(std::get<3>(hold));
            EXPECT_EQ(std::get<0>(hold) - std::get<0>(before), 2200u) << seed;
            EXPECT_EQ(std::get<1>(hold), std::get<1>(before));
            EXPECT_EQ(std::get<2>(hold), std::get<2>(before));
        }
        EXPECT_EQ(jumps, 5u) << seed;

        EXPECT_LE(s.pillars.size(), 7u) << seed;
        for (std::size_t i = 0; i < s.pillars.size(); ++i) {
            // Pillars keep clear of the opening position and of each other, which leaves room to
            // pass between them.
            EXPECT_GT(ground(0.0f, 0.0f, s.pillars[i][0], s.pillars[i][1]), 11.0f) << seed;
            EXPECT_LE(std::fabs(s.pillars[i][0]), 22.0f);
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_GT(
                    ground(s.pillars[i][0], s.pillars[i][1], s.pillars[j][0], s.pillars[j][1]),
                    9.0f)
                    << seed;
            }
        }
        // Making the state again from the same seed must give an equal one, pillars and pulse
        // included.
        EXPECT_EQ(s, State::make(seed * 0x9e37 + 11));
    }
}

TEST(LastLightPath, RelocationsStartAtThePhaseTimes) {
    const State s = State::make(3);
    const std::uint64_t phases[] = {40000, 50000, 59000, 67000, 74000};
    std::size_t g = 0;
    for (std::size_t i = 0; i < s.path.size(); ++i) {
        if (!std::get<3>(s.path[i]))
            continue;
        // The hold starts at the first point at or after the phase time.
        const std::uint64_t start = std::get<0>(s.path[i - 2]);
        EXPECT_GE(start, phases[g]);
        EXPECT_LT(std::get<0>(s.path[i - 3]), phases[g]);
        ++g;
    }
    // Without this count the test would also pass on a path with no jumps at all.
    EXPECT_EQ(g, 5u);
}

TEST(LastLightLight, RadiusAndCentre) {
    struct Case {
        std::uint64_t t;
        float r;
    };
    // The radius is 22 m until 4000, then shrinks evenly to 3.5 m at 70000. Halfway, at 37000, it
    // is (22 + 3.5) / 2 = 12.75. The largest 64-bit clock checks that the end value holds for any
    // later time.
    const Case cases[] = {{0, 22.0f},    {4000, 22.0f}, {37000, 12.75f},
                          {70000, 3.5f}, {80000, 3.5f}, {~0ull, 3.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(radius(c.t), c.r) << c.t;
    EXPECT_LT(radius(4001), 22.0f);
    // One millisecond costs about 0.0003 m, so the shrink starts smoothly and not with a step.
    EXPECT_GT(radius(4001), 21.999f);
    EXPECT_GT(radius(69999), 3.5f);

    const std::vector<Point> path = {Point{1000, 2.0f, 4.0f, false},
                                     Point{3000, 6.0f, -4.0f, false}};
    struct At {
        std::uint64_t t;
        float x;
        float z;
    };
    // Clocks outside the path take the nearest end point. At 2000, halfway between the two times,
    // x is (2 + 6) / 2 = 4 and z is (4 - 4) / 2 = 0.
    const At at[] = {{0, 2.0f, 4.0f}, {1000, 2.0f, 4.0f}, {2000, 4.0f, 0.0f}, {5000, 6.0f, -4.0f}};
    for (const At& a : at) {
        const auto c = centre(path, a.t);
        EXPECT_FLOAT_EQ(c[0], a.x) << a.t;
        EXPECT_FLOAT_EQ(c[1], a.z) << a.t;
    }
    EXPECT_EQ(centre({}, 12345), (std::array<float, 2>{0.0f, 0.0f}));
}

TEST(LastLightPulse, FiresOnceOnTheFirstTickAtOrAfterItsTime) {
    State s = State::make(9);
    std::vector<std::uint64_t> fired;
    std::uint64_t clock = 0;
    for (std::uint64_t step = 0; clock < 40000; ++step) {
        // Uneven steps from 30 to 229 ms make ticks miss the exact firing time, as they would on a
        // loaded server.
        const std::uint64_t dt = 30 + (step * 37) % 200;
        clock += dt;
        Stand stand;
        // Read before the tick, because firing replaces the pulse with the next one.
        const std::uint64_t due = std::get<2>(s.pulse);
        World w = stand.at(clock, dt, kDuration);
        s.tick(w);
        const std::size_t shocks = count_fx(stand.cmds, FxKind::shock);
        ASSERT_LE(shocks, 1u);
        if (shocks == 1) {
            EXPECT_GE(clock, due);
            // Together with the line above, this says that the due time fell within this tick:
            // later than the previous clock and no later than this one.
            EXPECT_LT(clock - dt, due);
            fired.push_back(clock);
        }
    }
    ASSERT_GE(fired.size(), 3u);
    EXPECT_GE(fired[0], 10500u);
    // No step is as long as 230 ms, so the first pulse cannot have come more than one tick late.
    EXPECT_LT(fired[0] - 230, 10500u);
    // The pulse number starts at 1 and rises by one with each firing.
    EXPECT_EQ(std::get<0>(s.pulse), fired.size() + 1);
}

TEST(LastLightPulse, NextPulseComesSoonerLater) {
    State s = still_light();
    Stand stand;
    World w = stand.at(10500, 50, kDuration);
    s.tick(w);
    // The fields are number, warning time and firing time. The gap to the next pulse shrinks from
    // 9000 to 4500 ms over the show and the warning from 1500 to 900. With 10500 / 80000 = 0.13125
    // elapsed, the gap is 9000 - 590 = 8409 and the warning 1421.
    EXPECT_EQ(s.pulse, (Pulse{2, 17488, 18909}));
    State late = still_light();
    late.pulse = {5, 0, 80000};
    Stand after;
    World end = after.at(80000, 50, kDuration);
    late.tick(end);
    EXPECT_EQ(late.pulse, (Pulse{6, 80000 + 4500 - 900, 80000 + 4500}));
}

// A pulse reaches 4 m past the edge of the light. It spares pawns at a height of 1.2 m or more and
// those standing close behind a pillar as seen from the centre.
TEST(LastLightPulse, PushesOutwardUnlessJumpedFarOrSheltered) {
    State s = still_light();
    s.pillars = {{15.0f, 0.0f}};
    const float r = radius(10500);  // 20.18
    // The push grows with the elapsed share of the show: 20 + 10 * 0.13125 = 21.3125.
    const float push = 20.0f + 10.0f * 10500.0f / 80000.0f;
    struct Case {
        const char* name;
        Vec3 pos;
        bool pushed;
        Vec3 v;
    };
    // At the exact centre there is no outward direction, so +x is used. The pillar at x = 15
    // shelters a pawn 3 m behind it but not those 6 and 7 m behind.
    const Case cases[] = {
        {"edge +x", {21.0f, 0.0f, 0.0f}, true, {push, 4.0f, 0.0f}},
        {"inside -z", {0.0f, 1.19f, -10.0f}, true, {0.0f, 4.0f, -push}},
        {"centre", {0.0f, 0.0f, 0.0f}, true, {push, 4.0f, 0.0f}},
        {"jumped", {0.0f, 1.2f, 21.0f}, false, {}},
        {"beyond reach", {-(r + 4.1f), 0.0f, 0.0f}, false, {}},
        {"behind pillar", {18.0f, 0.0f, 0.0f}, false, {}},
        {"pillar too far ahead", {22.0f, 0.0f, 0.0f}, true, {push, 4.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Stand stand;
        stand.add(c.pos);
        // Firing advances the pulse, so each case ticks its own copy.
        State t = s;
        World w = stand.at(10500, 50, kDuration);
        t.tick(w);
        const auto pushes = stand.pushes(1);
        ASSERT_EQ(pushes.size(), c.pushed ? 1u : 0u) << c.name;
        EXPECT_EQ(count_fx(stand.cmds, FxKind::zap), c.pushed ? 1u : 0u) << c.name;
        if (c.pushed) {
            EXPECT_NEAR(pushes[0].x, c.v.x, 1e-4f) << c.name;
            EXPECT_EQ(pushes[0].y, 4.0f) << c.name;
            EXPECT_NEAR(pushes[0].z, c.v.z, 1e-4f) << c.name;
        }
    }
}

TEST(LastLightShield, HintsProgressAndTheEnd) {
    // Shield is the amount before the tick and after the amount left. The step is the progress
    // value shown against a target of 100.
    struct Case {
        std::uint16_t shield;
        Vec3 pos;
        std::uint64_t dt;
        std::string hint;
        std::uint32_t step;
        std::uint16_t after;
    };
    // Inside the light 100 ms restores 22, up to 3000, and an amount already above that stays as
    // it is. Outside, each millisecond costs one. The percentage comes from the updated amount and
    // rounds up: 1022 / 3000 gives 35%, 1400 / 3000 gives 47%. The hint may exceed 100%, while the
    // step stops there.
    const Case cases[] = {
        {2999, {0.0f, 0.0f, 0.0f}, 0, "Shield 100% \xc2\xb7 stay in the light", 100, 2999},
        {4500, {0.0f, 0.0f, 0.0f}, 50, "Shield 150% \xc2\xb7 stay in the light", 100, 4500},
        {1000, {0.0f, 0.0f, 0.0f}, 100, "Shield 35% \xc2\xb7 stay in the light", 35, 1022},
        {2995, {0.0f, 0.0f, 0.0f}, 100, "Shield 100% \xc2\xb7 stay in the light", 100, 3000},
        {1500, {25.0f, 0.0f, 0.0f}, 100, "OUTSIDE THE LIGHT \xc2\xb7 shield 47%", 47, 1400},
        {65535, {25.0f, 0.0f, 0.0f}, 35, "OUTSIDE THE LIGHT \xc2\xb7 shield 2184%", 100, 65500},
    };
    for (const Case& c : cases) {
        State s = still_light();
        s.shield[1] = c.shield;
        Stand stand;
        stand.add(c.pos);
        World w = stand.at(1000, c.dt, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pawns[0].hint, c.hint) << c.shield;
        EXPECT_EQ(stand.pawns[0].step, c.step) << c.shield;
        EXPECT_EQ(stand.pawns[0].target, 100u) << c.shield;
        EXPECT_EQ(s.shield[1], c.after) << c.shield;
        // A pawn that was alone from the start is not declared the winner; that takes someone else
        // being eliminated.
        EXPECT_EQ(stand.pawns[0].out, 0) << c.shield;
    }

    State s = still_light();
    // The tick takes exactly the 50 that are left. Reaching zero is enough to be eliminated.
    s.shield[1] = 50;
    Stand stand;
    stand.add({25.0f, 0.0f, 0.0f});
    stand.add({0.0f, 0.0f, 0.0f});  // no entry: a full shield
    World w = stand.at(1000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].hint, "Shield gone");
    EXPECT_EQ(stand.eliminated(1), "SHIELD_DOWN");
    EXPECT_EQ(s.shield[1], 0);
    // The tick writes an entry for a player that had none, starting from the full 3000.
    EXPECT_EQ(s.shield[2], 3000);
    // The one left of two finishes with the bonus.
    EXPECT_EQ(stand.pawns[1].out, 1);
    EXPECT_EQ(stand.pawns[1].score, 60 + 4 + 100);
}

TEST(LastLightShield, EdgeOfTheLightIsInside) {
    State s = still_light();
    s.shield[1] = 2000;
    Stand stand;
    stand.add({radius(1000), 0.0f, 0.0f});
    World w = stand.at(1000, 100, kDuration);
    s.tick(w);
    // The pawn stands exactly on the radius. A gain of 22 shows that the limit counts as inside;
    // outside it would have dropped to 1900.
    EXPECT_EQ(s.shield[1], 2022);
}

TEST(LastLightCells, FirstCellInReachIsTakenAlone) {
    State s = still_light();
    // Both cells are 1 m away, so list order decides, and a player takes one cell per tick.
    s.cells = {Cell{4, {1.0f, 0.0f}, 500}, Cell{5, {0.0f, 1.0f}, 500}};
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    World w = stand.at(1000, 50, kDuration);
    s.tick(w);
    ASSERT_EQ(s.cells.size(), 1u);
    EXPECT_EQ(s.cells[0].n, 5u);
    // A cell adds 1500 on top of the full 3000. It may exceed the limit that the light's own
    // recharge stops at.
    EXPECT_EQ(s.shield[1], 4500);
    EXPECT_EQ(count_fx(stand.cmds, FxKind::spark), 1u);
    // Too high to take one.
    State high = still_light();
    high.cells = {Cell{4, {1.0f, 0.0f}, 500}};
    Stand air;
    air.add({0.0f, 3.0f, 0.0f});
    World up = air.at(1000, 50, kDuration);
    high.tick(up);
    EXPECT_EQ(high.cells.size(), 1u);
}

TEST(LastLightCells, PlacementCountsEveryAttempt) {
    // Three live cells: none placed, the attempt still counted.
    State full = still_light();
    full.next_cell = 8000;
    full.cells = {Cell{1, {-27.0f, -27.0f}, 7000}, Cell{2, {-27.0f, 27.0f}, 7000},
                  Cell{3, {27.0f, -27.0f}, 7000}};
    Stand stand;
    World w = stand.at(8000, 50, kDuration);
    full.tick(w);
    // The count goes up and the next attempt is scheduled even when nothing is placed, so it must
    // not be read as the number of cells.
    EXPECT_EQ(full.count, 1u);
    EXPECT_EQ(full.cells.size(), 3u);
    EXPECT_EQ(full.next_cell, 8000u + 8700u);

    // Pillars all over the deck: every spot is too close to one.
    State crowded = still_light();
    crowded.next_cell = 8000;
    // The grid spacing of 2.5 m leaves every spot within about 1.8 m of a pillar, so all
    // placements fail.
    for (float x = -28.0f; x <= 28.0f; x += 2.5f) {
        for (float z = -28.0f; z <= 28.0f; z += 2.5f)
            crowded.pillars.push_back({x, z});
    }
    Stand other;
    World w2 = other.at(8000, 50, kDuration);
    crowded.tick(w2);
    EXPECT_EQ(crowded.count, 1u);
    EXPECT_TRUE(crowded.cells.empty());

    // An open deck: the cell lands 3 to 8 m outside the light, and expires after 9 s.
    State open = still_light();
    open.next_cell = 8000;
    Stand third;
    World w3 = third.at(8000, 50, kDuration);
    open.tick(w3);
    ASSERT_EQ(open.cells.size(), 1u);
    // A cell takes the attempt count as its number, and the first attempt gives 1.
    EXPECT_EQ(open.cells[0].n, 1u);
    EXPECT_EQ(open.cells[0].t0, 8000u);
    const float d = ground(0.0f, 0.0f, open.cells[0].at[0], open.cells[0].at[1]);
    const float r = radius(8000);
    EXPECT_LE(std::fabs(open.cells[0].at[0]), 27.0f);
    // Positions are clamped to 27 m on each axis, which can bring a cell closer than 3 m to the
    // light. The distance is checked only when neither axis was clamped. At 8000 the radius is
    // about 20.9 m.
    if (std::fabs(open.cells[0].at[0]) < 27.0f && std::fabs(open.cells[0].at[1]) < 27.0f) {
        EXPECT_GE(d, r + 3.0f - 1e-4f);
        EXPECT_LE(d, r + 8.0f + 1e-4f);
    }
    // With no further placement due, only expiry can change the list. At 16999 the cell is 8999 ms
    // old and stays; at 17000 it is 9000 and goes.
    open.next_cell = 1'000'000;
    for (std::uint64_t t : {16999u, 17000u}) {
        Stand later;
        World w4 = later.at(t, 50, kDuration);
        open.tick(w4);
        EXPECT_EQ(open.cells.size(), t < 17000 ? 1u : 0u) << t;
    }
}

TEST(LastLightBanner, CountdownTiesAndPulseWarning) {
    const State s = State::make(5);
    std::size_t j = 0;
    while (!std::get<3>(s.path[j]))
        ++j;
    const std::uint64_t land = std::get<0>(s.path[j]);
    // The hold ends 450 ms before the landing. The countdown runs to this moment and not to the
    // landing itself.
    const std::uint64_t g = land - 450;
    auto countdown = [](const char* n) {
        return fmt::format(
            "THE LIGHT RELOCATES IN {} \xe2\x80\x94 be at the amber circle when it lands", n);
    };
    struct Case {
        std::uint64_t t;
        std::string text;
    };
    // The text has one decimal, and exact ties go to the even digit: 1.25 becomes 1.2, 0.75
    // becomes 0.8 and 0.25 becomes 0.2. During the 450 ms flight it stays at 0.0, and at the
    // landing the ordinary text returns.
    const Case cases[] = {
        {g - 2200, countdown("2.2")}, {g - 1250, countdown("1.2")}, {g - 750, countdown("0.8")},
        {g - 250, countdown("0.2")},  {g, countdown("0.0")},        {land - 1, countdown("0.0")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
    EXPECT_EQ(s.banner(g - 2201).rfind("Stay in the light", 0), 0u);
    EXPECT_EQ(s.banner(land).rfind("Stay in the light", 0), 0u);

    State quiet = still_light();
    EXPECT_EQ(quiet.banner(0), "Stay in the light \xe2\x80\x94 22 m and closing");
    // The radius is shown in whole metres, so 3.5 reads as 4 and 12.75 as 13.
    EXPECT_EQ(quiet.banner(70000), "Stay in the light \xe2\x80\x94 4 m and closing");
    EXPECT_EQ(quiet.banner(37000), "Stay in the light \xe2\x80\x94 13 m and closing");
    // The warning covers 9000 up to, but not including, the firing at 10500. This state never
    // ticks, so its pulse does not move on afterwards.
    EXPECT_EQ(quiet.banner(9000), "PULSE INCOMING \xe2\x80\x94 jump it or get behind a pillar");
    EXPECT_EQ(quiet.banner(10499), "PULSE INCOMING \xe2\x80\x94 jump it or get behind a pillar");
    EXPECT_EQ(quiet.banner(10500).rfind("Stay", 0), 0u);
    // The banner must also work with an empty path, which a restored save can contain.
    quiet.path.clear();
    EXPECT_EQ(quiet.banner(100), "Stay in the light \xe2\x80\x94 22 m and closing");
}

// A pillar in the way moves the goal 3.4 m sideways from the pillar's centre, towards the side
// where the straight line already passes: 0.5 - 3.4 = -2.9. A pillar dead on the line sends it to
// -z. Pillars beyond the goal or far enough aside are ignored, and the nearest one in the way
// counts, whatever the list order. Height comes from the goal.
TEST(LastLightGuide, DetourSide) {
    const Vec3 from{0.0f, 0.0f, 0.0f};
    const Vec3 to{10.0f, 0.5f, 0.0f};
    struct Case {
        std::vector<std::array<float, 2>> pillars;
        Vec3 to;
        Vec3 want;
    };
    const Case cases[] = {
        {{}, to, to},
        {{{5.0f, 0.5f}}, to, {5.0f, 0.5f, -2.9f}},
        {{{5.0f, -0.5f}}, to, {5.0f, 0.5f, 2.9f}},
        {{{5.0f, 0.0f}}, to, {5.0f, 0.5f, -3.4f}},
        {{{5.0f, 2.3f}}, to, to},
        {{{12.0f, 0.0f}}, to, to},
        {{{7.0f, 0.5f}, {4.0f, -0.5f}}, to, {4.0f, 0.5f, 2.9f}},
        {{{1.2f, 0.0f}}, from, {1.2f, 0.0f, 0.0f}},
        {{{1.4f, 0.0f}}, from, from},
    };
    for (const Case& c : cases) {
        const Vec3 got = detour(from, c.to, c.pillars);
        EXPECT_NEAR(got.x, c.want.x, 1e-5f);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_NEAR(got.z, c.want.z, 1e-5f);
    }
}

TEST(LastLightGuide, LeadReactionCellsAndJumpCue) {
    State s = still_light();
    // The light holds at the centre from 5000 to 7200 and lands at x = 20 at 7650.
    s.path = {Point{0, 0.0f, 0.0f, false}, Point{5000, 0.0f, 0.0f, false},
              Point{7200, 0.0f, 0.0f, false}, Point{7650, 20.0f, 0.0f, true}};
    Pawn p;
    p.id = 1;  // lead 473 ms
    // Standing 25 m out makes the hint give the light as the goal and not the player's own
    // position.
    p.pos = {0.0f, 0.0f, -25.0f};
    // The same draw that hint makes for this player, with 29 multiplied by the id 1. Squaring it
    // favours quick reactions, and the longest stays under 1200 ms.
    const float u = kit::unit(s.seed, 29 + 21);
    const auto react = static_cast<std::uint64_t>(u * u * 1200.0f);
    struct Case {
        std::uint64_t clock;
        float x;
    };
    // At 6000 the lead reaches 6473, still within the hold. At 7000 it reaches 7473, after the
    // light has left, but the goal must stay put until the reaction time has passed.
    const Case cases[] = {
        {6000, 0.0f},           // well before: the lead stays short of the jump
        {7000, 0.0f},           // not yet reacting: where the light holds
        {7200 + react, 20.0f},  // reacted: the landing point
    };
    for (const Case& c : cases) {
        const Guide g = s.hint(c.clock, p, {});
        ASSERT_TRUE(g.goal) << c.clock;
        EXPECT_NEAR(g.goal->x, c.x, 1e-4f) << c.clock;
        EXPECT_EQ(g.goal->z, 0.0f) << c.clock;
    }

    // Close to the centre the player stays put; cells lure healthy players only.
    State open = still_light();
    Pawn near;
    near.id = 2;
    near.pos = {3.0f, 0.4f, 0.0f};
    EXPECT_EQ(open.hint(1000, near, {}).goal, near.pos);
    open.cells = {Cell{1, {8.0f, 0.0f}, 0}};
    EXPECT_EQ(open.hint(1000, near, {}).goal, (Vec3{8.0f, 0.0f, 0.0f}));
    // The limit is 60% of a full shield: at 1800 the player ignores the cell, at 1801 goes for it.
    // With no entry the shield counts as full, which is why the cell was already the goal above.
    open.shield[2] = 1800;
    EXPECT_EQ(open.hint(1000, near, {}).goal, near.pos);
    open.shield[2] = 1801;
    EXPECT_EQ(open.hint(1000, near, {}).goal, (Vec3{8.0f, 0.0f, 0.0f}));

    // The jump cue: a pulse within 0.3 s, on the ground, for about two in three players.
    State cue = still_light();
    std::uint32_t n = 1;
    // Whether a player reacts depends on seed, pulse number and id. The loop finds a pulse that
    // player 2 does react to, so the cases below turn on time and footing alone.
    while (!(kit::unit(cue.seed, 61ull * n + 29 * 2) > 0.33f))
        ++n;
    near.grounded = true;
    struct Jump {
        std::uint64_t fire;
        bool grounded;
        bool jump;
    };
    // With the clock at 5000 the cue covers 1 to 300 ms ahead. A pulse due right now is too late
    // to jump for.
    const Jump jumps[] = {{5300, true, true},
                          {5001, true, true},
                          {5301, true, false},
                          {5000, true, false},
                          {5300, false, false}};
    for (const Jump& j : jumps) {
        cue.pulse = {n, 4000, j.fire};
        near.grounded = j.grounded;
        EXPECT_EQ(cue.hint(5000, near, {}).jump, j.jump) << j.fire;
    }
}

TEST(LastLightScene, LightDestinationAndWarning) {
    const State s = State::make(5);
    // Waiting at the centre before 5 s: no destination.
    Scene early;
    s.scene(1000, std::nullopt, early);
    ASSERT_GE(early.props.size(), 2u);
    EXPECT_EQ(early.props[0].id, 0x10000u);
    EXPECT_EQ(early.props[0].half.x, 22.0f);
    EXPECT_EQ(early.props[1].id, 0x10001u);
    EXPECT_EQ(early.props[1].alpha, 0.1f);
    EXPECT_EQ(find(early, 0x10002), nullptr);

    std::size_t j = 0;
    while (!std::get<3>(s.path[j]))
        ++j;
    const std::uint64_t land = std::get<0>(s.path[j]);
    const std::uint64_t g = land - 450;
    // h is the elapsed share of the 2200 ms warning. It stays at 1 during the flight.
    struct Case {
        std::uint64_t t;
        float h;
    };
    const Case cases[] = {{g - 2200, 0.0f}, {g - 1100, 0.5f}, {g, 1.0f}, {land - 1, 1.0f}};
    for (const Case& c : cases) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* ring = find(scene, 0x10002);
        const Prop* disc = find(scene, 0x10015);
        const Prop* mast = find(scene, 0x10014);
        if (!ring) {
            // The light already stands within 1 m of where it lands.
            EXPECT_GE(c.t, g);
            continue;
        }
        ASSERT_NE(disc, nullptr) << c.t;
        ASSERT_NE(mast, nullptr) << c.t;
        EXPECT_EQ(ring->color, 0xffb02eu);
        EXPECT_FLOAT_EQ(ring->alpha, 0.4f + 0.5f * c.h) << c.t;
        EXPECT_FLOAT_EQ(disc->fill, c.h) << c.t;
        EXPECT_EQ(ring->center.x, std::get<1>(s.path[j]));
        // The ring has the radius the light will have on landing, not the slightly larger one it
        // has now.
        EXPECT_FLOAT_EQ(ring->half.x, radius(land));
        // Ring, mast and landing disc come in that order.
        EXPECT_EQ(ring + 1, mast);
        EXPECT_EQ(mast + 1, disc);
        for (const Prop& p : scene.props) {
            if (p.shape == shape::streak) {
                // At most nine streak ids follow the ring's, which keeps them below the mast and
                // disc.
                EXPECT_LT(p.id, 0x10003u + 9);
            }
        }
    }
    // Before the warning the destination ring is pale and no amber props show.
    Scene before;
    s.scene(g - 2201, std::nullopt, before);
    EXPECT_EQ(find(before, 0x10014), nullptr);
}

TEST(LastLightScene, PillarsPulseCellsAndOrbs) {
    State s = still_light();
    s.pillars = {{15.0f, 0.0f}, {-15.0f, 3.0f}};
    // Numbers above 65535 here and in the cells and shields check that prop ids keep only the
    // lower 16 bits. Without that, a large number would run into the id range of another kind of
    // prop.
    s.pulse = {70001, 9000, 10500};
    // A cell lasts 9000 ms and blinks once less than 2000 are left. At 7002 the first has exactly
    // 2000 left and is steady, the second has 1999 and is in its hidden phase, and the third has
    // 2049.
    s.cells = {Cell{0x10007, {5.0f, 5.0f}, 2}, Cell{9, {6.0f, 6.0f}, 1},
               Cell{10, {7.0f, 7.0f}, 51}};
    // An orb marks a shield below 70% of 3000: 2100 shows none, 1050 is amber, and 1049 falls
    // under 35% and blinks red. An empty shield shows none.
    s.shield = {{1, 2100}, {2, 1050}, {3, 1049}, {4, 0}, {65537, 2000}};

    // t = 7002: floor(t / 150) = 46 and floor(t / 140) = 50, both even.
    Scene scene;
    s.scene(7002, std::nullopt, scene);
    std::vector<std::uint32_t> ids;
    for (const Prop& p : scene.props)
        ids.push_back(p.id);
    const std::vector<std::uint32_t> want = {0x10000, 0x10001, 0x20000, 0x20064, 0x20001, 0x20065,
                                             0x40007, 0x50007, 0x4000a, 0x5000a, 0x60002, 0x60001};
    EXPECT_EQ(ids, want);
    EXPECT_TRUE(find(scene, 0x20000)->solid);
    const Prop* orb = find(scene, 0x60002);
    EXPECT_EQ(orb->anchor, 2u);
    EXPECT_EQ(orb->color, 0xffb02eu);
    // The prop id is shortened to 1, but the anchor keeps the full player id, so the orb follows
    // the right pawn.
    EXPECT_EQ(find(scene, 0x60001)->anchor, 65537u);

    // t = 7052: floor(t / 150) = 47 odd, floor(t / 140) = 50 even; 7140: both odd.
    Scene blink;
    s.scene(7052, std::nullopt, blink);
    EXPECT_NE(find(blink, 0x40009), nullptr);  // 1949 ms left, shown while odd
    EXPECT_NE(find(blink, 0x4000a), nullptr);  // 1999 ms left
    EXPECT_EQ(find(blink, 0x60003), nullptr);
    Scene red;
    s.scene(7140, std::nullopt, red);
    ASSERT_NE(find(red, 0x60003), nullptr);
    EXPECT_EQ(find(red, 0x60003)->color, 0xff2d43u);

    // The pulse warning: a ring closing from the edge, with ids taken modulo 65536.
    Scene pulse;
    s.scene(9750, std::nullopt, pulse);
    const Prop* ring = find(pulse, 0x30000 + (70001 % 65536));
    ASSERT_NE(ring, nullptr);
    // 9750 is halfway through the warning from 9000 to 10500, so the ring stands at half the
    // light's radius.
    EXPECT_FLOAT_EQ(ring->half.x, radius(9750) * 0.5f);
    EXPECT_NE(find(pulse, 0x30000 + (80001 % 65536)), nullptr);
    EXPECT_FLOAT_EQ(find(pulse, 0x30000 + (90001 % 65536))->fill, 0.5f);
}

TEST(LastLightState, SavesInKeyOrderAndRefusesBadValues) {
    State s{};
    s.seed = 7;
    s.path = {Point{0, 0.0f, 0.0f, false}, Point{5000, 1.5f, -2.0f, true}};
    s.pillars = {{12.5f, 0.0f}};
    s.pulse = {1, 9000, 10500};
    s.cells = {Cell{2, {3.0f, 4.0f}, 8000}};
    s.next_cell = 8000;
    s.count = 2;
    // The shield keys become text in the save and sort as text, so "12" comes before "3" although
    // the number is larger.
    s.shield = {{12, 3000}, {3, 0}};
    const std::string saved = json::write(s).value().dump();
    EXPECT_EQ(saved, R"({"cells":[{"at":[3.0,4.0],"n":2,"t0":8000}],"count":2,"next_cell":8000,)"
                     R"("path":[[0,0.0,0.0,false],[5000,1.5,-2.0,true]],"pillars":[[12.5,0.0]],)"
                     R"("pulse":[1,9000,10500],"seed":7,"shield":{"12":3000,"3":0}})");
    const auto mode = games::registry().restore(Kind::LastLight, std::string_view(saved));
    ASSERT_NE(mode, nullptr);
    // Saving the restored game must reproduce the text exactly, so no field is lost or changed on
    // the way.
    EXPECT_EQ(mode->save().dump(), saved);

    const std::string head = R"({"cells":[],"count":0,"next_cell":0,"pillars":[],)"
                             R"("pulse":[1,0,0],"seed":1,)";
    struct Case {
        std::string rest;
        bool reads;
    };
    // Shields must fit 16 bits, so 65535 is the last amount accepted. A path point needs all four
    // elements, and its flag must be a real boolean, not the number 1.
    const Case cases[] = {
        {R"("path":[],"shield":{"1":65535}})", true},
        {R"("path":[],"shield":{"1":65536}})", false},
        {R"("path":[[1,0,0]],"shield":{}})", false},
        {R"("path":[[1,0,0,1]],"shield":{}})", false},
        {R"("path":[[18446744073709551615,0,0,true]],"shield":{}})", true},
    };
    for (const Case& c : cases) {
        const auto restored =
            games::registry().restore(Kind::LastLight, std::string_view(head + c.rest));
        EXPECT_EQ(restored != nullptr, c.reads) << c.rest;
        if (!restored)
            continue;
        // Hostile but readable states draw and tick without trouble.
        Scene scene;
        for (std::uint64_t t : {0ull, 5000ull, ~0ull - 1})
            restored->d_scene(t, std::nullopt, scene);
        EXPECT_EQ(scene.props[0].center.x, 0.0f);
        EXPECT_FALSE(restored->d_banner(~0ull).empty());
        auto live = restored->boxed();
        Stand stand;
        stand.add({1.0f, 0.0f, 1.0f});
        // The clock is ten below the largest 64-bit value with a 250 ms step, so adding an
        // interval to it would pass the end of the type.
        World w = stand.at(~0ull - 10, 250, kDuration);
        live->d_tick(w);
        Pawn p = stand.pawns[0];
        // A goal is required even for an empty path, where the light's centre falls back to the
        // middle of the deck.
        EXPECT_TRUE(live->d_hint(~0ull, p, stand.pawns).goal);
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::last_light
