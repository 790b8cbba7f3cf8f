#pragma once
// Surface detail on the city's plain named materials: trims, coloured panels and brass parts get
// procedural seams, streaks and grain with a normal map, dark windows lit bands. The four maps
// are made once at start-up; each frame the newly added meshes' materials get them once, and a
// few panel meshes a frame get the tangents their normal map needs.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/image.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/scene/scene.hpp>

namespace kovali::surface_detail {

// The four maps, 512 x 512 with full mip chains, sampled repeating.
struct DetailMaps {
    engine::asset::Handle<engine::mesh::Image> panel_tone;    // sRGB
    engine::asset::Handle<engine::mesh::Image> panel_normal;  // linear
    engine::asset::Handle<engine::mesh::Image> panel_finish;  // linear
    engine::asset::Handle<engine::mesh::Image> glass_tone;    // sRGB
};

struct Detailed {
    // Meshes waiting for tangents; taken from the end.
    std::vector<engine::asset::AssetId<engine::mesh::Mesh>> pending_meshes;
    // Looked at once each, whether changed or left alone.
    std::unordered_set<engine::asset::AssetId<engine::mesh::StandardMaterial>> seen_materials;
    // Queued for tangents once each.
    std::unordered_set<engine::asset::AssetId<engine::mesh::Mesh>> seen_meshes;
    // Materials that received maps.
    std::uint64_t materials = 0;
};

enum class DetailKind : std::uint8_t { Panel, Glass };

// The kind of a glTF material name, compared whole and case-sensitively: "NTD_trim", "NTD_cyan",
// "NTD_amber" and "NTD_brass" are panels, "NTD_window_dark" glass; other names have none.
std::optional<DetailKind> detail_kind(std::string_view material_name);

// Meshes given tangents per frame at most.
inline constexpr int tangent_budget = 3;

// A 512 x 512 image of `rgba` (512 * 512 * 4 bytes) with its mip chain and a repeating,
// trilinear, 8x anisotropic sampler, added to the store.
engine::asset::Handle<engine::mesh::Image> map(engine::asset::Assets<engine::mesh::Image>& images,
                                               std::vector<std::uint8_t> rgba, bool srgb);

// Start-up: the four maps, then `DetailMaps`.
void make_maps(engine::ecs::Commands commands,
               engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Image>> images);

using NewMeshes =
    engine::ecs::Query<const engine::mesh::Mesh3d&, const engine::mesh::MeshMaterial3d&,
                       const engine::scene::MaterialName&,
                       engine::ecs::Added<engine::mesh::Mesh3d>>;

// Each frame: dresses the materials of the meshes added since the last run, then generates
// tangents for up to `tangent_budget` queued panel meshes, the latest queued first. Does nothing
// before the maps exist; meshes added meanwhile are not looked at later.
void apply(std::optional<engine::ecs::Res<DetailMaps>> maps, engine::ecs::ResMut<Detailed> detailed,
           NewMeshes added,
           engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
           engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes);

// The systems SurfaceDetailPlugin adds, in every schedule it adds to; the app orders the set.
struct SurfaceDetailSet {};

class SurfaceDetailPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::surface_detail
