#pragma once
// Rain: thin slanted streaks in a 44 x 28 x 44 m box around the camera, rebuilt each rainy frame.
// A streak's place is a pure function of its index, the wind drift and the clock; streaks are
// left out below the ground, under shelters and under city roofs.

#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/asset/assets.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/visibility.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/environment/debug_hour.hpp"
#include "kovali/environment/environment_model.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::weather_visuals {

// Rain must be above this to show.
inline constexpr float rain_threshold = 0.02F;
inline constexpr float rain_box_width = 44.0F;
inline constexpr float rain_box_height = 28.0F;
inline constexpr float lowest_streak_top = 0.1F;
inline constexpr float least_streak_exposure = 0.2F;

// Streaks at full rain: 180, 650 or 1200 by render quality.
std::uint32_t rain_budget(RenderQuality quality);
// Streaks drawn for a rain amount (truncated, 0 for a negative or non-number amount).
std::uint32_t streak_count(float rain, RenderQuality quality);
// The remainder of v by n in [0, n).
float wrap(float v, float n);
// The top of streak `index` relative to the camera, in [-22, 22) x [-8, 20) x [-22, 22). The
// clock is taken in double so the fall stays smooth after days of uptime.
glm::vec3 streak_top(std::uint32_t index, glm::vec2 drift, double elapsed);
// Whether a streak whose top is at the world point is kept.
bool streak_kept(glm::vec3 world_top, float exposure, std::span<const city_scheduler::Box> roofs);

using RainCameras =
    engine::ecs::Query<const engine::transform::Transform&,
                       engine::ecs::With<engine::render::Camera>,
                       engine::ecs::Without<PortraitCamera>, engine::ecs::Without<RainField>>;
using RainFields =
    engine::ecs::Query<engine::transform::Transform&, engine::render::Visibility&,
                       engine::ecs::With<RainField>, engine::ecs::Without<engine::render::Camera>>;

// Moves the rain field to the camera, shows it while it rains, advances the drift with the wind
// and rewrites the rain mesh and its light.
void update_rain(
    engine::ecs::Res<EnvironmentState> state,
    std::optional<engine::ecs::Res<EnvironmentModelState>> model,
    engine::ecs::Res<Settings> settings, engine::ecs::Res<engine::time::RealTime> clock,
    std::optional<engine::ecs::Res<WeatherMeshes>> handles,
    std::optional<engine::ecs::Res<city_stream::CityStream>> city,
    engine::ecs::ResMut<WeatherMotion> motion,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
    RainCameras cameras, RainFields fields);

}  // namespace kovali::weather_visuals
