// Cascade splits follow the light's settings: count, distances, first bound.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/cascades.hpp>

namespace engine::render {
namespace {

// Fits cascades to a camera and a light, then checks the fitted bounds, the texel sizes and the
// mask of maps to draw again. The first two tests call fit_cascades directly and compare
// distances. The last one fits the same light from several camera poses and hands pairs of fits,
// one as wanted and one as held, to cascades_to_draw. Its answer is a bit mask in which bit i
// stands for cascade i.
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
    // The case with a shadow distance of 5000 is cut to this plane, so its last cascade must end
    // at 1000.
    camera.far_plane = 1000.0F;
    for (const Case& c : cases) {
        const auto cascades = fit_cascades(camera, 1.6F, c.light, 1024);
        // A wrong count ends the test here, because the lines below index the result and call
        // back() on it.
        ASSERT_EQ(cascades.size(), c.count) << c.name;
        for (std::size_t i = 0; i < c.far_bounds.size(); ++i) {
            EXPECT_FLOAT_EQ(cascades[i].far_distance, c.far_bounds[i]) << c.name;
        }
        EXPECT_FLOAT_EQ(cascades.back().far_distance,
                        std::min(c.light.shadow_distance, camera.far_plane))
            << c.name;
        // Starts at 1 so that each cascade has one before it; a single cascade skips the loop.
        for (std::size_t i = 1; i < cascades.size(); ++i) {
            EXPECT_GT(cascades[i].far_distance, cascades[i - 1].far_distance) << c.name;
            // Farther cascades cover more ground per texel.
            EXPECT_GT(cascades[i].texel_size, cascades[i - 1].texel_size) << c.name;
        }
    }
    // The table checks only count, last bound and growth for this light, so the first bound of 5
    // is checked by itself.
    DirectionalLight fixed{.cascades = 3, .shadow_distance = 90, .first_cascade_far_bound = 5};
    EXPECT_FLOAT_EQ(fit_cascades(camera, 1.6F, fixed, 1024)[0].far_distance, 5.0F);
    // The bound of 40 lies past the shadow distance of 20. The strict comparison rejects both
    // using it as given and clamping it to 20, which would leave the second cascade no depth.
    DirectionalLight ignored{.cascades = 2, .shadow_distance = 20, .first_cascade_far_bound = 40};
    EXPECT_LT(fit_cascades(camera, 1.6F, ignored, 1024)[0].far_distance, 20.0F);
}

TEST(Cascades, OverlapWidensTheLaterCascades) {
    Camera camera;
    DirectionalLight tight{.cascades = 3, .shadow_distance = 60, .cascade_overlap = 0.0F};
    // Copied so that the overlap is the only difference between the two fits.
    DirectionalLight wide = tight;
    wide.cascade_overlap = 0.8F;
    const auto a = fit_cascades(camera, 1.0F, tight, 1024);
    const auto b = fit_cascades(camera, 1.0F, wide, 1024);
    // No cascade comes before the first, so the overlap leaves its texels as they were.
    EXPECT_FLOAT_EQ(a[0].texel_size, b[0].texel_size);
    EXPECT_GE(b[2].texel_size, a[2].texel_size);
    // The overlap must not move where the last cascade ends.
    EXPECT_FLOAT_EQ(a[2].far_distance, b[2].far_distance);
}

// A map drawn for an earlier frame is kept while it still covers its slice along the same
// light and shows the same casters; the first cascade is drawn every frame, and of the later
// ones whose casters moved, one a frame by turns.
TEST(Cascades, MapsAreKeptWhileTheyStillShowTheirSlices) {
    const DirectionalLight light{.direction = glm::normalize(glm::vec3(1, -2, 0.5F)),
                                 .cascades = 3,
                                 .shadow_distance = 200,
                                 .first_cascade_far_bound = 20};
    Camera camera;
    // Moves the shared camera but returns the cascades by value, so earlier fits such as before
    // stay as they were.
    auto placed = [&](glm::vec3 eye, glm::vec3 towards, const DirectionalLight& along) {
        camera.view = glm::lookAt(eye, eye + towards, glm::vec3(0, 1, 0));
        return fit_cascades(camera, 1.6F, along, 2048);
    };
    const auto before = placed({0, 2, 0}, {0, 0, -1}, light);
    auto moved = before;
    for (Cascade& c : moved) {
        // Only poses differs from before; the slices are the same, so a redraw can come only from
        // the casters.
        c.poses = 7;
    }
    auto one_more = before;
    one_more[2].casters = 3;
    DirectionalLight turned = light;
    // A slight turn, 0.5 to 0.52 in z before normalizing, already makes the held maps unusable.
    turned.direction = glm::normalize(glm::vec3(1, -2, 0.52F));
    struct Case {
        const char* name;
        std::vector<Cascade> fitted;
        std::vector<Cascade> held;
        // Chooses among the later cascades whose casters changed: with 1 and 2 both changed, turn
        // 0 gives 0b011 and turn 1 gives 0b101.
        std::uint32_t turn;
        std::uint32_t expected;
    };
    // Taking turns applies only to changed casters. Where a held map no longer covers its slice or
    // the light turned, waiting would show wrong shadows, so such maps are all drawn at once:
    // 0b111.
    const Case cases[] = {
        {"nothing held yet", before, std::vector<Cascade>(4), 0, 0b111},
        {"nothing changed", before, before, 0, 0b001},
        {"casters moved, first turn", moved, before, 0, 0b011},
        {"casters moved, next turn", moved, before, 1, 0b101},
        {"a caster more", one_more, before, 1, 0b101},
        {"a step forward keeps the later maps", placed({0, 2, -0.5F}, {0, 0, -1}, light), before, 0,
         0b001},
        {"a long way off draws them all", placed({0, 2, -40}, {0, 0, -1}, light), before, 0, 0b111},
        {"a turn about keeps none of them", placed({0, 2, 0}, {0, 0, 1}, light), before, 0, 0b111},
        {"a turned light draws them all", placed({0, 2, 0}, {0, 0, -1}, turned), before, 0, 0b111},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cascades_to_draw(c.fitted, c.held, c.turn), c.expected) << c.name;
    }
    // The later maps reach beyond their slices; the first is fitted tight.
    for (std::size_t i = 1; i < before.size(); ++i) {
        // This margin is what lets a half-unit step forward keep the later maps.
        EXPECT_GT(before[i].map_radius, before[i].slice_radius) << i;
    }
    // A default cascade stands for a map not drawn yet and must cover nothing, or an empty map
    // would be kept.
    EXPECT_FALSE(still_covers(Cascade{}, before[1]));
}

}  // namespace
}  // namespace engine::render
