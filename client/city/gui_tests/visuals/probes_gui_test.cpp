// Local reflection probes drawn on a real GL context: a mirror sphere inside a probe's box shows
// the red day capture at noon and the blue night capture at midnight; a mirror sphere outside
// the box keeps the (here black) sky environment.
#include <engine/render/light_probe.hpp>
#include <engine/tasks/task_pool_plugin.hpp>
#include <engine/time/time.hpp>

#include "../../tests/visuals/visuals_inputs.hpp"
#include "kovali/city/city_visuals.hpp"
#include "kovali/city/half.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
namespace cr = kovali::city_reflections;
using engine::transform::Transform;

// Builds a cube map of a single colour: six faces per mip, each texel four half floats (alpha 1)
// of two bytes. Size 16 with 5 mips gives 6 * (256 + 64 + 16 + 4 + 1) = 2046 texels, or 16368
// bytes. As the texels are all equal, the order of faces and mips does not matter.
cr::CapturedMap colour_map(std::uint32_t size, std::uint32_t mips, glm::vec3 rgb) {
    std::size_t texels = 0;
    for (std::uint32_t m = 0; m < mips; ++m)
        texels += 6ULL * (size >> m) * (size >> m);
    cr::CapturedMap out{{}, size, mips};
    for (std::size_t i = 0; i < texels; ++i) {
        for (const float v : {rgb.r, rgb.g, rgb.b, 1.0F}) {
            const std::uint16_t h = cr::float_to_half(v);
            // Low byte first, as a 16-bit half lies in memory on a little-endian machine.
            out.bytes.push_back(static_cast<std::uint8_t>(h & 0xFF));
            out.bytes.push_back(static_cast<std::uint8_t>(h >> 8));
        }
    }
    return out;
}

// The captures are made in memory and handed over as a resource; the test then switches between
// them through at_hour() alone. With no ambient light and no lamp spawned here, a ball shows what
// it reflects.
class ReflectionProbes : public render::WorldDrawTest {
  protected:
    void add_plugins_before_render() override {
        kovali::EnvironmentState environment;
        environment.atmospheric_lighting = true;
        kovali::Config config;
        config.assets = std::filesystem::temp_directory_path() / "kovali-probes-gui-no-assets";
        visuals_app::insert_visuals_inputs(app, environment, std::move(config));
        cr::ReflectionSet set;
        set.cubes.push_back(
            {"day", colour_map(16, 5, {0.8F, 0, 0}), colour_map(16, 1, {0.8F, 0, 0})});
        set.cubes.push_back(
            {"night", colour_map(16, 5, {0, 0, 0.8F}), colour_map(16, 1, {0, 0, 0.8F})});
        // The last two strings name the cubes added above and must match them. The box is centred
        // on the left ball; even if 1.5 is a half extent it ends at x = 0, short of the right
        // ball, which starts at x = 1.
        set.probes.push_back({"plaza", {-1.5F, 1.0F, 0.0F}, {1.5F, 1.5F, 1.5F}, "day", "night"});
        kovali::city_visuals::ReflectionRuntime runtime;
        runtime.set = std::make_shared<const cr::ReflectionSet>(std::move(set));
        app.insert_resource(std::move(runtime));
        app.add_plugins(kovali::city_visuals::CityVisualsPlugin{});
    }
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped())
            return;
        app.world().resource_mut<render::AmbientLight>().brightness = 0.0F;
        spawn_camera({0, 1, 7}, {0, 1, 0});
        const auto ball = add_mesh(render::sphere(1.0F));
        engine::mesh::StandardMaterial mirror;
        // Full metal has no diffuse part, and zero roughness keeps the reflection unblurred.
        mirror.metallic = 1.0F;
        mirror.perceptual_roughness = 0.0F;
        const auto look =
            app.world().resource_mut<engine::asset::Assets<engine::mesh::StandardMaterial>>().add(
                mirror);
        for (const float x : {-1.5F, 2.0F}) {
            app.world().spawn(engine::mesh::Mesh3d{ball}, engine::mesh::MeshMaterial3d{look},
                              Transform::from_xyz(x, 1, 0));
        }
    }
    // Writes the hour into the world's EnvironmentState, then runs three frames of 600 ms, 1.8 s
    // in all, so that systems run with the new hour before a capture.
    void at_hour(float hour) {
        app.world().resource_mut<kovali::EnvironmentState>().hour = hour;
        for (int i = 0; i < 3; ++i) {
            app.world().resource_mut<engine::time::Time>().advance_by(
                std::chrono::milliseconds(600));
            ASSERT_TRUE(app.update().has_value());
        }
    }
};

TEST_F(ReflectionProbes, TheMirrorInTheBoxShowsTheCaptureOfTheHour) {
    at_hour(12.0F);
    ASSERT_EQ(app.world().resource<kovali::city_visuals::CityVisualsStats>().local_probes, 1U);
    render::Image image = capture();
    // The front of the ball: its centre lies at z = 0 and its radius is 1.
    const render::Color8 inside = at(image, {-1.5F, 1.0F, 1.0F});
    const render::Color8 outside = at(image, {2.0F, 1.0F, 1.0F});
    EXPECT_GT(inside.r, 150) << ::testing::PrintToString(inside);
    EXPECT_LT(inside.b, 40) << ::testing::PrintToString(inside);
    EXPECT_LT(render::brightness(outside), 30) << ::testing::PrintToString(outside);
    at_hour(0.0F);
    // Until this new capture, `image` still holds the noon picture.
    image = capture();
    const render::Color8 night = at(image, {-1.5F, 1.0F, 1.0F});
    EXPECT_GT(night.b, 150) << ::testing::PrintToString(night);
    EXPECT_LT(night.r, 40) << ::testing::PrintToString(night);
    EXPECT_LT(render::brightness(at(image, {2.0F, 1.0F, 1.0F})), 30);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
