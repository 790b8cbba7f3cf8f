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
// Inserts ClearColor, AmbientLight, RenderStats, LightClustering, MeshAllocatorSettings,
// ShaderWarmupPace, ShaderWarmupDraws and Screenshots unless present.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The claim of one screenshot request on its image.
struct ScreenshotTicket {
    std::uint64_t id = 0;
    friend bool operator==(ScreenshotTicket, ScreenshotTicket) = default;
};

// Resource: screenshot requests. Each requester asks with request() and takes its own copy of
// the window image of the next frame drawn (or why there is none) with take(); requests made
// in the same frame all get that frame's image.
class Screenshots {
  public:
    ScreenshotTicket request();
    // The result for the ticket, once; nothing while it is pending or after it was taken.
    std::optional<std::expected<Image, std::string>> take(ScreenshotTicket ticket);
    bool pending(ScreenshotTicket ticket) const;

    // The renderer's side: the requests the frame about to be drawn serves, then their result.
    bool any_waiting() const { return !waiting_.empty(); }
    void deliver(const std::expected<Image, std::string>& result);

  private:
    std::uint64_t next_ = 1;
    std::vector<std::uint64_t> waiting_;
    std::vector<std::pair<std::uint64_t, std::expected<Image, std::string>>> ready_;
};

// Resource: whether the frames are shown while the app loads, behind a card that covers the
// view. The shader warm-up then readies in each frame every draw state the views list, however
// long it takes, instead of keeping to its budget a frame (Renderer::set_warmup_budget).
struct ShaderWarmupPace {
    bool loading = false;
};

// Resource: what the last frame drew, summed over its cameras (see DrawStats).
struct RenderStats {
    std::uint32_t cameras = 0;
    std::uint32_t items = 0;
    std::uint32_t batches = 0;
    std::uint32_t culled = 0;
    // Slab buffers holding the GPU copies of meshes after the frame.
    MeshSlabCounts slabs;
    // Render targets alive after the frame (camera textures among them).
    std::uint32_t render_targets = 0;
    // Views that keep state across frames (temporal history, exposure) after the frame: one
    // per camera drawn and still there.
    std::uint32_t views = 0;
    // The GPU time of each pass in the last frame the GPU has finished (a frame or two back).
    std::vector<PassTime> pass_times;
    // Lit programs made, and draw states the shader warm-up readied, so far.
    std::uint32_t lit_programs = 0;
    std::uint32_t warmed_states = 0;
    friend bool operator==(const RenderStats&, const RenderStats&) = default;
};

// Lays the UI nodes out for the window, draws them over its clear colour without any camera and
// shows the picture at once: a first picture for an app whose first full frame takes long to
// prepare. Does nothing without a window.
void present_interface(ecs::World& world);

class RenderPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::render
