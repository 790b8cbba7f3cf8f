// The controls and the pointer as systems in a small app: what they publish, send, post and
// write to the window, stepped frame by frame.
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/ui_press.hpp>
#include <engine/window/window.hpp>

#include "client_core/prediction.hpp"
#include "kovali/chat/chat.hpp"
#include "kovali/controls/camera.hpp"
#include "kovali/controls/controls.hpp"
#include "kovali/controls/mouse_look.hpp"
#include "kovali/kernel/screen_texts.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"

namespace {

namespace ecs = engine::ecs;
using engine::input::ButtonInput;
using engine::input::KeyCode;
using engine::input::MouseButton;

// The app holds just the resources and the two entities that the two systems under test work on;
// input, time and the window are set by hand, so nothing happens between frames that a test did
// not ask for.
struct ControlsApp : ::testing::Test {
    engine::app::App app;
    // The initialiser already inserts a resource into app, so app must stay declared above this
    // member. The app owns the bridge; the double stays here to show the input published through
    // it and the commands sent.
    kovali::network::BridgeDouble net = [this] {
        auto [bridge, double_] = kovali::network::BridgeDouble::make();
        app.insert_resource(std::move(bridge));
        return double_;
    }();
    ecs::Entity window;

    void SetUp() override {
        app.insert_resource(ButtonInput<KeyCode>{});
        app.insert_resource(ButtonInput<MouseButton>{});
        app.insert_resource(engine::input::AccumulatedMouseMotion{});
        app.insert_resource(engine::input::AccumulatedMouseScroll{});
        app.insert_resource(engine::time::RealTime{});
        support::MirroredWorld world;
        world.world_ready = true;
        // A value other than zero, so that the INPUT_STATE line can be seen to carry this tick.
        world.last_server_tick = 9;
        support::insert_mirrored(app, std::move(world));
        app.insert_resource(kovali::Orbit{});
        app.insert_resource(kovali::Aim{});
        app.insert_resource(kovali::MouseLook{});
        app.insert_resource(prediction::LocalPrediction{});
        app.insert_resource(kovali::Chat{});
        engine::window::Window w;
        w.focused = true;
        // Far from the window's centre, so holding the pointer has to ask for a warp.
        w.report_cursor_position(glm::vec2(10, 10));
        window = app.world().spawn(std::move(w), engine::window::CursorOptions{},
                                   engine::window::PrimaryWindow{});
        app.world().spawn(engine::ui::Text::of(""), kovali::MovementPauseHint{});
        // The order matters: controls writes controls_live and the pointer's decision reads it, so
        // with the two swapped the pointer would act on the state of the frame before.
        app.add_systems(engine::app::Update,
                        ecs::chain(ecs::system<&kovali::controls>(),
                                   ecs::system<&kovali::mouse_look_pointer>()));
    }

    // One frame with these keys pressed (they stay held until released).
    void frame(std::initializer_list<KeyCode> press = {}) {
        auto& keys = app.world().resource_mut<ButtonInput<KeyCode>>();
        // Clearing drops the marks of fresh presses but keeps the keys held. A key passed to this
        // call is therefore newly pressed for one update and merely held in later ones.
        keys.clear();
        for (KeyCode key : press)
            keys.press(key);
        // Time moves on before the update, so even the first frame has a clock above zero to stamp
        // on its input.
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::milliseconds(16));
        app.update();
    }
    std::vector<std::string> notices() {
        std::vector<std::string> out;
        for (const auto& line : app.world().resource<kovali::Chat>().log.lines())
            out.push_back(line.text);
        return out;
    }
    engine::window::Window& win() {
        // Bypassing change detection lets a test change the focus or take the warp request without
        // marking the window as changed.
        return app.world().get_mut<engine::window::Window>(window).bypass_change_detection();
    }
    const engine::window::CursorOptions& cursor() {
        return *app.world().get<engine::window::CursorOptions>(window);
    }
};

TEST_F(ControlsApp, TheFirstFrameHoldsThePointerAndPublishesTheKeys) {
    // Pressed ahead of frame(), whose clear() removes the fresh mark: the systems see W as held
    // only, and that is enough to walk.
    app.world().resource_mut<ButtonInput<KeyCode>>().press(KeyCode::KeyW);
    frame();
    EXPECT_TRUE(app.world().resource<kovali::MouseLook>().engaged);
    EXPECT_EQ(cursor(),
              (engine::window::CursorOptions{false, engine::window::CursorGrabMode::Confined}));
    // The cursor was reported at (10, 10), so the warp goes to the middle of the window.
    EXPECT_EQ(win().take_warp_request(), glm::vec2(640, 400));
    EXPECT_FLOAT_EQ(net.input().input.move_z, -1.0F);
    EXPECT_NE(net.input().input.client_time_ms, 0U);
}

TEST_F(ControlsApp, LosingFocusPausesZeroesTheInputAndShowsWhy) {
    frame({KeyCode::KeyW});
    win().focused = false;
    // Capturing starts after the live frame, so what that frame prints stays out of the
    // comparison.
    testing::internal::CaptureStdout();
    frame();
    // The second blocked frame has the same reason as the first; the exact output below shows that
    // the line is printed on the change and not on each frame.
    frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "INPUT_STATE reason=Click the game window to restore focus server_tick=9 "
              "game_phase=0\n");
    // W is still held here, yet the whole sample is back to its defaults, the aim and the client
    // time included.
    EXPECT_EQ(net.input().input, protocol::ClientInput{});
    EXPECT_FALSE(app.world().resource<kovali::MouseLook>().engaged);
    EXPECT_EQ(cursor(), engine::window::CursorOptions{});
    const auto hints =
        ecs::Query<const engine::ui::Text&, ecs::With<kovali::MovementPauseHint>>(app.world());
    for (const engine::ui::Text& text : hints)
        EXPECT_EQ(text.spans.at(0).text,
                  "CITY CONTROLS PAUSED  |  Click the game window to restore focus");
    // The predictor goes on receiving steps while the controls are paused.
    EXPECT_TRUE(app.world().resource<prediction::LocalPrediction>().predictor.steps.size() > 0);
}

TEST_F(ControlsApp, NoticesGoToTheChatLog) {
    // This frame engages mouse look first; Esc frees the pointer only from that state.
    frame();
    testing::internal::CaptureStdout();
    frame({KeyCode::F12});
    // F12 is still held in this frame but no longer newly pressed, so the prediction is not
    // switched back on.
    frame({KeyCode::Escape});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "PREDICT off\nPOINTER let go (Esc)\n");
    EXPECT_FALSE(app.world().resource<prediction::LocalPrediction>().enabled);
    EXPECT_EQ(notices(), (std::vector<std::string>{
                             "Movement prediction off: your character follows the server (F12)",
                             "Pointer free. Click in the game to go back to mouse look"}));
}

// The press as the UI's interaction step found it earlier in the frame: on a control or not.
TEST_F(ControlsApp, APressTheUiTookLeavesTheFreedPointerFree) {
    app.insert_resource(engine::ui::UiPress{});
    frame();
    // Engaged by the frame before, the pointer is now freed with Esc, which is the state both
    // presses start from.
    frame({KeyCode::Escape});
    const auto buttons = [&]() -> ButtonInput<MouseButton>& {
        return app.world().resource_mut<ButtonInput<MouseButton>>();
    };
    // A frame with the left button pressed, one with it let go.
    const auto press = [&](bool on_control) {
        app.world().resource_mut<engine::ui::UiPress>().taken = on_control;
        buttons().press(MouseButton::Left);
        frame();
        app.world().resource_mut<engine::ui::UiPress>().taken = false;
        // frame() clears the keys only, so the button marks have to be cleared by hand. Without
        // this the press would still look new in the frame that lets it go.
        buttons().clear();
        buttons().release(MouseButton::Left);
        frame();
        buttons().clear();
    };
    press(true);
    EXPECT_TRUE(app.world().resource<kovali::MouseLook>().released);
    EXPECT_EQ(cursor(), engine::window::CursorOptions{});
    // The same click, this time not taken by the UI, holds the pointer again.
    press(false);
    EXPECT_TRUE(app.world().resource<kovali::MouseLook>().engaged);
    EXPECT_EQ(cursor(),
              (engine::window::CursorOptions{false, engine::window::CursorGrabMode::Confined}));
}

TEST_F(ControlsApp, ReconnectAndUnstuckReachTheQueue) {
    frame({KeyCode::F5, KeyCode::KeyU});
    const std::vector<kovali::network::Command> sent = net.take_sent();
    // Both keys go down in one frame and each gives one command, the reconnect ahead of the
    // unstuck.
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_TRUE(std::holds_alternative<kovali::network::Command::Reconnect>(sent[0].kind));
    EXPECT_TRUE(std::holds_alternative<kovali::network::Command::Unstuck>(sent[1].kind));
    // Held on, they are not sent again.
    frame();
    EXPECT_TRUE(net.take_sent().empty());
}

}  // namespace
