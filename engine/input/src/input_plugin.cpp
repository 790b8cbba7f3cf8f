/*
 * Turns the device messages of a frame into state that other systems can query. Each of the four
 * systems drains its own messages and starts afresh: the button systems clear the went-down and
 * went-up lists but keep what is held, the mouse systems overwrite their sums. build() registers
 * the messages and resources these systems use and puts them in one set, so that readers can order
 * themselves after it.
 */
#include <engine/input/input_plugin.hpp>

#include <engine/ecs/schedule.hpp>

namespace engine::input {

void keyboard_input_system(ecs::ResMut<ButtonInput<KeyCode>> keys,
                           ecs::MessageReader<KeyboardInput> inputs,
                           ecs::MessageReader<KeyboardFocusLost> focus_lost) {
    // Must come before the messages are applied, or this frame's changes would be wiped.
    keys->clear();
    for (const KeyboardInput& input : inputs.read()) {
        // Text without a key has nothing to hold down.
        if (input.key_code == KeyCode::Unidentified) {
            continue;
        }
        if (input.state == ButtonState::Pressed) {
            keys->press(input.key_code);
        } else {
            keys->release(input.key_code);
        }
    }
    // Comes after the loop, so keys pressed in this same batch are let go too, wherever the focus
    // message fell among them.
    if (!focus_lost.read().empty()) {
        keys->release_all();
    }
}

void mouse_button_input_system(ecs::ResMut<ButtonInput<MouseButton>> buttons,
                               ecs::MessageReader<MouseButtonInput> inputs) {
    buttons->clear();
    for (const MouseButtonInput& input : inputs.read()) {
        if (input.state == ButtonState::Pressed) {
            buttons->press(input.button);
        } else {
            buttons->release(input.button);
        }
    }
}

void accumulate_mouse_motion_system(ecs::ResMut<AccumulatedMouseMotion> motion,
                                    ecs::MessageReader<MouseMotion> inputs) {
    glm::vec2 sum{0.0f};
    for (const MouseMotion& input : inputs.read()) {
        sum += input.delta;
    }
    // Assigned, not added: a frame without motion gives zero.
    motion->delta = sum;
}

void accumulate_mouse_scroll_system(ecs::ResMut<AccumulatedMouseScroll> scroll,
                                    ecs::MessageReader<MouseWheel> inputs) {
    glm::vec2 sum{0.0f};
    // The last event decides the unit; without events it is Line.
    MouseScrollUnit unit = MouseScrollUnit::Line;
    for (const MouseWheel& input : inputs.read()) {
        sum += glm::vec2(input.x, input.y);
        unit = input.unit;
    }
    scroll->delta = sum;
    scroll->unit = unit;
}

void InputPlugin::build(app::App& app) {
    app.add_message<KeyboardInput>()
        .add_message<KeyboardFocusLost>()
        .add_message<MouseButtonInput>()
        .add_message<MouseMotion>()
        .add_message<MouseWheel>()
        .init_resource<ButtonInput<KeyCode>>()
        .init_resource<ButtonInput<MouseButton>>()
        .init_resource<AccumulatedMouseMotion>()
        .init_resource<AccumulatedMouseScroll>();
    app.add_systems(app::PreUpdate, ecs::group(ecs::system<&keyboard_input_system>(),
                                               ecs::system<&mouse_button_input_system>(),
                                               ecs::system<&accumulate_mouse_motion_system>(),
                                               ecs::system<&accumulate_mouse_scroll_system>())
                                        .in_set<InputSystem>());
}

}  // namespace engine::input
