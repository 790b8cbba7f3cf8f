// The physical light units and the projection of world points onto a camera's viewport.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/light_units.hpp>
#include <engine/render/viewport_projection.hpp>

namespace engine::render {
namespace {

TEST(LightUnits, Conversions) {
    const float pi = std::numbers::pi_v<float>;
    EXPECT_FLOAT_EQ(candela_from_lumens(4.0F * pi), 1.0F);
    EXPECT_FLOAT_EQ(candela_from_lumens(800.0F), 800.0F / (4.0F * pi));
    struct Case {
        float ev100;
        float exposure;
    };
    for (const Case c : {Case{0.0F, 1.0F / 1.2F}, Case{1.0F, 1.0F / 2.4F}, Case{2.0F, 1.0F / 4.8F},
                         Case{-1.0F, 1.0F / 0.6F}, Case{9.7F, 1.0F / (1.2F * std::exp2(9.7F))}}) {
        EXPECT_FLOAT_EQ(exposure_from_ev100(c.ev100), c.exposure) << c.ev100;
    }
    // EV100 0 takes in four times the light of EV100 2.
    EXPECT_FLOAT_EQ(exposure_from_ev100(0.0F) / exposure_from_ev100(2.0F), 4.0F);
    // f/1, 1 s, ISO 100 is EV100 0; f/16, 1/125 s, ISO 100 the sunny-day rule, about 15.
    EXPECT_NEAR(ev100_from_camera(1.0F, 1.0F, 100.0F), 0.0F, 1e-6F);
    EXPECT_NEAR(ev100_from_camera(16.0F, 1.0F / 125.0F, 100.0F), 14.97F, 0.01F);
    EXPECT_NEAR(ev100_from_camera(16.0F, 1.0F / 125.0F, 200.0F), 13.97F, 0.01F);
}

// A light shows as far as what it adds stays visible at the exposure, never beyond its range.
TEST(LightUnits, VisibleReach) {
    const float lamp = candela_from_lumens(900.0F);
    struct Case {
        const char* name;
        float candela;
        float exposure;
        float low;
        float high;
    };
    const Case cases[] = {
        {"a lamp at night shows across its range", lamp, exposure_from_ev100(6.0F), 12, 12},
        {"a lamp dimmed to 4 % at noon shows within a metre", lamp * 0.04F,
         exposure_from_ev100(15.0F), 0.3F, 1.0F},
        {"a dark light shows nowhere", 0.0F, 1.0F, 0, 0},
        {"no exposure shows nothing", lamp, 0.0F, 0, 0},
    };
    for (const Case& c : cases) {
        const float reach = visible_reach(c.candela, c.exposure, 12.0F);
        EXPECT_GE(reach, c.low) << c.name;
        EXPECT_LE(reach, c.high) << c.name;
    }
    // Four times the light shows twice as far.
    EXPECT_FLOAT_EQ(visible_reach(4.0F, 1e-5F, 100.0F), 2.0F * visible_reach(1.0F, 1e-5F, 100.0F));
}

TEST(ViewportProjection, PointsLandWhereTheCameraSeesThem) {
    Camera camera;
    camera.view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    const glm::vec2 size{320, 200};
    const auto centre = world_to_viewport(camera, size, glm::vec3(0));
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 160.0F, 1e-3F);
    EXPECT_NEAR(centre->y, 100.0F, 1e-3F);
    // Up in the world is up on the screen (smaller y); right is right.
    const auto up_right = world_to_viewport(camera, size, glm::vec3(1, 1, 0));
    ASSERT_TRUE(up_right);
    EXPECT_GT(up_right->x, 160.0F);
    EXPECT_LT(up_right->y, 100.0F);
    // The top edge of the view at distance 10 lands on row 0.
    const float top = 10.0F * std::tan(camera.fov_y / 2.0F);
    const auto edge = world_to_viewport(camera, size, glm::vec3(0, top, 0));
    ASSERT_TRUE(edge);
    EXPECT_NEAR(edge->y, 0.0F, 1e-2F);
    // Behind the camera, before its near plane or past its far plane: nowhere.
    EXPECT_FALSE(world_to_viewport(camera, size, glm::vec3(0, 0, 11)));
    EXPECT_FALSE(world_to_viewport(camera, size, glm::vec3(0, 0, 9.95F)));
    EXPECT_FALSE(world_to_viewport(camera, size, glm::vec3(0, 0, -1000.0F)));
    EXPECT_FALSE(world_to_viewport(camera, glm::vec2(0, 200), glm::vec3(0)));
    // Outside the view: off the viewport, not clamped.
    const auto aside = world_to_viewport(camera, size, glm::vec3(50, 0, 0));
    ASSERT_TRUE(aside);
    EXPECT_GT(aside->x, 320.0F);
}

TEST(Projection, WorldToWindowCountsLogicalPixels) {
    Camera camera;
    // Placed at (0, 0, 10) looking down -z: the transform, not `view`, places it.
    const glm::mat4 placed = glm::translate(glm::mat4(1.0F), glm::vec3(0, 0, 10));
    window::Window window;
    window.resolution.physical_width = 2560;
    window.resolution.physical_height = 1600;
    window.resolution.scale_factor = 2.0F;
    const auto centre = world_to_window(camera, placed, window, glm::vec3(0));
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 640.0F, 1e-3F);
    EXPECT_NEAR(centre->y, 400.0F, 1e-3F);
    EXPECT_FALSE(world_to_window(camera, placed, window, glm::vec3(0, 0, 12)));
}

}  // namespace
}  // namespace engine::render
