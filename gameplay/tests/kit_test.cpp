/*
 * Checks the helpers that the show games share: seeded picks, saturating arithmetic, scoring,
 * end-of-round rules, flat geometry and grid lookup. Picks are compared with an independent
 * reference built here from SplitMix64, and that reference is itself tied to a known number. The
 * ending tests build pawns in a fixture, wrap them in a World and read the results back from the
 * same pawns. Distances are measured on the x/z plane, with y as height.
 */
#include "kovali/gameplay/show/kit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::show {
namespace {

// The SplitMix64 finaliser as published, final step included, applied to seed XOR salt × φ.
std::uint64_t splitmix64(std::uint64_t seed, std::uint64_t salt) {
    // The multiplication wraps modulo 2^64 by design; salt 0 leaves the seed unchanged, so seed 0
    // with salt 0 yields 0.
    std::uint64_t z = seed ^ (salt * 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Takes the top 24 bits because a float holds 24 significant bits exactly; scaled by 2^-24 they
// give a value in [0, 1), which is then stretched to n and truncated.
std::uint64_t reference_pick(std::uint64_t seed, std::uint64_t salt, std::uint64_t n) {
    const std::uint32_t top = static_cast<std::uint32_t>(splitmix64(seed, salt) >> 40);
    const float v = std::ldexp(static_cast<float>(top), -24) * static_cast<float>(n);
    const auto i = static_cast<std::uint64_t>(std::trunc(v));
    // A large n can round up when converted to float, so the index is capped at n - 1. The zero
    // test comes first because n - 1 would wrap for n = 0.
    return n == 0 ? 0 : std::min(i, n - 1);
}

// One call of kit::pick with its result; n is the number of choices, and n = 0 expects 0.
struct PickCase {
    std::uint64_t seed, salt, n, expected;
};

class PickTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickTest, MatchesSplitMix64) {
    const PickCase c = GetParam();
    EXPECT_EQ(kit::pick(c.seed, c.salt, c.n), c.expected);
    EXPECT_EQ(kit::pick(c.seed, c.salt, c.n), reference_pick(c.seed, c.salt, c.n));
}

// Rows beyond the first three are checked against the reference above.
INSTANTIATE_TEST_SUITE_P(
    Values, PickTest,
    ::testing::Values(PickCase{0, 0, 1000, 0},  // x stays 0 through every step
                      PickCase{1, 0, 0, 0}, PickCase{1, 0, 1, 0},
                      PickCase{0, 1, 100, reference_pick(0, 1, 100)},
                      PickCase{42, 7, 5, reference_pick(42, 7, 5)},
                      PickCase{0xdeadbeef, 3, 144, reference_pick(0xdeadbeef, 3, 144)},
                      PickCase{~0ull, ~0ull, 1ull << 40, reference_pick(~0ull, ~0ull, 1ull << 40)}),
    [](const auto& info) { return fmt::format("case{}", info.index); });

// Calling twice with equal arguments shows that pick keeps no hidden generator state: the result
// depends on seed, salt and n alone.
TEST(Pick, StaysInRangeAndRepeats) {
    for (std::uint64_t salt = 0; salt < 2000; ++salt) {
        EXPECT_LT(kit::pick(12345, salt, 5), 5u);
        EXPECT_EQ(kit::pick(12345, salt, 5), kit::pick(12345, salt, 5));
        EXPECT_EQ(kit::pick(12345, salt, 37), reference_pick(12345, salt, 37));
    }
    // Salt 1 gives the unit value ring_rush's phase uses: SplitMix64 of seed XOR φ.
    EXPECT_EQ(kit::unit(5, 1), std::ldexp(static_cast<float>(splitmix64(5, 1) >> 40), -24));
}

// Anchors the local finaliser to a fixed number, so a mistake shared by the reference and
// kit::pick cannot pass unnoticed.
TEST(Pick, KnownValue) {
    // seed 0, salt 1: x = 0x9e3779b97f4a7c15 → finaliser 0xe220a8397b1dcdaf; top 24 bits
    // 0xe220a8 = 14819496, so f = 0.8833 and pick(…, 100) = 88.
    EXPECT_EQ(splitmix64(0, 1), 0xe220a8397b1dcdafull);
    EXPECT_EQ(kit::pick(0, 1, 100), 88u);
}

// NaN becomes 0, fractions drop towards zero (-3.5 gives -3) and values out of range stop at the
// nearest limit. A plain cast of such floats would be undefined behaviour.
TEST(Numeric, SaturatingConversions) {
    EXPECT_EQ(saturate_u64(std::nanf("")), 0u);
    EXPECT_EQ(saturate_u64(-5.0f), 0u);
    EXPECT_EQ(saturate_u64(3.99f), 3u);
    EXPECT_EQ(saturate_u64(1e30f), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(saturate_i64(std::nanf("")), 0);
    EXPECT_EQ(saturate_i64(-3.5f), -3);
    EXPECT_EQ(saturate_i64(1e30f), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturate_i64(-1e30f), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturating_sub(1000, 250), 750u);
    EXPECT_EQ(saturating_sub(100, 250), 0u);
    EXPECT_EQ(saturating_add(std::numeric_limits<std::int64_t>::max(), 1),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturating_add(std::numeric_limits<std::int64_t>::min(), -1),
              std::numeric_limits<std::int64_t>::min());
}

// The score is a base chosen by the first argument plus 100 * remaining / total. With 45000 of
// 90000 left, 400 + 50 = 450; for index 3 a full bonus gives 270 + 100 = 370. The base is 250 at
// index 4 and still 250 at index 9.
TEST(RaceScore, BasesAndBonus) {
    EXPECT_EQ(kit::race_score(0, 0, 90000), 400);
    EXPECT_EQ(kit::race_score(0, 45000, 90000), 450);
    EXPECT_EQ(kit::race_score(1, 0, 90000), 340);
    EXPECT_EQ(kit::race_score(3, 90000, 90000), 370);
    EXPECT_EQ(kit::race_score(4, 0, 90000), 250);
    EXPECT_EQ(kit::race_score(9, 0, 90000), 250);
    EXPECT_EQ(kit::race_score(0, 5, 0), 900);  // a total of 0 counts as 1
    // A huge remainder saturates instead of overflowing.
    EXPECT_EQ(kit::race_score(0, std::numeric_limits<std::uint64_t>::max(), 1),
              std::numeric_limits<std::int64_t>::max());
}

// Holds the pawns and commands that a World works on. Helpers write their results into these
// pawns, and changes made here after building a World are seen through it, so each test calls make
// before building the World it uses.
class EndingTest : public ::testing::Test {
  protected:
    void make(std::size_t n) {
        // Assigning fresh pawns clears out, score and place, so a test may call make again for a
        // new round. Ids start at 1: pawns[i] has id i + 1.
        pawns.assign(n, Pawn{});
        for (std::size_t i = 0; i < n; ++i) {
            pawns[i].id = static_cast<std::uint32_t>(i + 1);
            pawns[i].present = true;
        }
    }
    World world(std::uint64_t t, std::uint64_t duration = 90000) {
        return World({}, t, 50, 1, duration, pawns, cmds, Stage{});
    }
    std::vector<Pawn> pawns;
    Cmds cmds;
};

// In out, 0 is undecided, 1 finished and 2 eliminated. A lone pawn does not win by default; with
// two of three eliminated, the third is marked finished and its score goes from 450 to 500. The
// second call returns false because nobody is undecided any more.
TEST_F(EndingTest, LastStanding) {
    make(1);
    World one = world(0);
    EXPECT_FALSE(kit::last_standing(one));
    EXPECT_EQ(pawns[0].out, 0);
    make(3);
    pawns[0].out = 2;
    pawns[1].out = 2;
    pawns[2].score = 450;
    pawns[2].present = false;  // present or not
    World w = world(0);
    EXPECT_TRUE(kit::last_standing(w));
    EXPECT_EQ(pawns[2].out, 1);
    EXPECT_EQ(pawns[2].score, 500);
    EXPECT_FALSE(kit::last_standing(w));
}

TEST_F(EndingTest, FinishedCountIgnoresTheEliminated) {
    make(4);
    World w = world(1000);
    EXPECT_EQ(kit::finished_count(w), 0u);
    pawns[0].out = 1;
    pawns[1].out = 2;
    pawns[3].out = 1;
    EXPECT_EQ(kit::finished_count(w), 2u);
}

// Scores run from 60 to 400 over the duration: at half time 60 + 340 / 2 = 230. They are set and
// not added up, so repeated calls on one World do not pile up, and an absent pawn stays at 0.
TEST_F(EndingTest, ScoreSurvivorsGrowsWithTime) {
    make(2);
    pawns[1].present = false;
    World w = world(0);
    kit::score_survivors(w);
    EXPECT_EQ(pawns[0].score, 60);
    EXPECT_EQ(pawns[1].score, 0);
    w.t = 45000;
    kit::score_survivors(w);
    EXPECT_EQ(pawns[0].score, 230);
    w.t = 90000;
    kit::score_survivors(w);
    EXPECT_EQ(pawns[0].score, 400);
}

TEST_F(EndingTest, SurvivorsWinSkipsAbsentPawns) {
    make(3);
    pawns[1].present = false;
    World w = world(90000);
    kit::survivors_win(w);
    EXPECT_EQ(pawns[0].score, 500);
    EXPECT_EQ(pawns[0].place, 1u);
    // Places are numbered among present pawns only, so the absent pawn leaves no gap.
    EXPECT_EQ(pawns[2].place, 2u);
    EXPECT_EQ(pawns[1].out, 0);
}

TEST_F(EndingTest, NearestPrefersEarlierOnTies) {
    make(3);
    pawns[0].pos = {5, 0, 0};
    pawns[1].pos = {-5, 0, 0};
    pawns[2].pos = {0, 9, 1};  // height is ignored
    World w = world(0);
    auto n = kit::nearest(w, {0, 0, 0});
    ASSERT_TRUE(n);
    EXPECT_EQ(n->id, 3u);
    EXPECT_EQ(n->distance, 1.0f);
    // The last argument excludes an id. Without pawn 3, pawns 1 and 2 tie at 5 m and the earlier
    // one wins.
    n = kit::nearest(w, {0, 0, 0}, 3);
    EXPECT_EQ(n->id, 1u);
    pawns[0].out = 1;
    pawns[1].present = false;
    EXPECT_FALSE(kit::nearest(w, {}, 3));
    // A predicate that accepts everyone still does not bring back eliminated or absent pawns, nor
    // the asking pawn itself.
    const Pawn* other = kit::nearest_pawn(pawns[2], pawns, [](const Pawn&) { return true; });
    EXPECT_EQ(other, nullptr);
    pawns[1].present = true;
    other = kit::nearest_pawn(pawns[2], pawns, [](const Pawn& p) { return p.team == 0; });
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->id, 2u);
}

// The first segment differs only in height, so on the plane it is a point and the distance is the
// 3-4-5 hypotenuse. In the third case the projection falls before the start and is clamped to it,
// again giving 5. lerp clamps its factor to [0, 1] in the same way.
TEST(Kit, SegDistAndLerp) {
    EXPECT_EQ(kit::seg_dist({3, 7, 4}, {0, 0, 0}, {0, 5, 0}), 5.0f);  // zero-length segment
    EXPECT_EQ(kit::seg_dist({5, 0, 3}, {0, 0, 0}, {10, 0, 0}), 3.0f);
    EXPECT_EQ(kit::seg_dist({-4, 0, 3}, {0, 0, 0}, {10, 0, 0}), 5.0f);
    EXPECT_EQ(kit::lerp(2, 4, 0.5f), 3.0f);
    EXPECT_EQ(kit::lerp(2, 4, 3.0f), 4.0f);
    EXPECT_EQ(kit::lerp(2, 4, -1.0f), 2.0f);
}

TEST(Kit, SiteNear) {
    const std::vector<Vec3> sites{{100, 3, 0}, {0, 4, 150}, {500, 1, 0}, {40, 2, 0}};
    // Candidates in [50, 200] from (0,0,0) and within 300 of the origin: sites 0 and 1.
    const Vec3 picked = kit::site_near(sites, {}, 50, 200, 300, 9, 4);
    // The two candidates are also the first two sites, so the index into the filtered list can be
    // used on the full list directly.
    EXPECT_EQ(picked, sites[kit::pick(9, 4, 2)]);

    // No sites: a point on the ring of radius 125 around `near`, height 0.
    const Vec3 near{10, 5, 0};
    const Vec3 ring = kit::site_near({}, near, 100, 150, 1000, 3, 2);
    EXPECT_EQ(ring.y, 0.0f);
    // The angle is drawn with salt 26 although the call passes 2, so the way the helper derives
    // its salt is part of the checked result.
    const float theta = kit::unit(3, 26) * 6.2831855f;
    EXPECT_EQ(ring.x, 10.0f + 125.0f * std::cos(theta));
    EXPECT_EQ(ring.z, 125.0f * std::sin(theta));

    // Nothing fits the limit: `min` metres from `near` towards the origin.
    EXPECT_EQ(kit::site_near({}, {200, 0, 0}, 50, 60, 10, 3, 2), (Vec3{150, 0, 0}));
    // Directly above the origin the flat distance is 0 and no direction towards it exists, so the
    // result is the origin itself, with the height dropped.
    EXPECT_EQ(kit::site_near({}, {0, 7, 0}, 50, 60, 10, 3, 2), (Vec3{0, 0, 0}));
}

struct StandCase {
    Vec3 pos;
    std::optional<std::uint64_t> tile;
};

class StandingTest : public ::testing::TestWithParam<StandCase> {};

TEST_P(StandingTest, TenTilesOfThreeMetres) {
    // Ten tiles of 3 m centred on the origin cover -15 to 15 on both axes. The index is row * 10 +
    // column, with z giving the row and x the column: z = -12 starts row 1, hence tile 10.
    const Grid grid{10, 3.0f, 0.0f};
    EXPECT_EQ(grid.standing(GetParam().pos), GetParam().tile);
}

// The lower edge belongs to the grid and the upper does not: -15 is tile 0, 15 is off. A height of
// 0.5 either way still counts as standing, 0.6 no longer does. NaN and infinities must give no
// tile, since converting them to an index would be undefined.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandingTest,
    ::testing::Values(
        StandCase{{-15, 0, -15}, 0}, StandCase{{14.9f, 0.5f, -15}, 9}, StandCase{{-15, 0, -12}, 10},
        StandCase{{14.9f, -0.5f, 14.9f}, 99}, StandCase{{15, 0, 0}, std::nullopt},
        StandCase{{0, 0.7f, 0}, std::nullopt}, StandCase{{-15.1f, 0, 0}, std::nullopt},
        StandCase{{0, 0.6f, 0}, std::nullopt}, StandCase{{std::nanf(""), 0, 0}, std::nullopt},
        StandCase{{0, 0, std::nanf("")}, std::nullopt},
        StandCase{{0, std::nanf(""), 0}, std::nullopt}, StandCase{{-INFINITY, 0, 0}, std::nullopt},
        StandCase{{0, 0, INFINITY}, std::nullopt}),
    [](const auto& info) { return fmt::format("case{}", info.index); });

}  // namespace
}  // namespace kovali_gameplay::show
