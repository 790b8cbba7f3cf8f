/*
 * Compares the sun and moon directions, the exposure target and the sky luminance with values
 * worked out in the tests themselves. All of these are plain functions of the hour or of an
 * EnvironmentState, so the tests share nothing and may run in any order. The luminance test feeds
 * exposure_target into its expected values, which means it relies on the exposure test for that
 * part.
 */
#include "kovali/environment/daylight.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kovali::daylight {
namespace {

void expect_near(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

EnvironmentState at(float hour, float cloud = 0.0F, bool weather = false, bool atmosphere = false) {
    EnvironmentState state;
    state.hour = hour;
    state.cloud = cloud;
    state.weather = weather;
    state.atmospheric_lighting = atmosphere;
    return state;
}

TEST(Daylight, SunAndMoonPath) {
    // These points fit (cos a, 0.8 sin a, 0.6 sin a) with a = 15 degrees * (hour - 6), a unit
    // vector throughout.
    expect_near(sun_direction(6.0F), {1, 0, 0});
    expect_near(sun_direction(12.0F), {0, 0.8F, 0.6F});
    expect_near(sun_direction(18.0F), {-1, 0, 0});
    EXPECT_NEAR(sun_direction(0.0F).y, -0.8F, 1e-5);
    expect_near(moon_direction(0.0F), {0, 0.8F, 0.6F});
    expect_near(sun_direction(36.0F), sun_direction(12.0F));
}

TEST(Daylight, ExposureTargetFollowsTheClosedForms) {
    const double pi = std::numbers::pi;
    const auto ev = [pi](double lux) { return std::log2(lux * 0.5 / pi / 0.624); };
    // The exponent's divisor is the sun's height plus 0.03: 0.83 at noon, 0.03 at sunrise. Noon
    // sums to about 105,500 lux, hence 14.7.
    const double noon = 0.87 * 130000 * std::exp(-0.21 / 0.83) + 24400 * 0.64 / 0.92 + 700 + 27.3;
    const double sunrise = 0.35 * 130000 * std::exp(-0.21 / 0.03) + 700 + 27.3;
    EXPECT_NEAR(exposure_target(at(12.0F)), ev(noon), 1e-3);
    EXPECT_NEAR(exposure_target(at(12.0F)), 14.7, 0.05);
    EXPECT_NEAR(exposure_target(at(6.0F)), ev(sunrise), 1e-3);
    EXPECT_NEAR(exposure_target(at(18.0F)), 7.6, 0.05);
    EXPECT_NEAR(exposure_target(at(0.0F)), ev(27.3), 1e-3);
    EXPECT_NEAR(exposure_target(at(0.0F)), 2.8, 0.05);
    // Cloud darkens the day only while the weather is on.
    EXPECT_LT(exposure_target(at(12.0F, 1.0F, true)), exposure_target(at(12.0F)));
    EXPECT_FLOAT_EQ(exposure_target(at(12.0F, 1.0F, false)), exposure_target(at(12.0F)));
}

TEST(Daylight, SkyLuminanceOnBothBranches) {
    struct Row {
        EnvironmentState state;
        double k, scale;
    };
    // Noon: sun height 0.8, so every smooth step is 1.
    const Row rows[] = {
        {at(12.0F, 0, false, true), (1.3 + 3) + 6.7 + 2.8, 2000.06},
        {at(12.0F, 0.5F, true, true), (1.3 + 3) + 6.7 - 0.6 + 2.8, 2000.06},
        {at(12.0F, 0, false, false), 9.7, 670.0},
        // Midnight: height -0.8, so g = 0 and every smooth step is 0.
        {at(0.0F, 0, false, true), 2.8, 0.06},
        {at(0.0F, 0, false, false), 9.7 - 4.5, 20.0},
    };
    // The tolerance is relative because results run from about 0.06 at midnight to thousands at
    // noon.
    for (const Row& row : rows) {
        const double v = exposure_target(row.state);
        EXPECT_NEAR(sky_luminance(row.state), std::exp2(v - row.k) * row.scale,
                    1e-3 * std::exp2(v - row.k) * row.scale)
            << row.state.hour << " atmosphere " << row.state.atmospheric_lighting;
    }
}

}  // namespace
}  // namespace kovali::daylight
