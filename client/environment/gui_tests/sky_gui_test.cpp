// The sky of the hour on a real GL context, drawn from the entities the sky module keeps: blue
// and bright at noon, dark at midnight, a glow spreading with bloom at medium quality and not at
// low, four samples blending diagonal edges at low, automatic exposure opening up on a dark wall
// and occlusion darkening a concave corner at high, the clear-colour formula without atmospheric
// lighting, distant boxes taking the sky's colour, the sky probe's blue on a white sphere and a
// warmer sky towards the setting sun.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/time/time.hpp>

#include "kovali/environment/sky.hpp"
#include "kovali/kernel/settings.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
using engine::transform::Transform;

class SkyView : public render::WorldDrawTest {
  protected:
    virtual kovali::RenderQuality quality() const { return kovali::RenderQuality::medium; }
    void add_plugins_before_render() override {
        app.insert_resource(engine::time::Time{});
        kovali::Config config;
        config.render_quality = quality();
        app.insert_resource(kovali::Settings(config));
        app.add_plugins(kovali::sky::EnvironmentPlugin{});
    }
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped())
            return;
        render::Camera view;
        view.far_plane = 12000.0F;
        camera = spawn_camera({0, 2, 0}, {0, 2, -1}, view);
    }
    void set(float hour, bool atmos) {
        auto& state = app.world().resource_mut<kovali::EnvironmentState>();
        state.hour = hour;
        state.atmospheric_lighting = atmos;
    }
    // Looks from 2 m up towards `yaw` (radians from -Z towards -X), `pitch` up.
    void look(float yaw, float pitch) {
        *app.world().get_mut<Transform>(camera) = Transform::from_xyz(0, 2, 0).with_rotation(
            glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)));
    }
    render::Image frame(int updates = 2) {
        for (int i = 0; i < updates; ++i) {
            app.world().resource_mut<engine::time::Time>().advance_by(
                std::chrono::milliseconds(100));
            EXPECT_TRUE(app.update().has_value());
        }
        return capture();
    }
    static render::Color8 pixel(const render::Image& image, std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * image.width + x) * 4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }

    // A bright glowing cube 10 m up the view at midnight; the night sky beside it, 7 pixels off
    // its edge.
    int glow_beside_a_bright_cube() {
        set(0.0F, true);
        look(0.0F, 1.0F);
        engine::mesh::StandardMaterial glowing;
        glowing.base_color = {0, 0, 0, 1};
        glowing.emissive = glm::vec3(40.0F);
        const auto material =
            app.world().resource_mut<engine::asset::Assets<engine::mesh::StandardMaterial>>().add(
                glowing);
        const glm::vec3 forward{0, std::sin(1.0F), -std::cos(1.0F)};
        app.world().spawn(engine::mesh::Mesh3d{add_mesh(render::cuboid(glm::vec3(1.0F)))},
                          engine::mesh::MeshMaterial3d{material},
                          Transform::from_translation(glm::vec3(0, 2, 0) + 10.0F * forward)
                              .with_rotation(glm::angleAxis(1.0F, glm::vec3(1, 0, 0))));
        return render::brightness(pixel(frame(4), width / 2, height / 2 + 20));
    }

    ecs::Entity camera;
};

class SkyViewLow : public SkyView {
  protected:
    kovali::RenderQuality quality() const override { return kovali::RenderQuality::low; }
};

class SkyViewHigh : public SkyView {
  protected:
    kovali::RenderQuality quality() const override { return kovali::RenderQuality::high; }
};

TEST_F(SkyViewHigh, AutomaticExposureBrightensADarkWallOverFrames) {
    // At midnight a nearly black wall fills the view: three stops under what the hour's exposure
    // expects, so the metering opens up frame after frame.
    set(0.0F, true);
    look(0.0F, 0.0F);
    app.world().spawn(
        engine::mesh::Mesh3d{add_mesh(render::cuboid(glm::vec3(40.0F, 40.0F, 1.0F)))},
        engine::mesh::MeshMaterial3d{add_material({0.02F, 0.02F, 0.02F, 1.0F}, false)},
        Transform::from_xyz(0, 2, -6));
    const int first = render::brightness(pixel(frame(2), width / 2, height / 2));
    const int later = render::brightness(pixel(frame(10), width / 2, height / 2));
    const int settled = render::brightness(pixel(frame(20), width / 2, height / 2));
    EXPECT_GT(later, first + 10) << first << " " << later << " " << settled;
    EXPECT_GT(settled, later + 10) << first << " " << later << " " << settled;
}

TEST_F(SkyView, ABrightGlowSpreadsIntoTheNightSkyAtMediumQuality) {
    const int medium = glow_beside_a_bright_cube();
    EXPECT_GT(medium, 60) << "no bloom beside the glow";
}

TEST_F(SkyViewLow, ABrightGlowStaysInItsEdgesAtLowQuality) {
    const int low = glow_beside_a_bright_cube();
    EXPECT_LT(low, 40) << "light beside the glow without bloom";
}

TEST_F(SkyViewLow, FourSamplesGiveIntermediateValuesOnTheEdgesOfADiamond) {
    // A glowing square turned 45 degrees about the view against the night sky: without bloom
    // only the samples that its diagonal edges cover blend it with the sky.
    set(0.0F, true);
    look(0.0F, 1.0F);
    engine::mesh::StandardMaterial glowing;
    glowing.base_color = {0, 0, 0, 1};
    // Dim enough that the tone mapping keeps partly covered pixels apart from whole ones.
    glowing.emissive = glm::vec3(0.5F);
    const auto material =
        app.world().resource_mut<engine::asset::Assets<engine::mesh::StandardMaterial>>().add(
            glowing);
    const glm::vec3 forward{0, std::sin(1.0F), -std::cos(1.0F)};
    app.world().spawn(engine::mesh::Mesh3d{add_mesh(render::cuboid(glm::vec3(2.0F, 2.0F, 0.1F)))},
                      engine::mesh::MeshMaterial3d{material},
                      Transform::from_translation(glm::vec3(0, 2, 0) + 10.0F * forward)
                          .with_rotation(glm::angleAxis(0.785398F, forward) *
                                         glm::angleAxis(1.0F, glm::vec3(1, 0, 0))));
    const render::Image image = frame(3);
    const int sky = render::brightness(pixel(image, 2, 2));
    const int square = render::brightness(pixel(image, width / 2, height / 2));
    ASSERT_GT(square, sky + 200);
    int between = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const int b = render::brightness(pixel(image, x, y));
            between += b > sky + 40 && b < square - 40 ? 1 : 0;
        }
    }
    // The square's outline is about 100 pixels long.
    EXPECT_GT(between, 40) << "sky " << sky << ", square " << square;
}

TEST_F(SkyView, ZenithAtNoonIsBluerAndBrighterThanAtMidnight) {
    look(0.0F, 1.2F);
    set(12.0F, true);
    const render::Color8 noon = pixel(frame(), width / 2, height / 4);
    set(0.0F, true);
    const render::Color8 midnight = pixel(frame(), width / 2, height / 4);
    EXPECT_GT(noon.b, noon.r + 20) << "noon " << noon.r << " " << noon.g << " " << noon.b;
    EXPECT_GT(render::brightness(noon), render::brightness(midnight) + 60);
    EXPECT_GT(noon.b, midnight.b);
}

TEST_F(SkyView, AWhiteSphereTakesTheSkysBlueFromTheProbe) {
    // At noon the sun stands high towards +Z. Looking that way at a white sphere, its front is
    // turned from the sun and up towards the sky: lit by the ambient light and the sky alone.
    set(12.0F, true);
    look(3.14159265F, 0.0F);
    const auto ball = add_mesh(render::sphere(1.0F));
    const auto white = add_material({1.0F, 1.0F, 1.0F, 1.0F}, false);
    const glm::vec3 centre{0, 2, 4};
    app.world().spawn(engine::mesh::Mesh3d{ball}, engine::mesh::MeshMaterial3d{white},
                      Transform::from_translation(centre));
    const glm::vec3 shaded = centre + 1.02F * glm::normalize(glm::vec3(0, 0.45F, -0.89F));
    render::Camera view;
    view.view = glm::lookAt(glm::vec3(0, 2, 0), glm::vec3(0, 2, 1), glm::vec3(0, 1, 0));
    const glm::uvec2 at_shaded = project(view, shaded);
    frame();
    const render::Color8 with_probe = pixel(frame(), at_shaded.x, at_shaded.y);
    // Without any probe map the camera keeps none (the sky module copies only the one probe's).
    std::vector<ecs::Entity> mapped{camera};
    for (auto [entity, probe] :
         ecs::Query<ecs::Entity, const kovali::sky::SkyProbe&>(app.world())) {
        (void)probe;
        mapped.push_back(entity);
    }
    for (const ecs::Entity entity : mapped) {
        app.world().remove<render::AtmosphereEnvironmentMap>(entity);
    }
    const render::Color8 without = pixel(frame(), at_shaded.x, at_shaded.y);
    EXPECT_GT(with_probe.b - with_probe.r, without.b - without.r + 8)
        << "with " << with_probe.r << " " << with_probe.g << " " << with_probe.b << ", without "
        << without.r << " " << without.g << " " << without.b;
    EXPECT_GT(with_probe.b, with_probe.r);
}

TEST_F(SkyView, WithoutAtmosphericLightingTheBackgroundIsTheClearColourFormula) {
    look(0.0F, 0.6F);
    set(12.0F, false);
    const render::Color8 got = pixel(frame(), width / 2, height / 4);
    // Noon: day = 1, sRGB (0.43, 0.62, 0.78).
    EXPECT_TRUE(render::near(got, {110, 158, 199}, 2)) << got.r << " " << got.g << " " << got.b;
}

TEST_F(SkyView, ADistantBoxTakesTheSkyColour) {
    set(12.0F, true);
    look(0.0F, 0.0F);
    const auto box = add_mesh(render::cuboid(glm::vec3(1.0F)));
    const auto dark = add_material({0.05F, 0.05F, 0.05F, 1.0F}, false);
    const auto place = [&](float distance) {
        // Scaled with the distance so that it covers the same pixels.
        const float side = distance * 0.1F;
        return Transform::from_xyz(0, 2, -distance).with_scale(glm::vec3(side));
    };
    const ecs::Entity near_box =
        app.world().spawn(engine::mesh::Mesh3d{box}, engine::mesh::MeshMaterial3d{dark}, place(50));
    const render::Color8 sky = pixel(frame(), width / 2, 5);
    const render::Color8 at_50 = pixel(capture(), width / 2, height / 2);
    *app.world().get_mut<Transform>(near_box) = place(5000.0F);
    const render::Color8 at_5000 = pixel(frame(), width / 2, height / 2);
    const auto distance_to_sky = [&](render::Color8 c) {
        return std::abs(c.r - sky.r) + std::abs(c.g - sky.g) + std::abs(c.b - sky.b);
    };
    EXPECT_LT(distance_to_sky(at_5000), distance_to_sky(at_50));
}

TEST_F(SkyView, TheSkyAboveTheHorizonIsWarmerTowardsTheSettingSun) {
    // At 17:30 the sun stands about 5 degrees up in the west (-X). Right at the horizon the
    // hour's exposure takes both sides of the sky to near white, so the probe looks 9 and 14
    // degrees up, where the tone mapping keeps the hue: towards the sun the band is red against
    // blue, away from it blue against red.
    set(17.5F, true);
    for (const float pitch : {0.15F, 0.25F}) {
        look(1.5707963F, pitch);
        const render::Color8 towards = pixel(frame(4), width / 2, height / 2);
        look(-1.5707963F, pitch);
        const render::Color8 away = pixel(frame(4), width / 2, height / 2);
        const auto warmth = [](render::Color8 c) { return 1000 * c.r / std::max(c.b, 1); };
        EXPECT_LT(std::max({towards.r, towards.g, towards.b}), 252) << "towards is washed out";
        EXPECT_GT(warmth(towards), warmth(away) + 50)
            << "pitch " << pitch << ": towards (" << towards.r << ", " << towards.g << ", "
            << towards.b << "), away (" << away.r << ", " << away.g << ", " << away.b << ")";
        EXPECT_GT(away.b, away.r) << "pitch " << pitch;
    }
}

TEST_F(SkyViewHigh, AmbientOcclusionDarkensTheCornerOfAWallAndTheGround) {
    // Looking towards +Z and down at a grey wall standing on a grey floor at noon. The screen
    // space occlusion that the high quality set gives the camera darkens the wall along the
    // crease against the same wall a metre up; without it the two match.
    set(12.0F, true);
    const float pitch = -0.55F;
    look(3.14159265F, pitch);
    const auto grey = add_material({0.5F, 0.5F, 0.5F, 1.0F}, false);
    app.world().spawn(engine::mesh::Mesh3d{add_mesh(render::cuboid(glm::vec3(20.0F, 0.2F, 20.0F)))},
                      engine::mesh::MeshMaterial3d{grey}, Transform::from_xyz(0, -0.1F, 3));
    app.world().spawn(engine::mesh::Mesh3d{add_mesh(render::cuboid(glm::vec3(20.0F, 8.0F, 0.2F)))},
                      engine::mesh::MeshMaterial3d{grey}, Transform::from_xyz(0, 4, 3.6F));
    frame(1);
    // The sky module gave the camera its occlusion.
    ASSERT_TRUE(app.world().get<render::ScreenSpaceAmbientOcclusion>(camera) != nullptr);
    render::Camera view;
    const glm::vec3 forward{0, std::sin(pitch), std::cos(pitch)};
    view.view = glm::lookAt(glm::vec3(0, 2, 0), glm::vec3(0, 2, 0) + forward, glm::vec3(0, 1, 0));
    const glm::uvec2 crease = project(view, {0, 0.05F, 3.5F});
    const glm::uvec2 up = project(view, {0, 1.0F, 3.5F});
    const render::Image occluded = frame(12);
    const int dimmed = render::brightness(pixel(occluded, up.x, up.y)) -
                       render::brightness(pixel(occluded, crease.x, crease.y));
    app.world().remove<render::ScreenSpaceAmbientOcclusion>(camera);
    const render::Image plain = frame(12);
    const int flat = render::brightness(pixel(plain, up.x, up.y)) -
                     render::brightness(pixel(plain, crease.x, crease.y));
    EXPECT_GT(dimmed, 40) << "with occlusion";
    EXPECT_LT(std::abs(flat), 15) << "without occlusion";
}

}  // namespace
