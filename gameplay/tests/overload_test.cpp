/*
 * Checks the overload round, in which the sectors of a 4 by 4 grid charge, go live and in places
 * fail for good. A seed and a list of marks, the settled safe sectors, fully determine the plan of
 * waves and pulses. Ticks read that plan to hit pawns, and add a mark when a lockdown's warning
 * begins, after which the plan is rebuilt. Scene, banner and look-ahead read the same pulses, so a
 * saved state needs only seed, lives and marks to draw the same picture. Times are milliseconds
 * from the start of the round.
 */
#include "kovali/gameplay/show/overload.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::overload {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 75000;
// One bit per sector, all sixteen set.
constexpr std::uint16_t kEvery = 0xffff;

// A plain pulse with no safe sector, no mark and no follow-up: its sectors charge from start up to
// live and are live from then up to end, both ends exclusive. Passing kNever as end makes the
// sectors lost.
Pulse charge(std::uint64_t start, std::uint64_t live, std::uint64_t end, std::uint16_t mask) {
    return Pulse{start, live, end, mask, kNone, kNone, false};
}

std::uint16_t bit(std::uint8_t k) {
    // The shift yields an unsigned int, hence the cast back to the mask type. k must stay below
    // 16, or the bit falls outside the mask.
    return static_cast<std::uint16_t>(1u << k);
}

// A state whose plan is exactly the given pulses.
State with_plan(std::vector<Pulse> pulses) {
    // The seed only serves to get a valid state, as its pulses are replaced. Pulses made by
    // charge() carry no mark, so a tick has nothing to settle and does not rebuild the plan from
    // the seed.
    State s = State::make(3);
    s.plan.pulses = std::move(pulses);
    s.plan.waves.clear();
    return s;
}

using testing::find;

// Sector centres along either axis.
float at(std::uint32_t index) {
    // Sectors are 15 m wide and the grid runs from -30 to 30, so indices 0 to 3 give -22.5, -7.5,
    // 7.5 and 22.5.
    return 15.0f * static_cast<float>(index) - 22.5f;
}

// The round opens the same way for each seed tried; just the colour of the checkerboard that goes
// first may differ.
TEST(OverloadPlan, FirstWavesCheckerboardThenSweep) {
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        const Plan plan = schedule(seed, {});
        ASSERT_GE(plan.waves.size(), 2u);
        EXPECT_EQ(plan.waves[0].kind, 0);
        EXPECT_EQ(plan.waves[1].kind, 4);
        EXPECT_EQ(plan.pulses[0].start, 2537u);
        EXPECT_EQ(plan.pulses[0].live, 4000u);
        // In 0xa5a5 the lowest four bits are 0101 and the next four 1010, which marks sectors 0,
        // 2, 5 and 7: those where row + column is even. 0x5a5a holds the odd ones.
        EXPECT_TRUE(plan.pulses[0].mask == 0xa5a5 || plan.pulses[0].mask == 0x5a5a);
        // The complement is computed as an int with high bits set, so it must be cut back to 16
        // bits before comparing. Together the two pulses cover the whole grid.
        EXPECT_EQ(plan.pulses[1].mask, static_cast<std::uint16_t>(~plan.pulses[0].mask));
        EXPECT_EQ(plan.waves[0].start, 2537u);
    }
}

TEST(OverloadPlan, WaveInvariantsOverManySeeds) {
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        // The multiplier spreads the seeds out, so that the test does not only see small
        // neighbouring numbers.
        const Plan plan = schedule(seed * 7919 + 1, {});
        ASSERT_LE(plan.waves.size(), 40u);
        for (std::size_t i = 0; i < plan.waves.size(); ++i) {
            const Wave& w = plan.waves[i];
            EXPECT_LE(w.kind, 6);
            EXPECT_LT(w.start, w.end);
            if (i > 0) {
                EXPECT_NE(w.kind, plan.waves[i - 1].kind) << seed << " wave " << i;
                // Starts may not go backwards, but nothing here forbids a wave from beginning
                // before the previous one has ended.
                EXPECT_GE(w.start, plan.waves[i - 1].start);
            }
        }
        if (plan.waves.size() > 2) {
            EXPECT_NE(plan.waves[2].kind, 4);
        }
        for (const Pulse& p : plan.pulses) {
            // A warning may have zero length, while the live stretch may not be empty.
            EXPECT_LE(p.start, p.live);
            EXPECT_LT(p.live, p.end);
        }
        // Equal seed and marks must give an equal plan. Restoring relies on this, since the plan
        // itself is not saved.
        EXPECT_EQ(plan, schedule(seed * 7919 + 1, {}));
    }
}

TEST(OverloadPlan, CornersFailForGoodInTurn) {
    const Plan plan = schedule(11, {});
    // Four pulses are needed at the end of the plan; with fewer, the index size() - 4 + j would
    // wrap around.
    ASSERT_GE(plan.pulses.size(), 4u);
    // The corners in order around the grid. The seed picks where to begin and the rest follow in
    // turn, so a start at index 2 gives 15, 12, 0, 3.
    const std::uint8_t order[4] = {0, 3, 15, 12};
    const std::uint64_t c = kit::pick(11, 7, 4);
    // Start of the warning and moment of failure for each corner, with 4 s between the two.
    const std::uint64_t times[4][2] = {
        {34000, 38000}, {44000, 48000}, {53000, 57000}, {61000, 65000}};
    for (std::size_t j = 0; j < 4; ++j) {
        const Pulse& p = plan.pulses[plan.pulses.size() - 4 + j];
        EXPECT_EQ(p.mask, bit(order[(c + j) % 4]));
        EXPECT_EQ(p.start, times[j][0]);
        EXPECT_EQ(p.live, times[j][1]);
        EXPECT_EQ(p.end, kNever);
    }
}

TEST(OverloadPlan, LockdownsFollowToANeighbourAndObeyMarks) {
    std::size_t seen = 0;
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        const Plan plan = schedule(seed, {});
        for (std::size_t i = 0; i + 1 < plan.pulses.size(); ++i) {
            const Pulse& a = plan.pulses[i];
            const Pulse& b = plan.pulses[i + 1];
            // Only a pulse with a safe sector directly followed by a follow-up pulse is of
            // interest.
            if (a.safe == kNone || !b.follow)
                continue;
            ++seen;
            EXPECT_FALSE(a.follow);
            EXPECT_EQ(b.mark, a.mark + 1);
            // Without marks the follow-up falls back to the first neighbour in the list, which is
            // in ascending order.
            EXPECT_EQ(b.safe, neighbours(a.safe).front());
            EXPECT_EQ(b.mask, static_cast<std::uint16_t>(kEvery & ~bit(b.safe)));
            if (a.safe == 5) {
                EXPECT_EQ(b.safe, 1);
            }
            // The marks settle the safe sectors.
            std::vector<std::uint8_t> marks(a.mark, 9);
            marks.push_back(7);
            const Plan marked = schedule(seed, marks);
            EXPECT_EQ(marked.pulses[i].safe, 7);
            EXPECT_EQ(marked.pulses[i].mask, static_cast<std::uint16_t>(kEvery & ~bit(7)));
            EXPECT_EQ(marked.pulses[i + 1].safe, 6);  // lowest neighbour of 7
            marks.push_back(11);
            // Once the follow-up has a mark of its own, that mark replaces the fallback to 6.
            EXPECT_EQ(schedule(seed, marks).pulses[i + 1].safe, 11);
        }
    }
    // The checks sit behind a condition, so without this count the test would pass even if no plan
    // held such a pair.
    EXPECT_GT(seen, 20u);
}

TEST(OverloadPlan, StraySparksKeepClearOfLockdowns) {
    std::vector<std::uint64_t> times;
    // Rebuilds the times of the stray sparks. The gap shrinks from 3600 ms towards 1700 over 45 s:
    // 30000 is followed by 33600, then by about 37048. The sum is kept in single precision with
    // the fraction cut off, as the result must match the plan to the millisecond.
    for (std::uint64_t u = 30000; times.size() < 18;) {
        times.push_back(u);
        const float grown = std::min(static_cast<float>(u - 30000) / 45000.0f, 1.0f);
        u += static_cast<std::uint64_t>(3600.0f - 1900.0f * grown);
    }
    std::size_t skipped = 0;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        const Plan plan = schedule(seed, {});
        for (std::uint64_t u : times) {
            // No spark is due from 73 s on, nor from 1200 ms before a wave of kind 6 starts until
            // 600 ms after it ends.
            bool near = u >= 73000;
            for (const Wave& w : plan.waves)
                near = near || (w.kind == 6 && u + 1200 >= w.start && u < w.end + 600);
            std::size_t sparks = 0;
            for (const Pulse& p : plan.pulses) {
                // A stray spark is a pulse on a single sector other than a corner; 0x9009 holds
                // the bits of corners 0, 3, 12 and 15.
                const bool inner = std::popcount(p.mask) == 1 && (p.mask & 0x9009) == 0;
                sparks += inner && p.live == u && p.safe == kNone && p.end < kNever ? 1 : 0;
            }
            if (near) {
                ++skipped;
                EXPECT_EQ(sparks, 0u) << seed << " " << u;
            } else {
                // At least one rather than exactly one, because a wave may have its own
                // single-sector pulse going live at the same moment.
                EXPECT_GE(sparks, 1u) << seed << " " << u;
            }
        }
    }
    // Of the 18 times only the last, near 74300, lies past 73000, which alone gives 200 skips over
    // 200 seeds. More than 200 therefore proves that lockdowns caused some as well.
    EXPECT_GT(skipped, 200u);
}

TEST(OverloadSectors, GridQueries) {
    struct Near {
        std::uint8_t k;
        std::vector<std::uint8_t> n;
    };
    // Corners are left out of the lists: sector 1 touches 0, 2 and 5 but reports 2 and 5, and
    // sector 7 leaves out 3.
    const Near near[] = {{0, {1, 4}},       {1, {2, 5}},  {3, {2, 7}},
                         {5, {1, 4, 6, 9}}, {7, {6, 11}}, {15, {11, 14}}};
    for (const Near& c : near)
        EXPECT_EQ(neighbours(c.k), c.n) << int(c.k);

    struct Where {
        Vec3 pos;
        std::optional<std::uint8_t> k;
    };
    // Sectors count along x first, then z, and height plays no part. A point on an inner border
    // belongs to the higher sector, so the origin is row 2, column 2, sector 10. The outer edge at
    // 30 still belongs to the last sector, and anything beyond has none.
    const Where where[] = {{{-30.0f, 0.0f, -30.0f}, 0}, {{30.0f, 0.0f, 30.0f}, 15},
                           {{0.0f, 0.0f, 0.0f}, 10},    {{-0.01f, 9.0f, 0.0f}, 9},
                           {{30.01f, 0.0f, 0.0f}, {}},  {{0.0f, 0.0f, -30.5f}, {}}};
    for (const Where& c : where)
        EXPECT_EQ(sector_at(c.pos), c.k) << c.pos.x << " " << c.pos.z;

    // The point is clamped to the sector's square shrunk by the margin and put on the floor.
    // Sector 0 spans -30 to -15, so with 1.5 m the nearest corner is -16.5.
    EXPECT_EQ(into({0.0f, 5.0f, 0.0f}, 0, 1.5f), (Vec3{-16.5f, 0.0f, -16.5f}));
    EXPECT_EQ(into({-20.0f, 5.0f, 29.0f}, 12, 2.0f), (Vec3{-20.0f, 0.0f, 28.0f}));
}

// Reads sector 3 out of various pulse lists. Progress is the elapsed share of the warning and is 0
// in any state other than charging.
TEST(OverloadSectors, CellStates) {
    struct Case {
        std::vector<Pulse> pulses;
        std::uint64_t t;
        Sector state;
        float progress;
    };
    // Where two charges overlap the further one counts: at 500 they stand at 0.5 and 0.25, at 700
    // at 0.7 and 0.75. Swapping the list order between such rows shows that the result does not
    // hang on which pulse comes first.
    const Case cases[] = {
        {{charge(1000, 2000, 3000, bit(3))}, 999, Sector::safe, 0.0f},
        {{charge(1000, 2000, 3000, bit(3))}, 1000, Sector::charging, 0.0f},
        {{charge(1000, 2000, 3000, bit(3))}, 1999, Sector::charging, 0.999f},
        {{charge(1000, 2000, 3000, bit(3))}, 2000, Sector::live, 0.0f},
        {{charge(1000, 2000, 3000, bit(3))}, 3000, Sector::safe, 0.0f},
        {{charge(1000, 2000, 3000, bit(2))}, 1500, Sector::safe, 0.0f},
        // Live beats charging in either order; lost beats both.
        {{charge(0, 100, 900, bit(3)), charge(150, 500, 900, bit(3))}, 200, Sector::live, 0.0f},
        {{charge(150, 500, 900, bit(3)), charge(0, 100, 900, bit(3))}, 200, Sector::live, 0.0f},
        {{charge(150, 500, 900, bit(3)), charge(0, 100, kNever, bit(3))}, 200, Sector::lost, 0.0f},
        {{charge(0, 1000, 2000, bit(3)), charge(400, 800, 2000, bit(3))},
         500,
         Sector::charging,
         0.5f},
        {{charge(400, 800, 2000, bit(3)), charge(0, 1000, 2000, bit(3))},
         700,
         Sector::charging,
         0.75f},
    };
    for (const Case& c : cases) {
        const Reading r = cell(c.pulses, 3, c.t);
        EXPECT_EQ(r.state, c.state) << c.t;
        EXPECT_NEAR(r.progress, c.progress, 1e-6f) << c.t;
    }
}

// A pawn standing below 6 m on a live or lost sector loses a shield, is thrown and stays immune
// for 1500 ms. The throw has 14 m/s along the floor towards a refuge and 7 m/s upwards.
TEST(OverloadRules, HitsImmunityAndThrows) {
    const Vec3 corner{at(0), 0.0f, at(0)};
    struct Case {
        const char* name;
        std::vector<Pulse> pulses;
        Vec3 pos;
        // End of the immunity, exclusive: at tick 2000 a value of 2001 still protects and 2000 no
        // longer does.
        std::uint64_t immune;  // 0: none
        bool hit;
        Vec3 push;
    };
    // From sector 0 the centre lies on the diagonal, so the 14 m/s split evenly into about 9.9
    // along x and z.
    const float diag = 14.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {"on a live sector", {charge(0, 100, 9000, bit(0))}, corner, 0, true, {14.0f, 7.0f, 0.0f}},
        {"just below 6 m",
         {charge(0, 100, 9000, bit(0))},
         {at(0), 5.99f, at(0)},
         0,
         true,
         {14.0f, 7.0f, 0.0f}},
        {"6 m up", {charge(0, 100, 9000, bit(0))}, {at(0), 6.0f, at(0)}, 0, false, {}},
        {"off the grid", {charge(0, 100, 9000, kEvery)}, {-30.1f, 0.0f, at(0)}, 0, false, {}},
        {"immune", {charge(0, 100, 9000, bit(0))}, corner, 2001, false, {}},
        {"immunity over", {charge(0, 100, 9000, bit(0))}, corner, 2000, true, {14.0f, 7.0f, 0.0f}},
        {"charging only", {charge(0, 5000, 9000, bit(0))}, corner, 0, false, {}},
        {"lost", {charge(0, 100, kNever, bit(0))}, corner, 0, true, {14.0f, 7.0f, 0.0f}},
        {"all live: to the centre",
         {charge(0, 100, 9000, kEvery)},
         corner,
         0,
         true,
         {diag, 7.0f, diag}},
        {"lockdown: to the green sector",
         {charge(0, 100, 9000, static_cast<std::uint16_t>(kEvery & ~bit(6)))},
         corner,
         0,
         true,
         {0.0f, 7.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        State s = with_plan(c.pulses);
        s.lives[1] = 3;
        // Leaves the entry out when there is no immunity, so the rules also meet a pawn without
        // one.
        if (c.immune)
            s.immune[1] = c.immune;
        Stand stand;
        stand.add(c.pos);
        World w = stand.at(2000, 50, kDuration);
        s.tick(w);
        const auto pushes = stand.pushes(1);
        EXPECT_EQ(s.lives[1], c.hit ? 2 : 3) << c.name;
        ASSERT_EQ(pushes.size(), c.hit ? 1u : 0u) << c.name;
        // The pawn's step mirrors the shields left.
        EXPECT_EQ(stand.pawns[0].step, c.hit ? 2u : 3u) << c.name;
        if (!c.hit)
            continue;
        // 2000 for this tick plus 1500.
        EXPECT_EQ(s.immune[1], 3500u) << c.name;
        // No throw is purely vertical, so a zero floor part in the table marks the lockdown row,
        // whose direction is worked out here.
        if (c.push.x == 0.0f && c.push.z == 0.0f) {
            // Towards sector 6's square shrunk by 2 m: from (-22.5, -22.5) to (2, -13).
            const Vec3 target{2.0f, 0.0f, -13.0f};
            // The way is 24.5 m in x and 9.5 m in z, about 26.28 m in all, which gives a push of
            // roughly 13.05 and 5.06.
            const float d = std::hypot(target.x - c.pos.x, target.z - c.pos.z);
            EXPECT_NEAR(pushes[0].x, (target.x - c.pos.x) / d * 14.0f, 1e-4f) << c.name;
            EXPECT_NEAR(pushes[0].z, (target.z - c.pos.z) / d * 14.0f, 1e-4f) << c.name;
        } else {
            EXPECT_NEAR(pushes[0].x, c.push.x, 1e-4f) << c.name;
            EXPECT_NEAR(pushes[0].z, c.push.z, 1e-4f) << c.name;
        }
        EXPECT_EQ(pushes[0].y, 7.0f) << c.name;
    }
}

// A zap appears in the one tick during which a pulse goes live. For the tick at 2000 that is 1951
// to 2000, so that none is shown twice or skipped between ticks. No pawn is added, as the effect
// does not depend on anybody being there.
TEST(OverloadRules, ZapsWhereSectorsGoLive) {
    struct Case {
        std::uint16_t mask;
        std::uint64_t live;
        std::size_t zaps;
    };
    // In 0x7fff fifteen sectors go live, above the limit of eight, so the checkerboard filter
    // applies; of its eight sectors 15 is absent, which leaves 7.
    const Case cases[] = {
        {static_cast<std::uint16_t>(bit(0) | bit(1)), 2000, 2},
        {0xa5a5, 2000, 8},
        {kEvery, 2000, 8},  // more than eight: only the (row + col) even ones
        {0x7fff, 1951, 7},  // sector 15 left out
        {kEvery, 1950, 0},  // went live in the tick before
        {kEvery, 2001, 0},
    };
    for (const Case& c : cases) {
        State s = with_plan({charge(0, c.live, 9000, c.mask)});
        Stand stand;
        World w = stand.at(2000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.cmds.fx.size(), c.zaps) << c.mask << " " << c.live;
        for (const Fx& f : stand.cmds.fx) {
            EXPECT_EQ(f.kind, FxKind::zap);
            EXPECT_EQ(f.size, 7.0f);
            EXPECT_EQ(f.pos.y, 1.5f);
        }
    }
}

TEST(OverloadRules, LastShieldEliminatesWithoutAHint) {
    State s = with_plan({charge(0, 100, 9000, bit(0))});
    // Only pawn 1 is down to its last shield. With two others left the round goes on after it is
    // out.
    s.lives = {{1, 1}, {2, 3}, {3, 3}};
    Stand stand;
    stand.add({at(0), 0.0f, at(0)});
    stand.add({at(3), 0.0f, at(3)});
    stand.add({at(2), 0.0f, at(3)});
    World w = stand.at(2000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.eliminated(1), "OVERLOAD");
    EXPECT_EQ(s.lives[1], 0);
    EXPECT_EQ(stand.pawns[0].hint, "");
    EXPECT_EQ(stand.pawns[1].hint, "Shields 3/3 \xc2\xb7 stand by");
    // An eliminated pawn is not thrown, unlike one that merely loses a shield.
    EXPECT_TRUE(stand.pushes(1).empty());
    EXPECT_EQ(stand.pawns[1].out, 0);  // two still in play
}

TEST(OverloadRules, HintTextNamesTheRunningWave) {
    State fresh = State::make(4);
    Stand before;
    // Outside the grid, where no sector can hit it, so the shield count in the hint stays as it
    // was.
    before.add({40.0f, 0.0f, 40.0f});
    World w = before.at(1000, 50, kDuration);
    // start() hands out the three shields shown in the hint.
    fresh.start(w);
    fresh.tick(w);
    EXPECT_EQ(before.pawns[0].hint, "Shields 3/3 \xc2\xb7 stand by");
    EXPECT_EQ(before.pawns[0].target, 3u);

    // Whether a spiral occurs depends on the seed, so the first seed that has one is used.
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        State s = State::make(seed);
        const auto spiral = std::find_if(s.plan.waves.begin(), s.plan.waves.end(),
                                         [](const Wave& w) { return w.kind == 5; });
        if (spiral == s.plan.waves.end())
            continue;
        // Set by hand instead of through start(), so that the hint must show the current count
        // against the full 3.
        s.lives[1] = 2;
        Stand stand;
        stand.add({40.0f, 0.0f, 40.0f});  // off the grid: never hit
        World at_start = stand.at(spiral->start, 50, kDuration);
        s.tick(at_start);
        EXPECT_EQ(stand.pawns[0].hint, "Shields 2/3 \xc2\xb7 SPIRAL");
        EXPECT_EQ(stand.pawns[0].step, 2u);
        return;
    }
    // Without this the test would pass silently if no seed gave a spiral.
    FAIL() << "no spiral wave in 50 seeds";
}

// When the warning of a lockdown begins, the rules choose its safe sector by score and add it to
// the marks. Each block works on its own copy of the state, so the same first lockdown can be
// settled under different conditions.
TEST(OverloadRules, RefugeScoresAndMarks) {
    State s = State::make(8);
    // Mark 0 belongs to the first lockdown, the only one that can be settled while the list is
    // empty.
    const auto lockdown = std::find_if(s.plan.pulses.begin(), s.plan.pulses.end(),
                                       [](const Pulse& p) { return p.mark == 0; });
    ASSERT_NE(lockdown, s.plan.pulses.end());
    const Pulse p = *lockdown;

    // Not yet: the warning has not begun.
    {
        State early = s;
        Stand stand;
        World w = stand.at(p.start - 1, 50, kDuration);
        early.tick(w);
        EXPECT_TRUE(early.marks.empty());
    }
    // Nobody on the deck: every candidate scores 40 plus its jitter, the later one on ties.
    {
        State empty = s;
        Stand stand;
        World w = stand.at(p.start, 50, kDuration);
        empty.tick(w);
        // The candidates, all sectors but the four corners.
        const std::uint8_t inner[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14};
        std::uint8_t want = 0;
        float best = -1.0f;
        for (std::uint8_t k : inner) {
            const float score = 40.0f + 8.0f * kit::unit(8, k + p.live);
            // The >= lets the later sector win a tie, which requires walking the candidates in
            // ascending order.
            if (score >= best) {
                best = score;
                want = k;
            }
        }
        ASSERT_EQ(empty.marks.size(), 1u);
        EXPECT_EQ(empty.marks[0], want);
        // A new mark changes the safe sector, so the plan must be rebuilt at once and agree with
        // one made from seed and marks.
        EXPECT_EQ(empty.plan, schedule(8, empty.marks));
        // One mark per tick, none for a pulse already settled.
        Stand again;
        World w2 = again.at(p.start + 50, 50, kDuration);
        empty.tick(w2);
        EXPECT_EQ(empty.marks.size(), 1u);
    }
    // A player in the far corner: a sector out of reach in the warning always loses.
    {
        State far = s;
        Stand stand;
        stand.add({-29.0f, 0.0f, -29.0f});
        World w = stand.at(p.start, 50, kDuration);
        far.tick(w);
        ASSERT_EQ(far.marks.size(), 1u);
        // The distance a pawn covers during the warning at 10 m/s: milliseconds divided by 100
        // give metres.
        const float reach = static_cast<float>(p.live - p.start) / 100.0f;
        // The nearest point inside the chosen sector, 1.5 m from its border, is what the player
        // has to reach, not its centre.
        const Vec3 target = into({-29.0f, 0.0f, -29.0f}, far.marks[0], 1.5f);
        EXPECT_LE(std::hypot(target.x + 29.0f, target.z + 29.0f), reach) << int(far.marks[0]);
    }
}

TEST(OverloadRules, FollowPulsePicksANeighbourOfTheLastMark) {
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        State s = State::make(seed);
        const auto follow = std::find_if(s.plan.pulses.begin(), s.plan.pulses.end(),
                                         [](const Pulse& p) { return p.follow; });
        if (follow == s.plan.pulses.end())
            continue;
        // Gives all earlier lockdowns sector 6, so the follow-up has to choose among the
        // neighbours of 6.
        s.marks.assign(follow->mark, 6);
        s.plan = schedule(seed, s.marks);
        const Pulse f = s.plan.pulses[static_cast<std::size_t>(follow - s.plan.pulses.begin())];
        Stand stand;
        World w = stand.at(f.start, 50, kDuration);
        s.tick(w);
        ASSERT_EQ(s.marks.size(), std::size_t{f.mark} + 1u);
        const std::vector<std::uint8_t> options = {2, 5, 7, 10};
        // The choice is drawn from the seed and the pulse's live time, so the options must stand
        // in the same ascending order as the neighbour list.
        EXPECT_EQ(s.marks.back(), options[kit::pick(seed, f.live, 4)]);
        return;
    }
    FAIL() << "no follow pulse in 300 seeds";
}

// The banner is the text of the running wave, to which a corner countdown or the number of lost
// sectors may be added.
TEST(OverloadGuide, BannerTexts) {
    const State s = State::make(12);
    EXPECT_EQ(s.banner(0), "OVERLOAD \xc2\xb7 amber is charging, red is live");
    EXPECT_EQ(s.banner(2499), "OVERLOAD \xc2\xb7 amber is charging, red is live");
    EXPECT_EQ(s.banner(2537), "CHECKERBOARD \xc2\xb7 cross when the red drops");
    const Wave& first = s.plan.waves[0];
    const Wave& second = s.plan.waves[1];
    // Waves may overlap, and only a real gap between the first two shows the stand-by text.
    if (first.end < second.start) {
        EXPECT_EQ(s.banner(first.end), "Stand by \xc2\xb7 read the next charge");
    }
    struct Case {
        std::uint64_t t;
        std::string suffix;
    };
    // Seconds are rounded up: at 34999 there are 3001 ms left, shown as 4, while 35000 leaves
    // exactly 3. While a corner is failing its countdown takes the place of the lost count, as
    // 44500 shows with one sector already gone.
    const Case cases[] = {
        {33999, ""},
        {34000, " \xc2\xb7 CORNER SECTOR FAILS IN 4"},
        {34999, " \xc2\xb7 CORNER SECTOR FAILS IN 4"},
        {35000, " \xc2\xb7 CORNER SECTOR FAILS IN 3"},
        {36500, " \xc2\xb7 CORNER SECTOR FAILS IN 2"},
        {37999, " \xc2\xb7 CORNER SECTOR FAILS IN 1"},
        {38000, " \xc2\xb7 1 sectors lost"},
        {44500, " \xc2\xb7 CORNER SECTOR FAILS IN 4"},
        {70000, " \xc2\xb7 4 sectors lost"},
    };
    for (const Case& c : cases) {
        const std::string b = s.banner(c.t);
        // Just before the first warning there must be no corner text at all. An empty suffix would
        // match any banner, so this row is searched instead.
        if (c.suffix.empty()) {
            EXPECT_EQ(b.find("CORNER"), std::string::npos) << b;
            EXPECT_EQ(b.find("lost"), std::string::npos) << b;
        } else {
            // Keeps the subtraction below from wrapping around if the banner is too short.
            ASSERT_GE(b.size(), c.suffix.size());
            EXPECT_EQ(b.substr(b.size() - c.suffix.size()), c.suffix) << c.t;
        }
    }
}

TEST(OverloadGuide, LookAheadGoals) {
    Pawn p;
    p.id = 3;
    p.pos = {at(0), 0.0f, at(0)};
    // Nothing due: no goal; off the grid: the centre.
    EXPECT_EQ(look_ahead({}, 1000, p, Scan::per_call).goal, std::nullopt);
    Pawn off = p;
    off.pos = {31.0f, 0.0f, 0.0f};
    EXPECT_EQ(look_ahead({}, 1000, off, Scan::per_call).goal, (Vec3{0.0f, 0.0f, 0.0f}));
    // Own sector live: step into the nearest neighbour (sector 1 wins the tie with 4).
    const std::vector<Pulse> live = {charge(0, 100, 5000, bit(0))};
    // Sector 1 begins at x = -15 and the goal lies 2.5 m inside it, while z is kept: the shortest
    // way out rather than the sector's centre.
    EXPECT_EQ(look_ahead(live, 1000, p, Scan::per_call).goal, (Vec3{-12.5f, 0.0f, at(0)}));
    // Moving along +z tips it to sector 4.
    Pawn moving = p;
    moving.vel = {0.0f, 0.0f, 3.0f};
    EXPECT_EQ(look_ahead(live, 1000, moving, Scan::per_call).goal, (Vec3{at(0), 0.0f, -12.5f}));
    // Sector 1 about to go live as well: sector 4.
    const std::vector<Pulse> both = {charge(0, 100, 5000, bit(0)), charge(500, 2000, 5000, bit(1))};
    // At 1000 sector 1 is still only charging, but that already rules it out as a refuge.
    EXPECT_EQ(look_ahead(both, 1000, p, Scan::per_call).goal, (Vec3{at(0), 0.0f, -12.5f}));
    // Charging too far ahead for this pawn's look-ahead (id 4 looks 600 ms behind, id 3 300 ms
    // ahead): no goal.
    Pawn slow = p;
    slow.id = 4;
    const std::vector<Pulse> later = {charge(1200, 3000, 5000, bit(0))};
    // At 1000 pawn 4 judges the plan as it stood at 400, pawn 3 as it will stand at 1300. The
    // charge begins at 1200, so only pawn 3 reacts to it.
    EXPECT_EQ(look_ahead(later, 1000, slow, Scan::per_call).goal, std::nullopt);
    EXPECT_TRUE(look_ahead(later, 1000, p, Scan::per_call).goal);
}

// The two scan modes differ in how often the pulses are searched, not in what they find, so the
// full result must be equal for each pawn and time.
TEST(OverloadGuide, WindowsOncePerCallGiveTheSameGuides) {
    for (std::uint64_t seed : {1ull, 2ull, 99ull}) {
        State s = State::make(seed);
        // Runs past the 75 s round so that the time after its end is covered too.
        for (std::uint64_t t = 0; t < 76000; t += 170) {
            for (std::uint32_t id = 1; id <= 8; ++id) {
                Pawn p;
                p.id = id;
                const float a = static_cast<float>(t) / 900.0f + static_cast<float>(id);
                const float r = 3.0f * static_cast<float>(id);
                // Each pawn circles the centre at a radius of 3 m times its id, at most 24, which
                // keeps it on the grid while it crosses sector borders. The velocity below points
                // along that circle.
                p.pos = {r * std::cos(a), 0.0f, r * std::sin(a)};
                p.vel = {-3.0f * std::sin(a), 0.0f, 3.0f * std::cos(a)};
                EXPECT_EQ(look_ahead(s.plan.pulses, t, p, Scan::per_call),
                          look_ahead(s.plan.pulses, t, p, Scan::per_query))
                    << seed << " " << t << " " << id;
            }
        }
    }
}

TEST(OverloadScene, TilesChargeAndBlink) {
    const State s = with_plan({charge(0, 1000, 2000, bit(0))});
    struct Case {
        std::uint64_t t;
        float half;
        std::uint32_t color;
    };
    // The half width is 7.3 times the progress, but at least 5 % of it: 0.365 at the start, 3.65
    // halfway. Late in the charge the colour blinks, red at 720 and amber again at 810.
    const Case cases[] = {{0, 0.365f, 0xffb02e},   {500, 3.65f, 0xffb02e},
                          {540, 3.942f, 0xffb02e}, {720, 5.256f, 0xff2d43},
                          {810, 5.913f, 0xffb02e}, {999, 7.2927f, 0xffb02e}};
    for (const Case& c : cases) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* tile = find(scene, 0x10000);
        const Prop* charge_tile = find(scene, 0x20000);
        ASSERT_NE(charge_tile, nullptr) << c.t;
        EXPECT_EQ(tile->color, 0xffb02eu);
        EXPECT_NEAR(charge_tile->half.x, c.half, 1e-4f) << c.t;
        EXPECT_EQ(charge_tile->color, c.color) << c.t;
        // The charge tile must come directly after its base tile in the list; the comparison works
        // because find() points into the same scene.
        EXPECT_EQ(tile + 1, charge_tile);
        EXPECT_FALSE(tile->solid);
    }
    Scene live;
    s.scene(1000, std::nullopt, live);
    // Once live, the sector loses its charge tile and gains a brighter base, a translucent volume
    // and three sparks.
    EXPECT_EQ(find(live, 0x20000), nullptr);
    EXPECT_EQ(find(live, 0x10000)->emissive, 2.5f);
    EXPECT_FLOAT_EQ(find(live, 0x30000)->alpha, 0.22f);
    for (std::uint32_t j = 0; j < 3; ++j) {
        const Prop* spark = find(live, 0x40000 + j);
        ASSERT_NE(spark, nullptr);
        EXPECT_NEAR(spark->to.y, 6.0f, 1e-6f);
        EXPECT_LE(std::fabs(spark->center.x - at(0)), 6.5f);
    }
    EXPECT_EQ(find(live, 0x40003), nullptr);
    // The sparks jump every 100 ms.
    Scene same;
    Scene moved;
    // 1000 and 1099 fall into the same 100 ms step and 1100 into the next, so only the last scene
    // shows the sparks elsewhere.
    s.scene(1099, std::nullopt, same);
    s.scene(1100, std::nullopt, moved);
    EXPECT_EQ(find(same, 0x40000)->center, find(live, 0x40000)->center);
    EXPECT_NE(find(moved, 0x40000)->center, find(live, 0x40000)->center);
}

TEST(OverloadScene, LostSectorsGreenMarkerAndShields) {
    // At 1500 sector 15 is lost, sector 6 is the refuge of a running lockdown, and the charge on 6
    // has yet to begin.
    State s = with_plan(
        {charge(0, 100, kNever, bit(15)),
         Pulse{500, 1000, 3000, static_cast<std::uint16_t>(kEvery & ~bit(6)), 6, 0, false},
         charge(2000, 2500, 2800, bit(6))});
    // Covers each colour step, a player without shields, an id above 16 bits and a count far above
    // 3.
    s.lives = {{1, 3}, {2, 2}, {3, 1}, {4, 0}, {70001, 200}};
    Scene scene;
    s.scene(1500, std::nullopt, scene);
    const Prop* lost = find(scene, 0x1000f);
    EXPECT_EQ(lost->emissive, 1.2f);
    EXPECT_FLOAT_EQ(find(scene, 0x3000f)->alpha, 0.3f);
    const float posts[4][2] = {{-7.2f, -7.2f}, {7.2f, -7.2f}, {7.2f, 7.2f}, {-7.2f, 7.2f}};
    for (std::uint32_t j = 0; j < 4; ++j) {
        // Each sector owns four ids, so sector 15 begins at 60. Lost sectors use them for fixed
        // corner posts.
        const Prop* post = find(scene, 0x40000 + 60 + j);
        ASSERT_NE(post, nullptr);
        EXPECT_FLOAT_EQ(post->center.x, at(3) + posts[j][0]);
        EXPECT_FLOAT_EQ(post->center.z, at(3) + posts[j][1]);
        EXPECT_EQ(post->to.y, 6.0f);
    }
    // The low part of the id is the index of the lockdown in the pulse list, here 1.
    const Prop* column = find(scene, 0x50001);
    const Prop* ring = find(scene, 0x60001);
    ASSERT_NE(column, nullptr);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(column->center, (Vec3{at(2), 10.0f, at(1)}));
    EXPECT_EQ(ring->color, 0x35f2a0u);
    // Only markers tied to a player have an anchor. Player 4 has no shields left and gets none,
    // and 200 shields are drawn like 3.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> markers;
    for (const Prop& p : scene.props) {
        if (p.anchor)
            markers.emplace_back(*p.anchor, p.color);
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> want = {
        {1, 0x35f2a0}, {2, 0xffb02e}, {3, 0xff2d43}, {70001, 0x35f2a0}};
    EXPECT_EQ(markers, want);
    // The id keeps only the low 16 bits of the player number, 4465 here, so that a large one
    // cannot run into another id range.
    EXPECT_NE(find(scene, 0x70000 + (70001 % 65536)), nullptr);

    // The green marker goes while its sector charges, and before the lockdown starts.
    Scene charging;
    s.scene(2100, std::nullopt, charging);
    EXPECT_EQ(find(charging, 0x50001), nullptr);
    Scene early;
    s.scene(499, std::nullopt, early);
    EXPECT_EQ(find(early, 0x50001), nullptr);
}

TEST(OverloadState, RestoredPlanDrawsTheLivePlan) {
    for (std::uint64_t seed : {5ull, 6ull, 7ull}) {
        State live = State::make(seed);
        // Settle two lockdowns the way the rules would.
        for (std::uint64_t t = 0; t < 75000 && live.marks.size() < 2; t += 50) {
            // A new stand each tick puts the pawn back in the same place, whatever pushes it was
            // given.
            Stand stand;
            stand.add({5.0f, 0.0f, 5.0f});
            World w = stand.at(t, 50, kDuration);
            live.tick(w);
        }
        EXPECT_EQ(live.plan, schedule(seed, live.marks));
        // Goes through the saved text, the same way a client receives the state, rather than
        // copying the object.
        const std::string saved = json::write(live).value().dump();
        const auto restored = games::registry().restore(Kind::Overload, std::string_view(saved));
        ASSERT_NE(restored, nullptr);
        // The restored state holds no plan, so drawing has to derive it from the seed and the
        // marks.
        EXPECT_TRUE(state_of<State>(*restored)->plan.pulses.empty());
        for (std::uint64_t t = 0; t < 76000; t += 333) {
            Scene a;
            Scene b;
            live.scene(t, std::nullopt, a);
            restored->d_scene(t, std::nullopt, b);
            // Whole scenes are compared, order of props included, and ASSERT stops at the first
            // difference instead of flooding the log.
            ASSERT_EQ(a, b) << seed << " " << t;
            EXPECT_EQ(live.banner(t), restored->d_banner(t));
        }
    }
}

TEST(OverloadState, SavesKeysAndRefusesMarksOffTheGrid) {
    State s = State::make(9);
    s.lives = {{12, 3}, {3, 1}};
    s.marks = {5, 1};
    const std::string saved = json::write(s).value().dump();
    // Keys are sorted as text, which puts 12 before 3. Neither the plan nor the immunity is saved.
    EXPECT_EQ(saved, R"({"lives":{"12":3,"3":1},"marks":[5,1],"seed":9})");
    struct Case {
        const char* text;
        bool reads;
    };
    // A mark must name a sector from 0 to 15, wherever it stands in the list, and lives must fit
    // in 8 bits. The array form gives seed, lives and marks in that order, and the marks may be
    // empty but not missing.
    const Case cases[] = {
        {R"({"seed":9,"lives":{},"marks":[]})", true},
        {R"({"seed":9,"lives":{},"marks":[15]})", true},
        {R"({"seed":9,"lives":{},"marks":[16]})", false},
        {R"({"seed":9,"lives":{},"marks":[20]})", false},
        {R"({"seed":9,"lives":{},"marks":[6,255]})", false},
        {R"({"seed":9,"lives":{"1":255},"marks":[]})", true},
        {R"({"seed":9,"lives":{"1":256},"marks":[]})", false},
        {R"([9,{"1":3},[5]])", true},
        {R"({"seed":9,"lives":{}})", false},
    };
    for (const Case& c : cases) {
        const auto mode = games::registry().restore(Kind::Overload, std::string_view(c.text));
        EXPECT_EQ(mode != nullptr, c.reads) << c.text;
        // A refused state has nothing to draw.
        if (!mode)
            continue;
        Scene scene;
        mode->d_scene(40000, std::nullopt, scene);
        // The largest possible time: drawing and banner must cope with it without wrapping around
        // to an earlier moment.
        mode->d_scene(~0ull, std::nullopt, scene);
        EXPECT_FALSE(mode->d_banner(~0ull).empty());
        for (const Prop& p : scene.props) {
            if (p.anchor) {
                EXPECT_EQ(p.color, 0x35f2a0u);  // 255 shields draw as 3
            }
        }
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::overload
