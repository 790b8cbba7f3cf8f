/*
 * Checks the two pure calculations of the show stage: how far a ray travels before it enters a
 * solid box, and how an effect is reduced to a key of its time and floor position. Both tests run
 * tables of cases, and a failure prints the case's name or inputs.
 */
#include "kovali/world/show_stage.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct RayCase {
    const char* name;
    glm::vec3 origin, direction;
    float max;
    std::optional<float> want;
};

TEST(ShowStage, RayEntersTheNearestSolidBox) {
    kovali::ShowStage stage;
    // Each box is a centre and half extents, so these span x 9 to 11 and x 4.5 to 5.5. The farther
    // one comes first, so returning the first hit in list order would give 9 and fail.
    stage.solids = {{glm::vec3(10, 0, 0), glm::vec3(1)}, {glm::vec3(5, 0, 0), glm::vec3(0.5F)}};
    const RayCase cases[] = {
        {"nearest of two", {0, 0, 0}, {1, 0, 0}, 20, 4.5F},
        {"beyond the maximum", {0, 0, 0}, {1, 0, 0}, 4, std::nullopt},
        {"exactly at the maximum", {0, 0, 0}, {1, 0, 0}, 4.5F, 4.5F},
        {"pointing away", {0, 0, 0}, {-1, 0, 0}, 20, std::nullopt},
        {"parallel and outside the slab", {0, 2, 0}, {1, 0, 0}, 20, std::nullopt},
        {"a zero component inside the slab", {0, 0.4F, 0}, {1, 0, 0}, 20, 4.5F},
        {"a component below the parallel limit", {0, 0.4F, 0}, {1, 5e-7F, 0}, 20, 4.5F},
        {"inside a box: the next one counts", {5, 0, 0}, {1, 0, 0}, 20, 4.0F},
        {"on a box's surface counts as inside", {4.5F, 0, 0}, {1, 0, 0}, 20, 4.5F},
        {"a graze along an edge", {5, 0.5F, -5}, {0, 0, 1}, 20, 4.5F},
        {"diagonal", {5, 0, -5}, {0, 0, 1}, 20, 4.5F},
        {"measured in direction lengths", {0, 0, 0}, {2, 0, 0}, 20, 2.25F},
    };
    for (const RayCase& c : cases) {
        const std::optional<float> got = stage.ray(c.origin, c.direction, c.max);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got) {
            EXPECT_NEAR(*got, *c.want, 1e-4F) << c.name;
        }
    }
    EXPECT_FALSE(kovali::ShowStage{}.ray({0, 0, 0}, {1, 0, 0}, 100)) << "no solid boxes";
}

TEST(ShowStage, ARayThatOnlyTouchesACornerHitsIt) {
    kovali::ShowStage stage;
    stage.solids = {{glm::vec3(0), glm::vec3(1)}};
    // With r the direction has length 1. From (0, 2, 0) it meets the corner (1, 1, 0) after sqrt(1
    // + 1), about 1.414; started 0.01 higher, it passes x = 1 at y = 1.01.
    const float r = std::sqrt(0.5F);
    const std::optional<float> hit = stage.ray({0, 2, 0}, {r, -r, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(*hit, std::sqrt(2.0F), 1e-5F);
    EXPECT_FALSE(stage.ray({0, 2.01F, 0}, {r, -r, 0}, 10)) << "just past the corner";
}

TEST(ShowStage, EffectKeysTruncateEighthsOfAMetre) {
    using kovali::show_visuals::fx_key;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        float x, z;
        std::int32_t kx, kz;
    };
    // Keys are metres times eight, cut toward zero: 1.24 gives 9.92 and so 9, 1.26 gives 10.08 and
    // so 10, and -0.1 gives -0.8 and so 0. NaN becomes 0, and values beyond the 32-bit range stop
    // at its ends.
    const Case cases[] = {
        {1.24F, 0, 9, 0},
        {1.26F, 0, 10, 0},
        {-1.26F, -0.1F, -10, 0},
        {nan, 3, 0, 24},
        {3e9F, -3e9F, max, min},
        {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), max, min},
    };
    for (const Case& c : cases) {
        kovali_gameplay::Fx fx;
        fx.t = 77;
        fx.pos = {c.x, 5, c.z};
        EXPECT_EQ(fx_key(fx), (kovali::FxKey{77, c.kx, c.kz})) << c.x << ", " << c.z;
    }
    kovali_gameplay::Fx low{10, kovali_gameplay::FxKind::blast, {1, 0, 2}, 1, 0};
    kovali_gameplay::Fx high = low;
    high.pos.y = 40;
    EXPECT_EQ(fx_key(low), fx_key(high)) << "heights do not count";
}

}  // namespace
