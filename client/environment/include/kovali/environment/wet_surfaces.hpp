#pragma once
// Wet roads and the hourly glow of city materials. The shared standard materials themselves are
// rewritten, always from a copy of their look as first loaded, so repeated passes never drift.
// Heavy work runs at most ten times a second; glow changes of the hour are spread over ticks.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec4.hpp>

#include <engine/asset/asset_events.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/time/time.hpp>

#include "kovali/city/city.hpp"
#include "kovali/environment/debug_hour.hpp"

namespace kovali::weather_visuals {

using MaterialId = engine::asset::AssetId<engine::mesh::StandardMaterial>;

// The look of one material as first loaded.
struct Surface {
    glm::vec4 base_color{1.0F};
    float roughness = 0.5F;
    float reflectance = 0.5F;
    float clear_coat = 0.0F;
    float clear_coat_roughness = 0.5F;
    glm::vec4 emissive{0.0F};
    float exposure_weight = 0.0F;
    // Gets the wet look: roads, pavements, wet-ground overlays.
    bool paved = false;
    city_glow::GlowClass glow_class = city_glow::GlowClass::Interior;
};

// Resource: every captured material and the glow work still pending.
struct SurfaceCache {
    // Captured or re-classified since the last tick.
    std::vector<MaterialId> fresh;
    // Waiting for a glow update, first come first served.
    std::deque<MaterialId> queue;
    std::unordered_map<MaterialId, Surface> surfaces;
    // Glow classes registered by the city lighting.
    std::unordered_map<MaterialId, city_glow::GlowClass> classes;
    // Exactly the ids in `queue`.
    std::unordered_set<MaterialId> queued;
    double next_update = 0.0;
    std::optional<std::array<std::int16_t, 5>> last_steps;
    float last_wetness = 0.0F;
    std::optional<bool> last_lighting;

    // Captures a material's look as it is now.
    void insert(MaterialId id, const engine::mesh::StandardMaterial& material, bool paved);
};

// Seconds between ticks of the surface update.
inline constexpr double surface_tick = 0.1;
// Glow updates applied per tick.
inline constexpr std::size_t glow_updates_per_tick = 64;

// Writes the wet look and the glow of a captured surface onto its material.
void apply_surface(const Surface& surface, engine::mesh::StandardMaterial& material, float wetness,
                   float hour, bool atmospheric_lighting);

// Whether a material at this asset path (without source and label) is a city material, and
// whether it is paved.
bool city_material_path(std::string_view path);
bool paved_path(std::string_view path);

using WetGrounds = engine::ecs::Query<const engine::mesh::MeshMaterial3d&,
                                      engine::ecs::With<city_stream::WetGround>>;

void update_surfaces(
    std::optional<engine::ecs::Res<engine::asset::AssetServer>> server,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
    engine::ecs::MessageReader<engine::asset::AssetEvent<engine::mesh::StandardMaterial>> events,
    WetGrounds grounds, engine::ecs::Res<EnvironmentState> state,
    engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::ResMut<SurfaceCache> cache);

}  // namespace kovali::weather_visuals
