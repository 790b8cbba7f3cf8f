// The GL context, GPU resources and the passes of a frame.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <engine/render/cascades.hpp>
#include <engine/render/draw_reach.hpp>
#include <engine/render/extract.hpp>
#include <engine/render/frame_graph.hpp>
#include <engine/render/light_clustering.hpp>
#include <engine/render/light_units.hpp>
#include <engine/render/renderer.hpp>
#include <engine/render/transmission.hpp>
#include <engine/render/viewport_projection.hpp>

#include "gl_program.hpp"
#include "gl_slabs.hpp"
#include "light_lists.hpp"
#include "lit_variant.hpp"
#include "pass_timer.hpp"
#include "shader_warmup.hpp"
#include "shaders.hpp"
#include "tone_mapping.hpp"
#include "transmission_copy.hpp"
#include "view_passes.hpp"

namespace engine::render {

namespace {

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

Program locate(GLuint name) {
    auto at = [name](const char* uniform) { return glGetUniformLocation(name, uniform); };
    return Program{name,
                   at("u_model"),
                   at("u_view"),
                   at("u_view_proj"),
                   at("u_skinned"),
                   at("u_instanced"),
                   at("u_base_color"),
                   at("u_emissive"),
                   at("u_emissive_weight"),
                   at("u_metallic"),
                   at("u_roughness"),
                   at("u_reflectance"),
                   at("u_alpha_cutoff"),
                   at("u_alpha_mode"),
                   at("u_unlit"),
                   at("u_double_sided"),
                   at("u_fog_enabled"),
                   at("u_has_base_tex"),
                   at("u_has_emissive_tex"),
                   at("u_uv_transform"),
                   at("u_has_mr_tex"),
                   at("u_has_normal_tex"),
                   at("u_has_occlusion_tex"),
                   at("u_normal_scale"),
                   at("u_occlusion_strength"),
                   at("u_clearcoat"),
                   at("u_clearcoat_roughness"),
                   at("u_mr_tex"),
                   at("u_normal_tex"),
                   at("u_occlusion_tex"),
                   at("u_point_shadow_map"),
                   at("u_own_light"),
                   at("u_own_light_color"),
                   at("u_own_light_towards"),
                   at("u_camera_pos"),
                   at("u_exposure"),
                   at("u_time"),
                   at("u_ambient"),
                   at("u_dir_count"),
                   at("u_dir_direction"),
                   at("u_dir_color"),
                   at("u_shadow_light"),
                   at("u_cascade_matrix"),
                   at("u_cascade_far"),
                   at("u_cascade_texel"),
                   at("u_cascade_count"),
                   at("u_shadow_settings"),
                   at("u_point_count"),
                   at("u_spot_count"),
                   at("u_fog_on"),
                   at("u_fog_color"),
                   at("u_fog_range"),
                   at("u_fog_falloff"),
                   at("u_fog_light_color"),
                   at("u_fog_light_exponent"),
                   at("u_fog_light_direction"),
                   at("u_base_tex"),
                   at("u_emissive_tex"),
                   at("u_shadow_map"),
                   at("u_tile_size"),
                   at("u_tiles_x"),
                   at("u_receive_shadows")};
}

GLint gl_filter(Filter filter) {
    return filter == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
}

GLint gl_min_filter(const ImageSampler& s) {
    if (s.min_filter == Filter::Nearest) {
        return s.mipmap_filter == Filter::Nearest ? GL_NEAREST_MIPMAP_NEAREST
                                                  : GL_NEAREST_MIPMAP_LINEAR;
    }
    return s.mipmap_filter == Filter::Nearest ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

GLint gl_address(AddressMode mode) {
    switch (mode) {
        case AddressMode::Repeat:
            return GL_REPEAT;
        case AddressMode::MirroredRepeat:
            return GL_MIRRORED_REPEAT;
        case AddressMode::ClampToEdge:
            return GL_CLAMP_TO_EDGE;
    }
    return GL_REPEAT;
}

// Blended and additive materials (1) draw after the opaque ones, back to front; transmissive
// ones (2, glass) before them, over a copy of what lies behind.
std::uint8_t blends(const StandardMaterial& material) {
    if (material.alpha_mode == AlphaMode::Add) {
        return 1;
    }
    if (material.specular_transmission > 0.0F) {
        return 2;
    }
    return material.alpha_mode == AlphaMode::Blend ? 1 : 0;
}

// A program of the mesh vertex shader that draws no material (depth and the like), with the
// places of the vertex shader's uniforms.
struct MeshProgram {
    GLuint name = 0;
    GLint model = -1, view = -1, view_proj = -1, skinned = -1, instanced = -1;
};

std::expected<MeshProgram, std::string> mesh_program(std::string_view fragment) {
    auto linked = link_program(shaders::mesh_vertex, fragment);
    if (!linked) {
        return std::unexpected(linked.error());
    }
    const GLuint p = *linked;
    return MeshProgram{p,
                       glGetUniformLocation(p, "u_model"),
                       glGetUniformLocation(p, "u_view"),
                       glGetUniformLocation(p, "u_view_proj"),
                       glGetUniformLocation(p, "u_skinned"),
                       glGetUniformLocation(p, "u_instanced")};
}

// Whether a material's depth may be laid before it is shaded: not where its shader can drop
// fragments or move them (cut-outs, depth bias, extensions that discard or write depth).
bool lays_depth_first(const StandardMaterial& material) {
    return material.alpha_mode == AlphaMode::Opaque && material.depth_bias == 0.0F &&
           material.extension_glsl.find("discard") == std::string::npos &&
           material.extension_glsl.find("gl_FragDepth") == std::string::npos;
}

// The faces a material draws.
void set_faces(const StandardMaterial& material) {
    if (material.double_sided || material.cull_mode == CullMode::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(material.cull_mode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
}

// The box around a mesh's positions, and the sphere around that box's centre.
struct MeshBounds {
    BoundingSphere sphere;
    glm::vec3 half_extents{0.0F};
};

MeshBounds bounds_of(const MeshData& mesh) {
    if (mesh.positions.empty()) {
        return {};
    }
    glm::vec3 lo = mesh.positions.front();
    glm::vec3 hi = lo;
    for (const glm::vec3& p : mesh.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const glm::vec3 centre = 0.5F * (lo + hi);
    float radius = 0.0F;
    for (const glm::vec3& p : mesh.positions) {
        radius = std::max(radius, glm::length(p - centre));
    }
    return {{centre, radius}, 0.5F * (hi - lo)};
}

std::expected<void, std::string> check_mesh(const MeshData& mesh) {
    const std::size_t n = mesh.positions.size();
    auto fits = [n](std::size_t size) { return size == 0 || size == n; };
    if (n == 0) {
        return std::unexpected(std::string("mesh has no vertices"));
    }
    if (!fits(mesh.normals.size()) || !fits(mesh.uv0.size()) || !fits(mesh.tangents.size()) ||
        !fits(mesh.colors.size()) || !fits(mesh.joint_indices.size()) ||
        !fits(mesh.joint_weights.size()) ||
        mesh.joint_indices.size() != mesh.joint_weights.size()) {
        return std::unexpected(std::string("mesh attributes differ in vertex count"));
    }
    for (const CustomAttribute& a : mesh.custom_attributes) {
        if (a.components < 1 || a.components > 4 || a.values.size() != n * a.components) {
            return std::unexpected(
                fmt::format("custom attribute \"{}\" has the wrong size", a.name));
        }
    }
    for (const MorphTarget& t : mesh.morph_targets) {
        if (!fits(t.positions.size()) || !fits(t.normals.size())) {
            return std::unexpected(std::string("morph target differs in vertex count"));
        }
    }
    for (std::uint32_t index : mesh.indices) {
        if (index >= n) {
            return std::unexpected(std::string("mesh index out of range"));
        }
    }
    return {};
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

void GLAPIENTRY on_debug_message(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* text,
                                 const void* user) {
    if (!is_debug_error(type)) {
        return;
    }
    auto* sink = static_cast<ErrorSink*>(const_cast<void*>(user));
    sink->debug_error_seen = true;
    sink->report(RenderErrorKind::Validation, text);
}

}  // namespace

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
};

Renderer::Impl::~Impl() {
    if (context == nullptr) {
        return;
    }
    SDL_GL_MakeCurrent(window, context);
    for (GpuMesh& m : meshes) {
        glDeleteBuffers(1, &m.morph_buffer);
        glDeleteVertexArrays(1, &m.vao);
    }
    vertex_slabs.destroy();
    index_slabs.destroy();
    for (GpuTexture& t : textures) {
        if (t.owned) {
            glDeleteTextures(1, &t.name);
        }
    }
    for (ColorTarget& t : targets) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.texture);
    }
    for (const LitProgram& p : programs) {
        glDeleteProgram(p.program.name);
    }
    glDeleteProgram(depth_program.name);
    glDeleteProgram(surface_program.name);
    glDeleteProgram(point_depth_program.name);
    glDeleteTextures(1, &point_shadow_map);
    glDeleteProgram(sky_program);
    glDeleteVertexArrays(1, &empty_vao);
    glDeleteBuffers(1, &light_buffer);
    glDeleteBuffers(1, &extension_buffer);
    glDeleteBuffers(1, &joint_buffer);
    light_lists.release();
    glDeleteBuffers(1, &model_buffer);
    glDeleteBuffers(1, &no_morph_buffer);
    glDeleteBuffers(1, &morph_weight_buffer);
    glDeleteFramebuffers(1, &shadow_framebuffer);
    glDeleteTextures(1, &shadow_map);
    passes.reset();
    tone_maps.reset();
    transmission.reset();
    timer.reset();
    glDeleteFramebuffers(1, &window_target.framebuffer);
    glDeleteTextures(1, &window_target.texture);
    SDL_GL_DeleteContext(context);
}

void Renderer::Impl::check_errors() {
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
        const RenderErrorKind kind = classify_gl_error(code);
        // The debug callback already reported this error with its text.
        if (kind == RenderErrorKind::Internal && errors.debug_error_seen) {
            continue;
        }
        report(kind, fmt::format("GL error 0x{:04X}", code));
    }
    errors.debug_error_seen = false;
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness")) {
        const GLenum reset = glGetGraphicsResetStatus();
        if (reset != GL_NO_ERROR) {
            report(RenderErrorKind::DeviceLost,
                   fmt::format("GL context lost (reset status 0x{:04X})", reset));
        }
    }
}

std::expected<const Program*, std::string> Renderer::Impl::program_for(const std::string& extension,
                                                                       LitVariant variant) {
    if (failed_extension(extension)) {
        return std::unexpected(std::string("its extension shader failed before"));
    }
    for (const LitProgram& p : programs) {
        if (p.variant == variant && p.extension == extension) {
            return &p.program;
        }
    }
    std::string fragment(shaders::lit_fragment);
    fragment.insert(fragment.find('\n') + 1, lit_defines(variant));
    if (!extension.empty()) {
        // The hooks the extension defines.
        std::string defines;
        if (extension.find("extend_surface") != std::string::npos) {
            defines += "#define EXTENSION_BEFORE_LIGHTING 1\n";
        }
        if (extension.find("extend_material") != std::string::npos) {
            defines += "#define EXTENSION_AFTER_LIGHTING 1\n";
        }
        const std::string marker = "//EXTENSION";
        fragment.replace(fragment.find(marker), marker.size(), defines + extension + "\n");
    }
    auto linked = link_program(shaders::mesh_vertex, fragment);
    if (!linked) {
        // Kept as failed: compiled once, reported once.
        programs.push_back({extension, variant, Program{}});
        return std::unexpected(linked.error());
    }
    programs.push_back({extension, variant, locate(*linked)});
    return &programs.back().program;
}

std::expected<void, std::string> Renderer::Impl::make_color_target(ColorTarget& target,
                                                                   std::uint32_t w,
                                                                   std::uint32_t h) {
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    // Stores sRGB-encoded bytes, so sampling it as a material texture decodes to linear.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        return std::unexpected(fmt::format("colour target incomplete (0x{:04X})", status));
    }
    target.width = w;
    target.height = h;
    return {};
}

namespace {

const void* index_offset(const GpuMesh& mesh) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(mesh.indices.offset));
}

}  // namespace

void Renderer::Impl::draw_mesh(const DrawItem& item, GLint model, GLint skinned) {
    const GpuMesh& mesh = meshes[item.mesh.id];
    if (mesh.vao == 0) {
        return;
    }
    glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(item.model));
    const bool skin = mesh.skinned && !item.joints.empty();
    glUniform1i(skinned, skin ? 1 : 0);
    if (skin) {
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, joint_buffer);
        glBufferData(GL_SHADER_STORAGE_BUFFER,
                     static_cast<GLsizeiptr>(item.joints.size() * sizeof(glm::mat4)),
                     item.joints.data(), GL_STREAM_DRAW);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, joint_buffer);
    }
    bind_morphs(&item);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, index_offset(mesh));
}

void Renderer::Impl::point_attributes(const GpuMesh& mesh) const {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_slabs.buffer(mesh.vertices.slab));
    for (const AttributeSpan& a : mesh.attributes) {
        if (a.bytes == 0) {
            glDisableVertexAttribArray(a.location);
            continue;
        }
        const auto* at = reinterpret_cast<const void*>(
            static_cast<std::uintptr_t>(mesh.vertices.offset + a.offset));
        if (a.integer) {
            glVertexAttribIPointer(a.location, a.components, GL_UNSIGNED_INT, 0, at);
        } else {
            glVertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, 0, at);
        }
        glEnableVertexAttribArray(a.location);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_slabs.buffer(mesh.indices.slab));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::Impl::repoint(const std::vector<std::uint32_t>& vertex_slabs_grown,
                             const std::vector<std::uint32_t>& index_slabs_grown) {
    if (vertex_slabs_grown.empty() && index_slabs_grown.empty()) {
        return;
    }
    for (const GpuMesh& mesh : meshes) {
        if (mesh.vao != 0 && mesh.index_bytes != 0 &&
            (std::ranges::find(vertex_slabs_grown, mesh.vertices.slab) !=
                 vertex_slabs_grown.end() ||
             std::ranges::find(index_slabs_grown, mesh.indices.slab) != index_slabs_grown.end())) {
            point_attributes(mesh);
        }
    }
}

void Renderer::Impl::free_blocks(GpuMesh& mesh) {
    if (mesh.index_bytes == 0) {
        return;
    }
    vertex_slabs.free(mesh.vertices);
    index_slabs.free(mesh.indices);
    mesh.index_bytes = 0;
}

void Renderer::Impl::bind_morphs(const DrawItem* item) {
    if (item == nullptr || !morphs(*item)) {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 5, no_morph_buffer);
        return;
    }
    const GpuMesh& mesh = meshes[item->mesh.id];
    morph_weights.assign(2 + mesh.morph_targets, 0.0F);
    morph_weights[0] = static_cast<float>(mesh.morph_targets);
    morph_weights[1] = static_cast<float>(mesh.vertex_count);
    const std::size_t given = std::min<std::size_t>(item->morph_weights.size(), mesh.morph_targets);
    std::copy_n(item->morph_weights.begin(), given, morph_weights.begin() + 2);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, morph_weight_buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER,
                 static_cast<GLsizeiptr>(morph_weights.size() * sizeof(float)),
                 morph_weights.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 5, morph_weight_buffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, mesh.morph_buffer);
}

void Renderer::Impl::draw_batch(const Frame& frame, std::span<const std::uint32_t> run, GLint model,
                                GLint skinned, GLint instanced) {
    if (run.size() == 1) {
        glUniform1i(instanced, 0);
        draw_mesh(frame.items[run.front()], model, skinned);
        return;
    }
    batch_models.clear();
    for (std::uint32_t index : run) {
        batch_models.push_back(frame.items[index].model);
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, model_buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER,
                 static_cast<GLsizeiptr>(batch_models.size() * sizeof(glm::mat4)),
                 batch_models.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, model_buffer);
    glUniform1i(instanced, 1);
    glUniform1i(skinned, 0);
    bind_morphs(nullptr);
    const GpuMesh& mesh = meshes[frame.items[run.front()].mesh.id];
    if (mesh.vao == 0) {
        return;
    }
    glBindVertexArray(mesh.vao);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, index_offset(mesh),
                            static_cast<GLsizei>(run.size()));
}

std::uint32_t Renderer::Impl::far_blended_batches(const Frame& frame, glm::vec3 camera_position,
                                                  bool unlaid_opaque) {
    // Nearer than this, a blended surface keeps its edges smoothed at the samples: thin things
    // such as rain and tracers would show steps.
    constexpr float early_blend_distance = 300.0F;
    const auto reach = [&](std::uint32_t index) {
        const DrawItem& item = frame.items[index];
        const std::uint32_t mesh = item.mesh.id;
        return box_reach(item.model, mesh_bounds[mesh].center, mesh_half_extents[mesh],
                         camera_position);
    };
    float rest = 0.0F;
    for (const Batch& batch : draws.opaque_batches) {
        if (!unlaid_opaque ||
            lays_depth_first(material_of(frame.items[draws.opaque[batch.first]]))) {
            continue;
        }
        for (std::uint32_t k = 0; k < batch.count; ++k) {
            rest = std::max(rest, reach(draws.opaque[batch.first + k]).farthest);
        }
    }
    for (std::uint32_t index : draws.transmissive) {
        rest = std::max(rest, reach(index).farthest);
    }
    thread_local std::vector<Reach> batches;
    batches.clear();
    for (const Batch& batch : draws.blended_batches) {
        Reach r{INFINITY, 0.0F};
        for (std::uint32_t k = 0; k < batch.count; ++k) {
            const Reach one = reach(draws.blended[batch.first + k]);
            r = {std::min(r.nearest, one.nearest), std::max(r.farthest, one.farthest)};
        }
        batches.push_back(r);
    }
    // Only the far ones lead; the rest, from the first near one on, is drawn after them.
    const auto near = std::ranges::find_if(
        batches, [](const Reach& r) { return r.nearest < early_blend_distance; });
    for (auto b = near; b != batches.end(); ++b) {
        rest = std::max(rest, b->farthest);
    }
    return batches_behind_the_rest(std::span(batches.begin(), near), rest);
}

void Renderer::Impl::lay_opaque_depth(const Frame& frame, const glm::mat4& view_proj,
                                      const glm::mat4& view, bool surfaces) {
    if (!surfaces) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    }
    const MeshProgram& p = surfaces ? surface_program : depth_program;
    glUseProgram(p.name);
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(view));
    GLuint draw = 0;
    for (const Batch& batch : draws.opaque_batches) {
        const DrawItem& item = frame.items[draws.opaque[batch.first]];
        const StandardMaterial& m =
            materials[item.material.id < materials.size() ? item.material.id : 0];
        if (!lays_depth_first(m)) {
            continue;
        }
        set_faces(m);
        if (surfaces) {
            glUniform1ui(surface_draw, ++draw);
        }
        draw_batch(frame, std::span(draws.opaque).subspan(batch.first, batch.count), p.model,
                   p.skinned, p.instanced);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::Impl::ensure_shadow_layers(int layers) {
    if (layers <= shadow_layers) {
        return;
    }
    glDeleteTextures(1, &shadow_map);
    const auto size = static_cast<GLsizei>(settings.shadow_map_size);
    glGenTextures(1, &shadow_map);
    glBindTexture(GL_TEXTURE_2D_ARRAY, shadow_map);
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_DEPTH_COMPONENT32F, size, size, layers);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    shadow_layers = layers;
    held_cascades.assign(static_cast<std::size_t>(layers), Cascade{});
}

void Renderer::Impl::shadow_pass(const std::vector<Cascade>& cascades, std::uint32_t which,
                                 int first_layer, const Frame& frame) {
    const auto size = static_cast<GLsizei>(settings.shadow_map_size);
    const MeshProgram& p = depth_program;
    glUseProgram(p.name);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5F, 2.0F);
    for (std::size_t c = 0; c < cascades.size(); ++c) {
        if ((which & (1U << c)) == 0) {
            continue;
        }
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, shadow_map, 0,
                                  first_layer + static_cast<GLint>(c));
        glClear(GL_DEPTH_BUFFER_BIT);
        glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(cascades[c].view_projection));
        glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0F)));
        const DrawList& list = shadow_lists[c];
        // Faces are culled as the camera culls them: of a closed mesh the faces turned away
        // from the light lie behind those turned towards it, and drawing them only costs fill.
        for (const Batch& batch : list.opaque_batches) {
            const DrawItem& item = frame.items[list.opaque[batch.first]];
            set_faces(material_of(item));
            draw_batch(frame, std::span(list.opaque).subspan(batch.first, batch.count), p.model,
                       p.skinned, p.instanced);
        }
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

DirectionalShadows Renderer::Impl::directional_shadows(const Frame& frame, float aspect,
                                                       glm::vec3 camera_position,
                                                       std::span<const int> lights) {
    DirectionalShadows out;
    const auto light_at = [&](std::size_t k) -> const DirectionalLight& {
        return frame.directional_lights[static_cast<std::size_t>(lights[k])];
    };
    // The map grows before any pass draws into it (growing makes a new one).
    const std::ptrdiff_t shadow_casting = std::ranges::count_if(lights, [&frame](int i) {
        return frame.directional_lights[static_cast<std::size_t>(i)].shadows;
    });
    ensure_shadow_layers(
        static_cast<int>(std::min<std::ptrdiff_t>(shadow_casting, max_shadow_lights)) *
        max_cascades);
    int shadowed = 0;
    for (int i = 0; i < static_cast<int>(lights.size()) && shadowed < max_shadow_lights; ++i) {
        const DirectionalLight& light = light_at(static_cast<std::size_t>(i));
        if (!light.shadows) {
            continue;
        }
        std::vector<Cascade> cascades =
            fit_cascades(frame.camera, aspect, light, settings.shadow_map_size);
        // Everything the camera could see casts, whatever its layer; blended surfaces do not.
        // Visibility ranges count from the camera, also for the shadows.
        shadow_lists.resize(cascades.size());
        for (std::size_t c = 0; c < cascades.size(); ++c) {
            extract_draws({cascades[c].view_projection, camera_position, ~0U, mesh_bounds,
                           material_blends, true},
                          frame.items, shadow_lists[c]);
            const DrawPrints prints =
                opaque_prints(shadow_lists[c], frame.items, {mesh_revisions, materials});
            cascades[c].casters = prints.meshes;
            cascades[c].poses = prints.poses;
        }
        const std::span<const Cascade> held(held_cascades.data() + shadowed * max_cascades,
                                            max_cascades);
        const std::uint32_t which = cascades_to_draw(cascades, held, cascade_turn++);
        shadow_pass(cascades, which, shadowed * max_cascades, frame);
        for (std::size_t c = 0; c < cascades.size(); ++c) {
            const std::size_t at = static_cast<std::size_t>(shadowed * max_cascades) + c;
            if ((which & (1U << c)) != 0) {
                held_cascades[at] = cascades[c];
            }
            // A map kept from before is read as it was drawn; the slices are this frame's.
            out.cascade_matrix[at] = held_cascades[at].view_projection;
            out.cascade_far[at] = cascades[c].far_distance;
            out.cascade_texel[at] = held_cascades[at].texel_size;
        }
        out.lights[shadowed] = i;
        out.cascade_count[shadowed] = static_cast<int>(cascades.size());
        out.settings[shadowed] = {light.shadow_depth_bias, light.shadow_normal_bias,
                                  light.soft_shadow_size};
        ++shadowed;
    }
    return out;
}

void Renderer::Impl::point_shadow_pass(const PointLight& light, int index, const Frame& frame,
                                       glm::vec3 camera_position) {
    // The faces in GL's cube map order, looking along each axis.
    static const std::array<std::pair<glm::vec3, glm::vec3>, 6> faces{{
        {{1, 0, 0}, {0, -1, 0}},
        {{-1, 0, 0}, {0, -1, 0}},
        {{0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, -1}},
        {{0, 0, 1}, {0, -1, 0}},
        {{0, 0, -1}, {0, -1, 0}},
    }};
    const MeshProgram& p = point_depth_program;
    glUseProgram(p.name);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer);
    glViewport(0, 0, point_shadow_size, point_shadow_size);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUniform4f(point_depth_light, light.position.x, light.position.y, light.position.z,
                light.range);
    const glm::mat4 projection =
        glm::perspective(glm::radians(90.0F), 1.0F, std::max(light.shadow_near, 0.001F),
                         std::max(light.range, light.shadow_near + 0.05F));
    DrawList list;
    for (int f = 0; f < 6; ++f) {
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, point_shadow_map, 0,
                                  6 * index + f);
        glClear(GL_DEPTH_BUFFER_BIT);
        const auto& [axis, up] = faces[static_cast<std::size_t>(f)];
        const glm::mat4 view_proj =
            projection * glm::lookAt(light.position, light.position + axis, up);
        glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
        extract_draws({view_proj, camera_position, ~0U, mesh_bounds, material_blends, true},
                      frame.items, list);
        for (const Batch& batch : list.opaque_batches) {
            draw_batch(frame, std::span(list.opaque).subspan(batch.first, batch.count), p.model,
                       p.skinned, p.instanced);
        }
    }
}

std::expected<Image, std::string> Renderer::Impl::read(const ColorTarget& target,
                                                       bool flipped) const {
    Image image{target.width, target.height,
                std::vector<std::uint8_t>(std::size_t{target.width} * target.height * 4)};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height),
                 GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (!flipped) {
        // GL rows run bottom-up.
        const std::size_t row = std::size_t{target.width} * 4;
        for (std::uint32_t y = 0; y < target.height / 2; ++y) {
            std::swap_ranges(
                image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                image.rgba.begin() + static_cast<std::ptrdiff_t>((target.height - 1 - y) * row));
        }
    }
    return image;
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

std::expected<Renderer, std::string> Renderer::create(SDL_Window* window,
                                                      RendererSettings settings) {
    if (window == nullptr) {
        return std::unexpected(std::string("no window"));
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    impl->settings = settings;
    impl->settings.shadow_map_size = std::clamp(settings.shadow_map_size, 64U, 8192U);
    impl->context = SDL_GL_CreateContext(window);
    if (impl->context == nullptr) {
        return std::unexpected(fmt::format("cannot create an OpenGL context: {}", SDL_GetError()));
    }
    SDL_GL_MakeCurrent(window, impl->context);
    if (epoxy_gl_version() < 43) {
        return std::unexpected(
            fmt::format("OpenGL 4.3 is needed, the driver offers {}", epoxy_gl_version()));
    }
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    // Mesa's software rasterizers filter anisotropically in software: on a ground plane seen at
    // a grazing angle that alone costs seconds a frame, so they sample trilinearly instead.
    const auto* device = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view device_name = device != nullptr ? device : "";
    const bool software = device_name.contains("llvmpipe") || device_name.contains("softpipe");
    impl->anisotropic_filtering =
        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") && !software;
    impl->shade_pixels_once = settings.sample_shading == SampleShading::OncePerPixel ||
                              (settings.sample_shading == SampleShading::Automatic && software);
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(on_debug_message, &impl->errors);
    // Shader compile failures are reported by whoever compiles, with what the shader is for.
    glDebugMessageControl(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr,
                          GL_FALSE);

    auto plain = impl->program_for("", LitVariant{});
    if (!plain) {
        return std::unexpected(plain.error());
    }
    // Only views shading each pixel once lay the surfaces.
    const std::pair<MeshProgram*, std::string_view> mesh_programs[] = {
        {&impl->depth_program, shaders::depth_fragment},
        {impl->shade_pixels_once ? &impl->surface_program : nullptr, shaders::surface_fragment},
        {&impl->point_depth_program, shaders::point_depth_fragment},
    };
    for (const auto& [made, fragment] : mesh_programs) {
        if (made == nullptr) {
            continue;
        }
        auto linked = mesh_program(fragment);
        if (!linked) {
            return std::unexpected(linked.error());
        }
        *made = *linked;
    }
    if (impl->shade_pixels_once) {
        impl->surface_draw = glGetUniformLocation(impl->surface_program.name, "u_draw");
    }
    impl->point_depth_light =
        glGetUniformLocation(impl->point_depth_program.name, "u_light_position_range");
    glGenTextures(1, &impl->point_shadow_map);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARRAY, impl->point_shadow_map);
    glTexStorage3D(GL_TEXTURE_CUBE_MAP_ARRAY, 1, GL_DEPTH_COMPONENT32F, point_shadow_size,
                   point_shadow_size, 6 * max_point_shadows);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    auto tone_maps = ToneMapPrograms::create();
    if (!tone_maps) {
        return std::unexpected(tone_maps.error());
    }
    impl->tone_maps.emplace(std::move(*tone_maps));
    auto sky = link_program(shaders::fullscreen_vertex, shaders::sky_fragment);
    if (!sky) {
        return std::unexpected(sky.error());
    }
    impl->sky_program = *sky;
    impl->passes = std::make_unique<ViewPasses>(
        [sink = &impl->errors](RenderErrorKind kind, std::string message) {
            sink->report(kind, std::move(message));
        },
        *impl->timer);
    impl->passes->ask_pixels_shaded_once(impl->shade_pixels_once);
    impl->transmission = std::make_unique<TransmissionCopy>(
        [sink = &impl->errors](RenderErrorKind kind, std::string message) {
            sink->report(kind, std::move(message));
        });
    glGenVertexArrays(1, &impl->empty_vao);
    glGenBuffers(1, &impl->light_buffer);
    glGenBuffers(1, &impl->extension_buffer);
    glGenBuffers(1, &impl->joint_buffer);
    glGenBuffers(1, &impl->model_buffer);
    glGenBuffers(1, &impl->morph_weight_buffer);
    glGenBuffers(1, &impl->no_morph_buffer);
    const float no_morph[2] = {0.0F, 0.0F};
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, impl->no_morph_buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, sizeof no_morph, no_morph, GL_STATIC_DRAW);

    impl->ensure_shadow_layers(max_cascades);
    glGenFramebuffers(1, &impl->shadow_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, impl->shadow_framebuffer);
    glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, impl->shadow_map, 0, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (auto made = impl->make_color_target(impl->window_target, static_cast<std::uint32_t>(w),
                                            static_cast<std::uint32_t>(h));
        !made) {
        return std::unexpected(made.error());
    }
    return Renderer(std::move(impl));
}

std::expected<MeshHandle, std::string> Renderer::add_mesh(const MeshData& mesh) {
    if (auto ok = check_mesh(mesh); !ok) {
        return std::unexpected(ok.error());
    }
    GpuMesh gpu;
    glGenVertexArrays(1, &gpu.vao);
    impl_->meshes.push_back(gpu);
    impl_->mesh_bounds.emplace_back();
    impl_->mesh_revisions.push_back(0);
    impl_->mesh_half_extents.emplace_back(0.0F);
    const MeshHandle handle{static_cast<std::uint32_t>(impl_->meshes.size() - 1)};
    if (auto ok = update_mesh(handle, mesh); !ok) {
        return std::unexpected(ok.error());
    }
    return handle;
}

std::expected<void, std::string> Renderer::update_mesh(MeshHandle handle, const MeshData& mesh) {
    if (handle.id == 0 || handle.id >= impl_->meshes.size() || impl_->meshes[handle.id].vao == 0) {
        return std::unexpected(std::string("unknown mesh"));
    }
    if (auto ok = check_mesh(mesh); !ok) {
        return std::unexpected(ok.error());
    }
    Impl& r = *impl_;
    GpuMesh& gpu = r.meshes[handle.id];
    std::vector<glm::vec3> up;
    if (mesh.normals.empty()) {
        up.assign(mesh.positions.size(), glm::vec3(0, 1, 0));
    }
    const auto& normals = mesh.normals.empty() ? up : mesh.normals;
    // Normal maps need tangents; meshes without get them from their uv layout.
    std::vector<glm::vec4> made_tangents;
    if (mesh.tangents.empty() && !mesh.uv0.empty()) {
        made_tangents = generate_tangents(mesh.positions, normals, mesh.uv0, mesh.indices);
    }
    const auto& tangents = mesh.tangents.empty() ? made_tangents : mesh.tangents;
    const CustomAttribute* custom =
        mesh.custom_attributes.empty() ? nullptr : &mesh.custom_attributes.front();
    struct Source {
        const void* data;
        std::uint64_t bytes;
        GLint components;
        bool integer;
        GLuint location;
    };
    const std::array<Source, 8> sources{{
        {mesh.positions.data(), mesh.positions.size() * 12, 3, false, 0},
        {normals.data(), normals.size() * 12, 3, false, 1},
        {mesh.uv0.data(), mesh.uv0.size() * 8, 2, false, 2},
        {mesh.joint_indices.data(), mesh.joint_indices.size() * 16, 4, true, 3},
        {mesh.joint_weights.data(), mesh.joint_weights.size() * 16, 4, false, 4},
        {custom ? custom->values.data() : nullptr, custom ? custom->values.size() * 4 : 0,
         custom ? static_cast<GLint>(custom->components) : 1, false, 8},
        {mesh.colors.data(), mesh.colors.size() * 16, 4, false, 5},
        {tangents.data(), tangents.size() * 16, 4, false, 6},
    }};
    std::array<AttributeSpan, 8> attributes{};
    std::uint64_t block = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        attributes[i] = {sources[i].location, block, sources[i].bytes, sources[i].components,
                         sources[i].integer};
        block += sources[i].bytes;
    }
    std::vector<std::uint32_t> sequence;
    if (mesh.indices.empty()) {
        sequence.resize(mesh.positions.size());
        for (std::uint32_t i = 0; i < sequence.size(); ++i) {
            sequence[i] = i;
        }
    }
    const auto& indices = mesh.indices.empty() ? sequence : mesh.indices;
    const std::uint64_t index_bytes = indices.size() * 4;

    // Same layout and size (a mesh that changes every frame): written in place.
    const bool same =
        gpu.index_bytes == index_bytes &&
        std::ranges::equal(gpu.attributes, attributes, [](const auto& a, const auto& b) {
            return a.bytes == b.bytes && a.components == b.components;
        });
    if (!same) {
        std::vector<std::uint32_t> vertex_grown;
        std::vector<std::uint32_t> index_grown;
        const SlabPlacement vertices = r.vertex_slabs.allocate(block, vertex_grown);
        const SlabPlacement index_block = r.index_slabs.allocate(index_bytes, index_grown);
        r.free_blocks(gpu);
        gpu.vertices = vertices;
        gpu.indices = index_block;
        gpu.attributes = attributes;
        gpu.index_bytes = index_bytes;
        r.point_attributes(gpu);
        r.repoint(vertex_grown, index_grown);
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        r.vertex_slabs.write(gpu.vertices, attributes[i].offset, sources[i].data, sources[i].bytes);
    }
    r.index_slabs.write(gpu.indices, 0, indices.data(), index_bytes);
    gpu.index_count = static_cast<GLsizei>(indices.size());
    gpu.vertex_count = static_cast<std::uint32_t>(mesh.positions.size());
    gpu.morph_targets = static_cast<std::uint32_t>(mesh.morph_targets.size());
    if (!mesh.morph_targets.empty()) {
        const std::size_t n = mesh.positions.size();
        std::vector<glm::vec4> deltas(mesh.morph_targets.size() * 2 * n, glm::vec4(0.0F));
        for (std::size_t t = 0; t < mesh.morph_targets.size(); ++t) {
            const MorphTarget& target = mesh.morph_targets[t];
            for (std::size_t v = 0; v < target.positions.size(); ++v) {
                deltas[2 * t * n + v] = glm::vec4(target.positions[v], 0.0F);
            }
            for (std::size_t v = 0; v < target.normals.size(); ++v) {
                deltas[(2 * t + 1) * n + v] = glm::vec4(target.normals[v], 0.0F);
            }
        }
        if (gpu.morph_buffer == 0) {
            glGenBuffers(1, &gpu.morph_buffer);
        }
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, gpu.morph_buffer);
        glBufferData(GL_SHADER_STORAGE_BUFFER,
                     static_cast<GLsizeiptr>(deltas.size() * sizeof(glm::vec4)), deltas.data(),
                     GL_STATIC_DRAW);
    }
    gpu.skinned = !mesh.joint_indices.empty();
    const MeshBounds bounds = bounds_of(mesh);
    r.mesh_bounds[handle.id] = bounds.sphere;
    r.mesh_half_extents[handle.id] = bounds.half_extents;
    ++r.mesh_revisions[handle.id];
    if (gpu.skinned || gpu.morph_targets > 0) {
        // Skinned and morphed vertices can move anywhere: never cull them.
        r.mesh_bounds[handle.id].radius = 1.0e9F;
        r.mesh_half_extents[handle.id] = glm::vec3(1.0e9F);
    }
    return {};
}

void Renderer::remove_mesh(MeshHandle handle) {
    if (handle.id == 0 || handle.id >= impl_->meshes.size()) {
        return;
    }
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    GpuMesh& gpu = impl_->meshes[handle.id];
    impl_->free_blocks(gpu);
    glDeleteBuffers(1, &gpu.morph_buffer);
    glDeleteVertexArrays(1, &gpu.vao);
    gpu = GpuMesh{};
    impl_->mesh_bounds[handle.id] = {};
    impl_->mesh_half_extents[handle.id] = glm::vec3(0.0F);
}

void Renderer::set_mesh_allocator_settings(const MeshAllocatorSettings& settings) {
    impl_->vertex_slabs.set_settings(settings);
    impl_->index_slabs.set_settings(settings);
}

MeshSlabCounts Renderer::mesh_slabs() const {
    return {impl_->vertex_slabs.live_slabs(), impl_->index_slabs.live_slabs()};
}

std::expected<TextureHandle, std::string> Renderer::add_image(const ImageData& image) {
    if (image.levels.empty() || image.levels.front().width == 0 ||
        image.levels.front().height == 0) {
        return std::unexpected(std::string("image has no pixels"));
    }
    std::uint32_t w = image.levels.front().width;
    std::uint32_t h = image.levels.front().height;
    for (std::size_t level = 0; level < image.levels.size(); ++level) {
        const Image& l = image.levels[level];
        if (l.width != w || l.height != h || l.rgba.size() != std::size_t{w} * h * 4) {
            return std::unexpected(fmt::format("mip level {} has the wrong size", level));
        }
        w = std::max(1U, w / 2);
        h = std::max(1U, h / 2);
    }
    const Image& top = image.levels.front();
    const auto full_levels = static_cast<GLsizei>(
        std::floor(std::log2(static_cast<double>(std::max(top.width, top.height)))) + 1);
    const GLsizei levels =
        image.levels.size() > 1 ? static_cast<GLsizei>(image.levels.size()) : full_levels;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexStorage2D(GL_TEXTURE_2D, levels, image.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8,
                   static_cast<GLsizei>(top.width), static_cast<GLsizei>(top.height));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t level = 0; level < image.levels.size(); ++level) {
        const Image& l = image.levels[level];
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0,
                        static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), GL_RGBA,
                        GL_UNSIGNED_BYTE, l.rgba.data());
    }
    if (image.levels.size() == 1) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(image.sampler.mag_filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_min_filter(image.sampler));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_address(image.sampler.address_u));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_address(image.sampler.address_v));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, image.sampler.lod_min_clamp);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, image.sampler.lod_max_clamp);
    if (image.sampler.anisotropy > 1 && impl_->anisotropic_filtering) {
        GLfloat most = 1.0F;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        std::min(most, static_cast<GLfloat>(image.sampler.anisotropy)));
    }
    impl_->textures.push_back({name, true});
    return TextureHandle{static_cast<std::uint32_t>(impl_->textures.size() - 1)};
}

std::expected<TextureHandle, std::string> Renderer::add_cube_image(const CubeImageData& image) {
    if (image.size == 0 || image.levels == 0 || image.levels > 32 ||
        (image.size >> (image.levels - 1)) == 0) {
        return std::unexpected(std::string("cube image has impossible dimensions"));
    }
    std::size_t expected = 0;
    for (std::uint32_t level = 0; level < image.levels; ++level) {
        const std::size_t edge = image.size >> level;
        expected += 6 * edge * edge * 8;
    }
    if (image.bytes.size() != expected) {
        return std::unexpected(fmt::format("cube image holds {} bytes, its levels need {}",
                                           image.bytes.size(), expected));
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glTexStorage2D(GL_TEXTURE_CUBE_MAP, static_cast<GLsizei>(image.levels), GL_RGBA16F,
                   static_cast<GLsizei>(image.size), static_cast<GLsizei>(image.size));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::uint8_t* at = image.bytes.data();
    for (std::uint32_t level = 0; level < image.levels; ++level) {
        const auto edge = static_cast<GLsizei>(image.size >> level);
        for (GLenum face = 0; face < 6; ++face) {
            glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level), 0, 0,
                            edge, edge, GL_RGBA, GL_HALF_FLOAT, at);
            at += static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge) * 8;
        }
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL,
                    static_cast<GLint>(image.levels) - 1);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    impl_->textures.push_back({name, true});
    return TextureHandle{static_cast<std::uint32_t>(impl_->textures.size() - 1)};
}

void Renderer::remove_image(TextureHandle handle) {
    if (handle.id == 0 || handle.id >= impl_->textures.size()) {
        return;
    }
    GpuTexture& texture = impl_->textures[handle.id];
    // Render-target textures go with their target.
    if (texture.owned && texture.name != 0) {
        SDL_GL_MakeCurrent(impl_->window, impl_->context);
        glDeleteTextures(1, &texture.name);
        texture.name = 0;
    }
}

MaterialHandle Renderer::add_material(const StandardMaterial& material) {
    Impl& r = *impl_;
    if (!r.free_materials.empty()) {
        const MaterialHandle handle{r.free_materials.back()};
        r.free_materials.pop_back();
        set_material(handle, material);
        return handle;
    }
    r.materials.push_back(material);
    r.material_blends.push_back(blends(material));
    return MaterialHandle{static_cast<std::uint32_t>(r.materials.size() - 1)};
}

void Renderer::remove_material(MaterialHandle handle) {
    if (handle.id == 0 || handle.id >= impl_->materials.size()) {
        return;
    }
    impl_->materials[handle.id] = StandardMaterial{};
    impl_->material_blends[handle.id] = 0;
    impl_->warmup.forget(handle);
    impl_->free_materials.push_back(handle.id);
}

void Renderer::set_material(MaterialHandle handle, const StandardMaterial& material) {
    if (handle.id == 0 || handle.id >= impl_->materials.size()) {
        return;
    }
    impl_->materials[handle.id] = material;
    impl_->material_blends[handle.id] = blends(material);
    impl_->warmup.forget(handle);
}

std::expected<RenderTargetHandle, std::string> Renderer::add_render_target(std::uint32_t width,
                                                                           std::uint32_t height) {
    if (width == 0 || height == 0) {
        return std::unexpected(std::string("render target has no pixels"));
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width > static_cast<std::uint32_t>(largest) ||
        height > static_cast<std::uint32_t>(largest)) {
        return std::unexpected(fmt::format("a render target of {} x {} is larger than the GPU's {}",
                                           width, height, largest));
    }
    ColorTarget target;
    if (auto made = impl_->make_color_target(target, width, height); !made) {
        return std::unexpected(made.error());
    }
    impl_->textures.push_back({target.texture, false});
    target.handle = TextureHandle{static_cast<std::uint32_t>(impl_->textures.size() - 1)};
    impl_->targets.push_back(target);
    return RenderTargetHandle{static_cast<std::uint32_t>(impl_->targets.size() - 1)};
}

TextureHandle Renderer::render_target_texture(RenderTargetHandle handle) const {
    if (handle.id == 0 || handle.id >= impl_->targets.size()) {
        return {};
    }
    return impl_->targets[handle.id].handle;
}

void Renderer::remove_render_target(RenderTargetHandle handle) {
    Impl& r = *impl_;
    if (handle.id == 0 || handle.id >= r.targets.size() || r.targets[handle.id].framebuffer == 0) {
        return;
    }
    SDL_GL_MakeCurrent(r.window, r.context);
    ColorTarget& target = r.targets[handle.id];
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(1, &target.texture);
    r.textures[target.handle.id].name = 0;
    target = ColorTarget{};
}

std::uint32_t Renderer::render_targets() const {
    return static_cast<std::uint32_t>(
        std::count_if(impl_->targets.begin(), impl_->targets.end(),
                      [](const ColorTarget& t) { return t.framebuffer != 0; }));
}

std::uint32_t Renderer::depth_texture() const {
    return impl_->passes->depth();
}

void Renderer::set_error_handler(RenderErrorHandler handler) {
    impl_->errors.handler = std::move(handler);
}

void Renderer::set_light_clustering(LightClustering clustering) {
    impl_->clustering = clustering;
}

DrawStats Renderer::draw_stats() const {
    return impl_->stats;
}

std::uint32_t Renderer::texture_name(TextureHandle handle) const {
    return handle.id != 0 && handle.id < impl_->textures.size() ? impl_->textures[handle.id].name
                                                                : 0;
}

std::uint32_t Renderer::window_width() const {
    return impl_->window_target.width;
}
std::uint32_t Renderer::window_height() const {
    return impl_->window_target.height;
}

bool Renderer::follow_window_size() {
    Impl& r = *impl_;
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(r.window, &w, &h);
    if (w <= 0 || h <= 0 ||
        (static_cast<std::uint32_t>(w) == r.window_target.width &&
         static_cast<std::uint32_t>(h) == r.window_target.height)) {
        return true;
    }
    SDL_GL_MakeCurrent(r.window, r.context);
    ColorTarget resized;
    if (auto made = r.make_color_target(resized, static_cast<std::uint32_t>(w),
                                        static_cast<std::uint32_t>(h));
        !made) {
        glDeleteFramebuffers(1, &resized.framebuffer);
        glDeleteTextures(1, &resized.texture);
        r.report(RenderErrorKind::Internal, made.error());
        return false;
    }
    glDeleteFramebuffers(1, &r.window_target.framebuffer);
    glDeleteTextures(1, &r.window_target.texture);
    r.window_target = resized;
    return true;
}

void Renderer::render(const Frame& frame) {
    Impl& r = *impl_;
    SDL_GL_MakeCurrent(r.window, r.context);
    const bool to_texture = frame.camera.target.id != 0;
    if (to_texture && (frame.camera.target.id >= r.targets.size() ||
                       r.targets[frame.camera.target.id].framebuffer == 0)) {
        // A removed (or unknown) target: nothing to draw into.
        r.stats = {};
        return;
    }
    const ColorTarget& out = to_texture ? r.targets[frame.camera.target.id] : r.window_target;
    const Camera& camera = frame.camera;
    const FramePlan plan =
        plan_frame(camera.effects, frame.atmosphere.has_value(), r.passes->disabled());
    const glm::uvec2 out_size{out.width, out.height};
    r.passes->prepare(plan, out_size);
    PassView pass_view;
    pass_view.key = camera.view_key != 0
                        ? camera.view_key
                        : (std::uint64_t{1} << 63) | (std::uint64_t{camera.target.id} << 32) |
                              static_cast<std::uint32_t>(camera.order);
    pass_view.frame = r.view_frames[pass_view.key]++;
    const float aspect = static_cast<float>(out.width) / static_cast<float>(out.height);
    const glm::mat4 steady_projection = projection_matrix(camera, aspect);
    const glm::mat4 projection =
        jittered_projection(steady_projection, r.passes->jitter(camera, pass_view), out_size);
    const glm::mat4 view_proj = projection * camera.view;
    const glm::vec3 camera_pos = glm::vec3(glm::inverse(camera.view)[3]);
    pass_view.view = camera.view;
    pass_view.projection = projection;
    pass_view.steady_projection = steady_projection;
    pass_view.view_projection = view_proj;
    pass_view.camera_position = camera_pos;
    pass_view.near_plane = camera.near_plane;
    pass_view.far_plane = camera.far_plane;
    pass_view.exposure = camera.exposure;

    // The directional lights that reach the view's surfaces, in the frame's order: the first
    // always (a material's own light takes its place), the others while they shine. A dark
    // light adds nothing, its shadow maps too, and costs every pixel its share of the shading.
    int reaching[max_directional_lights] = {};
    glm::vec3 dir_direction[max_directional_lights];
    glm::vec3 dir_color[max_directional_lights];
    int dir_count = 0;
    const int frame_lights =
        std::min(static_cast<int>(frame.directional_lights.size()), max_directional_lights);
    for (int i = 0; i < frame_lights; ++i) {
        const DirectionalLight& d = frame.directional_lights[static_cast<std::size_t>(i)];
        glm::vec3 color = d.color * d.illuminance;
        // With a planet's air the illuminance is that above it: the light reaching the view's
        // surfaces has crossed the air towards the light, dimmed and reddened near the horizon
        // and gone once the planet hides the light.
        if (plan.sky_from_atmosphere) {
            const float towards_light = -glm::normalize(d.direction).y;
            color *= atmosphere_transmittance(*frame.atmosphere, camera_pos.y, towards_light,
                                              camera.effects.atmosphere->transmittance_samples);
        }
        if (i > 0 && glm::all(glm::lessThanEqual(color, glm::vec3(0.0F)))) {
            continue;
        }
        reaching[dir_count] = i;
        dir_direction[dir_count] = d.direction;
        dir_color[dir_count] = color;
        ++dir_count;
    }
    // Shadow maps are drawn only for a view that shows something to receive them: the
    // companion's portrait, lit by a light of its own, shows nothing that does.
    const bool receivers = std::ranges::any_of(frame.items, [&camera](const DrawItem& item) {
        return item.visible && item.receives_shadows &&
               (item.render_layers & camera.render_layers) != 0;
    });
    r.timer->begin("shadows");
    const DirectionalShadows shadows =
        receivers ? r.directional_shadows(frame, aspect, camera_pos,
                                          std::span<const int>(reaching, dir_count))
                  : DirectionalShadows{};

    r.timer->begin("light lists");
    r.gpu_lights.clear();
    r.light_reaches.clear();
    // How far each light shows at the view's exposure (automatic exposure may yet brighten the
    // picture: there every light shows across its range). A lamp's light by day ends close to
    // it, and the lit pass need not look for it elsewhere.
    const auto shown = [&](glm::vec3 color, float intensity, float range) {
        const glm::vec3 candela = color * candela_from_lumens(intensity);
        const float reach = plan.auto_exposure
                                ? range
                                : visible_reach(std::max({candela.r, candela.g, candela.b}),
                                                camera.exposure, range);
        r.light_reaches.push_back(reach);
        return glm::vec4(candela, reach);
    };
    int point_shadows = 0;
    for (const PointLight& p : frame.point_lights) {
        float shadow_index = -1.0F;
        if (p.shadows && receivers && point_shadows < max_point_shadows) {
            r.timer->begin("point shadows");
            r.point_shadow_pass(p, point_shadows, frame, camera_pos);
            r.timer->begin("light lists");
            shadow_index = static_cast<float>(point_shadows++);
        }
        // The light's own biases: along the light in metres (sent as a share of the range, the
        // unit of the cube map's depth) and along the normal in cube-map texels.
        r.gpu_lights.push_back(
            {glm::vec4(p.position, p.range), shown(p.color, p.intensity, p.range), glm::vec4(0),
             glm::vec4(0, shadow_index,
                       std::max(p.shadow_depth_bias, 0.0F) / std::max(p.range, 1e-3F),
                       std::max(p.shadow_normal_bias, 0.0F))});
    }
    for (const SpotLight& s : frame.spot_lights) {
        r.gpu_lights.push_back({glm::vec4(s.position, s.range),
                                shown(s.color, s.intensity, s.range),
                                glm::vec4(glm::normalize(s.direction), std::cos(s.inner_angle)),
                                glm::vec4(std::cos(s.outer_angle), -1, 0, 0)});
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, r.light_buffer);
    glBufferData(
        GL_SHADER_STORAGE_BUFFER,
        static_cast<GLsizeiptr>(std::max<std::size_t>(r.gpu_lights.size(), 1) * sizeof(GpuLight)),
        r.gpu_lights.empty() ? nullptr : r.gpu_lights.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, r.light_buffer);
    const LightLists light_lists = r.light_lists.build(
        r.clustering, frame, r.light_reaches, projection, {out.width, out.height}, r.light_buffer,
        [&r](RenderErrorKind kind, std::string message) { r.report(kind, std::move(message)); });

    if (plan.sky_from_atmosphere) {
        // Each table and the probe is timed when drawn; most frames draw none.
        r.timer->stop();
        r.passes->update_atmosphere(frame, pass_view);
        if (camera.effects.environment_map) {
            r.passes->draw_sky_probe(frame, camera.effects.environment_map->size);
        }
    }

    // Lit pass into the linear colour target; alpha 0 marks where nothing is drawn.
    glBindFramebuffer(GL_FRAMEBUFFER, r.passes->lit_framebuffer());
    glViewport(0, 0, static_cast<GLsizei>(out.width), static_cast<GLsizei>(out.height));
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    extract_draws({view_proj, camera_pos, camera.render_layers, r.mesh_bounds, r.material_blends},
                  frame.items, r.draws);
    r.stats = {
        static_cast<std::uint32_t>(r.draws.opaque.size() + r.draws.blended.size() +
                                   r.draws.transmissive.size()),
        static_cast<std::uint32_t>(r.draws.opaque_batches.size() + r.draws.blended_batches.size() +
                                   r.draws.transmissive_batches.size()),
        r.draws.culled};
    r.warmup.plan(frame.items, r.draws,
                  {view_proj, camera_pos, camera.render_layers, r.mesh_bounds, r.material_blends});

    const ViewEffects& effects = camera.effects;
    // Drawn from the laid opaque depth before the lit pass shades (draw_screen_shading).
    const ViewPasses::ScreenShading shading = r.passes->prepare_screen_shading(plan, effects);
    const GLuint ambient_occlusion = shading.occlusion;
    const bool environment =
        plan.sky_from_atmosphere && effects.environment_map && r.passes->sky_probe() != 0;
    const bool contact = shading.contact_shadows != 0;
    const bool aerial = plan.aerial_perspective && r.passes->aerial_volume() != 0;
    int contact_lights[max_directional_lights] = {};
    for (int i = 0; i < dir_count; ++i) {
        contact_lights[i] =
            contact &&
                    frame.directional_lights[static_cast<std::size_t>(reaching[i])].contact_shadows
                ? 1
                : 0;
    }
    // Temporal filtering turns the soft-shadow kernel by the golden angle every frame.
    const float shadow_rotation = effects.shadow_filtering == ShadowFiltering::Temporal
                                      ? static_cast<float>(pass_view.frame % 64) * 2.39996323F
                                      : 0.0F;

    const glm::vec3 ambient = frame.ambient.color * frame.ambient.brightness;

    // Local reflection probes: their boxes, weights and cubes (units 16 to 27).
    const auto probe_count =
        static_cast<GLint>(std::min(frame.reflection_probes.size(), max_reflection_probes));
    glm::mat4 probe_to_box[max_reflection_probes];
    glm::vec4 probe_falloff[max_reflection_probes];
    glm::vec4 probe_parallax[max_reflection_probes];
    GLint probe_units[2 * max_reflection_probes];
    for (std::size_t i = 0; i < max_reflection_probes; ++i) {
        probe_units[i] = static_cast<GLint>(16 + i);
        probe_units[max_reflection_probes + i] = static_cast<GLint>(16 + max_reflection_probes + i);
        const bool used = static_cast<GLint>(i) < probe_count;
        const ReflectionProbe probe = used ? frame.reflection_probes[i] : ReflectionProbe{};
        probe_to_box[i] = probe.world_to_box;
        probe_falloff[i] = glm::vec4(probe.falloff, probe.intensity);
        probe_parallax[i] =
            glm::vec4(probe.parallax_half_size, static_cast<float>(probe.specular_levels));
        const auto texture = [&](TextureHandle t) {
            return used && t.id != 0 && t.id < r.textures.size() ? r.textures[t.id].name : 0U;
        };
        glActiveTexture(GL_TEXTURE16 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_CUBE_MAP, texture(probe.specular));
        glActiveTexture(GL_TEXTURE16 + static_cast<GLenum>(max_reflection_probes + i));
        glBindTexture(GL_TEXTURE_CUBE_MAP, texture(probe.diffuse));
    }

    const Program* bound = nullptr;
    std::uint32_t bound_material = 0;
    auto use_program = [&](const Program& p) {
        glUseProgram(p.name);
        glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(camera.view));
        glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
        glUniform3fv(p.camera_pos, 1, glm::value_ptr(camera_pos));
        glUniform1f(p.exposure, camera.exposure);
        glUniform1f(p.time, frame.time_seconds);
        glUniform3fv(p.ambient, 1, glm::value_ptr(ambient));
        glUniform1i(p.dir_count, dir_count);
        glUniform3fv(p.dir_direction, dir_count, glm::value_ptr(dir_direction[0]));
        glUniform3fv(p.dir_color, dir_count, glm::value_ptr(dir_color[0]));
        glUniform1iv(p.shadow_light, max_shadow_lights, shadows.lights);
        glUniformMatrix4fv(p.cascade_matrix, max_shadow_lights * max_cascades, GL_FALSE,
                           glm::value_ptr(shadows.cascade_matrix[0]));
        glUniform1fv(p.cascade_far, max_shadow_lights * max_cascades, shadows.cascade_far);
        glUniform1fv(p.cascade_texel, max_shadow_lights * max_cascades, shadows.cascade_texel);
        glUniform1iv(p.cascade_count, max_shadow_lights, shadows.cascade_count);
        glUniform3fv(p.shadow_settings, max_shadow_lights, glm::value_ptr(shadows.settings[0]));
        glUniform1i(p.point_count, static_cast<GLint>(frame.point_lights.size()));
        glUniform1i(p.spot_count, static_cast<GLint>(frame.spot_lights.size()));
        glUniform1i(p.fog_on, camera.fog.enabled ? 1 : 0);
        glUniform3fv(p.fog_color, 1, glm::value_ptr(camera.fog.color));
        glUniform2f(p.fog_range, camera.fog.start, camera.fog.end);
        glUniform2f(p.fog_falloff, static_cast<float>(camera.fog.falloff), camera.fog.density);
        // Without a directional light there is nothing to tint towards.
        const glm::vec4 tint = dir_count > 0 ? camera.fog.directional_light_color : glm::vec4(0);
        glUniform4fv(p.fog_light_color, 1, glm::value_ptr(tint));
        glUniform1f(p.fog_light_exponent, camera.fog.directional_light_exponent);
        const glm::vec3 to_light =
            dir_count > 0 ? -glm::normalize(dir_direction[0]) : glm::vec3(0, 1, 0);
        glUniform3fv(p.fog_light_direction, 1, glm::value_ptr(to_light));
        glUniform1i(p.base_tex, 0);
        glUniform1i(p.emissive_tex, 1);
        glUniform1i(p.shadow_map, 2);
        glUniform1i(p.mr_tex, 3);
        glUniform1i(p.normal_tex, 4);
        glUniform1i(p.occlusion_tex, 5);
        glUniform1i(p.point_shadow_map, 7);
        light_lists.set_uniforms(p.name, p.tile_size, p.tiles_x);
        glUniform1i(glGetUniformLocation(p.name, "u_ao"), 9);
        glUniform1i(glGetUniformLocation(p.name, "u_has_ao"), ambient_occlusion != 0 ? 1 : 0);
        glUniform1i(glGetUniformLocation(p.name, "u_contact_shadows"), 13);
        glUniform1i(glGetUniformLocation(p.name, "u_screen_distance"), 8);
        glUniform1iv(glGetUniformLocation(p.name, "u_dir_contact"), max_directional_lights,
                     contact_lights);
        glUniform1f(glGetUniformLocation(p.name, "u_shadow_rotation"), shadow_rotation);
        glUniform1i(glGetUniformLocation(p.name, "u_probe_count"), probe_count);
        glUniformMatrix4fv(glGetUniformLocation(p.name, "u_probe_to_box"),
                           static_cast<GLsizei>(max_reflection_probes), GL_FALSE,
                           glm::value_ptr(probe_to_box[0]));
        glUniform4fv(glGetUniformLocation(p.name, "u_probe_falloff"),
                     static_cast<GLsizei>(max_reflection_probes), glm::value_ptr(probe_falloff[0]));
        glUniform4fv(glGetUniformLocation(p.name, "u_probe_parallax"),
                     static_cast<GLsizei>(max_reflection_probes),
                     glm::value_ptr(probe_parallax[0]));
        glUniform1iv(glGetUniformLocation(p.name, "u_probe_specular"),
                     static_cast<GLsizei>(max_reflection_probes), probe_units);
        glUniform1iv(glGetUniformLocation(p.name, "u_probe_diffuse"),
                     static_cast<GLsizei>(max_reflection_probes),
                     probe_units + max_reflection_probes);
        glUniform1i(glGetUniformLocation(p.name, "u_environment"), 14);
        glUniform1i(glGetUniformLocation(p.name, "u_laid_far"), static_cast<GLint>(laid_far_unit));
        glUniform1i(glGetUniformLocation(p.name, "u_has_environment"), environment ? 1 : 0);
        if (environment) {
            glUniform1f(glGetUniformLocation(p.name, "u_environment_intensity"),
                        effects.environment_map->intensity);
            glUniform1f(glGetUniformLocation(p.name, "u_environment_levels"),
                        static_cast<float>(r.passes->sky_probe_levels()));
        }
        if (effects.transmission) {
            r.transmission->set_view(p.name, *effects.transmission);
        }
        if (aerial) {
            r.passes->set_aerial(p.name, frame, aerial_unit);
        }
        bound = &p;
        bound_material = 0;
    };
    // True while glass draws over a copy of what lies behind it.
    bool behind_shown = false;
    // True while the opaque draws shade over their own depth, laid before.
    bool depth_laid = false;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D_ARRAY, r.shadow_map);
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARRAY, r.point_shadow_map);
    glActiveTexture(GL_TEXTURE8);
    glBindTexture(GL_TEXTURE_2D, shading.distance);
    glActiveTexture(GL_TEXTURE9);
    glBindTexture(GL_TEXTURE_2D, ambient_occlusion);
    glActiveTexture(GL_TEXTURE13);
    glBindTexture(GL_TEXTURE_2D, shading.contact_shadows);
    glActiveTexture(GL_TEXTURE14);
    glBindTexture(GL_TEXTURE_CUBE_MAP, environment ? r.passes->sky_probe() : 0);
    glActiveTexture(GL_TEXTURE0 + aerial_unit);
    glBindTexture(GL_TEXTURE_3D, aerial ? r.passes->aerial_volume() : 0);
    light_lists.bind_textures();
    // What meshes without vertex colours read: white.
    glVertexAttrib4f(5, 1.0F, 1.0F, 1.0F, 1.0F);

    const auto has_texture = [&r](TextureHandle t) {
        return t.id != 0 && t.id < r.textures.size() && r.textures[t.id].name != 0;
    };
    auto bind_texture = [&](GLenum unit, TextureHandle t) {
        glActiveTexture(unit);
        const bool has = has_texture(t);
        glBindTexture(GL_TEXTURE_2D, has ? r.textures[t.id].name : 0);
        return has ? 1 : 0;
    };
    LitView lit_view{
        .environment = environment,
        .probes = probe_count > 0,
        .shadow_lights =
            static_cast<int>(std::ranges::count_if(shadows.lights, [](int l) { return l >= 0; })),
        .contact_shadows = std::ranges::any_of(contact_lights, [](int c) { return c != 0; }),
        .point_or_spot_lights = !r.gpu_lights.empty(),
        .light_lists = static_cast<int>(light_lists.kind),
        .point_shadows = point_shadows > 0,
        .spot_lights = !frame.spot_lights.empty(),
        .ambient_occlusion = ambient_occlusion != 0,
        .fog = camera.fog.enabled,
        .aerial_perspective = aerial,
    };
    // With `laid_first`, only the draws whose materials lay their depth first (or only the rest).
    auto draw_list = [&](const std::vector<std::uint32_t>& list, std::span<const Batch> batches,
                         std::optional<bool> laid_first = std::nullopt) {
        for (const Batch& batch : batches) {
            const DrawItem& item = frame.items[list[batch.first]];
            const std::uint32_t mid = item.material.id < r.materials.size() ? item.material.id : 0;
            const StandardMaterial& m = r.materials[mid];
            if (laid_first && lays_depth_first(m) != *laid_first) {
                continue;
            }
            const bool failed_before = r.failed_extension(m.extension_glsl);
            const LitMaterial bound_textures{
                .base_texture = has_texture(m.base_color_texture),
                .emissive_texture = has_texture(m.emissive_texture),
                .metallic_roughness_texture = has_texture(m.metallic_roughness_texture),
                .normal_texture = has_texture(m.normal_map_texture),
                .occlusion_texture = has_texture(m.occlusion_texture),
                .behind_shown = behind_shown,
                .receives_shadows = item.receives_shadows,
            };
            auto program =
                r.program_for(m.extension_glsl, lit_variant(lit_view, m, bound_textures));
            if (!program) {
                if (!failed_before) {
                    r.report(RenderErrorKind::Validation,
                             fmt::format("material \"{}\" is not drawn: its extension shader: {}",
                                         m.name.empty() ? fmt::format("#{}", mid) : m.name,
                                         program.error()));
                }
                continue;
            }
            if (bound != *program) {
                use_program(**program);
            }
            const Program& p = **program;
            if (bound_material != mid || mid == 0) {
                glUniform4fv(p.base_color, 1, glm::value_ptr(m.base_color));
                glUniform3fv(p.emissive, 1, glm::value_ptr(m.emissive));
                glUniform1f(p.emissive_weight, m.emissive_exposure_weight);
                glUniform1f(p.metallic, m.metallic);
                glUniform1f(p.roughness, m.perceptual_roughness);
                glUniform1f(p.reflectance, m.reflectance);
                glUniform1f(p.alpha_cutoff, m.alpha_cutoff);
                glUniform1i(p.alpha_mode, static_cast<GLint>(m.alpha_mode));
                glUniform1i(p.unlit, m.unlit ? 1 : 0);
                glUniform1i(p.double_sided, m.double_sided ? 1 : 0);
                glUniform1i(p.fog_enabled, m.fog_enabled ? 1 : 0);
                glUniformMatrix3fv(p.uv_transform, 1, GL_FALSE, glm::value_ptr(m.uv_transform));
                glUniform1i(p.has_base_tex, bind_texture(GL_TEXTURE0, m.base_color_texture));
                glUniform1i(p.has_emissive_tex, bind_texture(GL_TEXTURE1, m.emissive_texture));
                glUniform1i(p.has_mr_tex, bind_texture(GL_TEXTURE3, m.metallic_roughness_texture));
                glUniform1i(p.has_normal_tex, bind_texture(GL_TEXTURE4, m.normal_map_texture));
                glUniform1i(p.has_occlusion_tex, bind_texture(GL_TEXTURE5, m.occlusion_texture));
                glUniform1f(p.normal_scale, m.normal_scale);
                glUniform1f(p.occlusion_strength, m.occlusion_strength);
                glUniform1f(p.clearcoat, m.clearcoat);
                glUniform1f(p.clearcoat_roughness, m.clearcoat_perceptual_roughness);
                glUniform1i(p.own_light, m.has_own_light ? 1 : 0);
                glUniform3fv(p.own_light_color, 1, glm::value_ptr(m.own_light_color));
                glUniform3fv(p.own_light_towards, 1, glm::value_ptr(m.own_light_towards));
                r.transmission->set_material(p.name, m, behind_shown);
                if (!m.extension_glsl.empty()) {
                    std::array<glm::vec4, max_extension_values> values{};
                    std::copy_n(m.extension_values.begin(),
                                std::min(m.extension_values.size(), values.size()), values.begin());
                    glBindBuffer(GL_UNIFORM_BUFFER, r.extension_buffer);
                    glBufferData(GL_UNIFORM_BUFFER, sizeof values, values.data(), GL_STREAM_DRAW);
                    glBindBufferBase(GL_UNIFORM_BUFFER, 6, r.extension_buffer);
                }
                set_faces(m);
                if (m.depth_bias != 0.0F) {
                    glEnable(GL_POLYGON_OFFSET_FILL);
                    glPolygonOffset(0.0F, -m.depth_bias);
                } else {
                    glDisable(GL_POLYGON_OFFSET_FILL);
                }
                if (m.alpha_mode == AlphaMode::Add) {
                    // Adds the colour; coverage grows as for blending.
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
                } else {
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                        GL_ONE_MINUS_SRC_ALPHA);
                }
                bound_material = mid;
            }
            glDepthFunc(depth_laid && lays_depth_first(m) ? GL_LEQUAL : GL_LESS);
            glUniform1i(p.receive_shadows, item.receives_shadows ? 1 : 0);
            r.draw_batch(frame, std::span(list).subspan(batch.first, batch.count), p.model,
                         p.skinned, p.instanced);
        }
    };
    glDisable(GL_BLEND);
    // The sky behind what is laid (its depth test against the far plane).
    const auto draw_sky = [&] {
        r.timer->begin("sky");
        if (plan.sky_from_atmosphere) {
            bound = nullptr;
            glDisable(GL_CULL_FACE);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            r.passes->draw_sky(frame, pass_view);
            glDepthMask(GL_TRUE);
            glDepthFunc(GL_LESS);
        } else if (camera.sky) {
            const Sky& sky = *camera.sky;
            const GLuint p = r.sky_program;
            glUseProgram(p);
            bound = nullptr;
            const glm::mat4 inverse = glm::inverse(view_proj);
            glUniformMatrix4fv(glGetUniformLocation(p, "u_inverse_view_proj"), 1, GL_FALSE,
                               glm::value_ptr(inverse));
            glUniform3fv(glGetUniformLocation(p, "u_camera_pos"), 1, glm::value_ptr(camera_pos));
            glUniform3fv(glGetUniformLocation(p, "u_zenith"), 1, glm::value_ptr(sky.zenith));
            glUniform3fv(glGetUniformLocation(p, "u_horizon"), 1, glm::value_ptr(sky.horizon));
            glUniform3fv(glGetUniformLocation(p, "u_ground"), 1, glm::value_ptr(sky.ground));
            const glm::vec3 sun_direction =
                dir_count > 0 ? glm::normalize(dir_direction[0]) : glm::vec3(0, -1, 0);
            const glm::vec3 sun_color = dir_count > 0 ? dir_color[0] : glm::vec3(0);
            glUniform3fv(glGetUniformLocation(p, "u_sun_direction"), 1,
                         glm::value_ptr(sun_direction));
            glUniform3fv(glGetUniformLocation(p, "u_sun_color"), 1, glm::value_ptr(sun_color));
            glUniform1f(glGetUniformLocation(p, "u_sun_size"), sky.sun_size);
            glUniform1f(glGetUniformLocation(p, "u_exposure"), camera.exposure);
            glUniform1i(glGetUniformLocation(p, "u_flip"), 0);
            glDisable(GL_CULL_FACE);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            glBindVertexArray(r.empty_vao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glDepthMask(GL_TRUE);
            glDepthFunc(GL_LESS);
        }
    };
    // Single-sampled, the software rasteriser drops hidden fragments before shading them: with
    // the depth laid first the lit shader runs about once per pixel instead of once per surface
    // drawn there (three times in a city street). Multisampled, it shades first and tests
    // after: shaded once per pixel, the surfaces that lay their depth first are lit
    // single-sampled and spread to the samples; the rest are drawn at the samples.
    r.timer->begin("opaque depth");
    const bool once_per_pixel = r.passes->shades_pixels_once();
    // What the view does not show yet, drawn to no pixel: its shaders are compiled for these
    // states before it shows.
    const DrawList& unseen = r.warmup.unseen();
    auto draw_unseen = [&](const std::vector<std::uint32_t>& list, std::span<const Batch> batches,
                           std::optional<bool> laid_first = std::nullopt) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 0, 0);
        draw_list(list, batches, laid_first);
        glDisable(GL_SCISSOR_TEST);
    };
    // Opaque draws that do not lay their depth first are drawn, and write depth, at the samples.
    const bool unlaid_opaque = std::ranges::any_of(r.draws.opaque_batches, [&](const Batch& b) {
        return !lays_depth_first(r.material_of(frame.items[r.draws.opaque[b.first]]));
    });
    std::uint32_t early_blended = 0;
    depth_laid = true;
    if (once_per_pixel) {
        r.passes->bind_surfaces(true);
        r.lay_opaque_depth(frame, view_proj, camera.view, true);
        r.passes->bind_surfaces(false);
        r.lay_opaque_depth(frame, view_proj, camera.view, true);
        r.passes->draw_screen_shading(frame, pass_view, contact_lights,
                                      std::span<const glm::vec3>(dir_direction, dir_count));
        r.passes->bind_pixels();
        r.timer->begin("opaque");
        draw_list(r.draws.opaque, r.draws.opaque_batches, true);
        draw_unseen(unseen.opaque, unseen.opaque_batches, true);
        // Single-sampled, the sky is drawn only where nothing is laid.
        draw_sky();
        // Far blended surfaces (clouds) go over the pixels too, where the laid depth hides them
        // before they are shaded and they blend once a pixel; the spread carries them to the
        // samples of the sky around the edges of what stands in front.
        early_blended = r.far_blended_batches(frame, camera_pos, unlaid_opaque);
        if (early_blended > 0) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            draw_list(r.draws.blended, std::span(r.draws.blended_batches).first(early_blended));
            glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        r.timer->begin("spread to samples");
        r.passes->spread_pixels_to_samples();
        bound = nullptr;
        bound_material = 0;
    } else {
        r.lay_opaque_depth(frame, view_proj, camera.view);
        r.passes->draw_screen_shading(frame, pass_view, contact_lights,
                                      std::span<const glm::vec3>(dir_direction, dir_count));
    }
    // Multisampled, the lit shader skips its loops for what lies behind the laid depth at
    // every sample of its pixel: for nothing, when every draw went over the pixels.
    // Glass and the opaque draws that do not lay their depth first write depth at the samples.
    const bool depth_at_samples = !once_per_pixel || !r.draws.transmissive.empty() || unlaid_opaque;
    const bool drawn_at_samples =
        depth_at_samples || early_blended < r.draws.blended_batches.size();
    if (const std::uint32_t laid_far = drawn_at_samples ? r.passes->keep_farthest_laid_depth() : 0;
        laid_far != 0) {
        glActiveTexture(GL_TEXTURE0 + laid_far_unit);
        glBindTexture(GL_TEXTURE_2D, laid_far);
        lit_view.skips_hidden = true;
    }
    r.timer->begin("opaque");
    draw_list(r.draws.opaque, r.draws.opaque_batches,
              once_per_pixel ? std::optional(false) : std::nullopt);
    draw_unseen(unseen.opaque, unseen.opaque_batches,
                once_per_pixel ? std::optional(false) : std::nullopt);
    depth_laid = false;
    glDepthFunc(GL_LESS);
    // Only surfaces leave their normals.
    glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (!once_per_pixel) {
        draw_sky();
    }
    r.timer->begin("transparent");
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Glass, back to front in as many shares as the camera has steps, each drawn over a fresh
    // copy of the picture so far: what lies behind shows through, glass of earlier shares too.
    // Without steps (or a copy) glass is drawn as an ordinary surface.
    const std::vector<Batch> shares = transmission_shares(
        static_cast<std::uint32_t>(r.draws.transmissive_batches.size()),
        effects.transmission && r.transmission->available() ? effects.transmission->steps : 0);
    if (shares.empty()) {
        draw_list(r.draws.transmissive, r.draws.transmissive_batches);
    }
    for (const Batch& share : shares) {
        behind_shown = r.transmission->copy(r.passes->lit_framebuffer(), out_size);
        // The materials' uniforms again, now with what lies behind.
        bound_material = 0;
        draw_list(r.draws.transmissive,
                  std::span(r.draws.transmissive_batches).subspan(share.first, share.count));
    }
    draw_unseen(unseen.transmissive, unseen.transmissive_batches);
    behind_shown = false;
    bound_material = 0;
    glDepthMask(GL_FALSE);
    draw_list(r.draws.blended, std::span(r.draws.blended_batches).subspan(early_blended));
    draw_unseen(unseen.blended, unseen.blended_batches);
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);

    if (plan.samples > 1) {
        r.timer->begin("resolve");
    }
    // Shaded once a pixel, the depth laid at the pixels is the picture's unless a draw at the
    // samples wrote depth there.
    r.passes->resolve(depth_at_samples);
    r.passes->run_steps(frame, plan, pass_view);
    if (plan.auto_exposure) {
        r.timer->begin("exposure histogram");
    }
    const float exposure_scale = r.passes->auto_exposure_scale(frame, plan, pass_view);

    // Tone mapping into the output; render targets are written top row first, like images.
    r.timer->begin("tone mapping");
    glBindFramebuffer(GL_FRAMEBUFFER, out.framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(out.width), static_cast<GLsizei>(out.height));
    glDisable(GL_DEPTH_TEST);
    // With bloom its glow is laid over the picture on the way.
    const ToneMapVariant variant{
        .curve = camera.tonemapping,
        .grading = camera.effects.color_grading.has_value(),
        .turns_hue = camera.effects.color_grading && camera.effects.color_grading->global.hue != 0,
        .glow = r.passes->glows(),
        .keeps_uncovered = camera.clear == ClearColorConfig::None};
    std::string link_error;
    const GLuint tp = r.tone_maps->program(variant, &link_error);
    if (!link_error.empty()) {
        r.report(RenderErrorKind::Validation,
                 fmt::format("tone mapping is left plain: {}", link_error));
    }
    glUseProgram(tp);
    if (variant.glow) {
        r.passes->lay_glow(tp, 1);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.passes->color(plan.final_texture));
    glUniform1i(glGetUniformLocation(tp, "u_color"), 0);
    glUniform1f(glGetUniformLocation(tp, "u_exposure_scale"), exposure_scale);
    if (const auto& grading = camera.effects.color_grading) {
        const ColorGradingGlobal& g = grading->global;
        glUniform4f(glGetUniformLocation(tp, "u_grade_global"), g.exposure, g.temperature, g.tint,
                    g.hue);
        glUniform1f(glGetUniformLocation(tp, "u_post_saturation"), g.post_saturation);
        glUniform2fv(glGetUniformLocation(tp, "u_midtones"), 1, glm::value_ptr(g.midtones_range));
        const ColorGradingSection* sections[] = {&grading->shadows, &grading->midtones,
                                                 &grading->highlights};
        glm::vec4 packed[3];
        float lifts[3];
        for (int i = 0; i < 3; ++i) {
            packed[i] = {sections[i]->saturation, sections[i]->contrast, sections[i]->gamma,
                         sections[i]->gain};
            lifts[i] = sections[i]->lift;
        }
        glUniform4fv(glGetUniformLocation(tp, "u_sections"), 3, glm::value_ptr(packed[0]));
        glUniform1fv(glGetUniformLocation(tp, "u_lifts"), 3, lifts);
    }
    glUniform1i(glGetUniformLocation(tp, "u_flip"), to_texture ? 1 : 0);
    glUniform4fv(glGetUniformLocation(tp, "u_clear"), 1, glm::value_ptr(camera.clear_color));
    glBindVertexArray(r.empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    r.timer->stop();
    r.check_errors();
}

std::expected<Image, std::string> Renderer::read_pixels(RenderTargetHandle target) {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    if (target.id == 0) {
        return impl_->read(impl_->window_target, false);
    }
    if (target.id >= impl_->targets.size() || impl_->targets[target.id].framebuffer == 0) {
        return std::unexpected(std::string("unknown render target"));
    }
    return impl_->read(impl_->targets[target.id], true);
}

void Renderer::draw_over_window(const std::function<void()>& draw) {
    Impl& r = *impl_;
    SDL_GL_MakeCurrent(r.window, r.context);
    glBindFramebuffer(GL_FRAMEBUFFER, r.window_target.framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(r.window_target.width),
               static_cast<GLsizei>(r.window_target.height));
    r.timer->begin("over window");
    draw();
    r.timer->stop();
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    r.check_errors();
}

void Renderer::request_screenshot(std::function<void(const Image&)> on_captured) {
    impl_->pending_screenshots.push_back(std::move(on_captured));
}

void Renderer::present() {
    Impl& r = *impl_;
    SDL_GL_MakeCurrent(r.window, r.context);
    if (!r.pending_screenshots.empty()) {
        auto image = r.read(r.window_target, false);
        auto pending = std::exchange(r.pending_screenshots, {});
        if (image) {
            for (auto& callback : pending) {
                callback(*image);
            }
        } else {
            r.report(RenderErrorKind::Internal, image.error());
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.window_target.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const auto w = static_cast<GLint>(r.window_target.width);
    const auto h = static_cast<GLint>(r.window_target.height);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(r.window);
    r.timer->end_frame();
    r.check_errors();
}

const std::vector<PassTime>& Renderer::pass_times(bool wait) {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    return impl_->timer->last(wait);
}

}  // namespace engine::render
