/*
 * Runs the game's start-up without a window and checks what it leaves in the world: the status
 * line, the movement hint and the main camera. The fixture offers two ways in, the whole chain of
 * resources, plugins and systems followed by one frame, or the start-up system by itself. Tests of
 * spawned values that later systems may change use the second; those of the combined result use
 * the first. Entities are then found by their marker component and their other components are
 * compared.
 */
#include "kovali/app/setup.hpp"

#include <numbers>

#include <gtest/gtest.h>

#include <engine/audio/spatial.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/mesh_allocator.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/ui_camera.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/app/game.hpp"
#include "kovali/environment/sky.hpp"
#include "kovali/kernel/view_roles.hpp"

namespace {

namespace app = engine::app;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using ui::Val;

// The game's start-up chain on an application without window and renderer.
class Setup : public testing::Test {
  protected:
    // The assertions here leave only this helper when they fail, not the calling test. Resources
    // go in before the plugins and systems that are added on top of them, and the single update
    // runs both the start-up schedule and the first frame.
    void start(bool with_ui) {
        auto config = kovali::Config::parse(std::vector<std::string>{});
        ASSERT_TRUE(config);
        // The parsed configuration is moved out, so it must not be read after this call.
        kovali::game::insert_resources(app_, std::move(*config), std::nullopt, {}, {});
        app_.insert_resource(engine::render::MeshAllocatorSettings{});
        if (with_ui)
            app_.add_plugins(ui::UiPlugin{});
        kovali::game::add_feature_plugins(app_);
        kovali::game::add_systems(app_);
        app_.insert_resource(engine::time::RealTime{});
        app_.add_message<app::AppExit>();
        // Whatever start-up prints is captured and dropped, which keeps it out of the test output.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(app_.update());
        testing::internal::GetCapturedStdout();
    }
    // The start-up system alone: what it spawns before any other system rewrites it.
    void start_alone() {
        app_.add_systems(app::Startup, ecs::system<&kovali::setup>());
        ASSERT_TRUE(app_.update());
    }
    template <class Marker>
    std::vector<ecs::Entity> tagged() {
        // The matches are collected first, so that a test can check there is exactly one before it
        // looks at its components.
        std::vector<ecs::Entity> found;
        for (ecs::Entity entity : ecs::Query<ecs::Entity, ecs::With<Marker>>(app_.world()))
            found.push_back(entity);
        return found;
    }
    ecs::World& world() { return app_.world(); }
    app::App app_;
};

TEST_F(Setup, SpawnsOneStatusLineReadingConnecting) {
    start(false);
    const auto hud = tagged<kovali::Hud>();
    ASSERT_EQ(hud.size(), 1u);
    const auto* text = world().get<ui::Text>(hud[0]);
    ASSERT_NE(text, nullptr);
    // Still the start-up wording after a complete first frame, so no system of that frame has
    // replaced it.
    ASSERT_EQ(text->spans.size(), 1u);
    EXPECT_EQ(text->spans[0].text, "Connecting...");
    EXPECT_EQ(text->spans[0].font, ui::TextFont::sized(18.0F));
    EXPECT_EQ(text->spans[0].color, ui::white);
    const auto* node = world().get<ui::Node>(hud[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->position_type, ui::PositionType::absolute);
    EXPECT_EQ(node->left, Val::Px(18.0F));
    EXPECT_EQ(node->top, Val::Px(292.0F));
    EXPECT_EQ(node->padding, ui::UiRect::all(Val::Px(12.0F)));
    EXPECT_EQ(node->margin, ui::UiRect{});
    const auto* background = world().get<ui::BackgroundColor>(hud[0]);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->color, ui::Color::srgb(0.025F, 0.04F, 0.065F, 0.86F));
}

TEST_F(Setup, SpawnsOneEmptyMovementPauseHint) {
    start(false);
    const auto hint = tagged<kovali::MovementPauseHint>();
    ASSERT_EQ(hint.size(), 1u);
    const auto* text = world().get<ui::Text>(hint[0]);
    ASSERT_NE(text, nullptr);
    // The hint has its span although the text is empty, so font and colour are already set when
    // words are put in.
    ASSERT_EQ(text->spans.size(), 1u);
    EXPECT_EQ(text->spans[0].text, "");
    EXPECT_EQ(text->spans[0].font, ui::TextFont::sized(15.0F));
    EXPECT_EQ(text->spans[0].color, ui::Color::srgb(1.0F, 0.83F, 0.45F));
    const auto* node = world().get<ui::Node>(hint[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->position_type, ui::PositionType::absolute);
    EXPECT_EQ(node->left, Val::Px(22.0F));
    EXPECT_EQ(node->bottom, Val::Px(18.0F));
    // With the top left automatic, the bottom offset alone fixes the vertical place, and the hint
    // grows upwards as its text gets taller.
    EXPECT_TRUE(node->top.is_auto());
    EXPECT_EQ(node->max_width, Val::Percent(90.0F));
    EXPECT_EQ(node->padding, ui::UiRect{});
    const auto* z = world().get<ui::ZIndex>(hint[0]);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->value, 90);
    EXPECT_EQ(world().get<ui::BackgroundColor>(hint[0]), nullptr);
}

TEST_F(Setup, SpawnsTheMainCamera) {
    start_alone();
    const auto cameras = tagged<engine::render::Camera>();
    ASSERT_EQ(cameras.size(), 1u);
    const ecs::Entity e = cameras[0];
    EXPECT_NE(world().get<ui::IsDefaultUiCamera>(e), nullptr);
    const auto& camera = *world().get<engine::render::Camera>(e);
    // A quarter of pi is a vertical field of view of 45 degrees.
    EXPECT_FLOAT_EQ(camera.fov_y, std::numbers::pi_v<float> / 4.0F);
    EXPECT_FLOAT_EQ(camera.near_plane, 0.1F);
    EXPECT_FLOAT_EQ(camera.far_plane, 12000.0F);
    EXPECT_TRUE(camera.fog.enabled);
    EXPECT_EQ(glm::vec4(camera.fog.color, 1.0F), engine::mesh::srgb(0.71F, 0.79F, 0.83F));
    // Fog begins at 1400 and is complete at 2400, far inside the far plane at 12000.
    EXPECT_FLOAT_EQ(camera.fog.start, 1400.0F);
    EXPECT_FLOAT_EQ(camera.fog.end, 2400.0F);
    EXPECT_EQ(camera.fog.directional_light_color, glm::vec4(0.0F));
    EXPECT_FLOAT_EQ(camera.fog.directional_light_exponent, 8.0F);
    // The engine's default 3D camera otherwise.
    EXPECT_EQ(camera.tonemapping, engine::render::Camera{}.tonemapping);
    EXPECT_EQ(camera.render_layers, 1u);

    const auto* listener = world().get<engine::audio::SpatialListener>(e);
    ASSERT_NE(listener, nullptr);
    // The ears lie 0.15 to each side of the camera, 0.3 apart, with the left one on negative X.
    EXPECT_FLOAT_EQ(listener->left_ear().x, -0.15F);
    EXPECT_FLOAT_EQ(listener->right_ear().x, 0.15F);

    const auto& place = *world().get<engine::transform::Transform>(e);
    EXPECT_EQ(place.translation, glm::vec3(0.0F, 3.0F, 30.0F));
    EXPECT_EQ(place.scale, glm::vec3(1.0F));
    const glm::vec3 forward = place.rotation * glm::vec3(0.0F, 0.0F, -1.0F);
    // The camera looks along -Z of its own space. From (0, 3, 30) this direction passes through
    // (0, 1, 24): two down for every six forward, and atan(2/6) is about 18.4 degrees.
    const glm::vec3 expected = glm::normalize(glm::vec3(0.0F, -2.0F, -6.0F));
    EXPECT_NEAR(glm::distance(forward, expected), 0.0F, 1e-5F);
    // Upright: local X stays horizontal, local Y points up.
    EXPECT_NEAR((place.rotation * glm::vec3(1.0F, 0.0F, 0.0F)).y, 0.0F, 1e-6F);
    // Tilted by 18.4 degrees, local Y keeps a height of cos(18.4) = 0.95. The bound of 0.9 rules
    // out an upside-down camera, which the horizontal X axis alone would let pass.
    EXPECT_GT((place.rotation * glm::vec3(0.0F, 1.0F, 0.0F)).y, 0.9F);
    // 18.4 degrees below the horizontal.
    EXPECT_NEAR(std::asin(-forward.y) * 180.0F / std::numbers::pi_v<float>, 18.43F, 0.01F);
}

TEST_F(Setup, TheSkyModuleTakesTheMainCameraOnTheFirstFrame) {
    start(false);
    // The companion's portrait camera is not a main camera: the sky leaves it.
    auto cameras = tagged<engine::render::Camera>();
    // Start-up with all features yields more than one camera, so the portrait one is taken out
    // before the count is checked.
    std::erase_if(cameras,
                  [this](ecs::Entity e) { return world().has<kovali::PortraitCamera>(e); });
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_NE(world().get<kovali::sky::ViewEnvironment>(cameras[0]), nullptr);
    EXPECT_NE(world().get<engine::render::Exposure>(cameras[0]), nullptr);
}

TEST_F(Setup, TextsLandWhereTheLayoutPutsThem) {
    start(true);
    // The computed places are read after a second frame, not straight after the one that start-up
    // runs.
    ASSERT_TRUE(app_.update());
    const auto* status = world().get<ui::ComputedNode>(tagged<kovali::Hud>()[0]);
    const auto* hint = world().get<ui::ComputedNode>(tagged<kovali::MovementPauseHint>()[0]);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(status->position, glm::vec2(18.0F, 292.0F));
    // The 24 is the padding of 12 on both sides. Beyond it the box must be wider than four font
    // sizes and taller than one, which an unmeasured text would not reach.
    EXPECT_GT(status->size.x, 24.0F + 18.0F * 4);
    EXPECT_GT(status->size.y, 24.0F + 18.0F);
    // The empty hint sits on the bottom edge, 18 px up, above the status line.
    EXPECT_FLOAT_EQ(hint->position.x, 22.0F);
    // The layout area is 800 high here, so the lower edge must lie at 782. The sum is compared
    // because the height of an empty text is not fixed by the test.
    EXPECT_FLOAT_EQ(hint->position.y + hint->size.y, 800.0F - 18.0F);
    EXPECT_GT(hint->stack_index, status->stack_index);
}

}  // namespace
