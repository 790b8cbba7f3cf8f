// When the sky-view table, the aerial-view volume and the sky probe are drawn again: once a light
// turned, brightened or dimmed past a small share, appeared or went, or the camera climbed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/sky_inputs.hpp>

namespace engine::render {
namespace {

// Places one directional light at the given elevation above the +x horizon. A light's direction is
// the way its rays travel, so the vector towards the sun is negated: at 90 degrees the direction
// is about (0, -1, 0).
Frame sun_frame(float elevation_degrees, float illuminance) {
    Frame frame;
    const float e = glm::radians(elevation_degrees);
    frame.directional_lights.push_back(
        {.direction = -glm::vec3(std::cos(e), std::sin(e), 0.0F), .illuminance = illuminance});
    return frame;
}

TEST(SkyInputs, TakeTheLitLightsTowardsThemAndTheCameraHeight) {
    Frame frame = sun_frame(90.0F, 1000.0F);
    // This light has a valid direction, so only its zero illuminance can drop it.
    frame.directional_lights.push_back({.direction = {0, -1, 0}, .illuminance = 0.0F});
    const SkyInputs inputs = sky_inputs(frame, {5, 12, -3});
    ASSERT_EQ(inputs.lights.size(), 1U) << "an unlit light lights no air";
    EXPECT_NEAR(inputs.lights[0].towards.y, 1.0F, 1e-6F);
    EXPECT_EQ(inputs.lights[0].light, glm::vec3(1000.0F));
    // Only the y of the camera position (5, 12, -3) arrives; x and z play no part.
    EXPECT_EQ(inputs.camera_height, 12.0F);
}

TEST(SkyInputs, MoveOnlyPastTheThresholds) {
    struct Case {
        const char* what;
        float elevation;
        float illuminance;
        float height;
        bool moved;
    };
    // Drawn for a sun at 30 degrees of 100000 lux and a camera 2 m up.
    const Case cases[] = {
        {"nothing changed", 30.0F, 100000.0F, 2.0F, false},
        {"the sun rose a tenth of a degree", 30.1F, 100000.0F, 2.0F, false},
        {"the sun rose half a degree", 30.5F, 100000.0F, 2.0F, true},
        {"the sun set half a degree", 29.5F, 100000.0F, 2.0F, true},
        {"the sun dimmed by a half per cent", 30.0F, 99500.0F, 2.0F, false},
        {"the sun dimmed by two per cent", 30.0F, 98000.0F, 2.0F, true},
        {"the camera climbed a metre", 30.0F, 100000.0F, 3.0F, false},
        {"the camera climbed ten metres", 30.0F, 100000.0F, 12.0F, true},
        {"the sun went out", 30.0F, 0.0F, 2.0F, true},
    };
    // One reference is compared with each case, so small changes do not add up from row to row.
    const SkyInputs drawn = sky_inputs(sun_frame(30.0F, 100000.0F), {0, 2, 0});
    for (const Case& c : cases) {
        // The camera also moves sideways, to x = 40 and z = 7, in each case. The rows that expect
        // no redraw therefore show that level movement does not count. At zero illuminance the
        // light is dropped, which leaves an empty list against one light.
        const SkyInputs now = sky_inputs(sun_frame(c.elevation, c.illuminance), {40, c.height, 7});
        EXPECT_EQ(sky_moved(drawn, now), c.moved) << c.what;
    }
}

// At 1000 m a climb of 15 m (1.5 per cent) keeps the old result and 25 m (2.5 per cent) does not,
// though 10 m was already too much for a camera 2 m up.
TEST(SkyInputs, AHighCameraMayClimbByAShareOfItsHeight) {
    const Frame frame = sun_frame(30.0F, 100000.0F);
    const SkyInputs drawn = sky_inputs(frame, {0, 1000, 0});
    EXPECT_FALSE(sky_moved(drawn, sky_inputs(frame, {0, 1015, 0})));
    EXPECT_TRUE(sky_moved(drawn, sky_inputs(frame, {0, 1025, 0})));
}

// Comparisons with NaN are false, so a plain "difference above the threshold" would report no
// movement. The check has to hold whichever side carries the NaN.
TEST(SkyInputs, ValuesThatAreNotNumbersCountAsMoved) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SkyInputs drawn = sky_inputs(sun_frame(30.0F, 100000.0F), {0, 2, 0});
    struct Case {
        const char* what;
        glm::vec3 towards;
        glm::vec3 light;
        float height;
    };
    const SkyLight sun = drawn.lights.at(0);
    const Case cases[] = {
        {"direction", {nan, sun.towards.y, sun.towards.z}, sun.light, 2.0F},
        {"colour", sun.towards, {sun.light.r, nan, sun.light.b}, 2.0F},
        {"camera height", sun.towards, sun.light, nan},
    };
    for (const Case& c : cases) {
        // Built by hand because sky_inputs would drop a light whose direction or colour is not a
        // number.
        const SkyInputs now{{{c.towards, c.light}}, c.height};
        EXPECT_TRUE(sky_moved(drawn, now)) << "now: " << c.what;
        EXPECT_TRUE(sky_moved(now, drawn)) << "drawn: " << c.what;
    }
}

TEST(SkyInputs, ALightWithoutADirectionOrANumberColourLightsNoAir) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        DirectionalLight light;
    };
    const Case cases[] = {
        {"no direction", {.direction = glm::vec3(0.0F), .illuminance = 1000.0F}},
        {"direction not a number", {.direction = {nan, -1, 0}, .illuminance = 1000.0F}},
        {"colour not a number", {.color = {1, nan, 1}, .illuminance = 1000.0F}},
        {"illuminance not a number", {.illuminance = nan}},
    };
    for (const Case& c : cases) {
        Frame frame = sun_frame(30.0F, 100000.0F);
        // The bad light goes in front of the sun, so stopping at it instead of skipping it would
        // lose the sun and fail the count.
        frame.directional_lights.insert(frame.directional_lights.begin(), c.light);
        const SkyInputs inputs = sky_inputs(frame, {0, 2, 0});
        ASSERT_EQ(inputs.lights.size(), 1U) << c.what;
        EXPECT_GT(inputs.lights[0].light.r, 0.0F) << c.what << ": the sun stays";
    }
}

}  // namespace
}  // namespace engine::render
