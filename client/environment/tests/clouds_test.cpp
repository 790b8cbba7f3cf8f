// The cloud layers in a headless app: when they show, how opaque and bright they are, how the
// wind scrolls them and how they follow the camera.
#include "kovali/environment/clouds.hpp"

#include <gtest/gtest.h>

#include <engine/mesh/mesh_components.hpp>

#include "kovali/environment/daylight.hpp"
#include "support/weather_app.hpp"

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
namespace render = engine::render;
using engine::transform::Transform;
using namespace kovali::weather_visuals;
using weather_app::WeatherApp;

// A started app with an optional camera. Each test builds its own, so scroll and state begin
// afresh.
struct Clouds {
    explicit Clouds(bool with_camera = true) {
        app.start();
        if (with_camera) {
            camera = app.camera({0, 2, 0});
        }
    }
    // What one cloud entity looked like when layers() ran. The first three members are copies, but
    // material points into the app's store, so take a new snapshot after each frame and do not
    // keep one beyond the app.
    struct Layer {
        CloudLayer layer;
        glm::vec3 at;
        render::Visibility visibility;
        const mesh::StandardMaterial* material;
    };
    std::vector<Layer> layers() {
        std::vector<Layer> out;
        for (auto [layer, t, m, v] :
             ecs::Query<const CloudLayer&, const Transform&, const mesh::MeshMaterial3d&,
                        const render::Visibility&>(app.world())) {
            // The material pointer is null if the handle has no entry in the store, which is why
            // the opacity test asserts it before reading.
            out.push_back(
                {layer, t.translation, v, app.store<mesh::StandardMaterial>().get(m.material)});
        }
        return out;
    }
    WeatherApp app;
    ecs::Entity camera;
};

TEST(Clouds, ShowWithEitherWeatherOrAtmosphericLighting) {
    struct Case {
        bool weather;
        bool lighting;
        render::Visibility expected;
    };
    for (const Case c : {Case{false, false, render::Visibility::Hidden},
                         Case{true, false, render::Visibility::Visible},
                         Case{false, true, render::Visibility::Visible},
                         Case{true, true, render::Visibility::Visible}}) {
        Clouds clouds;
        clouds.app.state().weather = c.weather;
        clouds.app.state().atmospheric_lighting = c.lighting;
        clouds.app.frame();
        const auto layers = clouds.layers();
        // Without this the loop below would pass on an empty list, and a missing layer would go
        // unnoticed.
        ASSERT_EQ(layers.size(), 2u);
        for (const auto& l : layers) {
            EXPECT_EQ(l.visibility, c.expected);
        }
    }
}

TEST(Clouds, OpacityFollowsTheCoverAndRainDimsTheLight) {
    // The four values fit 0.12 + 0.88 * cover with the result, not the cover, limited to 0..1: a
    // cover of -0.5 gives -0.32 and so 0, whereas limiting the cover first would give 0.12.
    EXPECT_FLOAT_EQ(cloud_opacity(0.0F), 0.12F);
    EXPECT_FLOAT_EQ(cloud_opacity(1.0F), 1.0F);
    EXPECT_FLOAT_EQ(cloud_opacity(1.5F), 1.0F);
    EXPECT_FLOAT_EQ(cloud_opacity(-0.5F), 0.0F);
    Clouds clouds;
    clouds.app.state().weather = true;
    clouds.app.state().cloud = 0.5F;
    clouds.app.state().rain = 1.0F;
    clouds.app.frame();
    const float p = kovali::daylight::sky_luminance(clouds.app.state());
    for (const auto& l : clouds.layers()) {
        ASSERT_NE(l.material, nullptr);
        // Half cover gives 0.12 + 0.44 = 0.56. The base colour is black, so the brightness comes
        // from the emissive part: the sky's luminance times 0.6 in full rain, with red at 0.91 of
        // blue.
        EXPECT_FLOAT_EQ(l.material->base_color.a, 0.56F);
        EXPECT_FLOAT_EQ(l.material->base_color.r, 0.0F);
        EXPECT_FLOAT_EQ(l.material->emissive.b, 0.6F * p);
        EXPECT_FLOAT_EQ(l.material->emissive.r, 0.91F * 0.6F * p);
    }
}

TEST(Clouds, TheWindScrollsBothLayersAndWraps) {
    Clouds clouds;
    clouds.app.state().weather = true;
    clouds.app.state().wind = {10.0F, 0.0F, 0.0F};
    for (int f = 0; f < 10; ++f) {
        clouds.app.frame(1.0);
    }
    // 10 m/s for 10 s is 100 m and moves the texture by 0.004, so one full turn takes 25,000 m, or
    // 2,500 s at this wind.
    EXPECT_NEAR(clouds.app.motion().cloud_scroll.x, 0.004F, 1e-6F);
    EXPECT_EQ(clouds.app.motion().cloud_scroll.y, 0.0F);
    for (const auto& l : clouds.layers()) {
        EXPECT_NEAR(l.material->uv_transform[2].x, 0.004F, 1e-6F);
        EXPECT_EQ(l.material->uv_transform[0], glm::vec3(1, 0, 0));
    }
    // 2,500 s of wind in all: exactly one turn, then 10 s more.
    clouds.app.frame(2490.0);
    // Rounding can leave the sum just short of a whole turn or just past it, so both ends of the
    // 0..1 range count as the same place.
    EXPECT_TRUE(clouds.app.motion().cloud_scroll.x < 1e-4F ||
                clouds.app.motion().cloud_scroll.x > 1.0F - 1e-4F);
    clouds.app.frame(10.0);
    EXPECT_NEAR(clouds.app.motion().cloud_scroll.x, 0.004F, 1e-4F);
}

TEST(Clouds, TheLayersMoveWithTheCamera) {
    Clouds clouds;
    clouds.app.state().weather = true;
    // Only x changes, from 0 to 100; one frame must be enough for the layers to catch up, each
    // keeping its own offset and height relative to the camera.
    clouds.app.world().get_mut<Transform>(clouds.camera)->translation = {100, 2, 0};
    clouds.app.frame();
    for (const auto& l : clouds.layers()) {
        EXPECT_EQ(l.at, glm::vec3(100 + l.layer.offset_x, 2 + l.layer.height, l.layer.offset_z));
    }
}

TEST(Clouds, WithoutACameraTheScrollStays) {
    Clouds clouds(false);
    clouds.app.state().weather = true;
    // Wind blows along both axes, so either part of the scroll would show a change if it advanced
    // during these 5 s.
    clouds.app.state().wind = {10.0F, 0.0F, 10.0F};
    clouds.app.frame(5.0);
    EXPECT_EQ(clouds.app.motion().cloud_scroll, glm::vec2(0.0F));
}

}  // namespace
