#pragma once
// The HUD's text lines: place, clock and weather, visa, boosts, the objective tracker, the
// mission result, speed and car, the phone header, the notice and the connection status. Each
// text node with a Slot gets its readout, written only when it differs.

#include <optional>
#include <string>

#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/text.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/games/games.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/tracker.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::game_hud {

namespace ecs = engine::ecs;

using PlayerPoses = ecs::Query<const Player&, const engine::transform::Transform&>;

// The local player's shown position, or none without its entity.
std::optional<glm::vec3> local_position(const WorldState& world, PlayerPoses& players);

// The facts of the objective tracker and the result card as the mirrors hold them at `now`,
// measured from `here`; the stage clock in milliseconds and the city games' invitation status,
// which the facts point into.
hud_model::Objective objective_facts(const WorldState& world, const MissionState& mission,
                                     const ArcadeState& arcade, glm::vec3 here, double now,
                                     double stage_clock_ms, const std::string& status);
hud_model::MissionResult result_facts(const MissionState& mission);

// Per-frame system of the HUD chain, after the minimap.
void readouts(std::optional<ecs::Res<engine::time::RealTime>> clock, ecs::Res<WorldState> world,
              ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,
              std::optional<ecs::Res<city_stream::CityStream>> city,
              std::optional<ecs::Res<EnvironmentState>> environment,
              std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<Navigation>> map,
              std::optional<ecs::Res<ShowStage>> stage, PlayerPoses players,
              ecs::Query<const Car&> cars, ecs::Query<const Slot&, engine::ui::Text&> texts);

}  // namespace kovali::game_hud
