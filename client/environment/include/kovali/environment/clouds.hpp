#pragma once
// The two cloud layers: centred on the camera, scrolled with the wind, as opaque as the cloud
// cover and lit by the sky, dimmed by rain.

#include <engine/asset/assets.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/visibility.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/environment/debug_hour.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/kernel/view_roles.hpp"

namespace kovali::weather_visuals {

// How opaque the layers are for a cloud cover: 12 % at none, clamped to [0, 1].
float cloud_opacity(float cloud);
// The light level of the layers: the sky's brightness dimmed by rain.
float cloud_light(const EnvironmentState& state);

using CloudCameras =
    engine::ecs::Query<const engine::transform::Transform&,
                       engine::ecs::With<engine::render::Camera>,
                       engine::ecs::Without<PortraitCamera>, engine::ecs::Without<CloudLayer>>;
using CloudLayers =
    engine::ecs::Query<const CloudLayer&, engine::transform::Transform&,
                       const engine::mesh::MeshMaterial3d&, engine::render::Visibility&,
                       engine::ecs::Without<engine::render::Camera>>;

void update_clouds(
    engine::ecs::Res<EnvironmentState> state, engine::ecs::Res<engine::time::RealTime> clock,
    engine::ecs::ResMut<WeatherMotion> motion,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
    CloudCameras cameras, CloudLayers layers);

}  // namespace kovali::weather_visuals
