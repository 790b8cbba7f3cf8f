#pragma once
// What the player sees of the HUD and of the large panels: `visibility` shows or hides each HUD
// region every frame; `exclusive_panels` keeps at most one of the city map, city games, homes
// and radio panels open.

#include <optional>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/games/games.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/shows/shows.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// Resource: the four panels' open flags as `exclusive_panels` last left them.
struct PanelFocus {
    bool map = false;
    bool games = false;
    bool homes = false;
    bool radio = false;
    friend bool operator==(const PanelFocus&, const PanelFocus&) = default;
};

// Per-frame system in PostUpdate, after every system that may open a panel. A panel opened by
// its own key this frame wins, then one newly opened, then the first open one, in the order
// map, games, homes, radio; a panel whose resource is absent stays closed.
void exclusive_panels(engine::ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
                      engine::ecs::ResMut<PanelFocus> focus,
                      std::optional<engine::ecs::ResMut<Navigation>> map,
                      std::optional<engine::ecs::ResMut<GamesUi>> games,
                      std::optional<engine::ecs::ResMut<HomesUi>> homes,
                      std::optional<engine::ecs::ResMut<RadioUiState>> radio,
                      std::optional<engine::ecs::ResMut<KeyboardOwner>> owner);

namespace game_hud {

// Per-frame system, last of the HUD chain. Before the world is ready only the connecting card
// shows; the fade follows the mission and LEAVE MISSION its presence, whatever else holds. The
// prompt row also hides while the show's join card, as last laid out, stands over it.
void visibility(
    engine::ecs::Res<WorldState> world, engine::ecs::Res<MissionState> missions,
    engine::ecs::Res<ArcadeState> arcade, engine::ecs::Res<HudState> hud,
    std::optional<engine::ecs::Res<hud_visibility::Preference>> preference,
    std::optional<engine::ecs::Res<Vehicles>> vehicles,
    std::optional<engine::ecs::Res<Navigation>> map, std::optional<engine::ecs::Res<GamesUi>> games,
    std::optional<engine::ecs::Res<HomesUi>> homes,
    std::optional<engine::ecs::Res<engine::time::RealTime>> clock,
    engine::ecs::Query<const Part&, engine::ecs::Maybe<engine::ui::UiVisibility&>,
                       engine::ecs::Maybe<engine::ui::Node&>,
                       engine::ecs::Maybe<engine::ui::BackgroundColor&>,
                       engine::ecs::Maybe<const engine::ui::ComputedNode&>>
        parts,
    engine::ecs::Query<const engine::ui::ComputedNode&, const show_hud::Slot&> show_cards);

}  // namespace game_hud

}  // namespace kovali

namespace kovali {

// The PostUpdate set of `exclusive_panels`.
struct PanelFocusSet {};

// Inserts `PanelFocus` and adds `exclusive_panels` to PostUpdate in `PanelFocusSet`. Added after
// every plugin whose panels it may close.
class PanelFocusPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
