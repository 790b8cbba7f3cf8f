#pragma once
// Street lamps by the hour: faint by day, full at night, and shadows for the one or two lamps
// nearest the camera once it is dark enough.

#include <cstdint>

#include <engine/ecs/entity.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/render/frame.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/city.hpp"
#include "kovali/environment/debug_hour.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/kernel/view_roles.hpp"

namespace kovali::weather_visuals {

// The lamp's share of its spawned intensity for the night factor: 0.04 by day, 4.44 at night.
float lamp_intensity_factor(float night);
// Lamps with shadows at night: none, one or two by render quality.
std::uint8_t shadowed_lamps(RenderQuality quality);

inline constexpr float lamp_radius = 0.18F;
// Shadows only within 35 m of the camera.
inline constexpr float lamp_shadow_range_sq = 1225.0F;

using LampCameras = engine::ecs::Query<const engine::transform::Transform&,
                                       engine::ecs::With<engine::render::Camera>,
                                       engine::ecs::Without<PortraitCamera>>;
using StreetLamps =
    engine::ecs::Query<engine::ecs::Entity, const city_stream::StreetLight&,
                       const engine::transform::Transform&, engine::render::PointLight&,
                       engine::ecs::Without<engine::render::Camera>>;

void update_street_lights(engine::ecs::Res<EnvironmentState> state,
                          engine::ecs::Res<Settings> settings, LampCameras cameras,
                          StreetLamps lamps);

}  // namespace kovali::weather_visuals
