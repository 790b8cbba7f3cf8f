// The jobs panel and the job beacon in a real window: the open panel's dark violet fill, gold
// border and gold first line on the right, and the golden column standing on the task's
// target. The screenshot is left in the working folder as jobs_panel.png.
#include <cstdlib>
#include <string>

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

#include "kovali/missions/jobs.hpp"
#include "kovali/world/world_state.hpp"
#include "support/screen_capture.hpp"
#include "support/screen_window.hpp"

namespace {

namespace render = engine::render;
namespace ui = engine::ui;

using kovali::screen_capture::Rgb;

class JobsOnScreen : public kovali::screen_window::OnScreen {
  protected:
    void SetUp() override {
        if (!kovali::screen_window::display())
            GTEST_SKIP() << kovali::screen_window::no_display;
        kovali::screen_window::add_mesh_ui_plugins(app_);
        (void)app_.world().resource_mut<ui::Fonts>().insert(ui::default_font_id(),
                                                            ui::chakra_petch_medium_ttf());
        kovali::WorldState world;
        kovali::MissionState missions;
        world.world_ready = true;
        protocol::MissionUpdate update;
        update.job_offers = {{"j1", "Courier", "Carry parcels", "40 cr"}};
        update.job = protocol::JobStatus{};
        update.job->job = "courier";
        update.job->title = "Courier";
        update.job->has_task = true;
        update.job->has_target = true;
        update.job->seconds_left = 90;
        missions.observe(std::move(update), 0.0);
        app_.insert_resource(std::move(world));
        app_.insert_resource(std::move(missions));
        app_.insert_resource(kovali::JobsUi{.open = true});
        app_.add_plugins(kovali::JobsPlugin{});
        render::Camera camera;
        camera.clear = render::ClearColorConfig::Custom;
        camera.clear_color = {0.02F, 0.03F, 0.06F, 1.0F};
        // 60 m in front of the column's middle, looking along -z at it.
        app_.world().spawn(camera, ui::IsDefaultUiCamera{},
                           engine::transform::Transform::from_xyz(0, 17, 60));
        frames(3);
    }
};

TEST_F(JobsOnScreen, PanelAndBeacon) {
    const render::Image shot = capture("jobs_panel.png");
    ASSERT_EQ(shot.width, 1280U);

    ui::ComputedNode panel{};
    for (const ui::ComputedNode& node :
         engine::ecs::Query<const ui::ComputedNode&, engine::ecs::With<kovali::jobs::Panel>>(
             app_.world()))
        panel = node;
    EXPECT_NEAR(panel.position.x + panel.size.x, 1280.0F - 24.0F, 1.0F);
    EXPECT_NEAR(panel.position.y, 150.0F, 1.0F);
    EXPECT_NEAR(panel.size.x, 440.0F, 1.0F);

    // The fill inside the padding: dark violet (0.075, 0.05, 0.17) at 0.92 over the dark clear.
    const Rgb fill = at(shot, panel.position.x + 10.0F, panel.position.y + panel.size.y - 8.0F);
    EXPECT_NEAR(fill.r, 19, 5) << fill;
    EXPECT_NEAR(fill.g, 13, 5) << fill;
    EXPECT_NEAR(fill.b, 43, 6) << fill;
    // The gold border (1.0, 0.87, 0.3) on the left edge, halfway down.
    const Rgb border = at(shot, panel.position.x + 1.0F, panel.position.y + panel.size.y / 2);
    EXPECT_GT(border.r, 230) << border;
    EXPECT_GT(border.g, 190) << border;
    EXPECT_LT(border.b, 120) << border;

    // The first line's glyphs are gold: some pixel of its box is bright red and green, not blue.
    ui::ComputedNode title{};
    for (auto [node, line] :
         engine::ecs::Query<const ui::ComputedNode&, const kovali::jobs::Line&>(app_.world()))
        if (line.index == 0)
            title = node;
    bool gold = false;
    for (float y = title.position.y; y < title.position.y + title.size.y && !gold; y += 1.0F)
        for (float x = title.position.x; x < title.position.x + title.size.x && !gold; x += 1.0F) {
            const Rgb c = at(shot, x, y);
            gold = c.r > 200 && c.g > 160 && c.b < 120;
        }
    EXPECT_TRUE(gold) << "no gold glyph in the title line";

    // The beacon in the middle of the view: a warm gold column, the sky beside it dark.
    const Rgb column = at(shot, 640.0F, 400.0F);
    // Translucent (alpha 0.3) over the dark clear colour: a dim gold, red and green well above
    // blue.
    EXPECT_GT(column.r, 55) << column;
    EXPECT_GT(column.r, column.b + 30) << column;
    EXPECT_GT(column.g, column.b + 30) << column;
    const Rgb beside = at(shot, 400.0F, 400.0F);
    EXPECT_LT(beside.r, 30) << beside;
}

}  // namespace
