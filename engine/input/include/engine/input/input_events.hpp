#pragma once
// The input messages the window backend writes, one per device event, in arrival order.

#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include <engine/ecs/entity.hpp>
#include <engine/input/key_code.hpp>

namespace engine::input {

enum class ButtonState : std::uint8_t { Pressed, Released };

// A key going down or up. `text` is what the press typed (UTF-8), paired with its key; text
// that comes without a key (an input method) arrives with KeyCode::Unidentified.
struct KeyboardInput {
    KeyCode key_code = KeyCode::Unidentified;
    ButtonState state = ButtonState::Pressed;
    bool repeat = false;
    std::optional<std::string> text;
    ecs::Entity window;
};

// The window lost keyboard focus: held keys are let go, as their releases will not arrive.
struct KeyboardFocusLost {};

struct MouseButtonInput {
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Pressed;
    ecs::Entity window;
};

// Relative motion of the mouse in logical pixels, without the jumps our own cursor warps cause.
struct MouseMotion {
    glm::vec2 delta{0.0f};
};

enum class MouseScrollUnit : std::uint8_t { Line, Pixel };

struct MouseWheel {
    MouseScrollUnit unit = MouseScrollUnit::Line;
    float x = 0.0f;
    float y = 0.0f;
    ecs::Entity window;
};

}  // namespace engine::input
