// A real window on the X server (Xvfb in CI), driven with xdotool.
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window_plugin.hpp>

namespace engine::window {
namespace {

// What reached the app since the start of the test. It grows over frames, so tests compare against
// an earlier reading.
struct Seen {
    std::vector<input::KeyboardInput> keys;
    glm::vec2 motion{0.0f};
};

// Runs in each update, because the motion resource holds one frame's movement and has to be summed
// to give a total.
void record(ecs::ResMut<Seen> seen, ecs::MessageReader<input::KeyboardInput> keys,
            ecs::Res<input::AccumulatedMouseMotion> motion) {
    for (const auto& key : keys.read()) {
        seen->keys.push_back(key);
    }
    seen->motion += motion->delta;
}

class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The check sits in `SetUp` so that a skip also keeps the test body from running, and it
        // comes before anything opens a window.
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        // Set before the plugin is added, because adding it opens the window and SDL picks its
        // video driver by then.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        WindowPlugin plugin;
        plugin.primary_window->title = "Kovali | Multiplayer city";
        // At a scale of 1 with no override, physical pixels and window coordinates are the same
        // numbers, which the pointer checks below depend on.
        plugin.primary_window->resolution = {1280, 800, 1.0f, std::nullopt};
        plugin.take_focus = true;
        app.add_plugins(plugin, input::InputPlugin{});
        app.init_resource<Seen>();
        app.add_systems(app::Update, record);
    }
    // Frames until `done` holds, at most a few seconds' worth.
    template <class F>
    bool frames_until(F done) {
        // The condition is tested after each frame, so at least one frame runs even if it already
        // holds. The delay gives the X server time to deliver events; 500 rounds of 10 ms make
        // about five seconds.
        for (int i = 0; i < 500; ++i) {
            EXPECT_TRUE(app.update().has_value());
            if (done()) {
                return true;
            }
            SDL_Delay(10);
        }
        return false;
    }
    // Moves the pointer to (x, y) inside the window, wherever the X server placed it, then runs
    // the rest of an xdotool command line.
    int pointer_to(int x, int y, const std::string& then = "") {
        int left = 0;
        int top = 0;
        // xdotool takes screen coordinates. With the window at (50, 20), the point (200, 200)
        // inside it becomes (250, 220).
        SDL_GetWindowPosition(primary_sdl_window(app.world()), &left, &top);
        const std::string command = "xdotool mousemove " + std::to_string(left + x) + " " +
                                    std::to_string(top + y) + (then.empty() ? "" : " " + then);
        // Waits for xdotool to finish; the result is 0 when the command succeeded.
        return std::system(command.c_str());
    }
    Window& primary() {
        for (auto window : ecs::Query<Window&, ecs::With<PrimaryWindow>>(app.world())) {
            return *window;
        }
        // A reference has to be returned, so a world without a primary window ends the run here.
        std::abort();
    }
    app::App app;
};

TEST_F(RealWindow, OpensWithTitleAndSizeForOpenGl) {
    SDL_Window* sdl = primary_sdl_window(app.world());
    ASSERT_NE(sdl, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Kovali | Multiplayer city");
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL, 0u);
}

TEST_F(RealWindow, TakesFocusAndReceivesKeysAndMotionFromTheXServer) {
    // Key events go to the focused window, so nothing is typed before focus has arrived.
    ASSERT_TRUE(frames_until([&] { return primary().focused; }));
    ASSERT_EQ(pointer_to(200, 200), 0);
    ASSERT_TRUE(frames_until([&] { return primary().physical_cursor_position().has_value(); }));
    // Read only after the first move has arrived, since the pointer's starting point, and so the
    // length of that move, is unknown.
    glm::vec2 before = app.world().resource<Seen>().motion;
    ASSERT_EQ(pointer_to(230, 190, "key a"), 0);
    ASSERT_TRUE(frames_until([&] {
        const Seen& seen = app.world().resource<Seen>();
        // From (200, 200) to (230, 190) is a movement of (30, -10). The two key messages are the
        // press and the release of the one keystroke.
        return seen.keys.size() >= 2 && seen.motion - before == glm::vec2(30.0f, -10.0f);
    }));
    const Seen& seen = app.world().resource<Seen>();
    EXPECT_EQ(seen.keys[0].key_code, input::KeyCode::KeyA);
    EXPECT_EQ(seen.keys[0].state, input::ButtonState::Pressed);
    // The text belongs to the press, although SDL reports it in an event of its own.
    EXPECT_EQ(seen.keys[0].text, "a");
    EXPECT_EQ(seen.keys[1].state, input::ButtonState::Released);
    EXPECT_EQ(primary().physical_cursor_position(), glm::vec2(230.0f, 190.0f));
}

TEST_F(RealWindow, CursorOptionsAndWarpsReachTheServerWithoutMotion) {
    ASSERT_TRUE(frames_until([&] { return primary().focused; }));
    ASSERT_EQ(pointer_to(100, 100), 0);
    ASSERT_TRUE(frames_until([&] { return primary().physical_cursor_position().has_value(); }));
    glm::vec2 before = app.world().resource<Seen>().motion;
    primary().set_physical_cursor_position({640.0f, 400.0f});
    for (auto cursor : ecs::Query<CursorOptions&, ecs::With<PrimaryWindow>>(app.world())) {
        *cursor = CursorOptions{false, CursorGrabMode::Confined};
    }
    ASSERT_TRUE(app.update().has_value());
    int x = 0;
    int y = 0;
    // The component reports the new position as soon as it is set, so SDL is asked where the
    // pointer really is.
    ASSERT_TRUE(frames_until([&] {
        SDL_GetMouseState(&x, &y);
        return x == 640 && y == 400;
    }));
    // Further frames let a late motion event come in. Had the warp from (100, 100) been counted,
    // the total would differ by (540, 300).
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(app.update().has_value());
    }
    EXPECT_EQ(app.world().resource<Seen>().motion, before);
    EXPECT_EQ(primary().physical_cursor_position(), glm::vec2(640.0f, 400.0f));
    // `SDL_QUERY` reads the cursor's visibility without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

// The window manager's close request, after some frames or before the first one (the window
// opens when the plugin is added, so a request can be waiting when the first frame pumps).
class CloseRequest : public RealWindow, public ::testing::WithParamInterface<int> {};

TEST_P(CloseRequest, EndsTheAppWithSuccess) {
    // With a parameter of 0 no frame runs here, and the request waits in the queue for the first
    // one.
    for (int i = 0; i < GetParam(); ++i) {
        ASSERT_TRUE(app.update().has_value());
    }
    SDL_Event close{};
    close.window.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event names its window by SDL's id, so it is taken while the window is still open.
    close.window.windowID = SDL_GetWindowID(primary_sdl_window(app.world()));
    // SDL returns 1 when the event was queued; 0 would mean that a filter dropped it.
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    ASSERT_TRUE(frames_until([&] { return app.should_exit().has_value(); }));
    EXPECT_EQ(app.should_exit(), app::AppExit::success());
    // The window must be gone as well once the app has asked to exit.
    EXPECT_EQ(primary_sdl_window(app.world()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(FramesBefore, CloseRequest, ::testing::Values(0, 1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "After" + std::to_string(info.param) + "Frames";
                         });

}  // namespace
}  // namespace engine::window
