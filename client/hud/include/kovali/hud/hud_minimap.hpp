#pragma once
// The HUD's minimap: the ground picture turned with the camera, redrawn only when the view moved
// enough; dots for players, cars, pads, taxis and the air-ride point; the objective and site
// diamonds, the north mark and the heading arrow.

#include <optional>

#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/games/games.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::game_hud {

namespace ecs = engine::ecs;

inline constexpr float minimap_foot_range = 90.0F;
inline constexpr float minimap_max_range = 230.0F;

// The range the minimap closes in on: on foot 90 m, in a car 90 m plus 4.68 m per m/s of
// speed, at most 230 m; a non-finite speed counts as standing.
float minimap_target_range(std::optional<float> car_speed);

using MapCameras =
    ecs::Query<const engine::render::Camera&, const engine::transform::GlobalTransform&,
               ecs::Without<PortraitCamera>>;
using MapDots = ecs::Query<const Dot&, engine::ui::Node&, engine::ui::BackgroundColor&,
                           engine::ui::UiVisibility&>;
using MapSites = ecs::Query<const SiteMark&, engine::ui::Node&, engine::ui::UiVisibility&>;
using MapVenue = ecs::Query<engine::ui::Node&, engine::ui::UiVisibility&, ecs::With<VenueMark>>;
using MapNorth = ecs::Query<engine::ui::Node&, ecs::With<North>>;
using MapArrow = ecs::Query<engine::ui::UiRotation&, ecs::With<Arrow>>;

// Per-frame system, second in the HUD chain.
void minimap(ecs::Res<engine::time::RealTime> clock, ecs::Res<WorldState> world,
             ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,
             std::optional<ecs::Res<city_stream::CityStream>> city,
             std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<ShowStage>> stage,
             std::optional<ecs::Res<MapImage>> map_image, ecs::ResMut<HudState> hud,
             ecs::ResMut<engine::ui::UiImages> images,
             ecs::Query<const Player&, const engine::transform::Transform&> players,
             ecs::Query<const Car&, const engine::transform::Transform&> cars, MapCameras cameras,
             MapDots dots, MapSites sites, MapVenue venue, MapNorth north, MapArrow arrows);

}  // namespace kovali::game_hud
