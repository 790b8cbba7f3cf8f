#pragma once
// City piece dressing: when a streamed city piece's scene instance is ready, its glowing
// materials are classed for the hourly glow, and a chosen few signs, screens, LED bands and
// neon tubes get a material of their own (a variant) that `animate` moves over time. Variants
// are cached by look and motion and shared by every piece that needs the same one. Every
// choice hashes names and quarter-metre positions, so every client dresses the city alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/trigger.hpp>
#include <engine/mesh/bounds.hpp>
#include <engine/mesh/image.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/scene/scene.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/city.hpp"
#include "kovali/environment/debug_hour.hpp"
#include "kovali/environment/wet_surfaces.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/world/world.hpp"

namespace kovali::city_fx {

using MaterialStore = engine::asset::Assets<engine::mesh::StandardMaterial>;
using MeshStore = engine::asset::Assets<engine::mesh::Mesh>;
using ImageStore = engine::asset::Assets<engine::mesh::Image>;
using MaterialHandle = engine::asset::Handle<engine::mesh::StandardMaterial>;
using MeshHandle = engine::asset::Handle<engine::mesh::Mesh>;
using MeshId = engine::asset::AssetId<engine::mesh::Mesh>;

// A variant's identity: the source material's look and the motion. Steady and Ticker ignore
// their payload, in comparison and in hashing.
struct VariantKey {
    std::uint64_t look = 0;
    city_glow::Motion motion;
    bool operator==(const VariantKey& other) const;
};

struct VariantKeyHash {
    std::size_t operator()(const VariantKey& key) const;
};

struct Variant {
    // The source material's unscaled emissive, linear (r, g, b, a).
    std::array<float, 4> emissive{};
    MaterialHandle material;
    float exposure_weight = 0.0F;
    // False until `animate` first writes the material; the three below mean nothing before.
    bool written = false;
    float last_peak = 0.0F;
    float last_tone = 0.0F;
    std::array<float, 2> last_offset{};
    city_glow::GlowClass glow_class = city_glow::GlowClass::Interior;
};

// On every mesh entity showing a variant; a variant lives while some entity carries its key.
struct VariantUser {
    VariantKey key;
};

// A neon fixture of a palette mesh: its triangles until the mesh is built on first use.
struct Fixture {
    std::optional<city_glow::Soup> soup;
    std::optional<MeshHandle> mesh;
    bool small = false;
};

// What a palette mesh holds: its neon fixtures in analysis order and its fountain water.
struct Palette {
    std::vector<Fixture> fixtures;
    std::optional<MeshHandle> water;
};

// Marker of a fountain water surface.
struct WaterLayer {};

// The counts of the last "CITY_FX" line.
struct LoggedCounts {
    std::uint64_t variants = 0;
    std::uint64_t users = 0;
    std::uint64_t water_layers = 0;
    std::uint64_t palettes = 0;
    bool operator==(const LoggedCounts&) const = default;
};

inline constexpr std::size_t max_variants = 32;
inline constexpr std::size_t dress_limit = 256;

struct CityFx {
    std::optional<LoggedCounts> last_logged;
    // Shared by every water layer; made at load and kept (prepare_water).
    std::optional<MaterialHandle> water_material;
    std::unordered_map<VariantKey, Variant, VariantKeyHash> variants;
    // Per palette mesh; an empty value records a mesh that gave nothing.
    std::unordered_map<MeshId, std::optional<Palette>> palettes;
    double next_tick = 0.0;
    double next_sweep = 0.0;
    std::uint64_t writes = 0;
    double report_time = 0.0;
    std::uint64_t variant_count = 0;
    std::uint64_t user_count = 0;
    std::uint64_t water_layer_count = 0;
    std::uint64_t palette_count = 0;
    std::uint64_t writes_per_second = 0;

    // The cached variant of `key`, or a new one cloned from `source` (textures shared, deferred
    // with `high`); nothing when the cache is full or the source is not in the store.
    // `emissive` is the source's (r, g, b, a, exposure weight).
    std::optional<MaterialHandle> variant(const VariantKey& key, const MaterialHandle& source,
                                          const std::array<float, 5>& emissive,
                                          city_glow::GlowClass glow_class, bool high,
                                          MaterialStore& materials);
};

// The look of a material: its name, emissive colour bits and its two textures.
std::uint64_t look_hash(std::string_view name, float r, float g, float b,
                        const engine::mesh::StandardMaterial& material);

// The motion a glowing sign or neon tube draws from its seed: Flicker (small) or Breathe for
// 35 in 1000, Breathe for 90 more, none for the rest.
std::optional<city_glow::Motion> drawn_motion(std::uint32_t seed, bool small);

using Pieces =
    engine::ecs::Query<const engine::transform::Transform&, engine::ecs::With<kovali::CityPiece>>;
using Kids = engine::ecs::Query<const engine::ecs::Children&>;
using Dressable =
    engine::ecs::Query<const engine::scene::MaterialName&, const engine::mesh::MeshMaterial3d&,
                       const engine::mesh::Mesh3d&, engine::ecs::Maybe<const engine::mesh::Aabb&>>;

// Observer of every ready scene instance: dresses it when its root is a city piece.
void dress_instance(engine::ecs::Trigger<engine::scene::WorldInstanceReady> ready, Pieces pieces,
                    Kids kids, Dressable dressable,
                    engine::ecs::Res<engine::asset::AssetServer> server,
                    engine::ecs::Res<EnvironmentState> environment,
                    std::optional<engine::ecs::Res<Settings>> settings,
                    engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::Commands commands,
                    engine::ecs::ResMut<CityFx> fx,
                    engine::ecs::ResMut<weather_visuals::SurfaceCache> surfaces,
                    engine::ecs::ResMut<MaterialStore> materials,
                    engine::ecs::ResMut<MeshStore> meshes, engine::ecs::ResMut<ImageStore> images);

// The systems CityFxPlugin adds, in every schedule it adds to; the app orders the set.
struct CityFxSet {};

// `CityFx`, the dressing observer and `animate`; added by the weather visuals.
struct CityFxPlugin : engine::app::Plugin {
    void build(engine::app::App& app) override;
};

}  // namespace kovali::city_fx
