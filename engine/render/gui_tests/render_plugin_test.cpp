// The render plugin in an app with a real window: the clear colour, a screenshot request and the
// UI drawn over the window camera.
#include <cstdlib>

#include <SDL.h>
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/mesh_allocator.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/ui_camera.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window_plugin.hpp>

namespace engine::render {
namespace {

// Each test opens a real 320 x 200 window through SDL's X11 driver (run under xvfb-run).
class RenderPluginTest : public testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    // The window and input plugins, with render errors recorded in `errors`.
    void add_window(app::App& app) {
        app.insert_resource(
            RenderErrorHandler{[this](const RenderError& e) { errors.push_back(e); }});
        window::WindowPlugin window;
        window.primary_window->resolution = {320, 200, 1.0F, std::nullopt};
        app.add_plugins(window, input::InputPlugin{});
    }

    std::vector<RenderError> errors;
};

TEST_F(RenderPluginTest, DrawsTheClearColourAndServesEachScreenshotRequest) {
    app::App app;
    app.insert_resource(ClearColor{{0.2F, 0.4F, 0.6F, 1.0F}});
    add_window(app);
    app.add_plugins(RenderPlugin{});

    ASSERT_TRUE(app.update().has_value());
    // Two requesters in the same frame (a tour and the smoke run) each get the image.
    const ScreenshotTicket first = app.world().resource_mut<Screenshots>().request();
    const ScreenshotTicket second = app.world().resource_mut<Screenshots>().request();
    EXPECT_NE(first, second);
    EXPECT_TRUE(app.world().resource<Screenshots>().pending(first));
    ASSERT_TRUE(app.update().has_value());

    auto& screenshots = app.world().resource_mut<Screenshots>();
    EXPECT_FALSE(screenshots.pending(first));
    for (ScreenshotTicket ticket : {second, first}) {
        auto captured = screenshots.take(ticket);
        ASSERT_TRUE(captured);
        ASSERT_TRUE(captured->has_value()) << captured->error();
        const Image& image = **captured;
        ASSERT_EQ(image.width, 320u);
        ASSERT_EQ(image.height, 200u);
        for (std::size_t i : {std::size_t{0}, image.rgba.size() - 4}) {
            EXPECT_NEAR(image.rgba[i], 51, 2);
            EXPECT_NEAR(image.rgba[i + 1], 102, 2);
            EXPECT_NEAR(image.rgba[i + 2], 153, 2);
        }
        // Taken once.
        EXPECT_FALSE(screenshots.take(ticket));
    }
    // Served once: the next frame captures nothing.
    ASSERT_TRUE(app.update().has_value());
    EXPECT_FALSE(app.world().resource_mut<Screenshots>().take(first));
    EXPECT_TRUE(errors.empty());
}

Image capture(app::App& app) {
    const ScreenshotTicket ticket = app.world().resource_mut<Screenshots>().request();
    EXPECT_TRUE(app.update().has_value());
    auto captured = app.world().resource_mut<Screenshots>().take(ticket);
    EXPECT_TRUE(captured && captured->has_value());
    return captured && captured->has_value() ? **captured : Image{};
}

int channel(const Image& image, std::uint32_t x, std::uint32_t y, int c) {
    return image.rgba[(std::size_t{y} * image.width + x) * 4 + static_cast<std::size_t>(c)];
}

TEST_F(RenderPluginTest, DrawsTheUiOverTheWindowCamera) {
    app::App app;
    app.insert_resource(ClearColor{{0.2F, 0.4F, 0.6F, 1.0F}});
    add_window(app);
    app.add_plugins(transform::TransformPlugin{});
    app.add_plugins(RenderPlugin{}, ui::UiPlugin{});
    EXPECT_EQ(app.world().resource<MeshAllocatorSettings>(), MeshAllocatorSettings{});
    app.world().spawn(Camera{}, ui::IsDefaultUiCamera{}, transform::Transform::from_xyz(0, 0, 5));
    ui::Node box;
    box.position_type = ui::PositionType::absolute;
    box.left = ui::Val::Px(20);
    box.top = ui::Val::Px(30);
    box.width = ui::Val::Px(40);
    box.height = ui::Val::Px(20);
    app.world().spawn(box, ui::BackgroundColor{ui::Color::srgb_u8(250, 10, 20)});

    ASSERT_TRUE(app.update().has_value());
    const Image image = capture(app);
    ASSERT_EQ(image.width, 320u);
    // Inside the box (top row first) and beside it.
    EXPECT_EQ(channel(image, 21, 31, 0), 250);
    EXPECT_EQ(channel(image, 58, 48, 1), 10);
    EXPECT_EQ(channel(image, 40, 40, 2), 20);
    EXPECT_NEAR(channel(image, 61, 40, 0), 51, 2);
    EXPECT_NEAR(channel(image, 40, 29, 2), 153, 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RenderPluginTest, CamerasDrawInTheirOrderAndTheLastOneShows) {
    app::App app;
    app.insert_resource(ClearColor{{0.2F, 0.4F, 0.6F, 1.0F}});
    add_window(app);
    app.add_plugins(transform::TransformPlugin{}, RenderPlugin{});
    // A camera with a red sky: the window shows it instead of the clear colour.
    Camera sky;
    sky.tonemapping = Tonemapping::None;
    sky.sky = Sky{.zenith = {1, 0, 0}, .horizon = {1, 0, 0}, .ground = {1, 0, 0}};
    app.world().spawn(sky, transform::Transform{});
    ASSERT_TRUE(app.update().has_value());
    Image image = capture(app);
    ASSERT_EQ(image.width, 320u);
    EXPECT_EQ(channel(image, 160, 100, 0), 255);
    EXPECT_EQ(channel(image, 160, 100, 2), 0);
    // A camera of a later order draws over it with the clear colour.
    Camera later;
    later.order = 1;
    const ecs::Entity plain = app.world().spawn(later, transform::Transform{});
    ASSERT_TRUE(app.update().has_value());
    image = capture(app);
    EXPECT_NEAR(channel(image, 160, 100, 0), 51, 2);
    EXPECT_NEAR(channel(image, 160, 100, 2), 153, 2);
    // Inactive, it draws nothing.
    app.world().get_mut<Camera>(plain)->active = false;
    image = capture(app);
    EXPECT_EQ(channel(image, 160, 100, 0), 255);
}

// The UI pointer follows the window's cursor and left button; a press and its release within
// one frame still show as a press for that frame, so the UI sees the click.
TEST_F(RenderPluginTest, FeedsTheUiPointerFromTheWindow) {
    app::App app;
    add_window(app);
    app.add_plugins(transform::TransformPlugin{}, RenderPlugin{}, ui::UiPlugin{});
    ASSERT_TRUE(app.update().has_value());
    const Uint32 id = SDL_GetWindowID(window::primary_sdl_window(app.world()));
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id;
    motion.motion.x = 40;
    motion.motion.y = 25;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    ASSERT_TRUE(app.update().has_value());
    const auto& pointer = app.world().resource<ui::UiPointer>();
    ASSERT_TRUE(pointer.position);
    EXPECT_EQ(*pointer.position, glm::vec2(40, 25));
    EXPECT_FALSE(pointer.pressed);

    SDL_Event button{};
    button.button.windowID = id;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.x = 40;
    button.button.y = 25;
    button.button.type = SDL_MOUSEBUTTONDOWN;
    button.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&button), 1);
    button.button.type = SDL_MOUSEBUTTONUP;
    button.button.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&button), 1);
    ASSERT_TRUE(app.update().has_value());
    EXPECT_TRUE(app.world().resource<ui::UiPointer>().pressed);
    ASSERT_TRUE(app.update().has_value());
    EXPECT_FALSE(app.world().resource<ui::UiPointer>().pressed);
    EXPECT_TRUE(errors.empty());
}

// The window's wheel reaches the UI: a turn over a scrolling node moves its content by the
// UI's step a line, as far as its overflow reaches.
TEST_F(RenderPluginTest, TheWindowsWheelScrollsTheNodeUnderThePointer) {
    app::App app;
    add_window(app);
    app.add_plugins(transform::TransformPlugin{}, RenderPlugin{}, ui::UiPlugin{});
    ui::Node panel_node;
    panel_node.width = ui::Val::Px(200);
    panel_node.height = ui::Val::Px(100);
    panel_node.flex_direction = ui::FlexDirection::column;
    panel_node.overflow_y = ui::Overflow::scroll;
    const ecs::Entity panel = app.world().spawn(panel_node, ui::ScrollPosition{});
    ui::Node row;
    row.height = ui::Val::Px(300);
    row.flex_shrink = 0.0F;
    ASSERT_TRUE(app.world().set_parent(app.world().spawn(row), panel));
    ASSERT_TRUE(app.update().has_value());
    const Uint32 id = SDL_GetWindowID(window::primary_sdl_window(app.world()));
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id;
    motion.motion.x = 50;
    motion.motion.y = 50;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    ASSERT_TRUE(app.update().has_value());
    const auto turn = [&](int lines) {
        SDL_Event wheel{};
        wheel.wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = id;
        wheel.wheel.y = lines;
        wheel.wheel.preciseY = static_cast<float>(lines);
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(SDL_PushEvent(&wheel), 1);
        ASSERT_TRUE(app.update().has_value());
    };
    const auto offset = [&] { return app.world().get<ui::ScrollPosition>(panel)->offset.y; };
    turn(-1);
    EXPECT_EQ(offset(), ui::wheel_step);
    turn(-20);
    EXPECT_EQ(offset(), 200.0F);
    // A frame without a turn leaves it where it is.
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(offset(), 200.0F);
    turn(1);
    EXPECT_EQ(offset(), 200.0F - ui::wheel_step);
    EXPECT_TRUE(errors.empty());
}

// Closing the window ends the app with success; the renderer lets go of its GL context while the
// window still exists, so tearing the app down makes no GL call without a context (which
// aborts the process).
TEST_F(RenderPluginTest, ClosingTheWindowEndsTheAppAndItsTeardownIsClean) {
    {
        app::App app;
        add_window(app);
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
