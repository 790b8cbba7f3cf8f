/*
 * Runs the input plugin inside a real App and checks what a reader sees after each frame. A test
 * queues messages with send(), runs one update with frame(), then looks at the resources. Frames
 * without messages matter as much, as they show which state lasts and which is dropped.
 */
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/input/input_plugin.hpp>

namespace engine::input {
namespace {

class InputFrames : public ::testing::Test {
  protected:
    InputFrames() { app.add_plugins(InputPlugin{}); }
    // Writes to the message store that InputPlugin registered for M, so the constructor has to add
    // the plugin first. The message waits there until frame().
    template <class M>
    void send(M message) {
        app.world().resource_mut<ecs::Messages<M>>().write(std::move(message));
    }
    void frame() { ASSERT_TRUE(app.update().has_value()); }
    const ButtonInput<KeyCode>& keys() { return app.world().resource<ButtonInput<KeyCode>>(); }
    app::App app;
};

// The keyboard system reads neither window nor text, so a placeholder entity and no text will do.
KeyboardInput key(KeyCode code, ButtonState state) {
    return KeyboardInput{code, state, false, std::nullopt, ecs::Entity::placeholder()};
}

TEST_F(InputFrames, KeyIsJustPressedForOneFrameAndHeldUntilReleased) {
    send(key(KeyCode::KeyW, ButtonState::Pressed));
    frame();
    EXPECT_TRUE(keys().pressed(KeyCode::KeyW));
    EXPECT_TRUE(keys().just_pressed(KeyCode::KeyW));
    // No message is sent: the press edge goes, the hold stays.
    frame();
    EXPECT_TRUE(keys().pressed(KeyCode::KeyW));
    EXPECT_FALSE(keys().just_pressed(KeyCode::KeyW));
    send(key(KeyCode::KeyW, ButtonState::Released));
    frame();
    EXPECT_FALSE(keys().pressed(KeyCode::KeyW));
    EXPECT_TRUE(keys().just_released(KeyCode::KeyW));
    frame();
    EXPECT_FALSE(keys().just_released(KeyCode::KeyW));
}

TEST_F(InputFrames, RepeatedPressIsNotJustPressedAgain) {
    send(key(KeyCode::Space, ButtonState::Pressed));
    frame();
    KeyboardInput repeat = key(KeyCode::Space, ButtonState::Pressed);
    // The system does not look at this flag. The repeat is ignored because press() adds a key only
    // when it is not already held.
    repeat.repeat = true;
    send(repeat);
    frame();
    EXPECT_TRUE(keys().pressed(KeyCode::Space));
    EXPECT_FALSE(keys().just_pressed(KeyCode::Space));
}

// The release takes the key out of the held list but leaves the press edge, so a tap shorter than
// a frame is not lost.
TEST_F(InputFrames, PressAndReleaseInOneFrameAreBothSeen) {
    send(key(KeyCode::KeyL, ButtonState::Pressed));
    send(key(KeyCode::KeyL, ButtonState::Released));
    frame();
    EXPECT_TRUE(keys().just_pressed(KeyCode::KeyL));
    EXPECT_TRUE(keys().just_released(KeyCode::KeyL));
    EXPECT_FALSE(keys().pressed(KeyCode::KeyL));
}

TEST_F(InputFrames, FocusLossReleasesHeldKeys) {
    send(key(KeyCode::ShiftLeft, ButtonState::Pressed));
    frame();
    // No release is sent for the key; the focus message alone has to produce it.
    send(KeyboardFocusLost{});
    frame();
    EXPECT_FALSE(keys().pressed(KeyCode::ShiftLeft));
    EXPECT_TRUE(keys().just_released(KeyCode::ShiftLeft));
}

TEST_F(InputFrames, MouseButtonsMotionAndWheelAreGatheredPerFrame) {
    send(MouseButtonInput{MouseButton::Right, ButtonState::Pressed, ecs::Entity::placeholder()});
    send(MouseMotion{{3.0f, -1.0f}});
    send(MouseMotion{{2.0f, 4.0f}});
    send(MouseWheel{MouseScrollUnit::Line, 0.0f, 1.0f, ecs::Entity::placeholder()});
    send(MouseWheel{MouseScrollUnit::Line, 0.0f, 2.0f, ecs::Entity::placeholder()});
    frame();
    const auto& buttons = app.world().resource<ButtonInput<MouseButton>>();
    EXPECT_TRUE(buttons.just_pressed(MouseButton::Right));
    // Sums by component: 3 + 2 = 5 and -1 + 4 = 3; the wheel gives 1 + 2 = 3.
    EXPECT_EQ(app.world().resource<AccumulatedMouseMotion>().delta, glm::vec2(5.0f, 3.0f));
    EXPECT_EQ(app.world().resource<AccumulatedMouseScroll>().delta, glm::vec2(0.0f, 3.0f));
    // The button stays held through an empty frame, while both sums fall back to zero.
    frame();
    EXPECT_TRUE(buttons.pressed(MouseButton::Right));
    EXPECT_FALSE(buttons.just_pressed(MouseButton::Right));
    EXPECT_EQ(app.world().resource<AccumulatedMouseMotion>().delta, glm::vec2(0.0f));
    EXPECT_EQ(app.world().resource<AccumulatedMouseScroll>().delta, glm::vec2(0.0f));
}

}  // namespace
}  // namespace engine::input
