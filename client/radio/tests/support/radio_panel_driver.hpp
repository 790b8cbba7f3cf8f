/*
 * Lets tests act on the panel through the app's world: input is written into the components first,
 * then one update runs the systems that react to it. After that the status text can be read back.
 */
#pragma once
// Drives the radio panel without a window: one frame with a key held or a button pressed (found
// by its control), and the status line's text.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/text.hpp>

#include "kovali/radio/radio.hpp"
#include "support/panel_input.hpp"

namespace radio_panel_driver {

inline void frame(engine::app::App& app, std::optional<engine::input::KeyCode> key,
                  std::optional<kovali::radio_panel::Control> click) {
    namespace ecs = engine::ecs;
    namespace ui = engine::ui;
    ecs::World& world = app.world();
    panel_input::press_keys(world, key ? std::vector{*key} : std::vector<engine::input::KeyCode>{});
    for (auto [interaction, control] :
         ecs::Query<ui::Interaction&, const kovali::radio_panel::Control&>(world)) {
        // All four fields must match, since buttons of the same kind differ only in station, step
        // or seconds.
        const bool hit = click && control.kind == click->kind &&
                         control.station == click->station && control.step == click->step &&
                         control.seconds == click->seconds;
        const ui::Interaction next = hit ? ui::Interaction::pressed : ui::Interaction::none;
        // Writes only on a change, so untouched buttons are not written every frame. A button
        // pressed in the last frame goes back to none here unless it is clicked again.
        if (interaction.read() != next)
            *interaction = next;
    }
    // A failed assertion returns only from this function; the calling test runs on unless it
    // checks for it.
    ASSERT_TRUE(app.update());
}

inline std::string status(engine::ecs::World& world) {
    namespace ecs = engine::ecs;
    // Takes the first match, whose text must have at least one span, as at(0) throws otherwise.
    // Without a status line the result is empty.
    for (const engine::ui::Text& text :
         ecs::Query<const engine::ui::Text&, ecs::With<kovali::radio_panel::Status>>(world))
        return text.spans.at(0).text;
    return "";
}

}  // namespace radio_panel_driver
