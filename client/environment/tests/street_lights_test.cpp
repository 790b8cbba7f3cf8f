// Street lamps by the hour in a headless app: how bright each lamp is, and which lamps cast
// shadows by darkness, render quality and distance from the camera.
#include "kovali/environment/street_lights.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "kovali/city/glow_rules.hpp"
#include "support/weather_app.hpp"

namespace {

namespace ecs = engine::ecs;
namespace render = engine::render;
using city_stream::StreetLight;
using engine::transform::Transform;
using kovali::RenderQuality;
using weather_app::WeatherApp;

// The rated output given to every test lamp; expected intensities are written as multiples of it.
constexpr float lumens = 3000.0F;

// Starts an app without a camera, so each test decides where the viewer stands, or leaves the
// camera out. Lamps are spawned next, then the hour is set and a frame run before light() is read.
struct Lamps {
    explicit Lamps(RenderQuality quality) : app(quality) { app.start(); }
    ecs::Entity lamp(glm::vec3 at) {
        // The rated value is kept in StreetLight, apart from the light's intensity, which a frame
        // rewrites: 3000 * 0.04 = 120 by day and 3000 * 4.44 = 13320 at midnight.
        return app.world().spawn(StreetLight{lumens}, render::PointLight{.intensity = lumens},
                                 Transform::from_translation(at));
    }
    const render::PointLight& light(ecs::Entity e) {
        return *app.world().get<render::PointLight>(e);
    }
    WeatherApp app;
};

// The last evening hour whose lamp factor is at most the value; the next float is above it.
float last_hour_with_night_at_most(float target) {
    // The search needs the factor to be at most the target at hour 14, above it at hour 18, and
    // rising in between.
    float lo = 14.0F;
    float hi = 18.0F;
    // Stops once the two hours are neighbouring floats, since no midpoint is left between them.
    // About 22 halvings are enough here, so the 200 is only a limit.
    for (int i = 0; i < 200 && std::nextafter(lo, hi) != hi; ++i) {
        // lo always stays on the side at or below the target and hi on the side above it, so lo is
        // the answer at the end.
        const float mid = 0.5F * (lo + hi);
        (kovali::city_glow::lamp_night(mid) <= target ? lo : hi) = mid;
    }
    return lo;
}

TEST(StreetLights, ByDayEveryLampShinesAtFourPercentWithoutShadows) {
    Lamps lamps(RenderQuality::high);
    lamps.app.camera({0, 2, 0});
    const auto near = lamps.lamp({3, 4, 0});
    const auto far = lamps.lamp({20, 4, 0});
    lamps.app.state().hour = 12.0F;
    lamps.app.frame();
    for (const auto e : {near, far}) {
        EXPECT_FLOAT_EQ(lamps.light(e).intensity, lumens * 0.04F);
        // The near lamp is only about 3.6 m away at high quality, so daylight alone rules out its
        // shadows.
        EXPECT_FALSE(lamps.light(e).shadows);
        EXPECT_FALSE(lamps.light(e).contact_shadows);
        EXPECT_TRUE(lamps.light(e).soft_shadows);
        EXPECT_FLOAT_EQ(lamps.light(e).radius, 0.18F);
    }
}

TEST(StreetLights, AtMidnightTheLampsShineFullyAndTheNearestCastsShadows) {
    Lamps lamps(RenderQuality::medium);
    lamps.app.camera({0, 2, 0});
    const auto near = lamps.lamp({3, 4, 0});
    const auto far = lamps.lamp({20, 4, 0});
    lamps.app.state().hour = 0.0F;
    lamps.app.frame();
    EXPECT_FLOAT_EQ(lamps.light(near).intensity, lumens * 4.44F);
    EXPECT_FLOAT_EQ(lamps.light(far).intensity, lumens * 4.44F);
    EXPECT_TRUE(lamps.light(near).shadows);
    EXPECT_TRUE(lamps.light(near).contact_shadows);
    // At about 20 m this lamp is within range, but medium quality gives shadows to one lamp only.
    EXPECT_FALSE(lamps.light(far).shadows);
}

TEST(StreetLights, ShadowsNeedMoreDarknessThanTheThreshold) {
    const float at = last_hour_with_night_at_most(0.2F);
    // One float step later is the smallest change of hour that can cross the threshold, which
    // shows that 0.2 itself is not enough.
    const float after = std::nextafter(at, 24.0F);
    ASSERT_LE(kovali::city_glow::lamp_night(at), 0.2F);
    ASSERT_GT(kovali::city_glow::lamp_night(after), 0.2F);
    Lamps lamps(RenderQuality::high);
    lamps.app.camera({0, 2, 0});
    const auto lamp = lamps.lamp({3, 4, 0});
    lamps.app.state().hour = at;
    lamps.app.frame();
    EXPECT_FALSE(lamps.light(lamp).shadows);
    lamps.app.state().hour = after;
    lamps.app.frame();
    EXPECT_TRUE(lamps.light(lamp).shadows);
}

TEST(StreetLights, ShadowedLampsFollowQualityAndDistance) {
    struct Case {
        const char* name;
        RenderQuality quality;
        float first;
        float second;
        bool first_shadowed;
        bool second_shadowed;
    };
    // The range is strictly below 35 m: a lamp at exactly 35 gets no shadows even as the nearest.
    // At high quality the lamp at 40 m loses by distance, as two lamps may be shadowed.
    const Case cases[] = {
        {"low quality never", RenderQuality::low, 5, 6, false, false},
        {"medium the nearest", RenderQuality::medium, 6, 5, false, true},
        {"high both near ones", RenderQuality::high, 5, 6, true, true},
        {"high, 10 m and 40 m", RenderQuality::high, 10, 40, true, false},
        {"nearest at exactly 35 m", RenderQuality::high, 35, 50, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lamps lamps(c.quality);
        // With the camera at the origin and each lamp on an axis, the coordinate is the distance.
        lamps.app.camera({0, 0, 0});
        const auto first = lamps.lamp({c.first, 0, 0});
        const auto second = lamps.lamp({0, 0, c.second});
        lamps.lamp({0, 0, 60});
        lamps.app.state().hour = 23.0F;
        lamps.app.frame();
        EXPECT_EQ(lamps.light(first).shadows, c.first_shadowed);
        EXPECT_EQ(lamps.light(second).shadows, c.second_shadowed);
    }
}

TEST(StreetLights, TiesGoToTheLampMetFirstAndWithoutCameraTheOriginCounts) {
    Lamps lamps(RenderQuality::medium);
    // Both lamps are exactly 8 m from the origin, and medium quality has one place, so a later
    // lamp must be strictly nearer to take it.
    const auto first = lamps.lamp({8, 0, 0});
    const auto second = lamps.lamp({-8, 0, 0});
    const auto far = lamps.lamp({30, 0, 0});
    lamps.app.state().hour = 23.0F;
    lamps.app.frame();
    EXPECT_TRUE(lamps.light(first).shadows);
    EXPECT_FALSE(lamps.light(second).shadows);
    // At 30 m this lamp is in range of the origin and loses only because nearer ones exist.
    EXPECT_FALSE(lamps.light(far).shadows);
}

}  // namespace
