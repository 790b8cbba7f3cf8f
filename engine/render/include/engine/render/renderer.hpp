#pragma once
// The renderer: an OpenGL 4.3 core context on an SDL window, the GPU copies of meshes, images
// and materials, and the passes that draw a frame (shadows, lit forward pass into a linear
// colour target with a sampleable depth texture, the camera's post-process passes (see
// CustomPass), tone mapping). Mesh data is packed into shared slab buffers (see
// mesh_allocator.hpp).

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <engine/render/frame.hpp>
#include <engine/render/handles.hpp>
#include <engine/render/image.hpp>
#include <engine/render/light_clustering.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh_allocator.hpp>
#include <engine/render/mesh_data.hpp>
#include <engine/render/pass_times.hpp>
#include <engine/render/render_error.hpp>

struct SDL_Window;

namespace engine::render {

// How a multisampled view shades its opaque surfaces. `EverySurface`: each surface drawn at a
// pixel is shaded there and writes the samples it covers (a GPU tests depth first, so only the
// visible ones are shaded). `OncePerPixel`: the surface at each pixel's centre is shaded once,
// and each sample takes the shading of the pixel nearby whose surface lies at its depth.
// `Automatic` picks `OncePerPixel` on a software rasteriser, which shades every surface before
// testing depth when multisampling.
enum class SampleShading { Automatic, EverySurface, OncePerPixel };

struct RendererSettings {
    // Side of each shadow cascade's square depth map.
    std::uint32_t shadow_map_size = 2048;
    bool vsync = false;
    SampleShading sample_shading = SampleShading::Automatic;
};

// Live slab buffers holding mesh vertex data and index data.
struct MeshSlabCounts {
    std::uint32_t vertex = 0;
    std::uint32_t index = 0;
    friend bool operator==(const MeshSlabCounts&, const MeshSlabCounts&) = default;
};

// What the last `render` drew: draws after culling, the draw calls (instanced batches) they took,
// and the items of the camera's layers culled by the view or their visibility range.
struct DrawStats {
    std::uint32_t items = 0;
    std::uint32_t batches = 0;
    std::uint32_t culled = 0;
    friend bool operator==(const DrawStats&, const DrawStats&) = default;
};

// A cube of linear light: RGBA 16-bit float texels (little-endian halves), level by level, each
// level's six faces (+X, -X, +Y, -Y, +Z, -Z) of (size >> level) texels a side.
struct CubeImageData {
    std::uint32_t size = 0;
    std::uint32_t levels = 1;
    std::vector<std::uint8_t> bytes;
};

class Renderer {
  public:
    static std::expected<Renderer, std::string> create(SDL_Window* window,
                                                       RendererSettings settings = {});
    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;
    ~Renderer();

    std::expected<MeshHandle, std::string> add_mesh(const MeshData& mesh);
    // Replaces the vertex data of a mesh in place (for meshes that change every frame).
    std::expected<void, std::string> update_mesh(MeshHandle handle, const MeshData& mesh);
    // Frees the mesh's space in the slabs; the handle then draws nothing.
    void remove_mesh(MeshHandle handle);
    // How later uploads are packed into slabs.
    void set_mesh_allocator_settings(const MeshAllocatorSettings& settings);
    MeshSlabCounts mesh_slabs() const;
    std::expected<TextureHandle, std::string> add_image(const ImageData& image);
    // A cube texture for reflection probes, sampled with linear filtering between its mips.
    std::expected<TextureHandle, std::string> add_cube_image(const CubeImageData& image);
    // Deletes the texture; the handle then samples nothing.
    void remove_image(TextureHandle handle);
    // The GL texture name (for passes of other modules, such as UI images), 0 for none.
    std::uint32_t texture_name(TextureHandle handle) const;
    MaterialHandle add_material(const StandardMaterial& material);
    void set_material(MaterialHandle handle, const StandardMaterial& material);
    // Gives the slot back; a later add_material may reuse its handle.
    void remove_material(MaterialHandle handle);
    // An offscreen colour target; its texture can be sampled by materials.
    std::expected<RenderTargetHandle, std::string> add_render_target(std::uint32_t width,
                                                                     std::uint32_t height);
    TextureHandle render_target_texture(RenderTargetHandle handle) const;
    // Frees the target and its texture; cameras on the handle then draw nothing and materials
    // sampling its texture sample nothing.
    void remove_render_target(RenderTargetHandle handle);
    // Render targets alive.
    std::uint32_t render_targets() const;
    // The depth texture of the last pass drawn (GL name), for effects that sample depth.
    std::uint32_t depth_texture() const;

    void set_error_handler(RenderErrorHandler handler);
    void set_light_clustering(LightClustering clustering);

    // Draws one camera's view into its target (the window's back buffer when it has none).
    void render(const Frame& frame);
    DrawStats draw_stats() const;
    // Lets go of what a view keeps across frames (its frame count, temporal history and
    // exposure), once its camera went; `view_key` as in Camera::view_key.
    void drop_view(std::uint64_t view_key);
    // Views that keep state across frames.
    std::uint32_t views_kept() const;
    // Lit programs made so far, one for each material shader and the paths it takes.
    std::uint32_t lit_programs() const;
    // How long the shader warm-up's draws may take in each later frame: 50 ms by default
    // (always at least one draw). Frames shown while the app loads, behind a card that covers
    // the view, may give it all the time it needs (an infinite budget): each draw state the
    // view lists is then readied in the frame that first lists it.
    void set_warmup_budget(double seconds);
    // Draw states the warm-up has readied so far.
    std::uint32_t warmed_states() const;
    // Reads the window's last drawn image (or a render target's), top row first.
    std::expected<Image, std::string> read_pixels(RenderTargetHandle target = {});
    // The callback gets the window image after the next `present`.
    void request_screenshot(std::function<void(const Image&)> on_captured);
    // Shows the window image and delivers requested screenshots.
    void present();
    // The GPU time of each pass (shadows, opaque, sky, each post-process step, ...) in the last
    // presented frame the GPU has finished, in the order first run; empty until then. With
    // `wait` it waits for the GPU to finish the frames presented so far (for benchmarks).
    const std::vector<PassTime>& pass_times(bool wait = false);

    std::uint32_t window_width() const;
    std::uint32_t window_height() const;
    // Gives the window image the window's drawable size when the window was resized; false
    // when the new image cannot be made (the old one is kept).
    bool follow_window_size();

  private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
