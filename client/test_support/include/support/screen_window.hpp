#pragma once
// A test app's real window under X: whether a display is there, the window plug-in that opens
// the 1280 x 800 window every screenshot test draws into, with render errors failing the test,
// and a fixture that runs the app's frames and takes its screenshots.

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/time/time_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/window/window_plugin.hpp>

#include "support/screen_capture.hpp"

namespace kovali::screen_window {

inline constexpr const char* no_display = "needs an X display (run under xvfb-run)";

// Whether an X display is there; if so SDL is told to use it.
inline bool display() {
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
}

// The window plug-in for a 1280 x 800 primary window (taking the focus where asked); from now
// on a render error fails the test.
inline engine::window::WindowPlugin window(engine::app::App& app, bool take_focus = false) {
    namespace render = engine::render;
    app.insert_resource(render::RenderErrorHandler{
        [](const render::RenderError& e) { ADD_FAILURE() << e.message; }});
    engine::window::WindowPlugin plugin;
    plugin.primary_window->resolution = {1280, 800, 1.0F, std::nullopt};
    plugin.take_focus = take_focus;
    return plugin;
}

// The window (taking the focus where asked) and what draws meshes and a UI in it: input, time,
// assets, transforms, meshes, the renderer and the UI.
inline void add_mesh_ui_plugins(engine::app::App& app, bool take_focus = false) {
    app.add_plugins(window(app, take_focus), engine::input::InputPlugin{},
                    engine::time::TimePlugin{}, engine::asset::AssetPlugin{},
                    engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                    engine::render::RenderPlugin{}, engine::ui::UiPlugin{});
}

// A fixture whose app draws into a real window.
class OnScreen : public testing::Test {
  protected:
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(app_.update().has_value());
    }
    // Runs a frame that takes the window's picture, saved to `file`.
    engine::render::Image capture(const std::string& file) {
        return screen_capture::capture(app_, file);
    }
    static screen_capture::Rgb at(const engine::render::Image& image, float x, float y) {
        return screen_capture::pixel(image, x, y);
    }

    engine::app::App app_;
};

}  // namespace kovali::screen_window
