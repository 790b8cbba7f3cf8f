#pragma once
// Foliage of loaded scenes: newly added meshes whose glTF material is a foliage material have
// their leaf clusters rebuilt once into rounded, shaded lumps, a few meshes per frame.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/scene/scene.hpp>

#include "kovali/city/roundify.hpp"

namespace kovali::foliage {

using MeshStore = engine::asset::Assets<engine::mesh::Mesh>;
using MeshId = engine::asset::AssetId<engine::mesh::Mesh>;

// Meshes rebuilt in one frame at most; each multiplies its leaf geometry about sixteen-fold.
inline constexpr std::size_t reshapes_per_frame = 6;

struct QueuedMesh {
    MeshId mesh;
    // Only the triangles in the leaf area of the colour palette are leaves.
    bool palette_only = false;
};

struct FoliageStats {
    // Waiting to be rebuilt, taken from the end (newest first).
    std::vector<QueuedMesh> queue;
    // Every mesh ever queued; a mesh is never rebuilt twice.
    std::unordered_set<std::uint64_t> seen;
    std::uint64_t meshes = 0;
    std::uint64_t lumps = 0;
};

// Whether a glTF material name (exact, case-sensitive) is foliage, and if so whether only its
// palette leaf area is.
std::optional<bool> foliage_palette_only(std::string_view material_name);

// The mesh's leaf clusters as lumps, or nothing when the mesh is not a plain (unskinned)
// triangle list with positions and normals, a palette mesh lacks texture coordinates, or no
// cluster qualifies.
std::optional<Rounded> rounded_of(const engine::mesh::Mesh& mesh, bool palette_only);

// The second vector of the branch-free orthonormal basis around a unit normal, with w = 1.
glm::vec4 basis_tangent(const glm::vec3& normal);

using NewFoliage =
    engine::ecs::Query<const engine::mesh::Mesh3d&, const engine::scene::MaterialName&,
                       engine::ecs::Added<engine::mesh::Mesh3d>>;

// Queues newly added foliage meshes and rebuilds up to six queued meshes.
void reshape(engine::ecs::ResMut<FoliageStats> stats, NewFoliage added,
             engine::ecs::ResMut<MeshStore> meshes);

// The systems FoliagePlugin adds, in every schedule it adds to; the app orders the set.
struct FoliageSet {};

class FoliagePlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::foliage
