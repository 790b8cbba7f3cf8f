#pragma once
// Mouse look: the `MouseLook` state that `controls` and `mouse_look_pointer` share, and the
// system that decides each frame whether mouse look is in force and hides, confines and
// re-centres the pointer or frees it. Esc frees the pointer, a click in the focused game takes
// it back, a click on a control of the UI leaves it free, L switches mouse look off and on.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/ui_press.hpp>
#include <engine/window/window.hpp>

#include "client_core/camera_rig.hpp"
#include "kovali/chat/chat.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// Resource, inserted at start-up.
struct MouseLook {
    camera_rig::Recentre recentre{};  // kept for `camera_rig::look` by the controls
    bool enabled = true;              // the player wants mouse look (L)
    bool engaged = false;             // in force this frame: pointer hidden and confined
    bool released = false;            // freed with Esc until a click in the game or L
    bool controls_live = false;       // written by `controls`: no reason blocks movement
};

namespace pointer {

// What the pointer decision reads besides `MouseLook`.
struct Inputs {
    bool toggle = false;    // L pressed this frame
    bool escape = false;    // Esc pressed this frame
    bool click = false;     // the left button pressed this frame on the 3D view
    bool ui_click = false;  // the left button pressed this frame on a control the UI took
    bool alt = false;       // an Alt key held
    bool ready = false;     // the world is ready
    bool focused = false;   // the window has keyboard focus
    bool phone_or_help = false;
    bool pad_picker = false;
    bool window = true;  // exactly one primary window
};

// What the pointer decision asks for.
struct Outcome {
    std::vector<std::string> lines;    // for standard output
    std::vector<std::string> notices;  // for the chat log
};

// Runs the toggle, Esc and click rules and works out `engaged`; without a window only the
// toggle happens.
[[nodiscard]] Outcome decide(MouseLook& look, const Inputs& inputs);

// The cursor options wanted while mouse look is or is not engaged.
[[nodiscard]] engine::window::CursorOptions cursor(bool engaged);

// Where to warp the cursor, in physical pixels, to re-centre it; none when it is within one
// logical unit of the centre.
[[nodiscard]] std::optional<glm::vec2> recentre(const engine::window::Window& window);

}  // namespace pointer

// Per-frame system, after `controls`.
void mouse_look_pointer(
    engine::ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
    engine::ecs::Res<engine::input::ButtonInput<engine::input::MouseButton>> mouse,
    engine::ecs::ResMut<MouseLook> look, std::optional<engine::ecs::Res<KeyboardOwner>> owner,
    std::optional<engine::ecs::Res<AirView>> air, engine::ecs::Res<WorldState> world,
    engine::ecs::Res<engine::time::RealTime> clock, std::optional<engine::ecs::ResMut<Chat>> chat,
    std::optional<engine::ecs::Res<engine::ui::UiPress>> press,
    engine::ecs::Query<engine::window::Window&, engine::window::CursorOptions&,
                       engine::ecs::With<engine::window::PrimaryWindow>>
        windows);

}  // namespace kovali
