#pragma once
// The stage's kit, built in code at start-up: seven meshes, three 64 x 64 textures, and the
// material cache that turns a material key into one material for the whole run.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/image.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>

#include "kovali/shows/show_parts.hpp"

namespace kovali::show_visuals {

using MeshStore = engine::asset::Assets<engine::mesh::Mesh>;
using ImageStore = engine::asset::Assets<engine::mesh::Image>;
using MaterialStore = engine::asset::Assets<engine::mesh::StandardMaterial>;

// Resource, inserted by `setup`.
struct ShowAssets {
    // Indexed by `MeshKind`; all present from start-up on.
    std::array<engine::asset::Handle<engine::mesh::Mesh>, mesh_kinds> meshes;
    engine::asset::Handle<engine::mesh::Image> frame;
    engine::asset::Handle<engine::mesh::Image> panel;
    engine::asset::Handle<engine::mesh::Image> grid;
    // Never emptied: every material stays alive for the run.
    std::unordered_map<MatKey, engine::asset::Handle<engine::mesh::StandardMaterial>, MatKeyHash>
        materials;

    const engine::asset::Handle<engine::mesh::Mesh>& mesh(MeshKind kind) const {
        return meshes[static_cast<std::size_t>(kind)];
    }
};

inline constexpr std::uint32_t texture_size = 64;

enum class Texture : std::uint8_t { Frame, Panel, Grid };

// The grey level bytes of a texture, row by row.
std::vector<std::uint8_t> texture_greys(Texture texture);
// The texture as an sRGB image, repeated and linearly filtered, without mips.
engine::mesh::Image texture_image(Texture texture);

engine::mesh::Mesh stage_mesh(MeshKind kind);

// The material a key describes, with the kit's textures.
engine::mesh::StandardMaterial build_material(const MatKey& key, const ShowAssets& assets);

// The key's material: the cached one, or a new one that is cached from now on.
engine::asset::Handle<engine::mesh::StandardMaterial> material(const MatKey& key,
                                                               ShowAssets& assets,
                                                               MaterialStore& store);

// Builds the kit into the stores and inserts `ShowAssets`.
void setup(engine::ecs::Commands commands, engine::ecs::ResMut<MeshStore> meshes,
           engine::ecs::ResMut<ImageStore> images);

// The kit added to the stores, for `setup` and for tests without a schedule.
ShowAssets build_assets(MeshStore& meshes, ImageStore& images);

}  // namespace kovali::show_visuals
