#pragma once
// Registers the input messages and keeps ButtonInput<KeyCode>, ButtonInput<MouseButton>,
// AccumulatedMouseMotion and AccumulatedMouseScroll up to date in InputSystem of PreUpdate.
// Readers order themselves after that set.

#include <engine/app/app.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/input_events.hpp>
#include <engine/input/key_code.hpp>
#include <engine/input/mouse.hpp>

namespace engine::input {

struct InputSystem {};

void keyboard_input_system(ecs::ResMut<ButtonInput<KeyCode>> keys,
                           ecs::MessageReader<KeyboardInput> inputs,
                           ecs::MessageReader<KeyboardFocusLost> focus_lost);
void mouse_button_input_system(ecs::ResMut<ButtonInput<MouseButton>> buttons,
                               ecs::MessageReader<MouseButtonInput> inputs);
void accumulate_mouse_motion_system(ecs::ResMut<AccumulatedMouseMotion> motion,
                                    ecs::MessageReader<MouseMotion> inputs);
void accumulate_mouse_scroll_system(ecs::ResMut<AccumulatedMouseScroll> scroll,
                                    ecs::MessageReader<MouseWheel> inputs);

class InputPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::input
