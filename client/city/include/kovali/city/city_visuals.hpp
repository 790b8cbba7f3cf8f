#pragma once
// The city visuals: accent lights near the camera, city glass and camera transmission, and the
// optional local reflection captures, loaded once in the background and placed around the
// camera with their day and night captures mixed for the hour. Nothing here draws by itself;
// without captures the city keeps the sky's lighting.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/asset_events.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/image.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/frame.hpp>
#include <engine/tasks/task_pool.hpp>
#include <engine/tasks/task_pool_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/blending.hpp"
#include "kovali/city/captures.hpp"
#include "kovali/city/city_assets.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::city_visuals {

namespace ecs = engine::ecs;
using city_reflections::CapturePair;
using city_reflections::ReflectionSet;

// ---- Accent lights -------------------------------------------------------------------------

// City scene lights with this name prefix are taken over by the accent budget.
inline constexpr std::string_view accent_prefix = "NT_Accent_";
// Parents looked at for the city piece an accent belongs to.
inline constexpr std::size_t accent_parent_walk = 64;
inline constexpr float accent_entry_radius = 85.0F;
inline constexpr float accent_leave_radius = 105.0F;
inline constexpr double accent_selection_interval = 0.2;
inline constexpr float accent_fade_seconds = 0.35F;
inline constexpr float accent_max_intensity = 80000.0F;
inline constexpr float accent_min_reach = 3.0F;
inline constexpr float accent_max_reach = 18.0F;
inline constexpr float accent_radius = 0.12F;

// On a city light that has been taken over: the light as its scene defined it.
struct ImportedAccent {
    std::variant<engine::render::PointLight, engine::render::SpotLight> light;
    std::uint64_t generation = 0;
};

// Light levels (0 to 1) of the lit accents, by key; an accent is lit while it has a level.
struct FadeBudget {
    std::map<std::uint64_t, float> levels;

    // One frame of fading: gone keys and the largest keys beyond the budget drop, selected
    // ones brighten and the others dim by the frame's share of the fade time, and newly
    // selected ones take free places in selection order.
    void advance(std::span<const std::uint64_t> selected, const std::set<std::uint64_t>& existing,
                 std::size_t budget, float frame_seconds);
};

struct AccentBudget {
    std::vector<std::uint64_t> selected;
    std::optional<glm::vec3> selected_from;
    FadeBudget fade;
    double next_selection = 0.0;
    std::uint64_t city_generation = 0;
};

// Lit accents at a time: 8, 16 or 32.
std::size_t accent_budget(RenderQuality quality);
// The day dimming of accents at an hour.
float accent_daylight(float hour, bool atmospheric_lighting);

using SceneLights = ecs::Query<
    ecs::Entity, const ecs::Name&, ecs::Maybe<const engine::render::PointLight&>,
    ecs::Maybe<const engine::render::SpotLight&>, ecs::Without<ImportedAccent>,
    ecs::Or<ecs::With<engine::render::PointLight>, ecs::With<engine::render::SpotLight>>>;
using ParentLinks = ecs::Query<const ecs::Parent&>;
using CityPieces = ecs::Query<const city_stream::VisualGeneration&, ecs::With<CityPiece>>;

void discover_accents(ecs::Commands commands, SceneLights lights, ParentLinks parents,
                      CityPieces pieces);

using ViewCameras = ecs::Query<const engine::transform::GlobalTransform&,
                               ecs::With<engine::render::Camera>, ecs::Without<PortraitCamera>>;
using Accents =
    ecs::Query<ecs::Entity, const ImportedAccent&, const engine::transform::GlobalTransform&,
               ecs::Has<engine::render::PointLight>, ecs::Has<engine::render::SpotLight>>;

struct CityVisualsStats;

void update_accents(ecs::Commands commands, ecs::Res<WorldState> world,
                    ecs::Res<city_stream::CityStream> city, ecs::Res<Settings> settings,
                    ecs::Res<EnvironmentState> environment, ecs::Res<engine::time::Time> time,
                    ViewCameras cameras, Accents accents, ecs::ResMut<AccentBudget> budget,
                    ecs::ResMut<CityVisualsStats> stats);

// ---- City materials and transmission -------------------------------------------------------

void configure_city_materials(
    std::optional<ecs::Res<engine::asset::AssetServer>> server, ecs::Res<Settings> settings,
    ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
    ecs::MessageReader<engine::asset::AssetEvent<engine::mesh::StandardMaterial>> events);

using TransmissionCameras =
    ecs::Query<ecs::Entity, ecs::Maybe<engine::render::ScreenSpaceTransmission&>,
               ecs::With<engine::render::Camera>, ecs::Without<PortraitCamera>>;

void configure_transmission(ecs::Commands commands, ecs::Res<Settings> settings,
                            ecs::Res<EnvironmentState> environment, TransmissionCameras cameras);

// ---- Reflection captures -------------------------------------------------------------------

using LoadResult = std::expected<std::optional<ReflectionSet>, std::string>;

// The two cube images that every probe of one capture pair shows, and the day/night step
// whose mix they hold.
struct BlendedMaps {
    engine::asset::Handle<engine::mesh::Image> specular;
    engine::asset::Handle<engine::mesh::Image> diffuse;
    std::uint8_t bucket = 0;
};

struct BlendedBytes {
    std::vector<std::uint8_t> specular;
    std::vector<std::uint8_t> diffuse;
    std::uint8_t bucket = 0;
};
using BlendResult = std::expected<BlendedBytes, std::string>;

// Marker of a spawned local reflection probe.
struct LocalReflection {};

struct ReflectionRuntime {
    std::shared_ptr<const ReflectionSet> set;
    std::optional<engine::tasks::Task<LoadResult>> task;
    std::vector<std::uint64_t> selected;
    std::optional<glm::vec3> selected_from;
    std::map<std::size_t, ecs::Entity> live;
    std::map<CapturePair, BlendedMaps> blended;
    std::map<CapturePair, engine::tasks::Task<BlendResult>> blending;
    double next_selection = 0.0;
    double next_blend = 0.0;
    std::uint64_t city_generation = 0;
};

struct CityVisualsStats {
    std::string reflections;
    std::size_t imported_accents = 0;
    std::size_t active_accents = 0;
    std::size_t local_probes = 0;
    std::size_t pending_blends = 0;
};

inline constexpr std::string_view reflections_loading = "loading local captures";
inline constexpr std::string_view reflections_absent = "sky fallback (optional captures absent)";
inline constexpr std::string_view reflections_invalid = "sky fallback (invalid optional captures)";

inline constexpr float probe_entry_radius = 320.0F;
inline constexpr float probe_leave_radius = 380.0F;
inline constexpr double probe_selection_interval = 0.2;
inline constexpr double probe_blend_interval = 1.0;
inline constexpr float probe_falloff = 0.15F;

// Local probes at a time: 1, 3 or 6.
std::size_t probe_budget(RenderQuality quality);

void start_reflections(ecs::Res<Settings> settings, ecs::Res<engine::tasks::IoTaskPool> io,
                       ecs::ResMut<ReflectionRuntime> runtime, ecs::ResMut<CityVisualsStats> stats);
void poll_reflections(ecs::ResMut<ReflectionRuntime> runtime, ecs::ResMut<CityVisualsStats> stats);

void update_probes(ecs::Commands commands, ecs::Res<WorldState> world,
                   ecs::Res<city_stream::CityStream> city, ecs::Res<EnvironmentState> environment,
                   ecs::Res<Settings> settings, ecs::Res<engine::time::Time> time,
                   ecs::Res<engine::tasks::ComputeTaskPool> compute, ViewCameras cameras,
                   ecs::ResMut<engine::asset::Assets<engine::mesh::Image>> images,
                   ecs::ResMut<ReflectionRuntime> runtime, ecs::ResMut<CityVisualsStats> stats);

// The systems CityVisualsPlugin adds, in every schedule it adds to; the app orders the set.
struct CityVisualsSet {};

class CityVisualsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::city_visuals
