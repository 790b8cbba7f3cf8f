/*
 * Decides on each frame whether mouse look holds the pointer, and makes the primary window's
 * cursor match. The rules in the pointer namespace work on plain values: decide updates the flags,
 * cursor picks visibility and grab, and recentre says whether a warp is due. mouse_look_pointer
 * collects the inputs, applies the rules and writes back what changed. controls_live must be set
 * before this runs, since it gates both the toggle and the hold on the pointer.
 */
#include "kovali/controls/mouse_look.hpp"

#include <cmath>
#include <cstdio>

namespace kovali {

namespace pointer {

namespace {

constexpr const char* look_on =
    "Mouse look on: move the mouse to turn, hold the right button to look around, Esc frees the "
    "pointer (L)";
constexpr const char* look_off =
    "Mouse look off: hold the right button and move the mouse to turn (L)";
constexpr const char* pointer_free = "Pointer free. Click in the game to go back to mouse look";

}  // namespace

// enabled is the player's choice, released means the pointer was let go until a click, and engaged
// is worked out from both.
Outcome decide(MouseLook& look, const Inputs& inputs) {
    Outcome out;
    if (look.controls_live && inputs.toggle) {
        look.enabled = !look.enabled;
        // Without this, switching mouse look on after Esc would still wait for a click.
        look.released = false;
        out.notices.emplace_back(look.enabled ? look_on : look_off);
    }
    // The toggle above counts even without a usable window; released and engaged are then left
    // alone.
    if (!inputs.window)
        return out;
    // Taken after the toggle, so a release cleared by L is not logged as a click.
    const bool was_released = look.released;
    // A click on a control of a panel, made with the pointer showing, leaves it free: also once
    // the click has closed the panel that held it.
    const bool clicked_ui = inputs.ui_click && !look.engaged && !look.released;
    if (look.released) {
        // A click that comes without window focus leaves the pointer free.
        if (inputs.click && look.controls_live)
            look.released = !inputs.focused;
    } else if ((inputs.escape && look.engaged) || clicked_ui) {
        look.released = true;
    }
    if (look.released != was_released) {
        out.lines.emplace_back(!look.released ? "POINTER held again (click)"
                               : clicked_ui   ? "POINTER left free (click on a control)"
                                              : "POINTER let go (Esc)");
        if (look.released)
            out.notices.emplace_back(pointer_free);
    }
    // Rebuilt from scratch each time. Alt, a panel or lost focus suspends the hold without setting
    // released, so it returns by itself once they end.
    look.engaged = look.enabled && !look.released && look.controls_live && inputs.ready &&
                   inputs.focused && !inputs.phone_or_help && !inputs.pad_picker && !inputs.alt;
    return out;
}

// A confined pointer still moves inside the window, which is why recentre has to bring it back
// before it reaches an edge.
engine::window::CursorOptions cursor(bool engaged) {
    return {.visible = !engaged,
            .grab_mode = engaged ? engine::window::CursorGrabMode::Confined
                                 : engine::window::CursorGrabMode::None};
}

// Measures in logical pixels but returns physical ones. For 1600 by 1200 at scale 2 the logical
// centre is (400, 300): a pointer at physical (801, 600) is half a pixel off and stays, one at
// (804, 600) is two off and gives (800, 600).
std::optional<glm::vec2> recentre(const engine::window::Window& window) {
    const float scale = window.resolution.scale();
    const float width = static_cast<float>(window.resolution.physical_width);
    const float height = static_cast<float>(window.resolution.physical_height);
    const glm::vec2 centre(width / scale * 0.5F, height / scale * 0.5F);
    if (auto at = window.physical_cursor_position()) {
        const glm::vec2 logical = *at / scale;
        if (at->x >= 0.0F && at->x < width && at->y >= 0.0F && at->y < height &&
            std::hypot(logical.x - centre.x, logical.y - centre.y) <= 1.0F)
            return std::nullopt;
    }
    return centre * scale;
}

}  // namespace pointer

void mouse_look_pointer(
    engine::ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
    engine::ecs::Res<engine::input::ButtonInput<engine::input::MouseButton>> mouse,
    engine::ecs::ResMut<MouseLook> look, std::optional<engine::ecs::Res<KeyboardOwner>> owner,
    std::optional<engine::ecs::Res<AirView>> air, engine::ecs::Res<WorldState> world,
    engine::ecs::Res<engine::time::RealTime> clock, std::optional<engine::ecs::ResMut<Chat>> chat,
    std::optional<engine::ecs::Res<engine::ui::UiPress>> press,
    engine::ecs::Query<engine::window::Window&, engine::window::CursorOptions&,
                       engine::ecs::With<engine::window::PrimaryWindow>>
        windows) {
    using engine::input::KeyCode;
    // Exactly one primary window is required; none or several both switch the window part off.
    std::size_t count = 0;
    for ([[maybe_unused]] auto item : windows)
        ++count;

    pointer::Inputs inputs;
    inputs.toggle = keyboard->just_pressed(KeyCode::KeyL);
    inputs.escape = keyboard->just_pressed(KeyCode::Escape);
    // The interaction step ran earlier in the frame: a press it took is the UI's.
    const bool pressed = mouse->just_pressed(engine::input::MouseButton::Left);
    const bool taken = press && (*press)->taken;
    inputs.click = pressed && !taken;
    inputs.ui_click = pressed && taken;
    inputs.alt = keyboard->pressed(KeyCode::AltLeft) || keyboard->pressed(KeyCode::AltRight);
    inputs.ready = world->world_ready;
    inputs.phone_or_help = owner && ((*owner)->phone || (*owner)->help);
    inputs.pad_picker = air && (*air)->picker;
    inputs.window = count == 1;
    if (inputs.window)
        for (auto [window, options] : windows)
            inputs.focused = window.read().focused;

    // Compared first, so that a run that changes nothing does not mark the resource changed.
    MouseLook next = look.read();
    const pointer::Outcome outcome = pointer::decide(next, inputs);
    // A change to engaged reaches the cursor below at once, but controls has already run and acts
    // on it in the next frame.
    const MouseLook& before = look.read();
    if (next.enabled != before.enabled || next.engaged != before.engaged ||
        next.released != before.released)
        *look = next;
    for (const std::string& line : outcome.lines)
        std::printf("%s\n", line.c_str());
    if (!outcome.lines.empty())
        std::fflush(stdout);
    if (chat)
        for (const std::string& notice : outcome.notices)
            (*chat)->log.system(notice, clock->elapsed_secs_f64());

    if (!inputs.window)
        return;
    for (auto [window, options] : windows) {
        // Compared before writing, so an unchanged cursor is not marked as changed.
        const engine::window::CursorOptions wanted = pointer::cursor(next.engaged);
        if (options.read() != wanted)
            *options = wanted;
        if (next.engaged)
            if (auto warp = pointer::recentre(window.read()))
                window->set_physical_cursor_position(*warp);
    }
}

}  // namespace kovali
