#pragma once
// Drives the renderer from the app: creates it on the primary window (if one is open) and every
// frame draws what the entities say. Each active camera entity (Camera and GlobalTransform)
// draws, in order, the meshes (Mesh3d, optional MeshMaterial3d, GlobalTransform) that are
// visible, share its render layers and lie in its view, lit by the light entities and the
// AmbientLight resource; skinned meshes are posed by their joints and morphed by their weights.
// Mesh, material and image assets get their GPU copy when first drawn, updated when modified
// and freed when removed; the lights of spawned glTF scenes become light components. Then the UI
// nodes are drawn over the window and screenshot requests are served. Visibility propagates in
// PostUpdate after the transforms; before the UI's interaction set the plugin feeds the UI
// pointer from the primary window's cursor and left button. Add it after the window plugin.
// Inserts ClearColor, AmbientLight, RenderStats, LightClustering, MeshAllocatorSettings and
// Screenshots unless present.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/render/image.hpp>
#include <engine/render/renderer.hpp>

namespace engine::render {

// Resource: what the window shows where nothing is drawn (sRGB with alpha).
struct ClearColor {
    glm::vec4 srgb{0.0F, 0.0F, 0.0F, 1.0F};
};

// Resource: set `requested` to capture the window image of the next frame drawn; the image (or
// why there is none) arrives in `captured`, which the requester takes out.
struct Screenshots {
    bool requested = false;
    std::optional<std::expected<Image, std::string>> captured;
};

// Resource: what the last frame drew, summed over its cameras (see DrawStats).
struct RenderStats {
    std::uint32_t cameras = 0;
    std::uint32_t items = 0;
    std::uint32_t batches = 0;
    std::uint32_t culled = 0;
    // Slab buffers holding the GPU copies of meshes after the frame.
    MeshSlabCounts slabs;
    friend bool operator==(const RenderStats&, const RenderStats&) = default;
};

class RenderPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::render
