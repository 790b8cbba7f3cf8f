#pragma once
// The renderer's own state, shared by its files: the GPU side of meshes, textures, materials and
// targets, the programs, and the stages of a camera's frame (frame_graph.hpp's Stage), each
// drawn by a member defined in the stage's own file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <engine/render/cascades.hpp>
#include <engine/render/extract.hpp>
#include <engine/render/frame_graph.hpp>
#include <engine/render/light_clustering.hpp>
#include <engine/render/renderer.hpp>

#include "gl_slabs.hpp"
#include "light_lists.hpp"
#include "lit_variant.hpp"
#include "pass_timer.hpp"
#include "shader_warmup.hpp"
#include "tone_mapping.hpp"
#include "transmission_copy.hpp"
#include "view_passes.hpp"
#include "warm_key.hpp"

namespace engine::render {

constexpr int max_directional_lights = 4;
// Directional lights with shadows, each with up to four cascades.
constexpr int max_shadow_lights = 2;
constexpr int max_cascades = 4;
// Point lights with cube shadow maps of this side.
constexpr int max_point_shadows = 2;
constexpr GLsizei point_shadow_size = 512;
// The texture unit of the farthest laid depth (multisampled views).
constexpr std::uint32_t laid_far_unit = 30;
// The aerial-view volume the lit pass looks up.
constexpr std::uint32_t aerial_unit = 15;

// One vertex attribute inside a mesh's vertex block.
struct AttributeSpan {
    GLuint location = 0;
    std::uint64_t offset = 0;  // from the start of the block
    std::uint64_t bytes = 0;   // 0: the mesh has no such attribute
    GLint components = 0;
    bool integer = false;
};

// A mesh's data lives in shared slabs: its attributes one after another in one block of a vertex
// slab, its indices in one block of an index slab. vao 0 marks a removed mesh.
struct GpuMesh {
    GLuint vao = 0;
    GLuint morph_buffer = 0;
    SlabPlacement vertices;
    SlabPlacement indices;
    std::array<AttributeSpan, 8> attributes{};
    std::uint64_t index_bytes = 0;
    GLsizei index_count = 0;
    bool skinned = false;
    std::uint32_t vertex_count = 0;
    std::uint32_t morph_targets = 0;
};

struct GpuTexture {
    GLuint name = 0;
    bool owned = true;
    // How it samples, for the shader warm-up (texture_sampling).
    std::uint16_t sampling = 0;
};

// A colour texture with its framebuffer, drawn by the tone-mapping pass.
struct ColorTarget {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TextureHandle handle;
};

// What the lit pass reads of the directional lights' shadow maps: which lights (index among
// the frame's directional lights, -1 none) cast them, and each one's cascades, four layers each.
struct DirectionalShadows {
    int lights[max_shadow_lights] = {-1, -1};
    glm::mat4 cascade_matrix[max_shadow_lights * max_cascades];
    float cascade_far[max_shadow_lights * max_cascades] = {};
    float cascade_texel[max_shadow_lights * max_cascades] = {};
    int cascade_count[max_shadow_lights] = {};
    // Depth bias, normal bias and soft edge radius of each.
    glm::vec3 settings[max_shadow_lights] = {};
};

struct GpuLight {
    glm::vec4 position_range;
    glm::vec4 color;
    glm::vec4 direction_cos_inner;
    glm::vec4 cos_outer;
};

struct Program {
    GLuint name = 0;
    // Uniform locations looked up once.
    GLint model, view, view_proj, skinned, instanced;
    GLint base_color, emissive, emissive_weight, metallic, roughness, reflectance, alpha_cutoff,
        alpha_mode, unlit, double_sided, fog_enabled, has_base_tex, has_emissive_tex, uv_transform,
        has_mr_tex, has_normal_tex, has_occlusion_tex, normal_scale, occlusion_strength, clearcoat,
        clearcoat_roughness, mr_tex, normal_tex, occlusion_tex, point_shadow_map, own_light,
        own_light_color, own_light_towards;
    GLint camera_pos, exposure, time, ambient, dir_count, dir_direction, dir_color, shadow_light,
        cascade_matrix, cascade_far, cascade_texel, cascade_count, shadow_settings, point_count,
        spot_count, fog_on, fog_color, fog_range, fog_falloff, fog_light_color, fog_light_exponent,
        fog_light_direction, base_tex, emissive_tex, shadow_map, tile_size, tiles_x,
        receive_shadows;
};

// A program of the mesh vertex shader that draws no material (depth and the like), with the
// places of the vertex shader's uniforms.
struct MeshProgram {
    GLuint name = 0;
    GLint model = -1, view = -1, view_proj = -1, skinned = -1, instanced = -1;
};

// Whether a material's depth may be laid before it is shaded: not where its shader can drop
// fragments or move them (cut-outs, depth bias, extensions that discard or write depth).
inline bool lays_depth_first(const StandardMaterial& material) {
    return material.alpha_mode == AlphaMode::Opaque && material.depth_bias == 0.0F &&
           material.extension_glsl.find("discard") == std::string::npos &&
           material.extension_glsl.find("gl_FragDepth") == std::string::npos;
}

// The faces a material draws.
inline void set_faces(const StandardMaterial& material) {
    if (material.double_sided || material.cull_mode == CullMode::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(material.cull_mode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
}

// The key of a view whose camera has no view key of its own: by its target and order.
inline std::uint64_t unkeyed_view(std::uint32_t target, std::uint32_t order) {
    return (std::uint64_t{1} << 63) | (std::uint64_t{target} << 32) | order;
}
inline bool unkeyed_view_of_target(std::uint64_t key, std::uint32_t target) {
    return (key >> 63) != 0 && ((key >> 32) & 0x7FFFFFFFU) == target;
}

// Where GL errors go; the debug callback holds a pointer to it.
struct ErrorSink {
    RenderErrorHandler handler;
    bool debug_error_seen = false;
    void report(RenderErrorKind kind, std::string message) const {
        if (handler.callback) {
            handler.callback(RenderError{kind, std::move(message)});
        }
    }
};

// The local reflection probes' uniforms for the lit pass (their cubes on units 16 to 27).
struct ProbeUniforms {
    GLint count = 0;
    glm::mat4 to_box[max_reflection_probes];
    glm::vec4 falloff[max_reflection_probes];
    glm::vec4 parallax[max_reflection_probes];
    GLint units[2 * max_reflection_probes];
};

// What the stages of one camera's frame hand each other. Each group is written by the stage
// named above it and read by those after.
struct FrameState {
    FrameState(const Frame& f, const ColorTarget& target)
        : frame(f), camera(f.camera), out(target) {}

    // Before the first stage (plan_view).
    const Frame& frame;
    const Camera& camera;
    const ColorTarget& out;
    bool to_texture = false;
    glm::uvec2 size{0};
    float aspect = 1.0F;
    FramePlan plan;
    PassView view;
    // The directional lights that reach the view's surfaces: each one's index among the
    // frame's, direction and colour.
    int reaching[max_directional_lights] = {};
    glm::vec3 dir_direction[max_directional_lights];
    glm::vec3 dir_color[max_directional_lights];
    int dir_count = 0;
    bool receivers = false;

    // ShadowMaps.
    DirectionalShadows shadows;

    // Lights.
    LightLists light_lists;
    int point_shadows = 0;

    // ViewDraws.
    ViewPasses::ScreenShading shading;
    bool environment = false;
    bool aerial = false;
    int contact_lights[max_directional_lights] = {};
    float shadow_rotation = 0.0F;
    glm::vec3 ambient{0.0F};
    ProbeUniforms probes;
    LitView lit_view;
    // Opaque draws that do not lay their depth first: drawn, and writing depth, at the samples.
    bool unlaid_opaque = false;

    // FarBlended: how many of the first blended batches it drew.
    std::uint32_t early_blended = 0;

    // SpreadToSamples: whether it wrote the resolved picture (nothing is drawn at the samples
    // after it).
    bool spread_resolved = false;

    // Opaque: whether a draw at the samples wrote depth there (the resolve copies it then).
    bool depth_at_samples = true;

    // Exposure: tone mapping's multiplier.
    float exposure_scale = 1.0F;

    // The lit draws' bound program and material; whether glass shows a copy of what lies
    // behind it; whether the opaque draws shade over their own depth, laid before.
    const Program* bound = nullptr;
    std::uint32_t bound_material = 0;
    bool behind_shown = false;
    bool depth_laid = false;
};

struct Renderer::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    RendererSettings settings;
    ErrorSink errors;

    std::vector<GpuMesh> meshes{1};
    GlSlabs vertex_slabs;
    GlSlabs index_slabs;
    std::vector<BoundingSphere> mesh_bounds{1};
    // Bumped by every update of a mesh, so that kept shadow maps see its new content.
    std::vector<std::uint64_t> mesh_revisions{0};
    // Half the size of each mesh's box, around its sphere's centre; infinite for meshes that
    // skinning or morphing can move anywhere.
    std::vector<glm::vec3> mesh_half_extents{glm::vec3(0.0F)};
    std::vector<StandardMaterial> materials{1};
    std::vector<std::uint8_t> material_blends{0};
    ShaderWarmup warmup;
    std::vector<std::optional<WarmKey>> warm_keys;
    std::vector<GpuTexture> textures{1};
    std::vector<ColorTarget> targets{1};
    // Lit programs by extension source ("" is the plain material) and variant.
    struct LitProgram {
        std::string extension;
        LitVariant variant;
        Program program;
    };
    // A deque: draws keep pointers to programs while later variants are added.
    std::deque<LitProgram> programs;
    // Depth only; depth as a point light's distance; depth with the surface each sample shows
    // (shading each pixel once).
    MeshProgram depth_program;
    MeshProgram point_depth_program;
    GLint point_depth_light = -1;
    MeshProgram surface_program;
    GLint surface_draw = -1;
    GLuint point_shadow_map = 0;
    // Whether samplers that ask for anisotropic filtering get it on this device.
    bool anisotropic_filtering = false;
    // Multisampled views shade each pixel once (see SampleShading).
    bool shade_pixels_once = false;
    std::optional<ToneMapPrograms> tone_maps;
    GLuint sky_program = 0;
    GLuint empty_vao = 0;
    GLuint light_buffer = 0;
    GLuint extension_buffer = 0;
    GLuint joint_buffer = 0;
    GLuint model_buffer = 0;
    GLuint no_morph_buffer = 0;
    GLuint morph_weight_buffer = 0;
    std::vector<float> morph_weights;
    std::vector<glm::mat4> batch_models;
    LightClustering clustering;
    LightListBuilder light_lists;
    GLuint shadow_framebuffer = 0;
    GLuint shadow_map = 0;
    // What each layer of the shadow map holds (a default Cascade: nothing yet), and whose turn
    // it is among the later cascades whose casters moved.
    std::vector<Cascade> held_cascades;
    std::uint32_t cascade_turn = 0;
    std::unique_ptr<PassTimer> timer = std::make_unique<PassTimer>();
    std::unique_ptr<ViewPasses> passes;
    std::unique_ptr<TransmissionCopy> transmission;
    // Frames drawn per view, for the jitter and history of temporal effects.
    std::unordered_map<std::uint64_t, std::uint64_t> view_frames;
    ColorTarget window_target;
    DrawList draws;
    DrawStats stats;
    // Material slots given back, reused before new ones.
    std::vector<std::uint32_t> free_materials;
    std::vector<GpuLight> gpu_lights;
    // How far each of them shows this frame (within its range), in the same order.
    std::vector<float> light_reaches;
    std::vector<std::function<void(const Image&)>> pending_screenshots;

    ~Impl();
    void report(RenderErrorKind kind, std::string message) const {
        errors.report(kind, std::move(message));
    }
    void check_errors();
    // The lit program with the extension in the variant, compiled on first use; an extension
    // that failed in one variant stays failed in all.
    std::expected<const Program*, std::string> program_for(const std::string& extension,
                                                           LitVariant variant);
    bool failed_extension(const std::string& extension) const {
        return std::ranges::any_of(programs, [&](const LitProgram& p) {
            return p.extension == extension && p.program.name == 0;
        });
    }
    std::expected<void, std::string> make_color_target(ColorTarget& target, std::uint32_t w,
                                                       std::uint32_t h);
    void draw_mesh(const DrawItem& item, GLint model, GLint skinned);
    // Points the mesh's vertex array at its blocks in the slab buffers.
    void point_attributes(const GpuMesh& mesh) const;
    // Meshes whose slab buffer was replaced by a larger one.
    void repoint(const std::vector<std::uint32_t>& vertex_slabs_grown,
                 const std::vector<std::uint32_t>& index_slabs_grown);
    void free_blocks(GpuMesh& mesh);
    bool skins(const DrawItem& item) const {
        return meshes[item.mesh.id].skinned && !item.joints.empty();
    }
    bool morphs(const DrawItem& item) const {
        return meshes[item.mesh.id].morph_targets > 0 && !item.morph_weights.empty();
    }
    void bind_morphs(const DrawItem* item);
    void draw_batch(const Frame& frame, std::span<const std::uint32_t> run, GLint model,
                    GLint skinned, GLint instanced);
    // Draws the cascades of the bits of `which`, each with its casters in `shadow_lists`, into
    // the layers from `first_layer` on.
    void shadow_pass(const std::vector<Cascade>& cascades, std::uint32_t which, int first_layer,
                     const Frame& frame);
    std::vector<DrawList> shadow_lists;
    // The shadow pass: the cascades of the first directional lights of `lights` (indices into
    // the frame's) that cast shadows, drawn into the shadow map; the result names each light
    // by its place in `lights`.
    DirectionalShadows directional_shadows(const Frame& frame, float aspect,
                                           glm::vec3 camera_position, std::span<const int> lights);
    // Draws the cube depth map (faces 6 * index ...) of a point light.
    void point_shadow_pass(const PointLight& light, int index, const Frame& frame,
                           glm::vec3 camera_position);
    // The depth of the opaque draws whose materials allow it (lays_depth_first) into the bound
    // target, its colour untouched, or with `surfaces` each fragment's surface as its colour.
    void lay_opaque_depth(const Frame& frame, const glm::mat4& view_proj, const glm::mat4& view,
                          bool surfaces = false);
    // How many of the first blended batches of this frame's draws lie far away and behind
    // everything else drawn at the samples (blended, glass, opaque draws that do not lay
    // their depth first, of which there are `unlaid_opaque`): those may be drawn over the
    // pixels before they are spread.
    std::uint32_t far_blended_batches(const Frame& frame, glm::vec3 camera_position,
                                      bool unlaid_opaque);
    // An item's material; the default one for an id that names none.
    const StandardMaterial& material_of(const DrawItem& item) const {
        return materials[item.material.id < materials.size() ? item.material.id : 0];
    }
    // The shadow map holds at least this many cascade layers (grown, never shrunk).
    void ensure_shadow_layers(int layers);
    int shadow_layers = 0;
    std::expected<Image, std::string> read(const ColorTarget& target, bool flipped) const;

    // The plan and the camera of a frame, before its first stage (frame_view.cpp).
    void plan_view(FrameState& f);
    // The stages, each with what it reads of the frame state and what it writes there (the
    // plan, the view and the reaching lights are read by all), by the file that draws it.
    // The shadow map's cascades; writes `shadows` (shadow_pass.cpp).
    void draw_shadow_maps(FrameState& f);
    // The light records, the first lamps' cube shadow maps and the lists; reads `receivers`,
    // writes `light_lists` and `point_shadows` (light_pass.cpp).
    void build_lights(FrameState& f);
    // The air's tables and the sky probe (sky_pass.cpp).
    void update_air(FrameState& f);
    // The draw lists and the lit pass's inputs bound; reads `shadows`, `light_lists` and
    // `point_shadows`, writes `shading`, `environment`, `aerial`, `contact_lights`,
    // `shadow_rotation`, `ambient`, `probes`, `lit_view` and `unlaid_opaque` (view_draws.cpp).
    void prepare_view_draws(FrameState& f);
    // The opaque depth (and surfaces) laid; writes `depth_laid` (laid_depth_pass.cpp).
    void lay_depth(FrameState& f);
    // Occlusion and contact shadows from the laid depth; reads `contact_lights`
    // (laid_depth_pass.cpp).
    void draw_screen_shading(FrameState& f);
    // Reads `lit_view` and the lit inputs (lit_pass.cpp).
    void draw_opaque_at_pixels(FrameState& f);
    void draw_sky(FrameState& f);  // sky_pass.cpp
    // Reads `unlaid_opaque`, writes `early_blended` (blended_pass.cpp).
    void draw_far_blended(FrameState& f);
    // Reads `unlaid_opaque` and `early_blended`, writes `spread_resolved` (laid_depth_pass.cpp).
    void spread_to_samples(FrameState& f);
    // Reads `unlaid_opaque` and `early_blended`, writes `depth_at_samples` and
    // `lit_view.skips_hidden` (lit_pass.cpp).
    void draw_opaque(FrameState& f);
    // Writes `behind_shown` while glass shows what lies behind it (glass_pass.cpp).
    void draw_glass(FrameState& f);
    // Reads `early_blended` (blended_pass.cpp).
    void draw_blended(FrameState& f);
    // Reads `spread_resolved` and `depth_at_samples` (post_stages.cpp).
    void resolve(FrameState& f);
    void run_post_steps(FrameState& f);  // post_stages.cpp
    // Writes `exposure_scale` (post_stages.cpp).
    void measure_exposure(FrameState& f);
    // Reads `exposure_scale` and the post steps' final texture (tone_map_pass.cpp).
    void tone_map(FrameState& f);
    // The frame's UI over the window's picture, whatever the camera's target
    // (interface_pass.cpp).
    void draw_interface(const Frame& frame);

    // The lit draws of `list` in `batches`; with `laid_first`, only those whose materials lay
    // their depth first (or only the rest) (lit_pass.cpp).
    void draw_lit(FrameState& f, const std::vector<std::uint32_t>& list,
                  std::span<const Batch> batches, std::optional<bool> laid_first = std::nullopt);
    // What the view does not show yet, drawn to no pixel within the warm-up's budget: its
    // shaders are compiled for these states before it shows.
    void draw_unseen(FrameState& f, const std::vector<std::uint32_t>& list,
                     std::span<const Batch> batches, std::optional<bool> laid_first = std::nullopt);
    // The key of the item's lit draw in this view, none when the view cannot draw it
    // (warm_keys.cpp).
    std::optional<WarmKey> warm_key(const FrameState& f, const DrawItem& item) const;
    // Lists what the warm-up draws this frame; reads `lit_view` (warm_keys.cpp).
    void plan_warmup(FrameState& f);
    // Puts the lit program in use with the view's uniforms.
    void use_lit_program(FrameState& f, const Program& p);
    // The material's uniforms, textures, faces, depth bias and blending.
    void set_lit_material(const Program& p, const StandardMaterial& m, bool behind_shown);
    bool has_texture(TextureHandle t) const {
        return t.id != 0 && t.id < textures.size() && textures[t.id].name != 0;
    }
    // Binds the texture (or none) on `unit`; 1 when there is one.
    int bind_texture(GLenum unit, TextureHandle t) const;
};

}  // namespace engine::render
