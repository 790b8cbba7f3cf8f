#pragma once
// The GL side of a camera's frame plan (frame_graph.hpp): the lit pass's targets (multisampled
// when asked, with normals when asked), the pair of textures the post-process passes ping-pong
// between, the atmosphere tables, bloom, the exposure histogram and the state that views keep
// across frames. A pass whose program the driver cannot build is reported once and skipped.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <engine/render/frame.hpp>
#include <engine/render/frame_graph.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/sky_inputs.hpp>
#include <engine/render/temporal.hpp>

#include "screen_space_targets.hpp"

namespace engine::render {

class PassTimer;

// What the passes know of the camera this frame.
struct PassView {
    glm::mat4 view{1.0F};
    glm::mat4 projection{1.0F};
    // Without the sub-pixel jitter of temporal anti-aliasing.
    glm::mat4 steady_projection{1.0F};
    glm::mat4 view_projection{1.0F};
    glm::vec3 camera_position{0.0F};
    float near_plane = 0.1F;
    float far_plane = 1000.0F;
    float exposure = 1.0F;
    std::uint64_t key = 0;
    std::uint64_t frame = 0;
};

class ViewPasses {
  public:
    using Reporter = std::function<void(RenderErrorKind, std::string)>;
    // Each post-process step is timed on `timer` under its kind's name.
    ViewPasses(Reporter report, PassTimer& timer);
    ViewPasses(const ViewPasses&) = delete;
    ViewPasses& operator=(const ViewPasses&) = delete;
    ~ViewPasses();

    // Targets of this size for the plan; the lit pass draws into `lit_framebuffer`.
    void prepare(const FramePlan& plan, glm::uvec2 size);
    std::uint32_t lit_framebuffer() const;
    // Multisampled colour and normals into the single-sampled ones, and the depth unless the
    // single-sampled depth already holds it (`depth` false).
    void resolve(bool depth);
    // Multisampled: the farthest depth laid at each pixel's samples into a single-sampled target,
    // which the lit pass reads to leave unshaded what lies behind it at every sample (the
    // software rasteriser tests depth only after shading when multisampling). Returns that
    // texture, 0 when single-sampled; leaves the lit framebuffer bound.
    std::uint32_t keep_farthest_laid_depth();
    // Multisampled views without normals shade each pixel once (see SampleShading) when asked
    // before `prepare`: the surfaces' depth and identity are laid at every sample and at every
    // pixel's centre, the lit pass shades the pixels single-sampled and each sample takes the
    // shading of the pixel nearby that shows its surface.
    void ask_pixels_shaded_once(bool once) { pixels_once_ = once; }
    bool shades_pixels_once() const { return t_.ms_surface_framebuffer != 0; }
    // Binds the target that a surface pass writes: the samples' (colour cleared) or the
    // pixels' (colour and depth cleared).
    void bind_surfaces(bool samples);
    // Binds the pixels' target (their own colour over the single-sampled depth), its colour
    // cleared.
    void bind_pixels();
    // After the lit pass into the pixels: each sample of the multisampled colour takes the
    // colour of the pixel, of its own and the three towards its corner, that shows its surface
    // (its triangle, else its item, at the nearest depth; nothing laid shows what is drawn
    // where nothing is laid, such as the sky). Leaves the lit framebuffer bound. With
    // `resolved`, when nothing is drawn at the samples after it, each pixel of the single-sampled
    // colour takes the mean of its samples' instead, and the resolve has nothing left to do.
    void spread_pixels_to_samples(bool resolved);
    // The texture that holds picture `index` of the pair this frame.
    std::uint32_t color(int index) const { return picture_[static_cast<std::size_t>(index)]; }
    std::uint32_t depth() const { return t_.depth; }
    std::uint32_t normals() const { return t_.normals; }
    std::uint32_t empty_vao() const { return vao_; }
    // Ambient occlusion (red) and contact shadows (blue, one bit a directional light) at half
    // resolution with the view distance of each texel (green); 0 for what the frame does not
    // draw. Where both are drawn the occlusion carries the contact shadows. The lit pass reads
    // `packed`: in each texel the four texels from it to the next on both axes
    // (shaders::screen_pack_fragment).
    struct ScreenShading {
        std::uint32_t occlusion = 0;
        std::uint32_t contact_shadows = 0;
        std::uint32_t packed = 0;
    };
    // Ready for the plan's occlusion and contact shadows: the textures draw_screen_shading
    // fills this frame, 0 for those the plan leaves out or the driver cannot draw.
    ScreenShading prepare_screen_shading(const FramePlan& plan, const ViewEffects& effects);
    // Once the opaque depth is laid (shading each pixel once: at the pixels), from it: occlusion
    // and the contact shadows of the lights marked in `contact_lights`, each travelling along
    // its entry of `directions` (both by the lit pass's place of the light). Leaves the lit
    // framebuffer bound with depth testing on.
    void draw_screen_shading(const Frame& frame, const PassView& view,
                             std::span<const int> contact_lights,
                             std::span<const glm::vec3> directions);
    // The sky from the atmosphere tables into a cube map of `size` with its mip chain, for the
    // lit pass's environment light (after update_atmosphere).
    // Drawn again only when the sky-view table was.
    void draw_sky_probe(const Frame& frame, std::uint32_t size);
    std::uint32_t sky_probe() const { return probe_; }
    std::uint32_t sky_probe_levels() const { return probe_levels_; }

    // The atmosphere tables for this frame's camera and lights.
    void update_atmosphere(const Frame& frame, const PassView& view);
    // The sky behind what the lit pass drew (depth test against the far plane).
    void draw_sky(const Frame& frame, const PassView& view);
    // The aerial-view volume (0 when there is none) and, for a lit program that looks it up
    // bound on `unit`, its uniforms.
    std::uint32_t aerial_volume() const { return aerial_; }
    void set_aerial(std::uint32_t program, const Frame& frame, std::uint32_t unit) const;

    // The post-process steps of the plan on the pair of textures.
    void run_steps(const Frame& frame, const FramePlan& plan, const PassView& view);
    // After the steps: whether bloom left a glow this frame for tone mapping to lay over the
    // final picture.
    bool glows() const { return glow_.shown; }
    // Binds the glow on `unit` for the tone mapping `program` in use.
    void lay_glow(std::uint32_t program, std::uint32_t unit) const;
    // After the steps: measures the final picture and gives the multiplier of automatic
    // exposure for tone mapping (1 without it). The measure is read back once the GPU has
    // drawn it, in a later frame of the view, without waiting for it: the multiplier follows
    // the pictures up to the one before.
    float auto_exposure_scale(const Frame& frame, const FramePlan& plan, const PassView& view);
    // Lets go of what the view keeps across frames (its camera went).
    void drop_view(std::uint64_t key);
    // Views that keep state across frames.
    std::size_t views() const { return views_.size(); }
    // The kinds that failed to build, for the plan.
    const std::vector<PassKind>& disabled() const { return disabled_; }
    // The view's jitter this frame (zero without temporal anti-aliasing).
    glm::vec2 jitter(const Camera& camera, const PassView& view) const;

  private:
    struct Program {
        std::uint32_t name = 0;
        bool failed = false;
    };
    // The targets of one size and plan. Views of different sizes drawn in turn (the game's
    // view and a portrait) each keep theirs: made again every frame, they cost more than the
    // frame's drawing on the software rasteriser.
    struct Targets {
        glm::uvec2 size{0};
        std::uint32_t samples = 0;
        // The `prepared_` count when last used.
        std::uint64_t used = 0;
        bool normals_on = false;
        std::uint32_t pair[2] = {0, 0};
        std::uint32_t pair_framebuffer[2] = {0, 0};
        std::uint32_t depth = 0;
        std::uint32_t normals = 0;
        // The single-sampled lit target: pair 0, normals, depth.
        std::uint32_t lit = 0;
        std::uint32_t ms_framebuffer = 0;
        std::uint32_t ms_color = 0;
        std::uint32_t ms_normals = 0;
        std::uint32_t ms_depth = 0;
        std::uint32_t laid_far = 0;
        std::uint32_t laid_far_framebuffer = 0;
        // Shading each pixel once: the surface at each sample (with the multisampled depth) and
        // at each pixel's centre (with the single-sampled depth).
        std::uint32_t ms_surface = 0;
        std::uint32_t ms_surface_framebuffer = 0;
        std::uint32_t pixel_surface = 0;
        std::uint32_t pixel_surface_framebuffer = 0;
        // The pixels' shading, over the single-sampled depth.
        std::uint32_t pixel_color = 0;
        std::uint32_t pixel_color_framebuffer = 0;
        ScreenSpaceTargets screen;
        // Volumetric fog at half resolution: scattered light and what comes through, and the
        // view depth it was marched to.
        std::uint32_t fog = 0;
        std::uint32_t fog_depth = 0;
        std::uint32_t fog_framebuffer = 0;
        glm::uvec2 fog_size{0};
        std::vector<std::uint32_t> bloom_textures;
        std::vector<std::uint32_t> bloom_framebuffers;
        std::vector<glm::uvec2> bloom_sizes;
    };
    struct ViewState {
        float correction = 0.0F;
        // The exposure histogram of a picture on its way, with the fence behind its drawing,
        // and the seconds since the correction last adapted.
        std::uint32_t histogram = 0;
        GLsync measured = nullptr;
        float unadapted_seconds = 0.0F;
        TaaHistory history;
        // The last frame's history and the one this frame writes, turn about, each drawn in
        // turn in one framebuffer.
        std::array<std::uint32_t, 2> history_textures{};
        int last_history = 0;
        std::uint32_t history_framebuffer = 0;
    };
    static void release(ViewState& state);
    // The correction adapted to the histogram of the view's picture before, once drawn.
    void adapt_to_measure(ViewState& state, const AutoExposure& settings);
    // The program, built on first use; 0 when it cannot be (reported once).
    std::uint32_t program(const std::string& name, std::string_view fragment,
                          PassKind kind = PassKind::Custom);
    std::uint32_t compute_program(const std::string& name, std::string_view source,
                                  PassKind kind = PassKind::Custom);
    std::uint32_t linked(const std::string& name, PassKind kind,
                         const std::function<std::expected<std::uint32_t, std::string>()>& link);
    void set_atmosphere(std::uint32_t program, const Frame& frame) const;
    void make_surface_targets(glm::uvec2 size);
    void draw_fullscreen() const;
    // A texture a post-process pass reads besides its source, on the next free unit.
    struct PassInput {
        const char* uniform;
        std::uint32_t target;
        std::uint32_t texture;
    };
    // Binds the pair's `write` side, the program, its source (`read`, unit 0, "u_source") and
    // `inputs` (units 1, 2, ...).
    void begin_pair_pass(std::uint32_t program, int read, int write,
                         std::initializer_list<PassInput> inputs = {});
    // Draws the full-screen triangle unflipped (offscreen targets) with `program`'s uniforms set.
    void draw_offscreen(std::uint32_t program) const;
    void copy(int read, int write);
    // Bloom's mip chain from the pair's `read` side, for tone mapping to lay over the picture.
    void bloom(const Bloom& settings, int read);
    void custom(const Frame& frame, const CustomPass& pass, int read, int write,
                const PassView& view);
    std::uint32_t occlusion_program(SsaoQuality quality);
    // Parts of draw_screen_shading: the occlusion (raw, then smoothed) and the contact shadows.
    void draw_occlusion(const ScreenSpaceAmbientOcclusion& ssao, const PassView& view);
    void draw_contact_shadows(const ContactShadows& c, const PassView& view,
                              std::span<const int> contact_lights,
                              std::span<const glm::vec3> directions);
    // Binds `framebuffer` at half resolution and `p` with the laid depth ("u_depth") and the
    // projection's terms.
    void begin_half_pass(std::uint32_t p, std::uint32_t framebuffer, const PassView& view);
    // Traced at a quarter of the resolution, then added to the picture `picture` in place.
    void reflections(const ScreenSpaceReflections& settings, int picture, const PassView& view);
    // The program that lays the traced reflections over the blocks they reach (0 when it or
    // the marking of those blocks cannot be built).
    std::uint32_t reflections_composite();
    // The traced reflections added to the picture `picture` in place.
    void lay_reflections(const ScreenSpaceReflections& settings, int picture, const PassView& view);
    // What the composite that lays reflections reads, from texture unit `first_unit` on.
    void bind_reflections(std::uint32_t p, const ScreenSpaceReflections& settings,
                          const PassView& view, std::uint32_t first_unit);
    void volumetric(const Frame& frame, int read, int write, const PassView& view);
    void temporal(const Frame& frame, int read, int write, const PassView& view);
    // New targets of the size for the plan into `t_`.
    void make_targets(const FramePlan& plan, glm::uvec2 size);
    static void release(Targets& targets);

    Reporter report_;
    PassTimer& timer_;
    std::unordered_map<std::string, Program> programs_;
    std::vector<PassKind> disabled_;
    std::unordered_map<std::uint64_t, ViewState> views_;
    // The current view's targets, and those of the other sizes drawn lately; targets unused
    // over more preparations than a frame draws views are let go.
    static constexpr std::uint64_t max_views_per_frame = 8;
    Targets t_;
    // The textures that hold the pair's two pictures this frame: the pair's own, but the
    // picture temporal anti-aliasing draws is read from the history it writes, not copied.
    std::array<std::uint32_t, 2> picture_{};
    std::vector<Targets> kept_;
    std::uint64_t prepared_ = 0;
    bool pixels_once_ = false;
    std::uint32_t vao_ = 0;
    // Nearest filtering clamped to the edge, for a pass that reads whole texels of a texture
    // others filter.
    std::uint32_t nearest_ = 0;
    // This frame's glow of bloom.
    struct Glow {
        bool shown = false;
        std::uint32_t texture = 0;
        float weight = 0.0F;
        bool conserving = false;
    };
    Glow glow_;
    ScreenShading shading_;
    std::uint32_t probe_ = 0;
    std::uint32_t probe_size_ = 0;
    std::uint32_t probe_levels_ = 0;
    // The drawing of the sky-view table the probe shows.
    std::uint64_t probe_version_ = 0;
    // Atmosphere tables; the first two change only with the planet or the settings.
    std::uint32_t transmittance_ = 0;
    std::uint32_t multiscattering_ = 0;
    std::uint32_t sky_view_ = 0;
    std::uint32_t aerial_ = 0;
    std::uint32_t table_framebuffer_ = 0;
    glm::uvec2 sky_view_size_{0};
    glm::uvec3 aerial_size_{0};
    std::optional<Atmosphere> tables_for_;
    std::optional<AtmosphereSettings> tables_settings_;
    // What the sky-view table and the aerial volume were last drawn for; the table's drawings
    // are counted (from 1).
    std::optional<SkyInputs> sky_view_for_;
    std::uint64_t sky_view_version_ = 0;
    std::optional<SkyInputs> aerial_for_;
    glm::mat3 aerial_turn_{1.0F};
    glm::mat4 aerial_projection_{1.0F};
    // From world directions to the volume's texture coordinates, as it was drawn.
    glm::mat4 aerial_directions_{1.0F};
};

}  // namespace engine::render
