#pragma once
// The prompt row: up to three chips that tell what a key does right now, gathered each frame
// from the player's surroundings and the open panels.

#include <optional>

#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

#include "kovali/client/arcade.hpp"
#include "kovali/client/city_hack_visuals.hpp"
#include "kovali/client/city_navigation.hpp"
#include "kovali/client/homes.hpp"
#include "kovali/client/hud_markers.hpp"
#include "kovali/client/hud_readouts.hpp"
#include "kovali/client/hud_state.hpp"
#include "kovali/client/mouse_look.hpp"
#include "kovali/client/npc.hpp"
#include "kovali/client/radio.hpp"
#include "kovali/client/street_fight_visuals.hpp"
#include "kovali/client/vehicles.hpp"
#include "kovali/client/world_state.hpp"

namespace kovali::game_hud {

namespace ecs = engine::ecs;

// Per-frame system of the HUD chain, after the reticle: `HudState::entered_at` and the chips.
void prompts(std::optional<ecs::Res<engine::time::RealTime>> clock, ecs::Res<WorldState> world,
             std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<AirView>> air,
             std::optional<ecs::Res<MouseLook>> mouse_look, std::optional<ecs::Res<HackOffer>> hack,
             std::optional<ecs::Res<FightOffer>> fight, std::optional<ecs::Res<NpcUi>> npc,
             std::optional<ecs::Res<Navigation>> map, std::optional<ecs::Res<GamesUi>> games,
             std::optional<ecs::Res<HomesUi>> homes, std::optional<ecs::Res<RadioUiState>> radio,
             ecs::ResMut<HudState> hud, PlayerPoses players,
             ecs::Query<const Car&, const engine::transform::Transform&> cars,
             ecs::Query<engine::ui::Node&, const PromptChip&> chips,
             ecs::Query<engine::ui::Node&, const PromptKey&> caps,
             ecs::Query<engine::ui::Text&, const PromptKeyText&> keys,
             ecs::Query<engine::ui::Text&, const PromptLabel&> labels);

}  // namespace kovali::game_hud
