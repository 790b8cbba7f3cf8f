#pragma once
// Meshes textured from the shared palette sheet ("NK_pal"): their neon tubes become glowing
// fixture meshes laid over them, a few of which breathe or flicker, and their fountain water
// a shimmering surface. A mesh is analysed once; the one water material serves every fountain.
// It is made at load and kept, so that the shader warm-up readies it on a stand-in of the
// water's mesh while the game loads: the first fountain that streams in during a walk then
// draws its water without compiling.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <engine/ecs/commands.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/time/time.hpp>

#include "kovali/city/city.hpp"
#include "kovali/environment/city_fx.hpp"
#include "kovali/world/world.hpp"

namespace kovali::city_fx {

// Fixtures are drawn out to 90 m, water out to 70 m.
inline constexpr float fixture_range = 90.0F;
inline constexpr float water_range = 70.0F;

// The water soup (if any) and the neon fixtures of a palette mesh; nothing when the mesh is
// not a triangle list with positions, normals and a first texture-coordinate set.
struct MeshAnalysis {
    std::optional<city_glow::Soup> water;
    std::vector<Fixture> fixtures;
};
std::optional<MeshAnalysis> analyze_mesh(const engine::mesh::Mesh& mesh);

// A triangle-list mesh of the soup's vertices, indexed 0..n-1.
engine::mesh::Mesh soup_mesh(city_glow::Soup soup);

// The shared water material with its shimmer texture (added to `images`).
engine::mesh::StandardMaterial water_material(ImageStore& images);

// The water's drift and its glow and transparency by the hour.
void pose_water(engine::mesh::StandardMaterial& material, const EnvironmentState& environment,
                double t);

struct PaletteStores {
    MaterialStore& materials;
    MeshStore& meshes;
    ImageStore& images;
};

// The water material of `fx`, made (and posed by `environment` at `t`, when given) unless it
// is there.
const MaterialHandle& ensure_water_material(CityFx& fx, PaletteStores stores,
                                            const EnvironmentState* environment, double t);

// A mesh with the vertex attributes of every fountain's water mesh.
engine::mesh::Mesh water_stand_in();

// Startup: makes the water material and hands it to the shader warm-up (ShaderWarmupDraws) on
// the stand-in, in the state the water layers are drawn in.
void prepare_water(engine::ecs::ResMut<CityFx> fx,
                   std::optional<engine::ecs::ResMut<MaterialStore>> materials,
                   std::optional<engine::ecs::ResMut<MeshStore>> meshes,
                   std::optional<engine::ecs::ResMut<ImageStore>> images,
                   std::optional<engine::ecs::Res<EnvironmentState>> environment,
                   std::optional<engine::ecs::Res<engine::time::RealTime>> clock,
                   engine::ecs::ResMut<engine::render::ShaderWarmupDraws> warm);

// What the palette step knows of the entity it dresses.
struct PaletteSource {
    engine::ecs::Entity entity;
    MeshId mesh;
    MaterialHandle material;
    city_glow::GlowClass glow_class = city_glow::GlowClass::Sign;
    std::array<float, 5> emissive{};
    std::uint64_t look = 0;
    std::string_view key;
    bool high = false;
    city_glow::Vec3 position{};
};

// Analyses the mesh on first sight, then spawns the fixture and water children of the entity.
void dress_palette(const PaletteSource& source, CityFx& fx, PaletteStores stores,
                   const EnvironmentState& environment, double t, engine::ecs::Commands& commands);

}  // namespace kovali::city_fx
