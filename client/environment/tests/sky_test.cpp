// The sky module on the ECS: which render features each main camera gets for the
// atmospheric-lighting switch and the render quality, the portrait camera's own light, and the
// lights, exposure and fog by the hour.
#include "kovali/environment/sky.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include <engine/mesh/standard_material.hpp>

#include "kovali/environment/daylight.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
using engine::transform::Transform;
using kovali::EnvironmentState;
using kovali::RenderQuality;
using namespace kovali::sky;

// Runs the sky plugin in a bare app whose clock moves only when a test calls frame(). start() must
// come first, because it inserts the resources, adds the plugin and spawns the main camera that
// most tests inspect. Tests then change the environment state or the camera's components, run a
// frame and read the world again.
class Sky : public testing::Test {
  protected:
    void start(RenderQuality quality, bool atmos) {
        kovali::Config config;
        config.render_quality = quality;
        // The settings, lights, clock and environment state go in before the plugin, so they are
        // there both while it builds and on its first frame.
        app.insert_resource(kovali::Settings(config));
        app.insert_resource(render::AmbientLight{});
        app.insert_resource(render::ClearColor{});
        app.insert_resource(engine::time::Time{});
        EnvironmentState state;
        state.atmospheric_lighting = atmos;
        app.insert_resource(state);
        app.add_plugins(EnvironmentPlugin{});
        camera = spawn_camera();
    }
    ecs::Entity spawn_camera() {
        // The haze test relies on this position: its box must take over x = 10 and z = -7.
        return world().spawn(render::Camera{}, Transform::from_xyz(10.0F, 2.0F, -7.0F));
    }
    // Moves the clock before the update, so the systems see the new time step in the same frame.
    // The return type is void because ASSERT_TRUE requires it.
    void frame(float seconds = 1.0F / 60.0F) {
        world().get_resource_mut<engine::time::Time>()->advance_by(
            std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::duration<float>(seconds)));
        auto updated = app.update();
        ASSERT_TRUE(updated) << updated.error();
    }
    EnvironmentState& state() { return *world().get_resource_mut<EnvironmentState>(); }
    ecs::World& world() { return app.world(); }
    template <class C>
    bool has(ecs::Entity e) {
        // A null pointer from get() means the entity lacks the component.
        return world().get<C>(e) != nullptr;
    }
    template <class C>
    int count() {
        int n = 0;
        for (auto c : ecs::Query<const C&>(world())) {
            (void)c;
            ++n;
        }
        return n;
    }
    // The argument serves only to name the component type. The first match is returned, so this
    // suits markers carried by a single entity; without a match the result is a default entity.
    ecs::Entity only_with(auto marker) {
        using M = decltype(marker);
        for (auto [entity, m] : ecs::Query<ecs::Entity, const M&>(world())) {
            (void)m;
            return entity;
        }
        return ecs::Entity{};
    }
    // Throws when no light has the role, which GoogleTest reports as a failure of the test. The
    // result refers to the component in the world, and tests fetch it again after each frame.
    const render::DirectionalLight& light(CelestialRole role) {
        for (auto [c, l] :
             ecs::Query<const CelestialLight&, const render::DirectionalLight&>(world())) {
            if (c.role == role) {
                return l;
            }
        }
        throw std::runtime_error("no such light");
    }
    const Transform& light_place(CelestialRole role) {
        for (auto [c, t] : ecs::Query<const CelestialLight&, const Transform&>(world())) {
            if (c.role == role) {
                return t;
            }
        }
        throw std::runtime_error("no such light");
    }

    engine::app::App app;
    ecs::Entity camera;
};

TEST_F(Sky, LowQualityWithAtmosphereHasTheLowTablesAndFourSamples) {
    start(RenderQuality::low, true);
    frame();
    const auto* settings = world().get<render::AtmosphereSettings>(camera);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->sky_view_size, glm::uvec2(200, 100));
    EXPECT_EQ(settings->aerial_view_size, glm::uvec3(16, 16, 16));
    EXPECT_EQ(settings->multiscattering_directions, 32U);
    // Low quality smooths edges with four samples per pixel. High quality uses one sample and
    // temporal anti-aliasing instead.
    EXPECT_EQ(world().get<render::Msaa>(camera)->samples, 4U);
    EXPECT_EQ(world().get<render::Camera>(camera)->tonemapping, render::Tonemapping::AcesFitted);
    EXPECT_TRUE(has<render::Exposure>(camera));
    EXPECT_FALSE(has<render::Bloom>(camera));
    EXPECT_FALSE(has<render::ScreenSpaceAmbientOcclusion>(camera));
    EXPECT_FALSE(has<render::AutoExposure>(camera));
    EXPECT_EQ(count<render::FogVolume>(), 0);
    EXPECT_EQ(count<SkyProbe>(), 1);
    // The probe's map is 128 at low and medium quality and 256 at high.
    EXPECT_EQ(world().get<render::AtmosphereEnvironmentMap>(only_with(SkyProbe{}))->size, 128U);
    // The atmosphere belongs to the planet entity, while each camera carries only its settings for
    // drawing it.
    EXPECT_TRUE(has<render::Atmosphere>(only_with(PlanetSky{})));
}

TEST_F(Sky, HighQualityWithAtmosphereHasEveryFeature) {
    start(RenderQuality::high, true);
    frame();
    EXPECT_EQ(world().get<render::AtmosphereSettings>(camera)->sky_view_size, glm::uvec2(400, 200));
    EXPECT_EQ(world().get<render::Bloom>(camera)->max_mip_dimension, 512U);
    EXPECT_EQ(world().get<render::Msaa>(camera)->samples, 1U);
    EXPECT_TRUE(has<render::ScreenSpaceAmbientOcclusion>(camera));
    EXPECT_TRUE(has<render::TemporalAntiAliasing>(camera));
    EXPECT_TRUE(has<render::ContactShadows>(camera));
    EXPECT_EQ(world().get<render::ScreenSpaceReflections>(camera)->linear_steps, 24U);
    EXPECT_TRUE(has<render::ColorGrading>(camera));
    EXPECT_TRUE(has<render::VolumetricFog>(camera));
    EXPECT_TRUE(has<render::DepthPrepass>(camera));
    EXPECT_TRUE(has<render::NormalPrepass>(camera));
    const auto* exposure = world().get<render::AutoExposure>(camera);
    ASSERT_NE(exposure, nullptr);
    // The curve stops one short of its input at both ends, -16 giving -15 and 8 giving 7, and
    // leaves 0 unchanged.
    EXPECT_FLOAT_EQ(exposure->compensation.at(-16.0F), -15.0F);
    EXPECT_FLOAT_EQ(exposure->compensation.at(0.0F), 0.0F);
    EXPECT_FLOAT_EQ(exposure->compensation.at(8.0F), 7.0F);
    EXPECT_EQ(count<render::FogVolume>(), 1);
    // All three lights must be marked, since the key light may stand for either the sun or the
    // moon.
    for (auto role : {CelestialRole::Sun, CelestialRole::Moon, CelestialRole::Key}) {
        EXPECT_TRUE(light(role).volumetric);
    }
    // The probe records the quality it was made for as a number, with 2 for high.
    EXPECT_EQ(world().get<SkyProbe>(only_with(SkyProbe{}))->quality, 2);
    EXPECT_EQ(world().get<render::AtmosphereEnvironmentMap>(only_with(SkyProbe{}))->size, 256U);
}

TEST_F(Sky, HighQualityWithoutAtmosphereHasNoSkyNoToneMappingButThePrepass) {
    start(RenderQuality::high, false);
    frame();
    EXPECT_FALSE(has<render::Atmosphere>(only_with(PlanetSky{})));
    EXPECT_EQ(count<SkyProbe>(), 0);
    EXPECT_EQ(count<render::FogVolume>(), 0);
    EXPECT_EQ(world().get<render::Camera>(camera)->tonemapping, render::Tonemapping::None);
    // The depth prepass and the single sample depend on quality alone, so they stay when the
    // atmosphere is off. The sky, probe, fog volume and tone mapping all go with it.
    EXPECT_TRUE(has<render::DepthPrepass>(camera));
    EXPECT_EQ(world().get<render::Msaa>(camera)->samples, 1U);
    EXPECT_FALSE(has<render::AtmosphereSettings>(camera));
    EXPECT_FALSE(light(CelestialRole::Sun).volumetric);
}

TEST_F(Sky, SwitchingTheAtmosphereReplacesTheProbeAndReconfiguresOncePerSwitch) {
    start(RenderQuality::medium, true);
    frame();
    // Kept so that the probe made after switching off and on can be told apart from this one.
    const ecs::Entity first_probe = only_with(SkyProbe{});
    // A changed bloom survives the frames in which nothing switched.
    world().get_mut<render::Bloom>(camera)->intensity = 0.5F;
    // Configuring the camera again would write its own bloom over the 0.5 set by hand, so the
    // value surviving shows that a frame without a switch leaves the camera alone.
    frame();
    EXPECT_FLOAT_EQ(world().get<render::Bloom>(camera)->intensity, 0.5F) << "configured twice";

    state().atmospheric_lighting = false;
    frame();
    EXPECT_EQ(count<SkyProbe>(), 0);
    EXPECT_FALSE(has<render::Bloom>(camera));
    // The same check with the atmosphere off: configuring removes bloom in this state, so one
    // added by hand lasts only if no second pass runs.
    world().insert(camera, render::Bloom{});
    frame();
    EXPECT_TRUE(has<render::Bloom>(camera)) << "configured again without a switch";

    state().atmospheric_lighting = true;
    frame();
    ASSERT_EQ(count<SkyProbe>(), 1);
    EXPECT_NE(only_with(SkyProbe{}), first_probe);
    // After the switch the bloom stands at the configured 0.1, and the 0.5 set earlier has not
    // come back.
    EXPECT_FLOAT_EQ(world().get<render::Bloom>(camera)->intensity, 0.1F);
}

TEST_F(Sky, TheCamerasTakeTheOneProbeMapOnceAndNotFromTwoProbes) {
    start(RenderQuality::medium, true);
    const ecs::Entity portrait =
        world().spawn(render::Camera{}, Transform{}, kovali::PortraitCamera{});
    // The first frame makes the probe and the second leaves time for its map to reach the camera.
    frame();
    frame();
    const auto* taken = world().get<render::AtmosphereEnvironmentMap>(camera);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->size, 128U);
    // The portrait camera has its own light and must not pick up the sky's.
    EXPECT_FALSE(has<render::AtmosphereEnvironmentMap>(portrait));
    // Already the probe's: copied once, not again, so a change made to the camera's copy stays.
    world().get_mut<render::AtmosphereEnvironmentMap>(camera)->intensity = 0.5F;
    frame();
    // A changed intensity does not make the map count as a different one, while a changed size
    // does, as the next step shows.
    EXPECT_FLOAT_EQ(world().get<render::AtmosphereEnvironmentMap>(camera)->intensity, 0.5F);
    // Another map on the camera is replaced by the probe's.
    world().get_mut<render::AtmosphereEnvironmentMap>(camera)->size = 32;
    frame();
    EXPECT_EQ(world().get<render::AtmosphereEnvironmentMap>(camera)->size, 128U);

    // A second probe with a map of its own: nothing is copied.
    world().spawn(SkyProbe{1}, render::AtmosphereEnvironmentMap{.size = 64, .intensity = 2.0F});
    // Size 32 is the marker here. With one probe the next frame turned it back to 128; with two
    // there is no single source, so it must stay 32.
    world().get_mut<render::AtmosphereEnvironmentMap>(camera)->size = 32;
    frame();
    EXPECT_EQ(world().get<render::AtmosphereEnvironmentMap>(camera)->size, 32U);

    // Without atmospheric lighting the probes go and the camera keeps no sky map.
    state().atmospheric_lighting = false;
    // Two frames again: the probes may go in the first and the camera's map only in the second.
    frame();
    frame();
    EXPECT_FALSE(has<render::AtmosphereEnvironmentMap>(camera));
}

TEST_F(Sky, ALaterCameraIsConfiguredAndThePortraitNeverIs) {
    start(RenderQuality::medium, true);
    frame();
    // This camera appears after the first configuration, so the plugin has to notice new cameras
    // and not only a switch of the atmosphere.
    const ecs::Entity later = spawn_camera();
    const ecs::Entity portrait =
        world().spawn(render::Camera{}, Transform{}, kovali::PortraitCamera{});
    frame();
    // ViewEnvironment is found on a configured camera and must be absent from the portrait one.
    EXPECT_TRUE(has<ViewEnvironment>(later));
    EXPECT_TRUE(has<render::Bloom>(later));
    EXPECT_FALSE(has<ViewEnvironment>(portrait));
    EXPECT_FALSE(has<render::Exposure>(portrait));
    // This is a component on the camera itself, separate from the AmbientLight resource that
    // changes with the hour.
    const auto* ambient = world().get<render::AmbientLight>(portrait);
    ASSERT_NE(ambient, nullptr);
    EXPECT_FLOAT_EQ(ambient->brightness, 20.0F);
    EXPECT_EQ(ambient->color, glm::vec3(1.0F));
}

TEST_F(Sky, SunShadowsOnlyAboveTheHorizonMargin) {
    start(RenderQuality::low, true);
    // Hour for a sun height h: 0.8 sin t = h.
    const auto hour_of_height = [](float h) {
        // Inverts the height formula, with t running once round in 24 hours from hour 6. Height 0
        // gives hour 6, and height -0.3 gives asin(-0.375), about -0.384, so roughly hour 4.53.
        return 6.0F + std::asin(h / 0.8F) / (2.0F * std::numbers::pi_v<float>)*24.0F;
    };
    struct Case {
        float height;
        bool shadows;
    };
    // 0.014 and 0.016 enclose the margin closely: a sun just above the horizon still casts no
    // shadows.
    for (const Case c :
         {Case{0.014F, false}, Case{0.016F, true}, Case{-0.3F, false}, Case{0.8F, true}}) {
        // The top height is set as hour 12 directly, so no rounding in the arcsine can shift it.
        // The comparison is exact because both sides are the same literal.
        state().hour = c.height == 0.8F ? 12.0F : hour_of_height(c.height);
        frame();
        EXPECT_EQ(light(CelestialRole::Sun).shadows, c.shadows) << c.height;
    }
}

TEST_F(Sky, FixedNoonRotationOnlyAtExactlyTwelveWithBothFlagsOff) {
    start(RenderQuality::low, false);
    // The right-hand factor acts first: a turn of -0.5 about y, then a tilt of -0.9 about x. The
    // light then shines along about (0.48, -0.69, -0.55), so downwards.
    const glm::quat fixed =
        glm::angleAxis(-0.9F, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.5F, glm::vec3(0, 1, 0));
    // A light shines along its local -z axis.
    const auto forward = [](const Transform& t) { return t.rotation * glm::vec3(0, 0, -1); };
    state().hour = 12.0F;
    frame();
    for (auto role : {CelestialRole::Sun, CelestialRole::Key}) {
        const glm::vec3 got = forward(light_place(role));
        const glm::vec3 want = fixed * glm::vec3(0, 0, -1);
        EXPECT_NEAR(glm::distance(got, want), 0.0F, 1e-5F);
    }
    // Only 3.6 seconds past noon, yet the fixed rotation is already gone, because the hour must
    // equal 12 exactly.
    state().hour = 12.001F;
    frame();
    const glm::vec3 shines = forward(light_place(CelestialRole::Sun));
    // sun_direction points towards the sun, so the light travels the opposite way.
    EXPECT_NEAR(glm::distance(shines, -kovali::daylight::sun_direction(12.001F)), 0.0F, 1e-4F);
    state().hour = 12.0F;
    // At exactly twelve again, the day-night flag alone is enough to bring the computed sun back.
    state().day_night = true;
    frame();
    EXPECT_NEAR(glm::distance(forward(light_place(CelestialRole::Sun)),
                              -kovali::daylight::sun_direction(12.0F)),
                0.0F, 1e-4F);
}

TEST_F(Sky, KeyLightFollowsTheSunByDayAndTheMoonByNight) {
    start(RenderQuality::low, true);
    const auto shines_from = [&](CelestialRole role) {
        return -(light_place(role).rotation * glm::vec3(0, 0, -1));
    };
    for (float hour : {9.0F, 12.0F, 15.0F, 0.0F, 3.0F, 21.0F}) {
        state().hour = hour;
        frame();
        const float e = kovali::daylight::sun_direction(hour).y;
        // The argument goes from 0 to 1 as the sun rises from -0.13 to 0.45. The hours tested lie
        // well outside that band, about 1.2 at hour 9 and -0.75 at hour 21, so none is near the
        // change at 0.2.
        const float day = kovali::daylight::smooth((e + 0.13F) / 0.58F);
        const glm::vec3 want = day > 0.2F ? kovali::daylight::sun_direction(hour)
                                          : kovali::daylight::moon_direction(hour);
        EXPECT_NEAR(glm::distance(shines_from(CelestialRole::Key), want), 0.0F, 1e-4F) << hour;
        // The moon light keeps to the moon at all these hours, even while the key light follows
        // the sun.
        EXPECT_NEAR(
            glm::distance(shines_from(CelestialRole::Moon), kovali::daylight::moon_direction(hour)),
            0.0F, 1e-4F);
    }
}

TEST_F(Sky, ClearColourAndAmbientLight) {
    start(RenderQuality::low, true);
    state().hour = 6.0F;
    frame();
    // With the atmosphere on, the sky is drawn over the background, so the clear colour is plain
    // black whatever the hour.
    EXPECT_EQ(world().get_resource<render::ClearColor>()->srgb, glm::vec4(0, 0, 0, 1));
    state().atmospheric_lighting = false;
    frame();
    // Hour 6: sun height 0, day = smooth(0.13 / 0.58).
    const float day = kovali::daylight::smooth(0.13F / 0.58F);
    const glm::vec4 clear = world().get_resource<render::ClearColor>()->srgb;
    // Each channel runs from a night value to a day value: red from 0.018 to 0.43, green from
    // 0.025 to 0.62 and blue from 0.055 to 0.78.
    EXPECT_NEAR(clear.r, 0.018F + 0.412F * day, 1e-5F);
    EXPECT_NEAR(clear.g, 0.025F + 0.595F * day, 1e-5F);
    EXPECT_NEAR(clear.b, 0.055F + 0.725F * day, 1e-5F);
    for (float hour : {0.0F, 6.0F, 12.0F, 18.5F}) {
        state().hour = hour;
        frame();
        const auto* ambient = world().get_resource<render::AmbientLight>();
        const glm::vec3 c = ambient->color;
        // The ambient colour is scaled to a luminance of 1 with the Rec. 709 weights. The
        // brightness therefore carries all the strength, and a change of tint does not change it.
        EXPECT_NEAR(0.2126F * c.r + 0.7152F * c.g + 0.0722F * c.b, 1.0F, 1e-4F) << hour;
        EXPECT_GT(ambient->brightness, 0.0F);
    }
}

TEST_F(Sky, ExposureEasesAndALongFrameCountsAsATenth) {
    start(RenderQuality::low, true);
    state().hour = 12.0F;
    frame();
    auto ev = [&] { return world().get<render::Exposure>(camera)->ev100; };
    const float target = kovali::daylight::exposure_target(state());
    // Both runs start from 0, so their results differ only by the length of the step.
    world().get_mut<render::Exposure>(camera)->ev100 = 0.0F;
    frame(2.0F);
    const float long_step = ev();
    world().get_mut<render::Exposure>(camera)->ev100 = 0.0F;
    frame(0.1F);
    EXPECT_FLOAT_EQ(ev(), long_step);
    // A step capped at 0.1 s gives the exponent -0.18, a rate of 1.8 per second, and covers about
    // 16.5 % of the way. Uncapped, 2 s would have covered about 97 %.
    EXPECT_NEAR(long_step, target * (1.0F - std::exp(-0.18F)), 1e-4F);
}

TEST_F(Sky, FogByAtmosphereAndRainAndTheHazeAboveTheCamera) {
    start(RenderQuality::high, true);
    state().hour = 12.0F;
    state().weather = true;
    state().rain = 0.5F;
    frame();
    frame();
    const render::DistanceFog& fog = world().get<render::Camera>(camera)->fog;
    EXPECT_EQ(fog.falloff, render::FogFalloff::Exponential);
    // The first number is the clear-weather density and the second is what rain at 0.5 adds.
    EXPECT_NEAR(fog.density, 0.000015F + 0.0007F, 1e-7F);
    EXPECT_FLOAT_EQ(fog.directional_light_exponent, 12.0F);

    const ecs::Entity haze = only_with(LocalHaze{});
    const Transform& box = *world().get<Transform>(haze);
    // The box takes x and z from the camera, while its centre lies at height 35, far above the
    // camera's 2.
    EXPECT_EQ(box.translation, glm::vec3(10.0F, 35.0F, -7.0F));
    EXPECT_EQ(box.scale, glm::vec3(280.0F, 100.0F, 280.0F));
    EXPECT_NEAR(world().get<render::FogVolume>(haze)->density_factor, 0.0008F + 0.0015F, 1e-7F);

    state().atmospheric_lighting = false;
    frame();
    // Fetched again because the switch changes the kind of fog. Linear fog is set by two distances
    // instead of a density.
    const render::DistanceFog& linear = world().get<render::Camera>(camera)->fog;
    EXPECT_EQ(linear.falloff, render::FogFalloff::Linear);
    // Rain at 0.5 pulls the fog closer, and its start by the larger share: 1400 * 0.54 = 756 and
    // 2400 * 0.59 = 1416.
    EXPECT_NEAR(linear.start, 1400.0F * (1.0F - 0.46F), 1e-2F);
    EXPECT_NEAR(linear.end, 2400.0F * (1.0F - 0.41F), 1e-2F);
    EXPECT_GT(linear.directional_light_color.a, 0.0F);

    // No rain: the clear colour by night, blended towards the day's haze colour by day.
    state().rain = 0.0F;
    state().hour = 0.0F;
    frame();
    const glm::vec4 night_clear = world().get_resource<render::ClearColor>()->srgb;
    const glm::vec3 night = world().get<render::Camera>(camera)->fog.color;
    // The clear colour is stored as sRGB and the fog colour as linear, so it has to be converted
    // first. The difference is large: a blue of 0.055 becomes about 0.0044.
    EXPECT_NEAR(night.b, engine::mesh::srgb(0, 0, night_clear.b).b, 1e-4F);
    // By night the fog has no glow towards the sun, so even its alpha is zero.
    EXPECT_EQ(world().get<render::Camera>(camera)->fog.directional_light_color, glm::vec4(0.0F));
    state().hour = 12.0F;
    frame();
    const glm::vec3 noon = world().get<render::Camera>(camera)->fog.color;
    // The noon clear colour's red of 0.43 is only about 0.155 in linear terms, so 0.462 shows how
    // far the haze colour is mixed in.
    EXPECT_NEAR(noon.r, 0.462F, 0.01F);
    EXPECT_NEAR(noon.g, 0.587F, 0.01F);
}

}  // namespace
