// The HUD in a real window with the world ready: the phone's tiles two per line with the ninth
// alone and its neon border running from cyan to pink, the keys-and-help page over it, and a
// real click on the MAP tile that opens the city map and closes the phone in the same frame.
// The street readouts: the place card, the objective tracker and two prompt chips, the first
// without a key cap, centred in their row. Screenshots are left in the working folder as
// hud_phone.png, hud_help.png and hud_street.png.
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/time/time_plugin.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/ui_camera.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window_plugin.hpp>

#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/game_hud.hpp"
#include "kovali/hud/hud_layout.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/hud_panels.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"
#include "support/screen_capture.hpp"
#include "support/screen_window.hpp"

namespace {

namespace app = engine::app;
namespace ecs = engine::ecs;
namespace render = engine::render;
namespace ui = engine::ui;
using kovali::game_hud::Action;

using kovali::screen_capture::Rgb;

class HudOnScreen : public kovali::screen_window::OnScreen {
  protected:
    void SetUp() override {
        if (!kovali::screen_window::display())
            GTEST_SKIP() << kovali::screen_window::no_display;
        app_.insert_resource(render::ClearColor{{0.43F, 0.62F, 0.78F, 1.0F}});
        app_.add_plugins(kovali::screen_window::window(app_), engine::input::InputPlugin{},
                         engine::time::TimePlugin{}, engine::transform::TransformPlugin{},
                         render::RenderPlugin{}, ui::UiPlugin{});
        kovali::WorldState world;
        world.world_ready = true;
        app_.insert_resource(std::move(world));
        support::insert_feature_mirrors(app_);
        app_.insert_resource(kovali::Navigation{});
        app_.init_resource<kovali::PanelFocus>();
        app_.add_plugins(kovali::hud_visibility::HudVisibilityPlugin{},
                         kovali::game_hud::GameHudPlugin{});
        app_.add_systems(app::PostUpdate, ecs::system<&kovali::exclusive_panels>());
        app_.world().spawn(render::Camera{}, ui::IsDefaultUiCamera{},
                           engine::transform::Transform::from_xyz(0, 0, 5));
        frames(2);
    }

    ui::ComputedNode computed(kovali::game_hud::Part part) {
        for (auto [node, tag] :
             ecs::Query<const ui::ComputedNode&, const kovali::game_hud::Part&>(app_.world()))
            if (tag == part)
                return node;
        ADD_FAILURE() << "no node";
        return {};
    }
    kovali::HudState& hud() { return app_.world().resource_mut<kovali::HudState>(); }
};

TEST_F(HudOnScreen, PhoneThenHelpThenAClickOnTheMapTile) {
    hud().phone_open = true;
    frames(2);
    const render::Image phone = capture("hud_phone.png");
    ASSERT_EQ(phone.width, 1280U);

    // Table order is reading order: two per line, the ninth (JOBS) alone under the first.
    std::vector<ui::ComputedNode> placed;
    for (const auto& row : kovali::game_hud::phone_tiles)
        for (auto [node, action] : ecs::Query<const ui::ComputedNode&, const Action&>(app_.world()))
            if (action == row.action && node.size.x > 150.0F && node.size.x < 180.0F)
                placed.push_back(node);
    ASSERT_EQ(placed.size(), 9U);
    for (std::size_t i = 0; i + 1 < 8; i += 2) {
        EXPECT_FLOAT_EQ(placed[i].position.y, placed[i + 1].position.y) << "line " << i / 2;
        EXPECT_GT(placed[i + 1].position.x, placed[i].position.x + placed[i].size.x);
        if (i > 0) {
            EXPECT_GT(placed[i].position.y, placed[i - 2].position.y);
        }
    }
    EXPECT_GT(placed[8].position.y, placed[6].position.y);
    EXPECT_FLOAT_EQ(placed[8].position.x, placed[0].position.x);
    // Each tile's padding shows the idle tile colour (0.115, 0.08, 0.26); right of JOBS the
    // phone's own background.
    for (const ui::ComputedNode& tile : placed) {
        const Rgb fill = at(phone, tile.position.x + 5.0F, tile.position.y + tile.size.y / 2);
        EXPECT_NEAR(fill.r, 29, 3);
        EXPECT_NEAR(fill.g, 20, 3);
        EXPECT_NEAR(fill.b, 66, 3);
    }
    const Rgb beside = at(phone, placed[7].position.x + 20.0F, placed[8].position.y + 20.0F);
    EXPECT_LT(beside.b, 50);

    // The neon border: cyan at the top-left end, pink at the bottom-right end.
    const ui::ComputedNode frame = computed(kovali::game_hud::Part::Phone);
    const Rgb start = at(phone, frame.position.x + 40.0F, frame.position.y + 0.5F);
    const Rgb end =
        at(phone, frame.position.x + frame.size.x - 40.0F, frame.position.y + frame.size.y - 1.0F);
    EXPECT_LT(start.r, 140) << start.r << "," << start.g << "," << start.b;
    EXPECT_GT(start.g, 170);
    EXPECT_GT(start.b, 200);
    EXPECT_GT(end.r, 200) << end.r << "," << end.g << "," << end.b;
    EXPECT_LT(end.g, 150);

    // The help page over the phone hides its tiles.
    hud().help_open = true;
    frames(2);
    const render::Image help = capture("hud_help.png");
    for (const ui::ComputedNode& tile : placed) {
        const Rgb over = at(help, tile.position.x + 5.0F, tile.position.y + tile.size.y / 2);
        EXPECT_FALSE(std::abs(over.r - 29) <= 3 && std::abs(over.g - 20) <= 3 &&
                     std::abs(over.b - 66) <= 3);
    }

    // A real click on MAP: the map's flag is set and the phone closes in the same frame.
    hud().help_open = false;
    frames(2);
    ASSERT_TRUE(hud().phone_open);
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(engine::window::primary_sdl_window(app_.world()), &left, &top);
    const ui::ComputedNode& map = placed[0];
    const std::string command =
        "xdotool mousemove " + std::to_string(left + static_cast<int>(map.position.x + 40)) + " " +
        std::to_string(top + static_cast<int>(map.position.y + map.size.y / 2)) + " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    bool opened = false;
    for (int i = 0; i < 200 && !opened; ++i) {
        frames(1);
        opened = app_.world().resource<kovali::Navigation>().open;
        if (opened) {
            EXPECT_FALSE(hud().phone_open);
        } else {
            EXPECT_TRUE(hud().phone_open);
        }
        SDL_Delay(5);
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(app_.world().resource<kovali::PanelFocus>().map);
}

template <class Marker>
ui::ComputedNode chip_node(ecs::World& world, std::size_t index) {
    for (auto [node, marker] : ecs::Query<const ui::ComputedNode&, const Marker&>(world))
        if (marker.index == index)
            return node;
    ADD_FAILURE() << "no chip node " << index;
    return {};
}

bool is_cyan(Rgb c) {
    return c.r < 120 && c.g > 200 && c.b > 220;
}

TEST_F(HudOnScreen, PlaceCardTrackerAndTwoChips) {
    // The player stands 6 m from a mission site's door with a city resident beside them: the
    // site's guidance (no key) and the talk chip (Enter), no crew chip for a resident.
    kovali::WorldState& world = app_.world().resource_mut<kovali::WorldState>();
    world.local_player = 1;
    world.status = "Connected as Me";
    kovali::mission_state::Site site;
    site.title = "Dock run";
    site.shop = "Harbour Tools";
    site.door = {0, 0, -6};
    site.terminal = {0, 0, -30};
    app_.world().resource_mut<kovali::MissionState>().sites = {site};
    for (auto [id, name, at] : {std::tuple{1U, "Me", glm::vec3(0, 0, 0)},
                                std::tuple{2'950'000U, "Rosa Vidal", glm::vec3(2, 0, 0)}}) {
        kovali::Player player;
        player.id = id;
        player.name = name;
        world.players[id] = app_.world().spawn(std::move(player),
                                               engine::transform::Transform::from_translation(at));
    }
    frames(1);
    hud().entered_at = -1000.0;  // past the first minute's hints
    frames(2);
    const render::Image shot = capture("hud_street.png");
    ASSERT_EQ(shot.width, 1280U);

    for (kovali::game_hud::Part part :
         {kovali::game_hud::Part::PlaceCard, kovali::game_hud::Part::ObjectiveTracker,
          kovali::game_hud::Part::PromptRow}) {
        const ui::ComputedNode node = computed(part);
        EXPECT_TRUE(node.visible) << static_cast<int>(part);
        EXPECT_GT(node.size.x, 60.0F) << static_cast<int>(part);
        // The cards' dark fill over the sky.
        if (part != kovali::game_hud::Part::PromptRow) {
            const Rgb fill = at(shot, node.position.x + node.size.x - 8.0F,
                                node.position.y + node.size.y - 5.0F);
            EXPECT_LT(fill.g, 90) << static_cast<int>(part) << ": " << fill;
        }
    }

    using kovali::game_hud::PromptChip;
    using kovali::game_hud::PromptKey;
    const ui::ComputedNode first = chip_node<PromptChip>(app_.world(), 0);
    const ui::ComputedNode second = chip_node<PromptChip>(app_.world(), 1);
    EXPECT_TRUE(first.visible);
    EXPECT_TRUE(second.visible);
    EXPECT_FALSE(chip_node<PromptChip>(app_.world(), 2).visible);
    EXPECT_FLOAT_EQ(first.position.y, second.position.y);
    EXPECT_GT(second.position.x, first.position.x + first.size.x);
    // Centred in their row.
    const ui::ComputedNode row = computed(kovali::game_hud::Part::PromptRow);
    const float chips_centre = (first.position.x + second.position.x + second.size.x) / 2.0F;
    EXPECT_NEAR(chips_centre, row.position.x + row.size.x / 2.0F, 1.5F);

    // The second chip's cap is cyan; the first has none: its label starts at the padding.
    EXPECT_FALSE(chip_node<PromptKey>(app_.world(), 0).visible);
    const ui::ComputedNode cap = chip_node<PromptKey>(app_.world(), 1);
    EXPECT_TRUE(cap.visible);
    const Rgb cap_fill = at(shot, cap.position.x + 2.0F, cap.position.y + 2.0F);
    EXPECT_TRUE(is_cyan(cap_fill)) << cap_fill;
    for (float dx = 4.0F; dx < 30.0F; dx += 2.0F) {
        const Rgb inside = at(shot, first.position.x + dx, first.position.y + first.size.y / 2.0F);
        EXPECT_FALSE(is_cyan(inside)) << dx << ": " << inside;
    }
}

}  // namespace
