#pragma once
// The HUD's controls: `keys` turns clicked HUD buttons and the keys I, F7, Slash and Escape into
// actions and carries them out; `phone` then shows the phone's pages and colours its buttons.

#include <optional>

#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/window/window.hpp>

#include "kovali/companion/companion.hpp"
#include "kovali/games/games.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/missions/missions.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/world/world.hpp"

namespace kovali::game_hud {

namespace ecs = engine::ecs;

// Button colours that follow the pointer.
inline constexpr engine::ui::Color button_idle =
    engine::ui::Color::srgb(0.115F, 0.08F, 0.26F, 1.0F);
inline constexpr engine::ui::Color button_highlight =
    engine::ui::Color::srgb(0.2F, 0.14F, 0.44F, 1.0F);

// Per-frame system, first of the HUD chain. KeyI, F7 and Slash need a focused window and a
// keyboard that belongs to no conversation and no chat line; Escape and clicks always work.
void keys(
    ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
    ecs::Query<const engine::window::Window&> windows,
    std::optional<ecs::ResMut<KeyboardOwner>> owner, ecs::Res<WorldState> world,
    ecs::Query<const engine::ui::Interaction&, const Action&, ecs::Changed<engine::ui::Interaction>>
        buttons,
    ecs::ResMut<HudState> hud, std::optional<ecs::ResMut<Muse>> muse,
    std::optional<ecs::ResMut<hud_visibility::Preference>> preference,
    std::optional<ecs::ResMut<Navigation>> map, std::optional<ecs::ResMut<GamesUi>> games,
    std::optional<ecs::ResMut<HomesUi>> homes, std::optional<ecs::ResMut<RadioUiState>> radio,
    std::optional<ecs::Res<network::Bridge>> bridge, std::optional<ecs::ResMut<JobsUi>> jobs);

// Per-frame system after `keys`: the tile page shown, the help page while help is open, and
// every button but the phone button coloured by its pointer state.
void phone(ecs::Res<HudState> hud, ecs::Query<engine::ui::Node&, ecs::With<TilePage>> tile_pages,
           ecs::Query<engine::ui::Node&, ecs::With<ControlsPage>> help_pages,
           ecs::Query<const engine::ui::Interaction&, const Action&, engine::ui::BackgroundColor&>
               buttons);

}  // namespace kovali::game_hud
