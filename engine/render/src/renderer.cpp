// The GL context, the GPU resources and a camera's frame as the list of its plan's stages.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <engine/render/render_error.hpp>

#include "gl_program.hpp"
#include "renderer_impl.hpp"
#include "shaders.hpp"
#include "vertex_block.hpp"

namespace engine::render {

namespace {

// Blended and additive materials (1) draw after the opaque ones, back to front; transmissive
// ones (2, glass) before them, over a copy of what lies behind.
std::uint8_t blends(const StandardMaterial& material) {
    // Additive is tested first, so an additive material with transmission 0.5 gives 1. A Blend
    // material with the same transmission gives 2, since transmission is tested before Blend.
    if (material.alpha_mode == AlphaMode::Add) {
        return 1;
    }
    if (material.specular_transmission > 0.0F) {
        return 2;
    }
    return material.alpha_mode == AlphaMode::Blend ? 1 : 0;
}

// Pairs a fragment shader with the shared mesh vertex shader and looks its uniforms up once. A
// uniform the linker removed has location -1, which glUniform calls ignore.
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

// The box around a mesh's positions, and the sphere around that box's centre.
struct MeshBounds {
    BoundingSphere sphere;
    glm::vec3 half_extents{0.0F};
};

// Takes the box in one pass and the radius in a second, measured from the box's centre to the
// farthest vertex. Points at (±1,0,0) and (0,±1,0) give centre 0, half extents (1,1,0) and radius
// 1, tighter than the box's half diagonal of 1.41.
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

// Checks what update_mesh relies on when it copies arrays by vertex count. An error leaves the GPU
// side untouched, because callers run this before changing anything.
std::expected<void, std::string> check_mesh(const MeshData& mesh) {
    const std::size_t n = mesh.positions.size();
    // An optional array is either absent or holds exactly one entry per vertex.
    auto fits = [n](std::size_t size) { return size == 0 || size == n; };
    if (n == 0) {
        return std::unexpected(std::string("mesh has no vertices"));
    }
    // Joint indices and weights must also match each other, so a mesh has both or neither.
    if (!fits(mesh.normals.size()) || !fits(mesh.uv0.size()) || !fits(mesh.tangents.size()) ||
        !fits(mesh.colors.size()) || !fits(mesh.joint_indices.size()) ||
        !fits(mesh.joint_weights.size()) ||
        mesh.joint_indices.size() != mesh.joint_weights.size()) {
        return std::unexpected(std::string("mesh attributes differ in vertex count"));
    }
    // Values are a flat list of floats: 4 vertices with 3 components need exactly 12. All custom
    // attributes are checked, though only the first is uploaded.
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
    // An index equal to n is already out of range; with 4 vertices the highest allowed is 3.
    for (std::uint32_t index : mesh.indices) {
        if (index >= n) {
            return std::unexpected(std::string("mesh index out of range"));
        }
    }
    return {};
}

// Called by the driver with the ErrorSink registered in create. It forwards errors with their text
// and sets debug_error_seen, which tells check_errors that the same error has been reported.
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

// GL names can be deleted only while their context is current, so it is made current first and
// destroyed last. Without a context there is nothing to release, as when create fails to get one.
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
        // Entries made for render targets are not owned here; their textures are deleted with the
        // targets below.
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
    // Reset by hand because members are otherwise destroyed after this body, when the context is
    // gone. The passes were constructed with the timer, so they go before it.
    passes.reset();
    tone_maps.reset();
    transmission.reset();
    timer.reset();
    glDeleteFramebuffers(1, &window_target.framebuffer);
    glDeleteTextures(1, &window_target.texture);
    SDL_GL_DeleteContext(context);
}

// Drains GL's error flags into the error handler, then asks whether the context was lost. It runs
// at the end of render and present.
void Renderer::Impl::check_errors() {
    // GL can hold several error flags at once and glGetError clears one per call, so it is asked
    // until none is left.
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
        const RenderErrorKind kind = classify_gl_error(code);
        // The debug callback already reported this error with its text.
        if (kind == RenderErrorKind::Internal && errors.debug_error_seen) {
            continue;
        }
        report(kind, fmt::format("GL error 0x{:04X}", code));
    }
    // Cleared only after the loop, so one debug message covers every Internal code drained in this
    // call.
    errors.debug_error_seen = false;
    // The reset query is core from GL 4.5, while create accepts 4.3, so older contexts need the
    // extension before it may be called.
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness")) {
        const GLenum reset = glGetGraphicsResetStatus();
        if (reset != GL_NO_ERROR) {
            report(RenderErrorKind::DeviceLost,
                   fmt::format("GL context lost (reset status 0x{:04X})", reset));
        }
    }
}

// Records in the mesh's vertex array where its attributes and indices lie inside the shared slab
// buffers. It must run again whenever the mesh's blocks move or a slab's buffer is replaced.
void Renderer::Impl::point_attributes(const GpuMesh& mesh) const {
    glBindVertexArray(mesh.vao);
    // glVertexAttribPointer captures the buffer bound at that moment, so the slab has to be bound
    // before the loop.
    glBindBuffer(GL_ARRAY_BUFFER, vertex_slabs.buffer(mesh.vertices.slab));
    for (const AttributeSpan& a : mesh.attributes) {
        // The vertex array is reused between uploads, so an attribute the mesh no longer has must
        // be switched off or it would keep reading its old place.
        if (a.bytes == 0) {
            glDisableVertexAttribArray(a.location);
            continue;
        }
        // With a buffer bound, the pointer argument is a byte offset into it. A block at 4096
        // whose attribute starts at 1200 gives 5296.
        const auto* at = reinterpret_cast<const void*>(
            static_cast<std::uintptr_t>(mesh.vertices.offset + a.offset));
        if (a.integer) {
            glVertexAttribIPointer(a.location, a.components, GL_UNSIGNED_INT, 0, at);
        } else {
            glVertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, 0, at);
        }
        glEnableVertexAttribArray(a.location);
    }
    // The index buffer binding is part of the vertex array's state, so it is set while that array
    // is bound and is not unbound afterwards.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_slabs.buffer(mesh.indices.slab));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Points meshes at their slabs again after an allocation made some slabs grow. Other meshes living
// in the same slab are affected as well, so all of them are searched.
void Renderer::Impl::repoint(const std::vector<std::uint32_t>& vertex_slabs_grown,
                             const std::vector<std::uint32_t>& index_slabs_grown) {
    if (vertex_slabs_grown.empty() && index_slabs_grown.empty()) {
        return;
    }
    for (const GpuMesh& mesh : meshes) {
        // Removed meshes and those without blocks are skipped, since their slab numbers mean
        // nothing.
        if (mesh.vao != 0 && mesh.index_bytes != 0 &&
            (std::ranges::find(vertex_slabs_grown, mesh.vertices.slab) !=
                 vertex_slabs_grown.end() ||
             std::ranges::find(index_slabs_grown, mesh.indices.slab) != index_slabs_grown.end())) {
            point_attributes(mesh);
        }
    }
}

// Gives the mesh's vertex and index blocks back to the slabs. A nonzero index_bytes marks a mesh
// that holds blocks, and clearing it makes a second call do nothing.
void Renderer::Impl::free_blocks(GpuMesh& mesh) {
    if (mesh.index_bytes == 0) {
        return;
    }
    vertex_slabs.free(mesh.vertices);
    index_slabs.free(mesh.indices);
    mesh.index_bytes = 0;
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs in order to delete it.
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

// Sets up the context, then the programs, buffers and shadow maps, and the window image last. On
// an early return the Impl is destroyed, and its destructor releases what it holds along with the
// context.
std::expected<Renderer, std::string> Renderer::create(SDL_Window* window,
                                                      RendererSettings settings) {
    if (window == nullptr) {
        return std::unexpected(std::string("no window"));
    }
    // SDL applies these attributes when a context is created, so they must be set before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    impl->settings = settings;
    // Keeps the shadow map size within 64 to 8192: a setting of 16 becomes 64, and 10000 becomes
    // 8192.
    impl->settings.shadow_map_size = std::clamp(settings.shadow_map_size, 64U, 8192U);
    impl->context = SDL_GL_CreateContext(window);
    if (impl->context == nullptr) {
        return std::unexpected(fmt::format("cannot create an OpenGL context: {}", SDL_GetError()));
    }
    SDL_GL_MakeCurrent(window, impl->context);
    // epoxy encodes the version as ten times the major number plus the minor, so 4.3 reads as 43.
    if (epoxy_gl_version() < 43) {
        return std::unexpected(
            fmt::format("OpenGL 4.3 is needed, the driver offers {}", epoxy_gl_version()));
    }
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    // Mesa's software rasterizers filter anisotropically in software: on a ground plane seen at
    // a grazing angle that alone costs seconds a frame, so they sample trilinearly instead.
    const auto* device = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, and a string_view must not be built from a null pointer.
    const std::string_view device_name = device != nullptr ? device : "";
    const bool software = device_name.contains("llvmpipe") || device_name.contains("softpipe");
    impl->anisotropic_filtering =
        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") && !software;
    // An explicit OncePerPixel applies on any device. Automatic chooses it only on the software
    // rasterizers detected above.
    impl->shade_pixels_once = settings.sample_shading == SampleShading::OncePerPixel ||
                              (settings.sample_shading == SampleShading::Automatic && software);
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output runs the callback inside the GL call that caused it, on the same thread.
    // The sink therefore needs no lock, and its flag is already set when check_errors reads it.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // The driver keeps this address. It stays valid when the Renderer is moved, because only the
    // pointer to the heap-held Impl changes hands.
    glDebugMessageCallback(on_debug_message, &impl->errors);
    // Shader compile failures are reported by whoever compiles, with what the shader is for.
    glDebugMessageControl(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr,
                          GL_FALSE);
    // Cube maps are filtered across their faces' edges (the sky probe reads them so). Set here,
    // before any draw: the driver keys each shader's compiled code on every sampler's state, this
    // switch among it, so turned on once the first cube map is made it would compile every
    // shader sampling a texture once more.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);

    // The plain lit variant is asked for now, so a driver that cannot build it fails creation and
    // not the first frame.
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
        // A null slot is the surface program when pixels are not shaded once, so nothing is linked
        // for it.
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
    // A cube map array is sized in faces, six for each cube: the cube at index 2 occupies layers
    // 12 to 17.
    glTexStorage3D(GL_TEXTURE_CUBE_MAP_ARRAY, 1, GL_DEPTH_COMPONENT32F, point_shadow_size,
                   point_shadow_size, 6 * max_point_shadows);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Sampling returns the result of a comparison instead of the stored depth. LEQUAL passes when
    // the reference is no farther than what the map holds.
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
    // The callback captures the sink's address and not the Impl pointer, which is moved into the
    // Renderer at the end of this function.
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
    // The core profile refuses to draw without a bound vertex array, even when the vertex shader
    // reads no attributes.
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

    // The shadow map has to exist before its first layer is attached to the framebuffer below.
    impl->ensure_shadow_layers(max_cascades);
    glGenFramebuffers(1, &impl->shadow_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, impl->shadow_framebuffer);
    glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, impl->shadow_map, 0, 0);
    // The framebuffer has depth only, so colour writing and reading are turned off. Both settings
    // are stored in the framebuffer and need setting only once.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    int w = 0;
    int h = 0;
    // The drawable size is in pixels, which can exceed the window size on high-density displays: a
    // 1280 x 720 window may have 2560 x 1440 pixels.
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (auto made = impl->make_color_target(impl->window_target, static_cast<std::uint32_t>(w),
                                            static_cast<std::uint32_t>(h));
        !made) {
        return std::unexpected(made.error());
    }
    return Renderer(std::move(impl));
}

// Reserves a slot and lets update_mesh do the upload, so new and changed meshes take the same
// path.
std::expected<MeshHandle, std::string> Renderer::add_mesh(const MeshData& mesh) {
    if (auto ok = check_mesh(mesh); !ok) {
        return std::unexpected(ok.error());
    }
    GpuMesh gpu;
    // The vertex array must be made first, because update_mesh treats a slot whose vao is 0 as an
    // unknown mesh.
    glGenVertexArrays(1, &gpu.vao);
    // These four lists share one index, the handle's id, and must grow together.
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

// Fills in missing normals, tangents and indices, finds room in the slabs, writes the data and
// refreshes the culling bounds. The handle stays the same even when the mesh changes size.
std::expected<void, std::string> Renderer::update_mesh(MeshHandle handle, const MeshData& mesh) {
    if (handle.id == 0 || handle.id >= impl_->meshes.size() || impl_->meshes[handle.id].vao == 0) {
        return std::unexpected(std::string("unknown mesh"));
    }
    // Repeated here because callers can reach this method without add_mesh. It runs before
    // anything is changed, so a rejected mesh leaves the old one drawable.
    if (auto ok = check_mesh(mesh); !ok) {
        return std::unexpected(ok.error());
    }
    Impl& r = *impl_;
    GpuMesh& gpu = r.meshes[handle.id];
    std::vector<glm::vec3> up;
    // A mesh without normals gets straight-up ones, so the normal attribute is present for every
    // mesh.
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
    // Only the first custom attribute reaches the GPU.
    const CustomAttribute* custom =
        mesh.custom_attributes.empty() ? nullptr : &mesh.custom_attributes.front();
    struct Source {
        const void* data;
        std::uint64_t bytes;
        GLint components;
        bool integer;
        GLuint location;
    };
    // The entries' order decides their place in the block and is compared position by position
    // with the previous upload. It differs from the shader locations: the custom attribute sits
    // sixth but uses location 8. Byte sizes follow from 4-byte components, so a vec3 takes 12 and
    // a vec4 takes 16.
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
    std::array<std::uint64_t, 8> array_bytes{};
    std::ranges::transform(sources, array_bytes.begin(), &Source::bytes);
    GLint relative_offset = 0;
    // The driver reports the largest offset it allows, so the layout is given one more: a limit of
    // 2047 is passed as 2048.
    glGetIntegerv(GL_MAX_VERTEX_ATTRIB_RELATIVE_OFFSET, &relative_offset);
    const VertexBlock layout =
        lay_out_vertex_block(array_bytes, static_cast<std::uint64_t>(relative_offset) + 1);
    const std::uint64_t block = layout.bytes;
    std::array<AttributeSpan, 8> attributes{};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        attributes[i] = {sources[i].location, layout.offsets[i], sources[i].bytes,
                         sources[i].components, sources[i].integer};
    }
    std::vector<std::uint32_t> sequence;
    // A mesh without indices gets 0, 1, 2 and so on, so every uploaded mesh has an index block.
    // Three vertices give three indices, or 12 bytes.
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
            // Offsets are not compared, because the layout is computed from these same byte sizes
            // and a fixed driver limit.
            return a.bytes == b.bytes && a.components == b.components;
        });
    if (!same) {
        std::vector<std::uint32_t> vertex_grown;
        std::vector<std::uint32_t> index_grown;
        // New blocks are taken before the old ones are freed, so for a moment the slabs must hold
        // both.
        const SlabPlacement vertices = r.vertex_slabs.allocate(block, vertex_grown);
        const SlabPlacement index_block = r.index_slabs.allocate(index_bytes, index_grown);
        r.free_blocks(gpu);
        gpu.vertices = vertices;
        gpu.indices = index_block;
        gpu.attributes = attributes;
        gpu.index_bytes = index_bytes;
        // This mesh moved, so it is pointed at its new blocks; the next call takes care of the
        // other meshes whose slabs grew.
        r.point_attributes(gpu);
        r.repoint(vertex_grown, index_grown);
    }
    // Runs in both cases, after any move, so the data lands in the blocks the mesh now holds.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        r.vertex_slabs.write(gpu.vertices, attributes[i].offset, sources[i].data, sources[i].bytes);
    }
    r.index_slabs.write(gpu.indices, 0, indices.data(), index_bytes);
    gpu.index_count = static_cast<GLsizei>(indices.size());
    gpu.vertex_count = static_cast<std::uint32_t>(mesh.positions.size());
    gpu.morph_targets = static_cast<std::uint32_t>(mesh.morph_targets.size());
    if (!mesh.morph_targets.empty()) {
        const std::size_t n = mesh.positions.size();
        // Each target takes 2n entries, its n position deltas followed by its n normal deltas.
        // With n = 100, vertex 5 of target 1 has its position at 205 and its normal at 305. Arrays
        // a target lacks stay zero and so move nothing.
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
        // The buffer is made on first use and kept for later uploads; glBufferData below replaces
        // its storage, so the size may change.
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
    // Raised on every successful update, so a value remembered earlier shows that the mesh has
    // changed since. A freshly added mesh ends up at 1.
    ++r.mesh_revisions[handle.id];
    if (gpu.skinned || gpu.morph_targets > 0) {
        // Skinned and morphed vertices can move anywhere: never cull them.
        r.mesh_bounds[handle.id].radius = 1.0e9F;
        r.mesh_half_extents[handle.id] = glm::vec3(1.0e9F);
    }
    return {};
}

// Empties the slot without shrinking the lists, so other handles keep their meaning. The cleared
// vao makes update_mesh refuse the handle from then on. Removing twice does no harm: no blocks are
// held, and GL ignores deletes of name 0.
void Renderer::remove_mesh(MeshHandle handle) {
    if (handle.id == 0 || handle.id >= impl_->meshes.size()) {
        return;
    }
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    GpuMesh& gpu = impl_->meshes[handle.id];
    // Must come before the slot is reset, which would lose the placements to be freed.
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

// Reuses the most recently freed slot before growing the list: after removing 3 and then 7, the
// next material gets 7. A handle should therefore not be used after its removal, as it may name a
// different material.
MaterialHandle Renderer::add_material(const StandardMaterial& material) {
    Impl& r = *impl_;
    if (!r.free_materials.empty()) {
        const MaterialHandle handle{r.free_materials.back()};
        r.free_materials.pop_back();
        // Writes both the material and its blend class, which the reused slot held as defaults.
        set_material(handle, material);
        return handle;
    }
    r.materials.push_back(material);
    r.material_blends.push_back(blends(material));
    return MaterialHandle{static_cast<std::uint32_t>(r.materials.size() - 1)};
}

// The slot falls back to a default, opaque material, so its index remains readable until it is
// handed out again. Id 0 cannot be removed.
void Renderer::remove_material(MaterialHandle handle) {
    if (handle.id == 0 || handle.id >= impl_->materials.size()) {
        return;
    }
    impl_->materials[handle.id] = StandardMaterial{};
    impl_->material_blends[handle.id] = 0;
    impl_->free_materials.push_back(handle.id);
}

// The blend class is derived from the material and stored beside it, so both are replaced
// together. Id 0 and unknown ids are ignored.
void Renderer::set_material(MaterialHandle handle, const StandardMaterial& material) {
    if (handle.id == 0 || handle.id >= impl_->materials.size()) {
        return;
    }
    impl_->materials[handle.id] = material;
    impl_->material_blends[handle.id] = blends(material);
}

std::uint32_t Renderer::depth_texture() const {
    return impl_->passes->depth();
}

// The handler sits in the sink shared by the debug callback, the passes and the transmission copy,
// so replacing it affects them all.
void Renderer::set_error_handler(RenderErrorHandler handler) {
    impl_->errors.handler = std::move(handler);
}

void Renderer::set_light_clustering(LightClustering clustering) {
    impl_->clustering = clustering;
}

DrawStats Renderer::draw_stats() const {
    return impl_->stats;
}

// A view's state is kept in two places under the same key, and both must let go of it.
void Renderer::drop_view(std::uint64_t view_key) {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    impl_->view_frames.erase(view_key);
    impl_->passes->drop_view(view_key);
}

// The two stores can hold different numbers of views, so the larger is given: 3 and 2 report 3.
std::uint32_t Renderer::views_kept() const {
    return static_cast<std::uint32_t>(std::max(impl_->view_frames.size(), impl_->passes->views()));
}

std::uint32_t Renderer::lit_programs() const {
    return static_cast<std::uint32_t>(impl_->programs.size());
}

void Renderer::set_warmup_budget(double seconds) {
    impl_->warmup.set_budget(seconds);
}

std::uint32_t Renderer::warmed_states() const {
    return static_cast<std::uint32_t>(impl_->warmup.readied());
}

// Gives 0, GL's name for no texture, for id 0, ids past the end and the textures of removed render
// targets.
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

// Recreates the window image when the drawable size has changed. True means the image is usable as
// it stands, including when nothing had to change; false means the resize failed and the old image
// was kept.
bool Renderer::follow_window_size() {
    Impl& r = *impl_;
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(r.window, &w, &h);
    // A window without pixels keeps its last image, since a texture cannot have a zero size.
    if (w <= 0 || h <= 0 ||
        (static_cast<std::uint32_t>(w) == r.window_target.width &&
         static_cast<std::uint32_t>(h) == r.window_target.height)) {
        return true;
    }
    SDL_GL_MakeCurrent(r.window, r.context);
    // The replacement is built beside the current image, which is deleted only after that
    // succeeds.
    ColorTarget resized;
    if (auto made = r.make_color_target(resized, static_cast<std::uint32_t>(w),
                                        static_cast<std::uint32_t>(h));
        !made) {
        // A failed make_color_target leaves the names it generated in the struct, so they are
        // deleted here.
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

// Draws one camera's frame. plan_view decides which stages run and in what order, and the
// FrameState carries their shared results from one to the next.
void Renderer::render(const Frame& frame) {
    Impl& r = *impl_;
    SDL_GL_MakeCurrent(r.window, r.context);
    const bool to_texture = frame.camera.target.id != 0;
    if (to_texture && (frame.camera.target.id >= r.targets.size() ||
                       r.targets[frame.camera.target.id].framebuffer == 0)) {
        // A removed (or unknown) target: nothing to draw into but the UI over the window.
        r.stats = {};
        if (frame.interface) {
            r.draw_interface(frame);
            r.timer->stop();
            r.check_errors();
        }
        return;
    }
    FrameState f(frame, to_texture ? r.targets[frame.camera.target.id] : r.window_target);
    f.to_texture = to_texture;
    // Must run before the loop, which walks the stage list it fills in.
    r.plan_view(f);
    // The plan's order decides the order of work; the order of the cases below has no effect.
    for (const Stage stage : f.plan.stages) {
        switch (stage) {
            case Stage::ShadowMaps:
                r.draw_shadow_maps(f);
                break;
            case Stage::Lights:
                r.build_lights(f);
                break;
            case Stage::Atmosphere:
                r.update_air(f);
                break;
            case Stage::ViewDraws:
                r.prepare_view_draws(f);
                break;
            case Stage::LaidDepth:
                r.lay_depth(f);
                break;
            case Stage::ScreenShading:
                r.draw_screen_shading(f);
                break;
            case Stage::OpaqueAtPixels:
                r.draw_opaque_at_pixels(f);
                break;
            case Stage::Sky:
                r.draw_sky(f);
                break;
            case Stage::FarBlended:
                r.draw_far_blended(f);
                break;
            case Stage::SpreadToSamples:
                r.spread_to_samples(f);
                break;
            case Stage::Opaque:
                r.draw_opaque(f);
                break;
            case Stage::Glass:
                r.draw_glass(f);
                break;
            case Stage::Blended:
                r.draw_blended(f);
                break;
            case Stage::Resolve:
                r.resolve(f);
                break;
            case Stage::PostSteps:
                r.run_post_steps(f);
                break;
            case Stage::Exposure:
                r.measure_exposure(f);
                break;
            case Stage::ToneMapping:
                r.tone_map(f);
                break;
            case Stage::Interface:
                // Takes the frame and not the state, because it is also called above for a missing
                // target, where no state exists.
                r.draw_interface(frame);
                break;
        }
    }
    r.timer->stop();
    r.check_errors();
}

// Only queues the callback; the image is taken in the next present.
void Renderer::request_screenshot(std::function<void(const Image&)> on_captured) {
    impl_->pending_screenshots.push_back(std::move(on_captured));
}

// Serves waiting screenshots, copies the window image to the real back buffer and swaps.
void Renderer::present() {
    Impl& r = *impl_;
    SDL_GL_MakeCurrent(r.window, r.context);
    if (!r.pending_screenshots.empty()) {
        auto image = r.read(r.window_target, false);
        // The list is emptied before any callback runs, so one that asks for another screenshot
        // joins the next present and does not alter the list being walked. When reading fails the
        // requests are dropped and the error is reported.
        auto pending = std::exchange(r.pending_screenshots, {});
        if (image) {
            for (auto& callback : pending) {
                callback(*image);
            }
        } else {
            r.report(RenderErrorKind::Internal, image.error());
        }
    }
    // Cameras draw into an offscreen window image, so nothing is visible until it is copied to
    // framebuffer 0. Source and destination rectangles are equal, so the copy does not scale.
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

// Returns a reference to the timer's own list, so a caller that wants to keep the figures should
// copy them.
const std::vector<PassTime>& Renderer::pass_times(bool wait) {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    return impl_->timer->last(wait);
}

}  // namespace engine::render
