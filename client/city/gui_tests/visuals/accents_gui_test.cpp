// Accent lights drawn on a real GL context: a city light near the camera lights the ground
// below it at night; one 120 m away, beyond the accents' reach of the camera, stays dark.
#include <engine/tasks/task_pool_plugin.hpp>
#include <engine/time/time.hpp>

#include "../../tests/visuals/visuals_inputs.hpp"
#include "kovali/city/city_visuals.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
using engine::transform::Transform;

// A test hangs lamps with accent(), runs frames with step() and then captures. Ambient light is
// zero and the fixture spawns no sun, so light on the ground has to come from the lamps.
class AccentLights : public render::WorldDrawTest {
  protected:
    void add_plugins_before_render() override {
        kovali::EnvironmentState night;
        night.hour = 0.0F;
        night.atmospheric_lighting = true;
        kovali::Config config;
        config.assets = std::filesystem::temp_directory_path() / "kovali-accents-gui-no-assets";
        visuals_app::insert_visuals_inputs(app, night, std::move(config));
        app.add_plugins(kovali::city_visuals::CityVisualsPlugin{});
    }
    void SetUp() override {
        WorldDrawTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so it is checked again
        // before the world is used.
        if (IsSkipped())
            return;
        app.world().resource_mut<render::AmbientLight>().brightness = 0.0F;
        spawn_camera({0, 6, 0}, {40, 0, 0});
        const auto ground = add_mesh(render::plane(400.0F));
        app.world().spawn(engine::mesh::Mesh3d{ground},
                          engine::mesh::MeshMaterial3d{add_material({0.8F, 0.8F, 0.8F, 1}, false)},
                          Transform{});
        piece =
            app.world().spawn(kovali::CityPiece{}, city_stream::VisualGeneration{0}, Transform{});
    }
    // Both lamps get the same name, intensity and range and hang under the same piece, so only
    // position sets them apart. Needs `piece`, which SetUp spawns last.
    void accent(glm::vec3 at) {
        const auto e = app.world().spawn(ecs::Name("NT_Accent_Lamp"),
                                         render::PointLight{.intensity = 3000.0F, .range = 12.0F},
                                         Transform::from_translation(at));
        ASSERT_TRUE(app.world().set_parent(e, piece).has_value());
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            app.world().resource_mut<engine::time::Time>().advance_by(
                std::chrono::milliseconds(100));
            ASSERT_TRUE(app.update().has_value());
        }
    }
    ecs::Entity piece;
};

TEST_F(AccentLights, TheNearAccentLightsTheGroundAndTheFarOneDoesNot) {
    accent({20, 2, 0});
    accent({120, 2, 0});
    step(6);
    const render::Image image = capture();
    const auto& stats = app.world().resource<kovali::city_visuals::CityVisualsStats>();
    // Both lamps count as imported, so the dark ground at x = 120 comes from the far one being
    // inactive, not overlooked.
    EXPECT_EQ(stats.imported_accents, 2U);
    EXPECT_EQ(stats.active_accents, 1U);
    EXPECT_GT(render::brightness(at(image, {20, 0, 0})), 100);
    // Eight metres aside is sqrt(64 + 4), about 8.2 m from the lamp and inside its 12 m range, so
    // this checks the falloff rather than the cut-off.
    EXPECT_LT(render::brightness(at(image, {20, 0, 8})), render::brightness(at(image, {20, 0, 0})));
    EXPECT_LT(render::brightness(at(image, {120, 0, 0})), 6);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
