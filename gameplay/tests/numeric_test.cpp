/*
 * Pins down the edge behaviour of the numeric helpers: sums and roundings that clamp instead of
 * overflowing, angles wrapped into half-open ranges, and a float order that also places NaN and
 * signed zero. Most tests walk a table of inputs with exact or near-exact results. The last one
 * fixes a few shape codes that are stored as plain numbers.
 */
#include "kovali/gameplay/numeric.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kovali/gameplay/show/scene.hpp"

namespace kovali_gameplay {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The two middle rows straddle the limit: kMax - 700 plus 700 reaches kMax exactly, while kMax -
// 699 plus 700 is one too many and would wrap to 0 in plain unsigned arithmetic.
TEST(Numeric, SaturatingU64Add) {
    struct Case {
        std::uint64_t a, b, sum;
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{900, 700, 1600}, Case{kMax - 700, 700, kMax},
          Case{kMax - 699, 700, kMax}, Case{700, kMax, kMax}, Case{kMax, kMax, kMax}}) {
        EXPECT_EQ(saturating_add_u64(c.a, c.b), c.sum) << c.a << " + " << c.b;
    }
}

// Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3, where round-to-even would give 2
// and -2. Casting 1e30, infinity or NaN straight to an integer is undefined in C++, so these need
// results of their own: the nearest limit, or 0 for NaN.
TEST(Numeric, RoundsHalvesAwayFromZeroAndSaturates) {
    struct Case {
        float value;
        std::int64_t rounded;
    };
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kBottom = std::numeric_limits<std::int64_t>::min();
    for (const Case& c : {Case{0.0f, 0}, Case{0.5f, 1}, Case{-0.5f, -1}, Case{1.49f, 1},
                          Case{-2.5f, -3}, Case{2.5f, 3}, Case{-45.99f, -46}, Case{1e30f, kTop},
                          Case{-1e30f, kBottom}, Case{std::numeric_limits<float>::infinity(), kTop},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        EXPECT_EQ(round_saturate_i64(c.value), c.rounded) << c.value;
    }
}

TEST(Numeric, AngleWraps) {
    struct Case {
        float angle, two_pi, pi;
    };
    // Expected values computed the way the rules state them, in single precision (adding π first
    // may cost an ulp or two).
    const float seven = std::fmod(7.0f, kTwoPi);
    // fmod keeps the sign of its first argument, so -7 leaves about -0.717 and needs one more turn
    // to land in range, at about 5.566.
    const float minus_seven = std::fmod(-7.0f, kTwoPi) + kTwoPi;
    for (const Case& c : {
             Case{0.0f, 0.0f, 0.0f},
             Case{1.0f, 1.0f, 1.0f},
             Case{-1.0f, -1.0f + kTwoPi, -1.0f},
             Case{7.0f, seven, std::fmod(7.0f + kPi, kTwoPi) - kPi},
             Case{-7.0f, minus_seven, std::fmod(-7.0f + kPi, kTwoPi) + kTwoPi - kPi},
             Case{kTwoPi, 0.0f, 0.0f},
             Case{kPi, kPi, -kPi},  // the half-open end: π itself wraps to -π
             Case{-kPi, kPi, -kPi},
         }) {
        EXPECT_NEAR(wrap_two_pi(c.angle), c.two_pi, 1e-6f) << c.angle;
        EXPECT_NEAR(wrap_pi(c.angle), c.pi, 1e-6f) << c.angle;
    }
    // Hard inputs for the half-open ranges. A tiny negative such as -1e-8 plus 2π rounds back to
    // 2π in single precision, which the range excludes, so adding a turn is not enough by itself.
    for (float a : {-1e-8f, -1e-30f, -kTwoPi * 3.0f - 1e-6f, 1e6f, -1e6f, 123.456f}) {
        const float w = wrap_two_pi(a);
        EXPECT_GE(w, 0.0f) << a;
        EXPECT_LT(w, kTwoPi) << a;
        const float h = wrap_pi(a);
        EXPECT_GE(h, -kPi) << a;
        EXPECT_LT(h, kPi) << a;
    }
    // Just below a whole turn stays just below it rather than rounding up to 2π.
    EXPECT_GT(wrap_two_pi(-1e-8f), 6.28f);
    // An angle without a meaningful remainder comes out as NaN instead of some value that looks
    // valid.
    EXPECT_TRUE(std::isnan(wrap_two_pi(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(wrap_pi(std::nanf(""))));
}

TEST(Numeric, TotalOrderF32) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denorm = std::numeric_limits<float>::denorm_min();
    // Ascending by IEEE totalOrder.
    const std::vector<float> ordered = {-nan, -inf,   -2.5f, -denorm, -0.0f,
                                        0.0f, denorm, 2.5f,  inf,     nan};
    // Every pair is compared in both directions, so the index order stands in for the expected
    // order, equality on the diagonal included.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            EXPECT_EQ(total_order(ordered[i], ordered[j]), i <=> j) << i << " vs " << j;
            EXPECT_EQ(total_less(ordered[i], ordered[j]), i < j) << i << " vs " << j;
        }
    }
    std::vector<float> shuffled = {nan, 0.0f, -inf, 2.5f, -0.0f, -nan, denorm, inf, -2.5f, -denorm};
    // With the plain < operator, NaN would break the strict weak ordering std::sort requires, and
    // the sort would be undefined.
    std::sort(shuffled.begin(), shuffled.end(), total_less);
    // Bit patterns are compared because NaN is unequal to itself and -0.0 equals 0.0, so a float
    // comparison would fail on the first and miss a swap of the second.
    for (std::size_t i = 0; i < ordered.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(shuffled[i]),
                  std::bit_cast<std::uint32_t>(ordered[i]))
            << i;
}

TEST(Numeric, ShapeCodesWithoutBuilders) {
    // The client draws these by code alone; the numbers are part of the saved view.
    EXPECT_EQ(shape::bar, 2);
    EXPECT_EQ(shape::hoop, 7);
    EXPECT_EQ(shape::streak, 13);
    EXPECT_EQ(shape::drone, 16);
}

}  // namespace
}  // namespace kovali_gameplay
