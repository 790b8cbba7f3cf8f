// A real window resized on the X server (Xvfb, no window manager) with xdotool: the frame that
// receives the new size draws the 3D view and lays out the UI in it, as the X server's own
// picture of the screen shows (taken with ImageMagick's import, kept as window_resize.png).
#include <cstdlib>
#include <string>

#include <SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window.hpp>
#include <engine/window/window_plugin.hpp>

#include "x_screen.hpp"

namespace engine::render {
namespace {

bool red(ScreenRgb c) {
    return c.r > 200 && c.g < 40 && c.b < 40;
}
bool green(ScreenRgb c) {
    return c.g > 200 && c.r < 40 && c.b < 40;
}

TEST(WindowResizeTest, TheFrameThatSeesTheNewSizeDrawsTheViewAndTheUiInIt) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    app::App app;
    std::vector<RenderError> errors;
    app.insert_resource(RenderErrorHandler{[&](const RenderError& e) { errors.push_back(e); }});
    window::WindowPlugin plugin;
    const std::string title = fmt::format("resize probe {}", ::getpid());
    plugin.primary_window->title = title;
    plugin.primary_window->resolution = {320, 200, 1.0F, std::nullopt};
    app.add_plugins(plugin, input::InputPlugin{});
    app.add_plugins(transform::TransformPlugin{}, RenderPlugin{}, ui::UiPlugin{});
    // The 3D view: a red sky over the whole window.
    Camera sky;
    sky.tonemapping = Tonemapping::None;
    sky.sky = Sky{.zenith = {1, 0, 0}, .horizon = {1, 0, 0}, .ground = {1, 0, 0}};
    app.world().spawn(sky, transform::Transform{});
    // A HUD card held in the bottom-right corner.
    ui::Node card;
    card.position_type = ui::PositionType::absolute;
    card.right = ui::Val::Px(0);
    card.bottom = ui::Val::Px(0);
    card.width = ui::Val::Px(30);
    card.height = ui::Val::Px(20);
    app.world().spawn(card, ui::BackgroundColor{ui::Color::srgb_u8(0, 255, 0)});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(app.update().has_value());

    const std::string command =
        fmt::format("xdotool search --name '^{}$' windowsize --sync 240 150", title);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Frames until the window has heard of its new size; the X picture is taken right after
    // that frame, without another one.
    auto seen = [&] {
        for (auto window :
             ecs::Query<const window::Window&, ecs::With<window::PrimaryWindow>>(app.world()))
            return window.resolution.physical_width == 240 &&
                   window.resolution.physical_height == 150;
        return false;
    };
    for (int n = 0; n < 200 && !seen(); ++n) {
        ASSERT_TRUE(app.update().has_value());
        SDL_Delay(5);
    }
    ASSERT_TRUE(seen());
    SDL_Window* shown = window::primary_sdl_window(app.world());
    const XScreen screen("window_resize.png");
    // The view reaches every corner of the smaller window; the card sits in its new corner.
    for (auto [x, y] : {std::pair{2, 2}, {237, 2}, {2, 147}, {200, 147}, {237, 120}})
        EXPECT_TRUE(red(screen.at(shown, x, y))) << x << "," << y;
    for (auto [x, y] : {std::pair{212, 132}, {238, 148}, {225, 140}})
        EXPECT_TRUE(green(screen.at(shown, x, y))) << x << "," << y;
    EXPECT_EQ(app.world().resource<ui::UiViewport>().size, glm::vec2(240, 150));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
