// The weather visuals on a real GL context: rain streaks in front of the camera, the noon
// clouds overhead, a paved ground darkening when wet, and the nearest street lamp's shadow at
// night.
#include <algorithm>
#include <chrono>

#include <glm/gtc/quaternion.hpp>

#include <engine/mesh/shapes.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>

#include "kovali/city/city_assets.hpp"
#include "kovali/city/glow_rules.hpp"
#include "kovali/environment/daylight.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/kernel/settings.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using engine::transform::Transform;

// Runs the weather plugin headed by a hand-set environment. Each test spawns a camera, writes the
// hour and weather straight into the shared EnvironmentState, then captures through frame() and
// compares pixel sums, so a state change has to come before the frame meant to show it.
class WeatherView : public render::WorldDrawTest {
  protected:
    void add_plugins_before_render() override {
        app.insert_resource(engine::time::Time{});
        app.insert_resource(engine::time::RealTime{});
        kovali::Config config;
        config.render_quality = kovali::RenderQuality::high;
        app.insert_resource(kovali::Settings(config));
        app.insert_resource(kovali::EnvironmentState{});
        app.add_plugins(kovali::weather_visuals::WeatherVisualsPlugin{});
    }
    kovali::EnvironmentState& state() {
        return app.world().resource_mut<kovali::EnvironmentState>();
    }
    // Steps the real clock by 100 ms before each update and once more before the capture, so
    // frame() moves it 200 ms and frame(2) 300 ms. Time never stands still between two captures,
    // and drifting visuals may differ slightly even with equal weather.
    render::Image frame(int updates = 1) {
        for (int i = 0; i < updates; ++i) {
            app.world().resource_mut<engine::time::RealTime>().advance_by(
                std::chrono::milliseconds(100));
            EXPECT_TRUE(app.update().has_value());
        }
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::milliseconds(100));
        return capture();
    }
    // The flag only attaches the WetGround marker; how wet the ground looks comes from
    // state().wetness, which a test sets separately.
    ecs::Entity ground(bool wet) {
        mesh::StandardMaterial paving;
        paving.base_color = {0.6F, 0.6F, 0.6F, 1.0F};
        paving.perceptual_roughness = 0.9F;
        const auto material =
            app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>().add(paving);
        auto plane = app.world().resource_mut<engine::asset::Assets<mesh::Mesh>>().add(
            mesh::shapes::plane(glm::vec2(40.0F)));
        const ecs::Entity e = app.world().spawn(mesh::Mesh3d{plane}, mesh::MeshMaterial3d{material},
                                                Transform::from_xyz(0, 0, 0));
        if (wet) {
            app.world().insert(e, city_stream::WetGround{});
        }
        return e;
    }
    // Sum of red, green and blue, with alpha left out. Pixels are stored row by row, four values
    // each: at width 100, pixel (2, 1) starts at index 408. Nothing checks the range, so x and y
    // must lie inside the image.
    static int brightness_at(const render::Image& image, std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * image.width + x) * 4;
        return image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
    }
};

TEST_F(WeatherView, RainDrawsStreaksInABandInFrontOfTheCamera) {
    spawn_camera({0, 2, 0}, {0, 2, -1});
    state().weather = true;
    state().hour = 12.0F;
    const render::Image dry = frame();
    state().rain = 1.0F;
    const render::Image wet = frame();
    // Fatal on purpose: the loop below reads both images at the same indices.
    ASSERT_EQ(dry.rgba.size(), wet.rgba.size());
    int changed = 0;
    // Only the middle half of the rows is compared, across the full width.
    for (std::uint32_t y = height / 4; y < height * 3 / 4; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            changed += brightness_at(dry, x, y) != brightness_at(wet, x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 50);
    EXPECT_TRUE(errors.empty());
}

TEST_F(WeatherView, TheNoonSkyOverheadShowsTheClouds) {
    render::Camera view;
    view.far_plane = 12000.0F;
    // Wide, so the view spans a few kilometres of the layers and their slow noise.
    view.fov_y = 2.6F;
    // The self-lit layers follow the sky's brightness: exposed down so they do not saturate.
    view.exposure = 1.0F / (4.0F * kovali::daylight::sky_luminance(state()));
    spawn_camera({0, 2, 0}, {0, 100, -10}, view);
    state().weather = true;
    state().hour = 12.0F;
    state().cloud = 1.0F;
    const render::Image sky = frame();
    // Starts above 765, the largest sum three 8-bit channels can give, so the first sample
    // replaces it.
    int darkest = 1000;
    int brightest = 0;
    for (std::uint32_t y = 0; y < height; y += 4) {
        for (std::uint32_t x = 0; x < width; x += 4) {
            darkest = std::min(darkest, brightness_at(sky, x, y));
            brightest = std::max(brightest, brightness_at(sky, x, y));
        }
    }
    // An evenly coloured sky would give a spread near zero; the clouds have to add contrast.
    EXPECT_GT(brightest - darkest, 60) << darkest << " " << brightest;
    EXPECT_TRUE(errors.empty());
}

TEST_F(WeatherView, PavedGroundIsDarkerWhenWet) {
    spawn_camera({0, 3, 4}, {0, 0, -4});
    app.world().spawn(render::DirectionalLight{.illuminance = 2.0F},
                      Transform::from_rotation(glm::angleAxis(-1.2F, glm::vec3(1, 0, 0))));
    // Marked wet from the start, so the two captures differ in the wetness value and not in the
    // entity.
    ground(true);
    state().hour = 12.0F;
    const int dry = brightness_at(frame(2), width / 2, height / 2);
    state().wetness = 1.0F;
    const int wet = brightness_at(frame(2), width / 2, height / 2);
    EXPECT_LT(wet, dry - 15) << dry << " " << wet;
    EXPECT_TRUE(errors.empty());
}

TEST_F(WeatherView, AtNightABoxBetweenTheNearestLampAndTheGroundShadesIt) {
    const ecs::Entity camera = spawn_camera({0, 6, 0}, {0, 0, -6});
    (void)camera;
    ground(false);
    render::PointLight light;
    light.intensity = 3000.0F;
    light.range = 15.0F;
    app.world().spawn(city_stream::StreetLight{3000.0F}, light, Transform::from_xyz(0, 3.5F, -6));
    state().hour = 0.0F;
    // Projected once, so both captures read the same pixel: the ground point straight under the
    // lamp.
    const glm::uvec2 below = project(views.front(), {0, 0, -6});
    const int open = brightness_at(frame(), below.x, below.y);
    // The box hangs between the lamp at 3.5 and the ground without hiding the measured point. The
    // line of sight drops from height 6 to 0 over 6 units, so it is only 0.6 high at z = -5.4,
    // below the box.
    app.world().spawn(mesh::Mesh3d{add_mesh(render::cuboid(glm::vec3(0.6F)))},
                      mesh::MeshMaterial3d{add_material({0.5F, 0.5F, 0.5F, 1.0F}, false)},
                      Transform::from_xyz(0, 1.5F, -6));
    const int shaded = brightness_at(frame(), below.x, below.y);
    // Without this floor, a nearly black pixel could satisfy the halving test below by a
    // difference of one or two.
    EXPECT_GT(open, 60);
    EXPECT_LT(shaded, open / 2) << open << " " << shaded;
    EXPECT_TRUE(errors.empty());
}

}  // namespace
