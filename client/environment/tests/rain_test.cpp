// The rain field in a headless app: when it shows, how many streaks it draws by quality, where
// they stand and what culls them, and how the drift follows the wind.
#include "kovali/environment/rain.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include <engine/mesh/mesh_components.hpp>
#include <engine/render/visibility.hpp>

#include "kovali/environment/daylight.hpp"
#include "support/weather_app.hpp"

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
namespace render = engine::render;
using kovali::RenderQuality;
using namespace kovali::weather_visuals;
using weather_app::WeatherApp;

// Holds one headless app with weather switched on. A test edits the state, runs a frame and then
// reads back the rain field's visibility and mesh. The helpers keep nothing between calls, so each
// one reports the world as the last frame left it. Pass false for with_camera when a test places
// its own camera or needs none.
struct Rain {
    explicit Rain(RenderQuality quality = RenderQuality::medium, bool with_camera = true)
        : app(quality) {
        app.start();
        if (with_camera) {
            // Streak heights run from -8 to 20 relative to the camera, so at height 50 the lowest
            // top is at 42, too high for the ground to cull anything.
            app.camera({5, 50, -3});
        }
        app.state().weather = true;
    }
    const mesh::Mesh& rain_mesh() {
        const auto& handles = app.world().resource<WeatherMeshes>();
        return *app.store<mesh::Mesh>().get(handles.rain_mesh);
    }
    // A streak takes six vertices. A field with nothing to draw still holds one zero-size quad, so
    // the lowest count is 1, not 0.
    std::size_t streaks() { return rain_mesh().positions.size() / 6; }
    render::Visibility visibility() {
        for (const render::Visibility& v :
             ecs::Query<const render::Visibility&, ecs::With<RainField>>(app.world())) {
            return v;
        }
        // Without a rain field the answer is Inherited, which matches neither Hidden nor Visible
        // and so fails either expectation.
        return render::Visibility::Inherited;
    }
    WeatherApp app;
};

TEST(Rain, WithWeatherOffNothingShowsYetTheDriftFollowsTheWind) {
    Rain rain;
    rain.app.state().weather = false;
    rain.app.state().rain = 1.0F;
    rain.app.state().wind = {2.0F, 0.0F, -1.0F};
    rain.app.frame(0.5);
    EXPECT_EQ(rain.visibility(), render::Visibility::Hidden);
    EXPECT_EQ(rain.streaks(), 1u);
    for (const glm::vec3& p : rain.rain_mesh().positions) {
        EXPECT_EQ(p, glm::vec3(0.0F));
    }
    // Half a second of wind moves the drift by (2, -1) * 0.5 = (1, -0.5). The second part wraps at
    // 44 and becomes 43.5.
    EXPECT_FLOAT_EQ(rain.app.motion().rain_drift.x, 1.0F);
    EXPECT_FLOAT_EQ(rain.app.motion().rain_drift.y, 43.5F);
}

TEST(Rain, StreakCountFollowsAmountAndQuality) {
    struct Case {
        RenderQuality quality;
        float rain;
        bool visible;
        std::size_t streaks;
    };
    // Rain must exceed 0.02 to show. The count is cut down, not rounded: 0.021 * 650 = 13.65 gives
    // 13 streaks.
    const Case cases[] = {
        {RenderQuality::medium, 0.02F, false, 1}, {RenderQuality::medium, 0.021F, true, 13},
        {RenderQuality::low, 1.0F, true, 180},    {RenderQuality::medium, 1.0F, true, 650},
        {RenderQuality::high, 1.0F, true, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rain " << c.rain);
        Rain rain(c.quality);
        rain.app.state().rain = c.rain;
        rain.app.frame();
        EXPECT_EQ(rain.visibility(),
                  c.visible ? render::Visibility::Visible : render::Visibility::Hidden);
        // High above the ground with no shelters and no city, no streak is culled.
        EXPECT_EQ(rain.streaks(), c.streaks);
    }
    // Not-a-number fails every ordinary comparison and has no defined conversion to an integer, so
    // the count has to catch it as it does a negative amount.
    EXPECT_EQ(streak_count(std::nanf(""), RenderQuality::high), 0u);
    EXPECT_EQ(streak_count(-1.0F, RenderQuality::high), 0u);
}

TEST(Rain, DeepBelowTheGroundTheMeshHoldsOneEmptyQuad) {
    Rain rain(RenderQuality::high, false);
    rain.app.camera({0, -100, 0});
    rain.app.state().rain = 1.0F;
    rain.app.frame();
    // Visibility follows the rain amount, not the number of streaks left: tops between -108 and
    // -80 are all culled, yet the field stays visible.
    EXPECT_EQ(rain.visibility(), render::Visibility::Visible);
    ASSERT_EQ(rain.rain_mesh().positions.size(), 6u);
    for (const glm::vec3& p : rain.rain_mesh().positions) {
        EXPECT_EQ(p, glm::vec3(0.0F));
    }
}

TEST(Rain, NoStreakTopBelowTheLowestHeight) {
    Rain rain(RenderQuality::high, false);
    rain.app.camera({0, 1.0F, 0});
    rain.app.state().rain = 1.0F;
    for (int f = 0; f < 5; ++f) {
        rain.app.frame(0.37);
        const auto& positions = rain.rain_mesh().positions;
        // The two bounds prove that some streaks were kept and some of the 1200 culled. Without
        // both, the height check below could pass without testing the cull.
        ASSERT_GT(positions.size(), 6u);
        ASSERT_LT(positions.size(), 1200u * 6u);
        for (std::size_t v = 0; v < positions.size(); v += 6) {
            // The first vertex is the top less the right offset, which has no height here.
            ASSERT_GE(positions[v].y + 1.0F, lowest_streak_top);
        }
    }
}

TEST(Rain, StreakPlacesArePureAndStayInTheBox) {
    for (std::uint32_t i = 0; i < 2000; i += 7) {
        // The second drift lies just under the wrap width of 44, so adding it carries most streaks
        // over the edge of the box.
        for (const glm::vec2 drift : {glm::vec2(0.0F), glm::vec2(43.99F, 12.5F)}) {
            // The last two times are 25 hours and ten days in seconds, where a loss of precision
            // in the clock would show.
            for (const double t : {0.0, 1.5, 90000.0, 864000.0}) {
                const glm::vec3 p = streak_top(i, drift, t);
                EXPECT_EQ(p, streak_top(i, drift, t));
                ASSERT_GE(p.x, -22.0F);
                ASSERT_LT(p.x, 22.0F);
                ASSERT_GE(p.y, -8.0F);
                ASSERT_LT(p.y, 20.0F);
                ASSERT_GE(p.z, -22.0F);
                ASSERT_LT(p.z, 22.0F);
            }
        }
    }
    // The result lies in [0, size): a value below zero comes in from the top, and the size itself
    // becomes 0.
    EXPECT_EQ(wrap(-0.5F, 44.0F), 43.5F);
    EXPECT_EQ(wrap(44.0F, 44.0F), 0.0F);
}

TEST(Rain, AfterADayOfUptimeAStreakFallsByTheDoublePrecisionClock) {
    const std::uint32_t i = 17;
    const std::uint32_t a = i * 374761393U;
    // Near 90000 a float can only step by 1/128 s, about half of this 1/60 s frame, so the fall
    // must be worked out in double before it is narrowed.
    for (const double t : {90000.0, 90000.0 + 1.0 / 60.0}) {
        const double speed = 16.0 + 8.0 * static_cast<double>(hash_unit(a + 397355484U));
        double fall = static_cast<double>(hash_unit(a - 2048144777U)) * 28.0 - speed * t;
        fall = std::fmod(fall, 28.0);
        // std::fmod keeps the sign of its first argument, so a negative rest is raised by 28 into
        // the box height. Taking off 8 then puts the bottom of the box below the camera.
        if (fall < 0.0) {
            fall += 28.0;
        }
        EXPECT_FLOAT_EQ(streak_top(i, glm::vec2(0.0F), t).y, static_cast<float>(fall) - 8.0F);
    }
}

TEST(Rain, SheltersRoofsAndGroundCullStreaks) {
    // The box is a centre and half sizes: it covers 6 to 14 in x and z and reaches up to 10. That
    // is why 9.9 is culled and 10.1 kept, and why x = 14.5 is outside.
    const std::vector<city_scheduler::Box> roofs{{{10, 5, 10}, {4, 5, 4}}};
    EXPECT_TRUE(streak_kept({0, 3, 0}, 1.0F, roofs));
    EXPECT_FALSE(streak_kept({0, 0.05F, 0}, 1.0F, roofs));
    EXPECT_FALSE(streak_kept({0, 3, 0}, 0.19F, roofs));
    // The limit is inclusive: 0.2 keeps the streak and 0.19 drops it.
    EXPECT_TRUE(streak_kept({0, 3, 0}, 0.2F, roofs));
    EXPECT_FALSE(streak_kept({11, 9.9F, 8}, 1.0F, roofs));
    EXPECT_TRUE(streak_kept({11, 10.1F, 8}, 1.0F, roofs));
    EXPECT_TRUE(streak_kept({14.5F, 3, 10}, 1.0F, roofs));
    EXPECT_TRUE(streak_kept({11, 3, 8}, 1.0F, {}));
}

TEST(Rain, WithoutACameraNothingMoves) {
    Rain rain(RenderQuality::medium, false);
    rain.app.state().rain = 1.0F;
    rain.app.state().wind = {5.0F, 0.0F, 5.0F};
    rain.app.frame(1.0);
    // With a camera, one second of this wind would have moved the drift to (5, 5).
    EXPECT_EQ(rain.app.motion().rain_drift, glm::vec2(0.0F));
    EXPECT_EQ(rain.visibility(), render::Visibility::Hidden);
}

TEST(Rain, TheFieldFollowsTheCameraAndGlowsWithTheSky) {
    Rain rain;
    rain.app.state().rain = 0.5F;
    rain.app.state().atmospheric_lighting = true;
    rain.app.frame();
    for (const auto& t :
         ecs::Query<const engine::transform::Transform&, ecs::With<RainField>>(rain.app.world())) {
        EXPECT_EQ(t.translation, glm::vec3(5, 50, -3));
    }
    const auto& handles = rain.app.world().resource<WeatherMeshes>();
    const float l = kovali::daylight::sky_luminance(rain.app.state()) * 0.35F + 2.5F;
    // The comparison is exact, so the expected glow must be computed with the same float steps as
    // the material's.
    EXPECT_EQ(rain.app.store<mesh::StandardMaterial>().get(handles.rain_material)->emissive,
              glm::vec3(0.7F * l, 0.85F * l, l));
}

}  // namespace
