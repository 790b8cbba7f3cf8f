// Cascade splits follow the light's settings: count, distances, first bound.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/cascades.hpp>

namespace engine::render {
namespace {

TEST(Cascades, SplitsFollowTheLightsSettings) {
    struct Case {
        const char* name;
        DirectionalLight light;
        std::vector<float> far_bounds;  // empty: only the count and the last bound are checked
        std::size_t count;
    };
    const Case cases[] = {
        {"one cascade", {.cascades = 1, .shadow_distance = 50}, {50}, 1},
        {"count clamped to four", {.cascades = 9, .shadow_distance = 50}, {}, 4},
        {"fixed first bound",
         {.cascades = 3, .shadow_distance = 90, .first_cascade_far_bound = 5},
         {},
         3},
        {"first bound beyond the distance is ignored",
         {.cascades = 2, .shadow_distance = 20, .first_cascade_far_bound = 40},
         {},
         2},
        {"shadow distance capped by the far plane",
         {.cascades = 2, .shadow_distance = 5000},
         {},
         2},
    };
    Camera camera;
    camera.view = glm::lookAt(glm::vec3(0, 5, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    camera.far_plane = 1000.0F;
    for (const Case& c : cases) {
        const auto cascades = fit_cascades(camera, 1.6F, c.light, 1024);
        ASSERT_EQ(cascades.size(), c.count) << c.name;
        for (std::size_t i = 0; i < c.far_bounds.size(); ++i) {
            EXPECT_FLOAT_EQ(cascades[i].far_distance, c.far_bounds[i]) << c.name;
        }
        EXPECT_FLOAT_EQ(cascades.back().far_distance,
                        std::min(c.light.shadow_distance, camera.far_plane))
            << c.name;
        for (std::size_t i = 1; i < cascades.size(); ++i) {
            EXPECT_GT(cascades[i].far_distance, cascades[i - 1].far_distance) << c.name;
            // Farther cascades cover more ground per texel.
            EXPECT_GT(cascades[i].texel_size, cascades[i - 1].texel_size) << c.name;
        }
    }
    DirectionalLight fixed{.cascades = 3, .shadow_distance = 90, .first_cascade_far_bound = 5};
    EXPECT_FLOAT_EQ(fit_cascades(camera, 1.6F, fixed, 1024)[0].far_distance, 5.0F);
    DirectionalLight ignored{.cascades = 2, .shadow_distance = 20, .first_cascade_far_bound = 40};
    EXPECT_LT(fit_cascades(camera, 1.6F, ignored, 1024)[0].far_distance, 20.0F);
}

TEST(Cascades, OverlapWidensTheLaterCascades) {
    Camera camera;
    DirectionalLight tight{.cascades = 3, .shadow_distance = 60, .cascade_overlap = 0.0F};
    DirectionalLight wide = tight;
    wide.cascade_overlap = 0.8F;
    const auto a = fit_cascades(camera, 1.0F, tight, 1024);
    const auto b = fit_cascades(camera, 1.0F, wide, 1024);
    EXPECT_FLOAT_EQ(a[0].texel_size, b[0].texel_size);
    EXPECT_GE(b[2].texel_size, a[2].texel_size);
    EXPECT_FLOAT_EQ(a[2].far_distance, b[2].far_distance);
}

}  // namespace
}  // namespace engine::render
