#pragma once
// Turns a frame's items into the ordered list of draws of one camera: hidden, other-layer,
// out-of-range and out-of-view items are dropped; opaque draws are grouped by material and mesh,
// blended and transmissive ones sorted back to front; runs of equal mesh and material form
// instanced batches.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include <engine/render/frame.hpp>
#include <engine/render/material.hpp>

namespace engine::render {

struct BoundingSphere {
    glm::vec3 center{0.0F};
    float radius = 0.0F;
};

struct ExtractInputs {
    glm::mat4 view_projection{1.0F};
    glm::vec3 camera_position{0.0F};
    std::uint32_t camera_layers = 1;
    // Indexed by mesh id; meshes without an entry are never drawn.
    std::span<const BoundingSphere> mesh_bounds;
    // Indexed by material id: 1 for blended materials, 2 for transmissive ones (glass), 0 for
    // the rest.
    std::span<const std::uint8_t> material_blends;
    // Only items that cast shadows (for a shadow map); light passes through transmissive ones.
    bool shadow_casters = false;
};

// A run of `count` draws from `first` in one of the lists, drawn with one call.
struct Batch {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    friend bool operator==(const Batch&, const Batch&) = default;
};

struct DrawList {
    // Indices into the item list, in draw order.
    std::vector<std::uint32_t> opaque;
    std::vector<std::uint32_t> blended;
    std::vector<std::uint32_t> transmissive;
    std::vector<Batch> opaque_batches;
    std::vector<Batch> blended_batches;
    std::vector<Batch> transmissive_batches;
    // Items of the camera's layers dropped by the view or their visibility range.
    std::uint32_t culled = 0;
};

void extract_draws(const ExtractInputs& inputs, std::span<const DrawItem> items, DrawList& out);

// The largest scale of a placement's axes: how much it grows a bounding sphere's radius.
float max_scale(const glm::mat4& m);

// The opaque draws of a list as two fingerprints: what is drawn (each mesh with its content
// and its material's faces and cut-out), and where it is and how it is posed (placement, joints
// and morph weights). A shadow map drawn from a list with both prints equal to today's is the
// map today's list would draw.
struct DrawPrints {
    std::uint64_t meshes = 0;
    std::uint64_t poses = 0;
};
// What the prints read of the meshes and materials: by mesh id, a revision that changes
// whenever the mesh's content does; by material id, the material.
struct DrawnContent {
    std::span<const std::uint64_t> mesh_revisions;
    std::span<const StandardMaterial> materials;
};
DrawPrints opaque_prints(const DrawList& list, std::span<const DrawItem> items,
                         const DrawnContent& content);

}  // namespace engine::render
