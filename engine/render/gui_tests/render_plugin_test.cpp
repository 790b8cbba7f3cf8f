// The render plugin in an app with a real window: the clear colour and a screenshot request.
#include <cstdlib>

#include <SDL.h>
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window_plugin.hpp>

namespace engine::render {
namespace {

TEST(RenderPlugin, DrawsTheClearColourAndServesOneScreenshot) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    app::App app;
    std::vector<RenderError> errors;
    app.insert_resource(
        RenderErrorHandler{[&errors](const RenderError& e) { errors.push_back(e); }});
    app.insert_resource(ClearColor{{0.2F, 0.4F, 0.6F, 1.0F}});
    window::WindowPlugin window;
    window.primary_window->resolution = {320, 200, 1.0F, std::nullopt};
    app.add_plugins(window, input::InputPlugin{});
    app.add_plugins(RenderPlugin{});

    ASSERT_TRUE(app.update().has_value());
    EXPECT_FALSE(app.world().resource<Screenshots>().captured);
    app.world().resource_mut<Screenshots>().requested = true;
    ASSERT_TRUE(app.update().has_value());

    auto& screenshots = app.world().resource_mut<Screenshots>();
    EXPECT_FALSE(screenshots.requested);
    ASSERT_TRUE(screenshots.captured);
    ASSERT_TRUE(screenshots.captured->has_value()) << screenshots.captured->error();
    const Image& image = **screenshots.captured;
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 200u);
    for (std::size_t i : {std::size_t{0}, image.rgba.size() - 4}) {
        EXPECT_NEAR(image.rgba[i], 51, 2);
        EXPECT_NEAR(image.rgba[i + 1], 102, 2);
        EXPECT_NEAR(image.rgba[i + 2], 153, 2);
    }
    // Served once: the next frame captures nothing.
    screenshots.captured.reset();
    ASSERT_TRUE(app.update().has_value());
    EXPECT_FALSE(app.world().resource<Screenshots>().captured);
    EXPECT_TRUE(errors.empty());
}

// Closing the window ends the app with success; the renderer lets go of its GL context while the
// window still exists, so tearing the app down makes no GL call without a context (which
// aborts the process).
TEST(RenderPlugin, ClosingTheWindowEndsTheAppAndItsTeardownIsClean) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::vector<RenderError> errors;
    {
        app::App app;
        app.insert_resource(
            RenderErrorHandler{[&errors](const RenderError& e) { errors.push_back(e); }});
        window::WindowPlugin window;
        window.primary_window->resolution = {320, 200, 1.0F, std::nullopt};
        app.add_plugins(window, input::InputPlugin{});
        app.add_plugins(RenderPlugin{});
        ASSERT_TRUE(app.update().has_value());

        SDL_Event close{};
        close.window.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(window::primary_sdl_window(app.world()));
        ASSERT_EQ(SDL_PushEvent(&close), 1);
        for (int i = 0; i < 100 && !app.should_exit(); ++i)
            ASSERT_TRUE(app.update().has_value());
        EXPECT_EQ(app.should_exit(), app::AppExit::success());
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
