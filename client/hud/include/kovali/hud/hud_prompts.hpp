#pragma once
// The prompt row: up to three chips that tell what a key does right now, gathered each frame
// from the player's surroundings and the open panels.

#include <optional>

#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

#include "kovali/controls/controls.hpp"
#include "kovali/games/games.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/hud_readouts.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/missions/missions.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/shows/shows.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::game_hud {

namespace ecs = engine::ecs;

// Per-frame system of the HUD chain, after the reticle: `HudState::entered_at` and the chips.
void prompts(std::optional<ecs::Res<engine::time::RealTime>> clock, ecs::Res<WorldState> world,
             ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,
             std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<AirView>> air,
             std::optional<ecs::Res<MouseLook>> mouse_look, std::optional<ecs::Res<HackOffer>> hack,
             std::optional<ecs::Res<FightOffer>> fight,
             std::optional<ecs::Res<KeyboardOwner>> owner, std::optional<ecs::Res<Navigation>> map,
             std::optional<ecs::Res<GamesUi>> games, std::optional<ecs::Res<HomesUi>> homes,
             std::optional<ecs::Res<RadioUiState>> radio, ecs::ResMut<HudState> hud,
             PlayerPoses players, ecs::Query<const Car&, const engine::transform::Transform&> cars,
             ecs::Query<engine::ui::Node&, const PromptChip&> chips,
             ecs::Query<engine::ui::Node&, const PromptKey&> caps,
             ecs::Query<engine::ui::Text&, const PromptKeyText&> keys,
             ecs::Query<engine::ui::Text&, const PromptLabel&> labels);

}  // namespace kovali::game_hud
