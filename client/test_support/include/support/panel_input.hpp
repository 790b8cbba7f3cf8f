#pragma once
// What a player does to a headless panel between two frames: the real clock moved to a given
// time, a fresh set of keys just pressed, and buttons pressed or hovered by the pointer, as the
// engine's input and UI plug-ins would leave them.

#include <algorithm>
#include <chrono>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <engine/ecs/entity.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/world.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/input_events.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/interaction.hpp>

namespace panel_input {

// Moves the real clock to `at` seconds after the start.
inline void clock_to(engine::ecs::World& world, double at) {
    auto& clock = world.resource_mut<engine::time::RealTime>();
    const auto target =
        std::chrono::duration_cast<engine::time::Duration>(std::chrono::duration<double>(at));
    clock.advance_by(target - clock.elapsed());
}

// These keys just pressed, in this order; every other key up. Where the app knows keyboard
// messages, each press is written as one too.
inline void press_keys(engine::ecs::World& world, const std::vector<engine::input::KeyCode>& keys) {
    auto& keyboard = world.resource_mut<engine::input::ButtonInput<engine::input::KeyCode>>();
    keyboard.release_all();
    keyboard.clear();
    auto* messages = world.get_resource_mut<engine::ecs::Messages<engine::input::KeyboardInput>>();
    for (engine::input::KeyCode key : keys) {
        keyboard.press(key);
        if (messages != nullptr)
            messages->write({key, engine::input::ButtonState::Pressed, false, std::nullopt, {}});
    }
}

// These buttons pressed, those hovered, every other one left alone by the pointer.
inline void point_at(engine::ecs::World& world, const std::vector<engine::ecs::Entity>& pressed,
                     const std::vector<engine::ecs::Entity>& hovered = {}) {
    namespace ui = engine::ui;
    for (auto [entity, interaction] :
         engine::ecs::Query<engine::ecs::Entity, ui::Interaction&>(world)) {
        ui::Interaction next = ui::Interaction::none;
        if (std::ranges::find(pressed, entity) != pressed.end())
            next = ui::Interaction::pressed;
        else if (std::ranges::find(hovered, entity) != hovered.end())
            next = ui::Interaction::hovered;
        if (interaction.read() != next)
            *interaction = next;
    }
}

// A button spawned from a plug-in's parts, with no pointer on it yet.
template <class Parts>
engine::ecs::Entity spawn_button(engine::ecs::World& world, Parts parts) {
    const engine::ecs::Entity entity = std::apply(
        [&](auto&&... part) { return world.spawn(std::move(part)...); }, std::move(parts));
    world.insert(entity, engine::ui::Interaction::none);
    return entity;
}

}  // namespace panel_input
