#pragma once
// What the mission, crew and job keys ask of other features before they act: a focused window,
// a keyboard the talk panel does not own, and whether the local player drives. Each resource
// may be absent; an absent one lets the key through.

#include <algorithm>
#include <optional>

#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/window/window.hpp>

#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/vehicles/vehicles.hpp"

namespace kovali::key_gates {

inline bool focused(engine::ecs::Query<const engine::window::Window&>& windows) {
    return std::ranges::any_of(windows, [](const engine::window::Window& w) { return w.focused; });
}

// The talk panel owns the keyboard while its text line is open or it holds a conversation
// (a resident, or the companion).
inline bool talk_panel_owns_keys(const std::optional<engine::ecs::Res<KeyboardOwner>>& owner) {
    return keyboard::holds_feature_keys(keyboard::of(owner));
}

inline bool driving(const std::optional<engine::ecs::Res<Vehicles>>& vehicles) {
    return vehicles && (*vehicles)->driving.has_value();
}

}  // namespace kovali::key_gates
