#pragma once
// The one per-frame system of city streaming: within fixed budgets it despawns what earlier
// steps retired, replans around the local player, keeps the plan's module scenes loading and
// spawning, gives box proxies to what has no scene yet, and keeps the ground and street lights.

#include <optional>

#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/trigger.hpp>
#include <engine/mesh/image.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/scene/scene.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/city_assets.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/facade.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/world/world.hpp"

namespace city_stream {

// Despawns per frame, shared by the despawn queue, retiring records and stale entities.
inline constexpr std::size_t despawns_per_frame = 64;
// Seconds between planning passes, and the focus jump in metres that replans at once.
inline constexpr double plan_interval_s = 0.2;
inline constexpr float focus_jump_m = 8.0f;

// Attached to each detail root: marks its placement ready once its scene is instanced, unless
// the root belongs to an earlier install or was replaced meanwhile.
void detail_ready(engine::ecs::Trigger<engine::scene::WorldInstanceReady> ready,
                  engine::ecs::Query<const Detail&> details, engine::ecs::ResMut<CityStream> city);

void update(engine::ecs::Commands commands, engine::ecs::ResMut<CityStream> city,
            engine::ecs::ResMut<CityAssets> assets, engine::ecs::Res<kovali::WorldState> world,
            engine::ecs::Res<kovali::Settings> settings,
            engine::ecs::Query<const kovali::Player&, const engine::transform::Transform&> players,
            engine::ecs::Res<engine::time::Time> time,
            engine::ecs::ResMut<engine::asset::AssetServer> server,
            engine::ecs::Res<engine::asset::Assets<engine::scene::Scene>> scenes,
            engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
            engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
            engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Image>> images,
            std::optional<engine::ecs::Res<kovali::facade::FacadeLook>> facade_look);

}  // namespace city_stream
