/*
 * Draws a UI draw list with one OpenGL program that handles boxes, shadows, glyphs and images
 * alike. create() builds the program, buffers and fixed textures; draw() brings the textures up to
 * date, turns each quad into four self-contained vertices and sends runs of quads that can share
 * one image texture as single draw calls. Quads keep their list order, since blending depends on
 * it. Texture unit 0 carries the glyph atlas and unit 1 the image of the current batch. Creating,
 * drawing and destroying all need the GL context to be current.
 */
#include <engine/ui/gl_renderer.hpp>

#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <fmt/core.h>

#include <engine/ui/layout.hpp>

#include "ui_shader.hpp"

namespace engine::ui {
namespace {

// The sum of attribute_sizes: four of 2 and ten of 4 make 8 + 40 = 48. This number, the array, the
// order of pushes in append_quad and the shader's locations must change together, or attributes
// read each other's floats.
constexpr int floats_per_vertex = 48;
// Attribute sizes in the order of their locations.
constexpr std::array<int, 14> attribute_sizes = {2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};

// The caller owns the returned shader. On failure the shader is deleted here and the log, cut to
// the buffer's size, becomes the error.
std::expected<GLuint, std::string> compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_FALSE) {
        std::array<char, 2048> log{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteShader(shader);
        return std::unexpected(fmt::format("UI shader does not compile: {}", log.data()));
    }
    return shader;
}

void push(std::vector<float>& out, glm::vec2 v) {
    out.push_back(v.x);
    out.push_back(v.y);
}
void push(std::vector<float>& out, glm::vec4 v) {
    out.insert(out.end(), {v.x, v.y, v.z, v.w});
}
void push(std::vector<float>& out, const Color& c) {
    out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

// The fragment shader compares against these numbers, so both sides must agree. Code 0 takes the
// path left over after its tests for 1, 2 and 3.
float kind_code(UiQuad::Kind kind) {
    switch (kind) {
        case UiQuad::Kind::box:
            return 0.0f;
        case UiQuad::Kind::shadow:
            return 1.0f;
        case UiQuad::Kind::glyph:
            return 2.0f;
        case UiQuad::Kind::image:
            return 3.0f;
    }
    return 0.0f;
}

// Which ends of its gradient line a paint covers beyond its stops: 1 before, 2 after.
float open_code(const Paint& p) {
    // Open at both ends gives 3. The shader turns the float back into an integer and tests the two
    // bits.
    return (p.open_before ? 1.0f : 0.0f) + (p.open_after ? 2.0f : 0.0f);
}

// Four vertices of a quad: corners expanded by the shadow's blur, rotated about the pivot.
void append_quad(std::vector<float>& out, const UiQuad& q) {
    // A quad at (10, 20) of size (100, 40) has half (50, 20) and centre (60, 40), so its first
    // corner, local (-50, -20), lands at (10, 20) when nothing rotates it.
    const glm::vec2 half = q.size * 0.5f;
    const glm::vec2 centre = q.position + half;
    // The soft edge reaches blur pixels beyond the box, so the geometry has to grow to cover it:
    // blur 8 moves each side out by 9.
    const float grow = q.kind == UiQuad::Kind::shadow ? q.blur + 1.0f : 0.0f;
    const float c = std::cos(q.rotation);
    const float s = std::sin(q.rotation);
    // A quad without a clip gets bounds far beyond any screen, so the shader needs no separate
    // case for it.
    const glm::vec4 clip = q.clip.value_or(glm::vec4(-1e9f, -1e9f, 1e9f, 1e9f));
    static constexpr std::array<glm::vec2, 4> corners = {glm::vec2(-1, -1), glm::vec2(1, -1),
                                                         glm::vec2(1, 1), glm::vec2(-1, 1)};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 corner = corners[static_cast<std::size_t>(i)];
        const glm::vec2 local = corner * (half + glm::vec2(grow));
        const glm::vec2 p = centre + local - q.pivot;
        // The quad's own rotation about its pivot comes first, then the inherited one is applied
        // to the result.
        const glm::vec2 rotated =
            turn(q.inherited, q.pivot + glm::vec2(c * p.x - s * p.y, s * p.x + c * p.y));
        // uv holds left, top, right and bottom, and each corner picks its own pair.
        const glm::vec2 uv{corner.x < 0 ? q.uv.x : q.uv.z, corner.y < 0 ? q.uv.y : q.uv.w};
        push(out, rotated);
        // Sent unrotated, so the shader measures distances in the box's own frame whatever its
        // angle.
        push(out, local);
        // The half size without the shadow's growth: the shader needs the edge of the real box,
        // not of the enlarged geometry.
        push(out, half);
        push(out, uv);
        push(out, q.fill.from);
        push(out, q.fill.to);
        push(out, glm::vec4(q.fill.direction, q.fill.start, q.fill.end));
        push(out, q.border_paint.from);
        push(out, q.border_paint.to);
        push(out, glm::vec4(q.border_paint.direction, q.border_paint.start, q.border_paint.end));
        push(out, q.radius);
        push(out, glm::vec4(q.border.left, q.border.top, q.border.right, q.border.bottom));
        push(out,
             glm::vec4(kind_code(q.kind), q.blur, open_code(q.fill), open_code(q.border_paint)));
        push(out, clip);
    }
}

// The GL copy of one picture and the picture version it was uploaded from; texture 0 means none
// has been created yet.
struct PictureTexture {
    GLuint texture = 0;
    std::uint64_t version = 0;
};

}  // namespace

// Owns every GL object of the renderer. Names still 0 are ignored by the glDelete calls, so a
// State that create() gives up halfway can be destroyed too.
struct UiGlRenderer::State {
    GLuint program = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLint viewport_uniform = -1;
    GLuint atlas = 0;
    std::uint64_t atlas_version = 0;
    int atlas_size = 0;
    GLuint white = 0;
    // Samples camera textures (stored sRGB-encoded) as the bytes they hold, like the pictures,
    // so that the UI, which blends encoded colours, shows them as the camera drew them.
    GLuint encoded_sampler = 0;
    // Keyed by the value of the UiImageId; drop_stale removes entries whose picture no longer
    // exists.
    std::unordered_map<std::uint32_t, PictureTexture> pictures;
    // Both vectors are refilled for each batch and keep their capacity between draws.
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;

    ~State() {
        for (auto& [id, p] : pictures) {
            glDeleteTextures(1, &p.texture);
        }
        glDeleteTextures(1, &atlas);
        glDeleteTextures(1, &white);
        glDeleteSamplers(1, &encoded_sampler);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }

    // Sends the whole atlas again when its version or size differs from the last upload; otherwise
    // it costs two comparisons. It binds on whichever texture unit is active, so draw() binds the
    // atlas to unit 0 afterwards.
    void upload_atlas(const GlyphAtlas& a) {
        if (atlas_version == a.version() && atlas_size == a.size()) {
            return;
        }
        glBindTexture(GL_TEXTURE_2D, atlas);
        // Rows are size bytes long with no padding, while GL by default expects them to start at
        // multiples of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.size(), a.size(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     a.pixels().data());
        atlas_version = a.version();
        atlas_size = a.size();
    }

    // Gives the texture for a picture, creating it on first use and uploading again when the
    // version differs. A missing picture or one with a zero side gives the white texture, so the
    // quad shows its plain fill colour.
    GLuint picture_texture(const UiImages* images, UiImageId id) {
        const UiPicture* picture = images != nullptr ? images->get(id) : nullptr;
        if (picture == nullptr || picture->size.x == 0 || picture->size.y == 0) {
            return white;
        }
        PictureTexture& t = pictures[id.value];
        // Binding here on unit 0 would replace the atlas for the batch's glyphs.
        glActiveTexture(GL_TEXTURE1);  // unit 0 holds the atlas while a batch is gathered
        if (t.texture == 0) {
            glGenTextures(1, &t.texture);
            glBindTexture(GL_TEXTURE_2D, t.texture);
            // No mipmaps are uploaded, and GL's default minifying filter needs them; without this
            // setting the texture would be incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        if (t.version != picture->version) {
            glBindTexture(GL_TEXTURE_2D, t.texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(picture->size.x),
                         static_cast<GLsizei>(picture->size.y), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         picture->rgba.data());
            t.version = picture->version;
        }
        return t.texture;
    }

    // Pictures that are gone from UiImages give back their textures.
    void drop_stale(const UiImages* images) {
        // A null images drops every texture. erase returns the next entry, so the iterator moves
        // on by itself only when nothing is erased.
        for (auto it = pictures.begin(); it != pictures.end();) {
            if (images == nullptr || images->get(UiImageId{it->first}) == nullptr) {
                glDeleteTextures(1, &it->second.texture);
                it = pictures.erase(it);
            } else {
                ++it;
            }
        }
    }
};

UiGlRenderer::UiGlRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is a complete type, as unique_ptr needs in order to delete it.
UiGlRenderer::~UiGlRenderer() = default;
UiGlRenderer::UiGlRenderer(UiGlRenderer&&) noexcept = default;
UiGlRenderer& UiGlRenderer::operator=(UiGlRenderer&&) noexcept = default;

std::expected<UiGlRenderer, std::string> UiGlRenderer::create() {
    // epoxy gives the version as major * 10 + minor, so 4.3 is 43.
    if (epoxy_gl_version() < 43) {
        return std::unexpected(
            fmt::format("the UI needs OpenGL 4.3, the context has {}", epoxy_gl_version()));
    }
    auto vs = compile(GL_VERTEX_SHADER, gl::vertex_shader);
    if (!vs) {
        return std::unexpected(vs.error());
    }
    auto fs = compile(GL_FRAGMENT_SHADER, gl::fragment_shader);
    if (!fs) {
        // The vertex shader is not yet held by any State, so it has to be deleted by hand.
        glDeleteShader(*vs);
        return std::unexpected(fs.error());
    }
    auto state = std::make_unique<State>();
    state->program = glCreateProgram();
    glAttachShader(state->program, *vs);
    glAttachShader(state->program, *fs);
    glLinkProgram(state->program);
    // A shader attached to a program is only marked for deletion and goes away with the program.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint linked = 0;
    glGetProgramiv(state->program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        std::array<char, 2048> log{};
        glGetProgramInfoLog(state->program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        // Leaving here destroys state, which deletes the program.
        return std::unexpected(fmt::format("UI shader does not link: {}", log.data()));
    }
    state->viewport_uniform = glGetUniformLocation(state->program, "u_viewport");
    // Without the extension encoded_sampler stays 0, and binding sampler 0 makes the texture's own
    // parameters apply.
    if (epoxy_has_gl_extension("GL_EXT_texture_sRGB_decode")) {
        glGenSamplers(1, &state->encoded_sampler);
        // A bound sampler object replaces all of the texture's sampling parameters, so filters and
        // wrapping are given again here.
        glSamplerParameteri(state->encoded_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(state->encoded_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(state->encoded_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(state->encoded_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(state->encoded_sampler, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    }

    glGenVertexArrays(1, &state->vao);
    glGenBuffers(1, &state->vbo);
    glGenBuffers(1, &state->ebo);
    // The vertex array records the attribute layout, the vertex buffer behind each attribute and
    // the index buffer, so both buffers must be bound while it is. draw() then has to bind only
    // the vertex array to get them back.
    glBindVertexArray(state->vao);
    glBindBuffer(GL_ARRAY_BUFFER, state->vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, state->ebo);
    // Counted in floats: attribute 4 starts after four pairs, at float 8 or byte 32, in a stride
    // of 192 bytes.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < attribute_sizes.size(); ++i) {
        glEnableVertexAttribArray(static_cast<GLuint>(i));
        glVertexAttribPointer(static_cast<GLuint>(i), attribute_sizes[i], GL_FLOAT, GL_FALSE,
                              floats_per_vertex * sizeof(float),
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += static_cast<std::size_t>(attribute_sizes[i]);
    }
    glBindVertexArray(0);

    glGenTextures(1, &state->atlas);
    glBindTexture(GL_TEXTURE_2D, state->atlas);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // One texel of zero coverage, so glyph quads drawn before any atlas is uploaded stay
    // invisible.
    const std::uint8_t zero = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &zero);

    // A single white texel stands in where a batch has no image; multiplied by the fill colour it
    // leaves that colour unchanged.
    glGenTextures(1, &state->white);
    glBindTexture(GL_TEXTURE_2D, state->white);
    const std::array<std::uint8_t, 4> white = {255, 255, 255, 255};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return UiGlRenderer(std::move(state));
}

// Draws into the framebuffer bound by the caller. A null atlas keeps the last one uploaded, and a
// null images makes pictures white. Blending stays on, depth testing and face culling stay off,
// and the GL viewport stays changed after the call.
void UiGlRenderer::draw(const UiDrawList& list, glm::vec2 viewport, const GlyphAtlas* atlas,
                        const UiImages* images) {
    State& s = *state_;
    // Done before the early return, so textures are released and the atlas is uploaded even when
    // there is nothing to draw.
    s.drop_stale(images);
    if (atlas != nullptr) {
        s.upload_atlas(*atlas);
    }
    if (list.quads.empty()) {
        return;
    }
    glUseProgram(s.program);
    glUniform2f(s.viewport_uniform, viewport.x, viewport.y);
    glBindVertexArray(s.vao);
    glViewport(0, 0, static_cast<GLsizei>(viewport.x), static_cast<GLsizei>(viewport.y));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colours are not premultiplied. Alpha uses a factor of one for the source, so coverage adds
    // up: 0.5 over 0.5 gives 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.atlas);

    // Batches: runs of quads that share the image texture (quads without one join any run).
    std::size_t begin = 0;
    // For a box, picture A, a glyph and picture B, the first batch takes three quads and B starts
    // the second. image is 0 when a batch begins, so its first quad is always accepted and the
    // loop moves forward.
    while (begin < list.quads.size()) {
        GLuint image = 0;
        bool camera_texture = false;
        std::size_t end = begin;
        s.vertices.clear();
        s.indices.clear();
        for (; end < list.quads.size(); ++end) {
            const UiQuad& q = list.quads[end];
            GLuint texture = 0;
            bool target_texture = false;
            if (const auto* id = std::get_if<UiImageId>(&q.texture)) {
                texture = s.picture_texture(images, *id);
            } else if (const auto* target = std::get_if<RenderTargetImage>(&q.texture)) {
                // A target without a texture yet is drawn white and needs no special sampler.
                texture = target->texture != 0 ? target->texture : s.white;
                target_texture = target->texture != 0;
            }
            if (texture != 0) {
                // The break comes before the quad is appended, so it opens the next batch, and
                // drawing order is kept.
                if (image != 0 && image != texture) {
                    break;
                }
                image = texture;
                camera_texture = target_texture;
            }
            // Indices start at the quad's first vertex within the batch: with one quad in place,
            // 192 / 48 = 4, giving triangles 4, 5, 6 and 4, 6, 7.
            auto base = static_cast<std::uint32_t>(s.vertices.size() / floats_per_vertex);
            append_quad(s.vertices, q);
            s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        // Bound only now, because looking up pictures while gathering may have left another
        // texture on unit 1.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, image != 0 ? image : s.white);
        glBindSampler(1, camera_texture ? s.encoded_sampler : 0);
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        // glBufferData gives the buffer fresh storage, so batches drawn earlier keep the data they
        // were issued with.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertices.size() * sizeof(float)),
                     s.vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(s.indices.size() * sizeof(std::uint32_t)),
                     s.indices.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.indices.size()), GL_UNSIGNED_INT,
                       nullptr);
        begin = end;
    }
    // A sampler left bound would override the parameters of textures that later code puts on unit
    // 1.
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Gathers the draw list and resources from the world; without a UiViewport resource a
// default-constructed one supplies the size.
void UiGlRenderer::draw_world(const ecs::World& world) {
    const UiViewport viewport =
        world.contains_resource<UiViewport>() ? world.resource<UiViewport>() : UiViewport{};
    draw(build_draw_list(world), viewport.size, world.find_resource<GlyphAtlas>(),
         world.find_resource<UiImages>());
}

}  // namespace engine::ui
