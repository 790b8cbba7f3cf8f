#pragma once
// Typing into a headless application: key presses with the text SDL reports for them, and one
// frame with them pressed, both on a plug-in's own key state and as keyboard messages for the
// window.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/message.hpp>
#include <engine/input/input_events.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>

namespace key_presses {

// A key press and the text it types.
struct Press {
    engine::input::KeyCode key;
    std::optional<std::string> text{};
};

// The presses that type lower-case letters and spaces.
inline std::vector<Press> typing(std::string_view letters) {
    using engine::input::KeyCode;
    std::vector<Press> presses;
    for (char c : letters) {
        const auto key = static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + (c - 'a'));
        presses.push_back({c == ' ' ? KeyCode::Space : key, std::string(1, c)});
    }
    return presses;
}

// One frame of `seconds` with these keys pressed in it on `Keyboard` (the plug-in's key state)
// and let go after it, but for `held`.
template <class Keyboard>
void frame(engine::app::App& app, engine::ecs::Entity window, const std::vector<Press>& presses,
           double seconds, std::optional<engine::input::KeyCode> held = std::nullopt) {
    auto& world = app.world();
    auto& keyboard = world.resource_mut<Keyboard>();
    keyboard.clear();
    auto& messages = world.resource_mut<engine::ecs::Messages<engine::input::KeyboardInput>>();
    for (const Press& press : presses) {
        keyboard.press(press.key);
        messages.write({press.key, engine::input::ButtonState::Pressed, false, press.text, window});
    }
    world.resource_mut<engine::time::RealTime>().advance_by(
        std::chrono::duration_cast<engine::time::Duration>(std::chrono::duration<double>(seconds)));
    ASSERT_TRUE(app.update());
    for (const Press& press : presses)
        if (press.key != held)
            keyboard.release(press.key);
}

}  // namespace key_presses
