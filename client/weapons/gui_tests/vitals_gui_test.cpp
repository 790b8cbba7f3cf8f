// The vitals HUD in a real window: a player at 40 % health, three wanted stars, an officer
// on the way. The bar's fill is amber, the lit stars red and blue, and the hit just taken
// glows red along the screen's top edge. The screenshot is left in the working folder as
// vitals_panel.png.
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/time/time_plugin.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/embedded_fonts.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/ui_camera.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/window/window_plugin.hpp>

#include "kovali/weapons/vitals_hud.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"
#include "support/screen_capture.hpp"
#include "support/screen_window.hpp"

namespace {

namespace render = engine::render;
namespace ui = engine::ui;
namespace ecs = engine::ecs;
namespace hud = kovali::vitals_hud;

using kovali::screen_capture::Rgb;

class VitalsOnScreen : public testing::Test {
  protected:
    void SetUp() override {
        if (!kovali::screen_window::display())
            GTEST_SKIP() << kovali::screen_window::no_display;
        // 16 ms a frame whatever the software renderer takes, so the hit flash is still bright.
        app_.insert_resource(engine::time::TimeSource::manual(std::chrono::milliseconds(16)));
        kovali::screen_window::add_mesh_ui_plugins(app_);
        ASSERT_TRUE(ui::insert_embedded_fonts(app_.world().resource_mut<ui::Fonts>()));
        support::MirroredWorld world;
        world.world_ready = true;
        world.local_player = 42;
        kovali::Fighter me;
        me.health = 0.4F;
        world.local_fighter = me;
        world.mission.heat = 2.4F;
        world.mission.officer = 77;
        world.arcade.wallet = 12500;
        support::insert_mirrored(app_, std::move(world));
        app_.insert_resource(kovali::weapons::Armed{2});
        app_.add_plugins(hud::VitalsHudPlugin{});
        render::Camera camera;
        camera.clear = render::ClearColorConfig::Custom;
        camera.clear_color = {0.3F, 0.35F, 0.4F, 1.0F};
        app_.world().spawn(camera, ui::IsDefaultUiCamera{},
                           engine::transform::Transform::from_xyz(0, 1.7F, 0));
        ASSERT_TRUE(app_.update().has_value());
    }

    ui::ComputedNode computed(hud::Kind kind, std::size_t index = 0) {
        for (auto [node, piece] :
             ecs::Query<const ui::ComputedNode&, const hud::Piece&>(app_.world()))
            if (piece == hud::Piece{kind, index})
                return node;
        ADD_FAILURE() << "no node of kind " << static_cast<int>(kind);
        return {};
    }

    engine::app::App app_;
};

bool reddish(Rgb c) {
    return c.r > 200 && c.g < 130 && c.b < 150;
}
bool bluish(Rgb c) {
    return c.b > 200 && c.r < 140 && c.g > 110 && c.g < 190;
}

TEST_F(VitalsOnScreen, HurtAndChased) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(app_.update().has_value());
    const render::Image shot = kovali::screen_capture::capture(app_, "vitals_panel.png");
    ASSERT_EQ(shot.width, 1280U);
    const auto at = [&](float x, float y) { return kovali::screen_capture::pixel(shot, x, y); };

    const ui::ComputedNode panel = computed(hud::Kind::VitalsPanel);
    EXPECT_TRUE(panel.visible);
    EXPECT_NEAR(panel.position.x, 214.0F, 1.0F);
    EXPECT_NEAR(panel.size.x, 286.0F, 1.0F);

    // The fill covers 40 % of the bar in the hurt band's amber, (1.0, 0.66, 0.16) at its left.
    const ui::ComputedNode bar = computed(hud::Kind::HealthBar);
    const ui::ComputedNode fill = computed(hud::Kind::HealthFill);
    EXPECT_NEAR(fill.size.x, 0.4F * (bar.size.x - 2.0F), 1.5F);
    const Rgb amber =
        at(fill.position.x + 0.25F * fill.size.x, fill.position.y + 0.75F * fill.size.y);
    EXPECT_GT(amber.r, 230) << amber;
    EXPECT_GT(amber.g, 140) << amber;
    EXPECT_LT(amber.g, 220) << amber;
    EXPECT_LT(amber.b, 110) << amber;

    // Three lit stars alternate red and blue; the last two are faint.
    int red = 0;
    int blue = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const ui::ComputedNode star = computed(hud::Kind::Star, i);
        const Rgb c = at(star.position.x + star.size.x / 2, star.position.y + star.size.y / 2);
        red += reddish(c) ? 1 : 0;
        blue += bluish(c) ? 1 : 0;
    }
    EXPECT_GE(red, 1);
    EXPECT_GE(blue, 1);
    EXPECT_EQ(red + blue, 3);
    const ui::ComputedNode faint = computed(hud::Kind::Star, 4);
    const Rgb unlit = at(faint.position.x + faint.size.x / 2, faint.position.y + faint.size.y / 2);
    EXPECT_FALSE(reddish(unlit) || bluish(unlit)) << unlit;

    // The hit glows red along the top edge, fading inwards; the screen's middle is untouched.
    const Rgb edge = at(900.0F, 1.0F);
    const Rgb inside = at(900.0F, 90.0F);
    const Rgb middle = at(900.0F, 400.0F);
    EXPECT_GT(edge.r, middle.r + 60) << edge;
    EXPECT_GT(edge.r - edge.g, 80) << edge;
    EXPECT_GT(edge.r, inside.r) << inside;
    EXPECT_NEAR(middle.r, 77, 12) << middle;
}

}  // namespace
