/*
 * Holds a view's render targets and runs the passes that draw into them. `prepare` picks or builds
 * the targets for a size and plan, and the lit pass then draws into `lit_framebuffer`. `run_steps`
 * walks the plan, with the picture moving between two slots that `picture_` maps to textures. The
 * atmosphere tables are drawn by `update_atmosphere` and must exist before `draw_sky` or
 * `draw_sky_probe` can show anything. Bloom leaves its result in `glow_`, which
 * `auto_exposure_scale` and `lay_glow` read, so both belong after `run_steps` and before the next
 * `prepare`. Programs are linked on first use and cached with their failures, so a broken shader
 * is reported once and its pass is skipped or replaced by a copy.
 */
#include "view_passes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

#include <engine/render/atmosphere.hpp>
#include <engine/render/auto_exposure_math.hpp>
#include <engine/render/sky_inputs.hpp>

#include "gl_program.hpp"
#include "pass_shaders.hpp"
#include "pass_timer.hpp"
#include "screen_space_shaders.hpp"
#include "shaders.hpp"
#include "view_gl.hpp"

namespace engine::render {

namespace {

// How far the view may turn before the aerial-view volume is drawn again.
constexpr float aerial_turn_degrees = 1.0F;

// Towards the lights that shine on the atmosphere, and their colour times illuminance.
struct AirLights {
    // Number of filled slots, counted from the front. The slots after it stay zero and are
    // uploaded too, so a shader has to stop at the count.
    int count = 0;
    std::array<glm::vec3, 4> direction{};
    std::array<glm::vec3, 4> color{};
};

// The first four of the frame's directional lights that `keep` takes.
AirLights air_lights(const Frame& frame, bool (*keep)(const DirectionalLight&)) {
    AirLights out;
    for (const DirectionalLight& light : frame.directional_lights) {
        // Lights past the fourth kept one are dropped in the frame's order. With five lights of
        // which `keep` refuses the second, the slots hold the first, third, fourth and fifth.
        if (out.count == 4 || !keep(light)) {
            continue;
        }
        // A light's own direction is the way it shines, so it is negated: one shining straight
        // down, (0, -1, 0), is stored as (0, 1, 0). The direction needs a length above zero, since
        // normalizing a zero vector gives NaN.
        out.direction[static_cast<std::size_t>(out.count)] = -glm::normalize(light.direction);
        out.color[static_cast<std::size_t>(out.count)] = light.color * light.illuminance;
        ++out.count;
    }
    return out;
}

// With a planet's air a light's illuminance is that above the air, as the atmosphere's tables
// take it: what reaches the haze around the view has crossed the air towards the light, as the
// light on the view's surfaces has, dimmed and reddened near the horizon and gone once the
// planet hides the light.
AirLights through_air(AirLights lights, const Frame& frame, float height) {
    // Both must be set: the planet for the transmittance itself, and the effect's settings for the
    // sample count read in the loop. Without either, the lights come back as they were given.
    if (!frame.atmosphere || !frame.camera.effects.atmosphere) {
        return lights;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(lights.count); ++i) {
        // The stored direction has unit length, so its y is the cosine of the angle to the world's
        // up: 1 for a light overhead, 0 for one at the horizon, negative below it. The factor is
        // applied to the colour, so its channels can dim by different amounts.
        lights.color[i] *=
            atmosphere_transmittance(*frame.atmosphere, height, lights.direction[i].y,
                                     frame.camera.effects.atmosphere->transmittance_samples);
    }
    return lights;
}

// Writes to the program in use, so `glUseProgram(p)` has to come first. A uniform the program
// lacks has the location -1, which GL ignores, so this also serves shaders that use just a part of
// these values.
void set_lights(GLuint p, const AirLights& lights) {
    glUniform1i(at(p, "u_light_count"), lights.count);
    glUniform3fv(at(p, "u_light_dir"), 4, glm::value_ptr(lights.direction[0]));
    glUniform3fv(at(p, "u_light_color"), 4, glm::value_ptr(lights.color[0]));
}

}  // namespace

ViewPasses::ViewPasses(Reporter report, PassTimer& timer)
    : report_(std::move(report)), timer_(timer) {
    // The full-screen draws read no vertex attributes, but a core profile still refuses to draw
    // without a vertex array bound.
    glGenVertexArrays(1, &vao_);
    glGenFramebuffers(1, &table_framebuffer_);
    // A sampler bound to a unit overrides the filter of the texture there. The picture textures
    // are made with linear filtering, which bloom's downsampling wants. The fog composite and the
    // temporal pass bind this sampler to unit 0 to read the same textures unfiltered, without
    // altering them.
    glGenSamplers(1, &nearest_);
    glSamplerParameteri(nearest_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Needs the GL context current. The targets in use live in `t_` and not in `kept_`, so both are
// released. Names that were not made are 0, which the delete calls ignore.
ViewPasses::~ViewPasses() {
    release(t_);
    for (Targets& t : kept_) {
        release(t);
    }
    for (auto& [name, p] : programs_) {
        glDeleteProgram(p.name);
    }
    for (auto& [key, state] : views_) {
        release(state);
    }
    const GLuint tables[] = {transmittance_, multiscattering_, sky_view_, aerial_, probe_};
    glDeleteTextures(5, tables);
    glDeleteFramebuffers(1, &table_framebuffer_);
    glDeleteSamplers(1, &nearest_);
    glDeleteVertexArrays(1, &vao_);
}

// Frees what one view carries from frame to frame. The reset to a default state also forgets the
// exposure correction and the validity of the history, so the state can be filled again as if new.
void ViewPasses::release(ViewState& state) {
    glDeleteTextures(2, state.history_textures.data());
    glDeleteFramebuffers(1, &state.history_framebuffer);
    glDeleteBuffers(1, &state.histogram);
    glDeleteSync(state.measured);
    state = {};
}

// Call this when a view is gone for good; an unknown key does nothing. If the key turns up later,
// `views_[key]` makes a fresh state, with no history and no adapted exposure.
void ViewPasses::drop_view(std::uint64_t key) {
    if (const auto found = views_.find(key); found != views_.end()) {
        release(found->second);
        views_.erase(found);
    }
}

// Several of these framebuffers share textures: `lit` draws into `pair[0]`, and `depth` is
// attached to `lit` as well as to the two pixel framebuffers. The textures are therefore deleted
// once here, by their own fields, and not along with a framebuffer.
void ViewPasses::release(Targets& t) {
    glDeleteTextures(2, t.pair);
    glDeleteFramebuffers(2, t.pair_framebuffer);
    const GLuint textures[] = {t.depth, t.normals, t.ms_color, t.ms_normals, t.ms_depth};
    glDeleteTextures(5, textures);
    glDeleteFramebuffers(1, &t.lit);
    glDeleteFramebuffers(1, &t.ms_framebuffer);
    glDeleteTextures(static_cast<GLsizei>(t.bloom_textures.size()), t.bloom_textures.data());
    glDeleteFramebuffers(static_cast<GLsizei>(t.bloom_framebuffers.size()),
                         t.bloom_framebuffers.data());
    free_screen_space_targets(t.screen);
    glDeleteTextures(1, &t.fog);
    glDeleteTextures(1, &t.fog_depth);
    glDeleteFramebuffers(1, &t.fog_framebuffer);
    glDeleteTextures(1, &t.laid_far);
    glDeleteFramebuffers(1, &t.laid_far_framebuffer);
    glDeleteTextures(1, &t.ms_surface);
    glDeleteFramebuffers(1, &t.ms_surface_framebuffer);
    glDeleteTextures(1, &t.pixel_surface);
    glDeleteFramebuffers(1, &t.pixel_surface_framebuffer);
    glDeleteTextures(1, &t.pixel_color);
    glDeleteFramebuffers(1, &t.pixel_color_framebuffer);
    // Sets `lit` back to 0, which `prepare` takes to mean that no targets are held, and keeps a
    // second release from deleting names that GL may have handed out again.
    t = Targets{};
}

void ViewPasses::prepare(const FramePlan& plan, glm::uvec2 size) {
    // Counts calls of `prepare`, one per view and not one per frame, and serves as the clock that
    // tells how long targets have lain unused.
    ++prepared_;
    // Only bloom's step leaves a glow, and only for its own frame.
    glow_ = {};
    // Targets of a view not drawn lately (a size the window left, a portrait put away) go.
    std::erase_if(kept_, [this](Targets& t) {
        // A set last used at call 10 survives through call 10 + max_views_per_frame and is
        // released at the call after. Views that take turns within one frame thus find their
        // targets again in the next, as long as there are no more of them than that limit.
        if (prepared_ - t.used <= max_views_per_frame) {
            return false;
        }
        // Erasing the entry does not delete its GL objects, so they are released here, before it
        // leaves the list.
        release(t);
        return true;
    });
    const auto fits = [&](const Targets& t) {
        // `lit` rules out an empty set. The sample count compared is the one asked for, even when
        // the multisampled framebuffer could not be made.
        return t.lit != 0 && t.size == size && t.samples == plan.samples &&
               t.normals_on == plan.normals;
    };
    if (!fits(t_)) {
        // Another view's size or plan: these targets wait for their view's next frame.
        if (t_.lit != 0) {
            // The GL names are plain integers, which a move copies and leaves in place. `t_` is
            // emptied afterwards so that the names have one owner; otherwise they would be deleted
            // twice.
            kept_.push_back(std::move(t_));
            t_ = Targets{};
        }
        if (const auto found = std::ranges::find_if(kept_, fits); found != kept_.end()) {
            t_ = std::move(*found);
            kept_.erase(found);
        } else {
            // `t_` is empty at this point, which `make_targets` relies on: it writes over the
            // fields without deleting what they held.
            make_targets(plan, size);
        }
    }
    // Stamped in both cases, whether the targets were found or made, so that the clean-up above
    // counts from this call.
    t_.used = prepared_;
    // Points both slots back at the pair's own textures. The temporal pass may have left one of
    // them pointing at a history texture, which belongs to the view and not to these targets.
    picture_ = {t_.pair[0], t_.pair[1]};
}

void ViewPasses::make_targets(const FramePlan& plan, glm::uvec2 size) {
    const std::uint32_t samples = plan.samples;
    t_.size = size;
    // Stored as asked and kept even if the driver refuses that many samples. `prepare` therefore
    // finds the set fitting in the next frame, and neither builds it again nor repeats the report.
    t_.samples = samples;
    t_.normals_on = plan.normals;
    // Two textures of the same format, so that a step can read one while it draws into the other.
    // Sampling the texture being drawn into would be undefined.
    for (int i = 0; i < 2; ++i) {
        t_.pair[i] = make_texture(GL_RGBA16F, size, GL_LINEAR);
        t_.pair_framebuffer[i] = make_framebuffer(t_.pair[i]);
    }
    t_.depth = make_texture(GL_DEPTH_COMPONENT32F, size, GL_NEAREST);
    t_.normals = make_texture(GL_RGBA16F, size, GL_NEAREST);
    const GLenum both[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // The lit picture lands in slot 0 of the pair, whether drawn there directly or resolved into
    // it, so the first step finds it there without a copy.
    t_.lit = make_framebuffer(t_.pair[0]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, t_.normals, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t_.depth, 0);
    // The normals texture is attached in both cases, but without `plan.normals` only the first
    // entry of `both` is enabled and nothing is drawn into it.
    glDrawBuffers(plan.normals ? 2 : 1, both);
    if (samples > 1) {
        t_.ms_color = make_multisampled_texture(GL_RGBA16F, size, samples);
        t_.ms_normals = make_multisampled_texture(GL_RGBA16F, size, samples);
        t_.ms_depth = make_multisampled_texture(GL_DEPTH_COMPONENT32F, size, samples);
        glGenFramebuffers(1, &t_.ms_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t_.ms_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                               t_.ms_color, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D_MULTISAMPLE,
                               t_.ms_normals, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D_MULTISAMPLE,
                               t_.ms_depth, 0);
        glDrawBuffers(plan.normals ? 2 : 1, both);
        // A sample count the driver does not support leaves the textures without storage, which
        // shows up here as an incomplete framebuffer. Setting the name to 0 is the switch to
        // single sampling: `lit_framebuffer` then gives `lit`, and `resolve` and
        // `keep_farthest_laid_depth` return at once.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            report_(
                RenderErrorKind::Validation,
                fmt::format("{} samples per pixel are not available; drawing with one", samples));
            glDeleteFramebuffers(1, &t_.ms_framebuffer);
            t_.ms_framebuffer = 0;
        } else {
            t_.laid_far = make_texture(GL_R32F, size, GL_NEAREST);
            t_.laid_far_framebuffer = make_framebuffer(t_.laid_far);
            // Shading once per pixel has no target for normals, so a plan that needs them does
            // without these targets. They attach `ms_depth` and `depth`, which have to exist by
            // now.
            if (pixels_once_ && !plan.normals) {
                make_surface_targets(size);
            }
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Where the lit pass draws. When this is the multisampled framebuffer, `resolve` or the resolving
// form of `spread_pixels_to_samples` has to bring the picture into `lit` before the steps read it.
std::uint32_t ViewPasses::lit_framebuffer() const {
    return t_.ms_framebuffer != 0 ? t_.ms_framebuffer : t_.lit;
}

// Averages the samples of the multisampled picture into `lit`, with the blit between framebuffers
// of equal size that GL requires for this. With `depth` false, the depth of `lit` keeps what it
// held. Without multisampling the picture is already in `lit` and nothing is done.
void ViewPasses::resolve(bool depth) {
    if (t_.ms_framebuffer == 0) {
        return;
    }
    const auto w = static_cast<GLint>(t_.size.x);
    const auto h = static_cast<GLint>(t_.size.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t_.ms_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t_.lit);
    // A colour blit copies the one read buffer into every enabled draw buffer. The picture and the
    // normals therefore take two blits, each with its own attachment enabled alone; otherwise the
    // picture would also be written over the normals.
    const GLenum first = GL_COLOR_ATTACHMENT0;
    const GLenum second[] = {GL_NONE, GL_COLOR_ATTACHMENT1};
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDrawBuffers(1, &first);
    // GL accepts a blit that includes depth only with `GL_NEAREST`. The samples are still
    // combined, since that comes from the multisampled source and not from the filter.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h,
                      GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0), GL_NEAREST);
    if (t_.normals_on) {
        glReadBuffer(GL_COLOR_ATTACHMENT1);
        glDrawBuffers(2, second);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Enables both outputs again. The draw buffers are part of the framebuffer's state, so a
        // later draw into `lit` would otherwise write no picture.
        const GLenum both[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, both);
    }
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws the multisampled depth laid so far into the single-sampled `laid_far` and returns that
// texture, or 0 without multisampling or without the program. It can be called in the middle of
// the lit pass: the multisampled framebuffer is bound again and the depth test switched back on.
// Face culling is left off.
std::uint32_t ViewPasses::keep_farthest_laid_depth() {
    if (t_.ms_framebuffer == 0) {
        return 0;
    }
    const GLuint p = program("farthest laid depth", shaders::farthest_depth_fragment);
    if (p == 0) {
        return 0;
    }
    // A framebuffer of its own, because `ms_depth` is read here and must not be attached to the
    // framebuffer being drawn into.
    glBindFramebuffer(GL_FRAMEBUFFER, t_.laid_far_framebuffer);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(p);
    bind(0, GL_TEXTURE_2D_MULTISAMPLE, t_.ms_depth);
    glUniform1i(at(p, "u_depth"), 0);
    glUniform1i(at(p, "u_samples"), static_cast<GLint>(t_.samples));
    draw_offscreen(p);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, t_.ms_framebuffer);
    return t_.laid_far;
}

// Builds three framebuffers: surface numbers at the samples, surface numbers per pixel, and colour
// per pixel. They borrow the depth textures of the other targets, so depth written through one
// framebuffer is tested through the next.
void ViewPasses::make_surface_targets(glm::uvec2 size) {
    t_.ms_surface = make_multisampled_texture(GL_R32UI, size, t_.samples);
    glGenFramebuffers(1, &t_.ms_surface_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t_.ms_surface_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                           t_.ms_surface, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D_MULTISAMPLE,
                           t_.ms_depth, 0);
    // The status belongs to the framebuffer bound at the moment, so it is read before
    // `make_framebuffer` below binds the next one.
    const bool samples_complete =
        glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    t_.pixel_surface = make_texture(GL_R32UI, size, GL_NEAREST);
    t_.pixel_surface_framebuffer = make_framebuffer(t_.pixel_surface);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t_.depth, 0);
    const bool pixels_complete =
        glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Apart from the picture, so that the spread can write the resolved picture from it.
    t_.pixel_color = make_texture(GL_RGBA16F, size, GL_NEAREST);
    // Shares `depth` with the pixel surface framebuffer, so the depth drawn along with the
    // surfaces is in place when the colours are drawn.
    t_.pixel_color_framebuffer = make_framebuffer(t_.pixel_color);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t_.depth, 0);
    if (!samples_complete || !pixels_complete ||
        glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Every surface shaded at the samples, as a GPU does.
        glDeleteFramebuffers(1, &t_.ms_surface_framebuffer);
        // One failure among the three turns the whole scheme off, and 0 in this field is the sign
        // of it. The remaining objects stay in `t_` until `release` deletes them.
        t_.ms_surface_framebuffer = 0;
    }
}

// Binds and clears the surface target, at the samples or per pixel. The targets hold integers,
// which `glClear` cannot set, hence `glClearBufferuiv`; 0 then stands where no surface has been
// drawn.
void ViewPasses::bind_surfaces(bool samples) {
    glBindFramebuffer(GL_FRAMEBUFFER,
                      samples ? t_.ms_surface_framebuffer : t_.pixel_surface_framebuffer);
    const GLuint nothing[] = {0, 0, 0, 0};
    glClearBufferuiv(GL_COLOR, 0, nothing);
    if (!samples) {
        // Only the pixel depth starts afresh. `ms_depth` is shared with the multisampled lit
        // framebuffer, so clearing it would throw away depth laid there. The clear obeys the depth
        // mask, so depth writes must be on.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

// Comes after `bind_surfaces(false)` and its draws: the depth they left in the shared texture is
// kept, and only the colour is cleared, to the current clear colour.
void ViewPasses::bind_pixels() {
    glBindFramebuffer(GL_FRAMEBUFFER, t_.pixel_color_framebuffer);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Carries the colours shaded once per pixel to the samples, given the depth and the surface
// numbers at both rates. With `resolved` it writes the finished picture straight into `lit`;
// otherwise it fills the multisampled framebuffer, where drawing can go on. The target is bound
// even when the program is missing, in which case nothing is drawn.
void ViewPasses::spread_pixels_to_samples(bool resolved) {
    const GLuint p = resolved ? program("spread and resolve", shaders::spread_and_resolve_fragment)
                              : program("spread to samples", shaders::spread_to_samples_fragment);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved ? t_.lit : t_.ms_framebuffer);
    if (p == 0) {
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glUseProgram(p);
    // Units the lit pass binds per material: it binds them again after this.
    bind(0, GL_TEXTURE_2D_MULTISAMPLE, t_.ms_depth);
    bind(1, GL_TEXTURE_2D_MULTISAMPLE, t_.ms_surface);
    bind(3, GL_TEXTURE_2D, t_.depth);
    bind(4, GL_TEXTURE_2D, t_.pixel_surface);
    bind(5, GL_TEXTURE_2D, t_.pixel_color);
    glUniform1i(at(p, "u_sample_depth"), 0);
    glUniform1i(at(p, "u_sample_surface"), 1);
    glUniform1i(at(p, "u_pixel_depth"), 3);
    glUniform1i(at(p, "u_pixel_surface"), 4);
    glUniform1i(at(p, "u_pixel_color"), 5);
    if (resolved) {
        // The array here and the upload below hold eight positions. With 4 samples, entries 4 to 7
        // stay zero and `u_samples` is 4; with 16 samples the first 8 stand for the pixel.
        const GLint samples = std::min(static_cast<GLint>(t_.samples), 8);
        std::array<glm::vec2, 8> positions{};
        // GL reports sample positions for the framebuffer bound for drawing. `lit` has a single
        // sample, so the multisampled one is bound for the queries and `lit` again before the
        // draw.
        glBindFramebuffer(GL_FRAMEBUFFER, t_.ms_framebuffer);
        for (GLint s = 0; s < samples; ++s) {
            glGetMultisamplefv(GL_SAMPLE_POSITION, static_cast<GLuint>(s),
                               glm::value_ptr(positions[static_cast<std::size_t>(s)]));
        }
        glBindFramebuffer(GL_FRAMEBUFFER, t_.lit);
        glUniform1i(at(p, "u_samples"), samples);
        glUniform2fv(at(p, "u_sample_positions"), 8, glm::value_ptr(positions[0]));
    }
    draw_offscreen(p);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    // Leaves the multisampled framebuffer bound in both forms, also after writing into `lit`.
    // Blending, culling and polygon offset stay off.
    glBindFramebuffer(GL_FRAMEBUFFER, t_.ms_framebuffer);
}

// The name alone is the key of the cache: asking for a known name with another source returns the
// program linked first. Give each shader its own name.
std::uint32_t ViewPasses::program(const std::string& name, std::string_view fragment,
                                  PassKind kind) {
    return linked(name, kind,
                  [fragment] { return link_program(shaders::fullscreen_vertex, fragment); });
}

std::uint32_t ViewPasses::compute_program(const std::string& name, std::string_view source,
                                          PassKind kind) {
    return linked(name, kind, [source] { return link_compute(source); });
}

// Links on the first request and answers later ones from `programs_`. A failure is stored too,
// with the name 0, so the link is not tried again each frame and the error is reported once.
// Callers test for 0 and choose what to do without the pass. For kinds other than `Custom`, the
// failure also adds the kind to `disabled_`.
std::uint32_t ViewPasses::linked(
    const std::string& name, PassKind kind,
    const std::function<std::expected<std::uint32_t, std::string>()>& link) {
    auto found = programs_.find(name);
    if (found == programs_.end()) {
        Program made;
        auto linked = link();
        if (linked) {
            made.name = *linked;
        } else {
            made.failed = true;
            report_(RenderErrorKind::Validation,
                    fmt::format("the {} pass is left out: {}", name, linked.error()));
            if (kind != PassKind::Custom) {
                disabled_.push_back(kind);
            }
        }
        found = programs_.emplace(name, made).first;
    }
    return found->second.name;
}

// Three vertices without attributes, so the vertex shader has to derive the positions from the
// vertex number. `vao_` stays bound afterwards; callers that go on to draw meshes unbind it or
// bind their own.
void ViewPasses::draw_fullscreen() const {
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// For draws into textures. `p` must be the program in use, since the uniform goes to the current
// program whatever `p` is.
void ViewPasses::draw_offscreen(GLuint p) const {
    glUniform1i(at(p, "u_flip"), 0);
    draw_fullscreen();
}

// Starts a pass from one slot of the pair to the other: the source goes to unit 0 and the inputs
// to the units from 1 up, in their order. `read` and `write` must differ, or the pass would sample
// the texture it draws into. Uniforms of the pass itself can be set afterwards, as `p` is then in
// use.
void ViewPasses::begin_pair_pass(GLuint p, int read, int write,
                                 std::initializer_list<PassInput> inputs) {
    glBindFramebuffer(GL_FRAMEBUFFER, t_.pair_framebuffer[write]);
    glUseProgram(p);
    bind(0, GL_TEXTURE_2D, color(read));
    // Set after the source has been looked up. The slot may still point at a history texture from
    // the temporal pass, while this pass draws into the pair's own texture.
    picture_[static_cast<std::size_t>(write)] = t_.pair[write];
    glUniform1i(at(p, "u_source"), 0);
    GLint unit = 1;
    for (const PassInput& input : inputs) {
        bind(static_cast<GLenum>(unit), input.target, input.texture);
        glUniform1i(at(p, input.uniform), unit);
        ++unit;
    }
}

// Sets the planet, the tables and the lights for the program in use; `frame.atmosphere` must be
// set. The table textures are bound by their current names, so a table that was made again needs
// another call before the next draw.
void ViewPasses::set_atmosphere(GLuint p, const Frame& frame) const {
    const Atmosphere& a = *frame.atmosphere;
    const ScatteringMedium& m = a.medium;
    glUniform1f(at(p, "u_bottom"), a.bottom_radius);
    glUniform1f(at(p, "u_top"), a.top_radius);
    glUniform3fv(at(p, "u_albedo"), 1, glm::value_ptr(a.ground_albedo));
    glUniform3fv(at(p, "u_ray_scattering"), 1, glm::value_ptr(m.molecules.scattering));
    glUniform1f(at(p, "u_ray_height"), m.molecules.scale_height);
    glUniform3fv(at(p, "u_mie_scattering"), 1, glm::value_ptr(m.aerosols.scattering));
    glUniform3fv(at(p, "u_mie_absorption"), 1, glm::value_ptr(m.aerosols.absorption));
    glUniform1f(at(p, "u_mie_height"), m.aerosols.scale_height);
    glUniform1f(at(p, "u_mie_g"), m.aerosol_asymmetry);
    glUniform3fv(at(p, "u_ozone"), 1, glm::value_ptr(m.ozone_absorption));
    glUniform1f(at(p, "u_ozone_height"), m.ozone_height);
    glUniform1f(at(p, "u_ozone_width"), m.ozone_width);
    // Units apart from the lit pass's.
    glUniform1i(at(p, "u_transmittance"), 10);
    glUniform1i(at(p, "u_multiscattering"), 11);
    glUniform1i(at(p, "u_sky_view"), 12);
    bind(10, GL_TEXTURE_2D, transmittance_);
    bind(11, GL_TEXTURE_2D, multiscattering_);
    bind(12, GL_TEXTURE_2D, sky_view_);
    // These lights go in without `through_air`: the atmosphere's shaders start from the
    // illuminance above the air, and dimming it here would count the air twice.
    set_lights(p, air_lights(frame, [](const DirectionalLight& light) {
                   return light.illuminance > 0.0F;
               }));
}

// Brings the tables up to date in the order they depend on each other: transmittance, multiple
// scattering, sky view, aerial volume. Both the planet and the atmosphere effect must be set. The
// viewport and the framebuffer are left as the last table drawn set them, so the caller has to set
// its own.
void ViewPasses::update_atmosphere(const Frame& frame, const PassView& view) {
    const AtmosphereSettings& s = *frame.camera.effects.atmosphere;
    // Storage made with `glTexStorage2D` cannot change its size, so the texture is replaced.
    // `make_texture` leaves it bound, which lets the wrap mode be set right after. A size of 0 is
    // raised to one texel.
    auto table = [&](GLuint& texture, glm::uvec2 size, GLint wrap_s) {
        glDeleteTextures(1, &texture);
        texture = make_texture(GL_RGBA16F, glm::max(size, glm::uvec2(1)), GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_s);
    };
    // One framebuffer serves the 2D tables by swapping its attachment. The caller has put `p` in
    // use and set its uniforms.
    auto draw_into = [&](GLuint texture, glm::uvec2 size, GLuint p) {
        glBindFramebuffer(GL_FRAMEBUFFER, table_framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
        draw_offscreen(p);
    };
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // The programs are requested up front so that the first three can be tested together: without
    // one of them no table is drawn. The aerial program is tested later by itself, since the sky
    // can be shown without the volume.
    const GLuint tp = program("transmittance", shaders::transmittance_fragment);
    const GLuint mp = program("multiple scattering", shaders::multiscattering_fragment);
    const GLuint sp = program("sky view", shaders::sky_view_fragment);
    const GLuint ap =
        compute_program("aerial view", shaders::aerial_view_compute, PassKind::AerialPerspective);
    if (tp == 0 || mp == 0 || sp == 0) {
        return;
    }
    // The first two tables change only with the planet or the settings; the sky-view table and
    // the aerial volume once the lights or the camera's height moved far enough (and the volume
    // with the view's directions), so a still camera under a still sun draws none of them.
    const SkyInputs inputs = sky_inputs(frame, view.camera_position);
    const bool tables_new = tables_for_ != frame.atmosphere || tables_settings_ != s;
    if (tables_new) {
        timer_.begin("transmittance tables");
        // Both tables are replaced before the first `set_atmosphere`, so the calls below bind the
        // new names and not deleted ones.
        table(transmittance_, s.transmittance_size, GL_CLAMP_TO_EDGE);
        table(multiscattering_, s.multiscattering_size, GL_CLAMP_TO_EDGE);
        glUseProgram(tp);
        set_atmosphere(tp, frame);
        glUniform1i(at(tp, "u_samples"),
                    static_cast<GLint>(std::clamp(s.transmittance_samples, 1U, 256U)));
        draw_into(transmittance_, s.transmittance_size, tp);
        // Multiple scattering reads the transmittance table, so it comes second, and
        // `set_atmosphere` is called again because the uniforms belong to each program.
        glUseProgram(mp);
        set_atmosphere(mp, frame);
        glUniform1i(at(mp, "u_samples"),
                    static_cast<GLint>(std::clamp(s.multiscattering_samples, 1U, 256U)));
        glUniform1i(at(mp, "u_directions"),
                    static_cast<GLint>(std::clamp(s.multiscattering_directions, 1U, 1024U)));
        draw_into(multiscattering_, s.multiscattering_size, mp);
        tables_for_ = frame.atmosphere;
        tables_settings_ = s;
    }
    // `max_sky_samples` caps the wish, and the result stays within 1 to 256: 32 samples with a cap
    // of 16 give 16, and a cap of 0 counts as 1.
    const auto sky_samples = static_cast<GLint>(
        std::clamp(std::min(s.sky_view_samples, std::max(s.max_sky_samples, 1U)), 1U, 256U));
    // A new texture has no content yet, so forgetting the inputs it was drawn for forces the draw
    // below. The first coordinate repeats, so filtering joins the table's left and right edges
    // without a seam.
    if (sky_view_size_ != s.sky_view_size || sky_view_ == 0) {
        table(sky_view_, s.sky_view_size, GL_REPEAT);
        sky_view_size_ = s.sky_view_size;
        sky_view_for_.reset();
    }
    if (tables_new || !sky_view_for_ || sky_moved(*sky_view_for_, inputs)) {
        timer_.begin("sky-view table");
        glUseProgram(sp);
        set_atmosphere(sp, frame);
        glUniform1i(at(sp, "u_samples"), sky_samples);
        glUniform3fv(at(sp, "u_camera_pos"), 1, glm::value_ptr(view.camera_position));
        draw_into(sky_view_, s.sky_view_size, sp);
        // Stored only when the table is drawn. The next comparison is with the state the table
        // shows and not with the last frame, so a slow drift adds up until it passes the
        // threshold.
        sky_view_for_ = inputs;
        // `draw_sky_probe` compares this number with the one it last drew from, and so learns that
        // the table has changed.
        ++sky_view_version_;
    }
    if (ap == 0) {
        return;
    }
    const glm::uvec3 size = glm::max(s.aerial_view_size, glm::uvec3(1));
    // The upper 3x3 part of the view matrix leaves out the camera's position, which `sky_moved`
    // covers through the inputs.
    const glm::mat3 turn(view.view);
    if (aerial_size_ != size || aerial_ == 0) {
        glDeleteTextures(1, &aerial_);
        glGenTextures(1, &aerial_);
        glBindTexture(GL_TEXTURE_3D, aerial_);
        glTexStorage3D(GL_TEXTURE_3D, 1, GL_RGBA16F, static_cast<GLsizei>(size.x),
                       static_cast<GLsizei>(size.y), static_cast<GLsizei>(size.z));
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
            glTexParameteri(GL_TEXTURE_3D, axis, GL_CLAMP_TO_EDGE);
        }
        aerial_size_ = size;
        aerial_for_.reset();
    }
    // The volume holds the air along directions, so it serves a view turned a little since it
    // was drawn: the aerial perspective pass finds each pixel's direction in it.
    const float min_cosine = std::cos(glm::radians(aerial_turn_degrees));
    // Matching columns of the old and new rotation have unit length, so their dot product is the
    // cosine of the angle between them. The limit of 1 degree is about 0.99985: a turn of half a
    // degree gives 0.99996 and keeps the volume, one of 2 degrees gives 0.99939 and redraws it. A
    // turn about one axis leaves that axis's column unchanged, hence the test of all three.
    auto turned = [&](int axis) { return glm::dot(aerial_turn_[axis], turn[axis]) < min_cosine; };
    if (!tables_new && aerial_for_ && !sky_moved(*aerial_for_, inputs) && !turned(0) &&
        !turned(1) && !turned(2) && aerial_projection_ == view.steady_projection) {
        return;
    }
    aerial_for_ = inputs;
    aerial_turn_ = turn;
    aerial_projection_ = view.steady_projection;
    // Projection and rotation without the camera's position, so it maps directions. It is kept as
    // it was when the volume was drawn, and `set_aerial` hands out this matrix and not the current
    // view's; otherwise the air would slide over the picture during small turns.
    aerial_directions_ = view.steady_projection * glm::mat4(turn);
    timer_.begin("aerial-view table");
    glUseProgram(ap);
    set_atmosphere(ap, frame);
    glUniform1i(at(ap, "u_samples"),
                static_cast<GLint>(std::clamp(
                    std::min(s.aerial_view_samples, std::max(s.max_sky_samples, 1U)), 1U, 256U)));
    glUniform3fv(at(ap, "u_camera_pos"), 1, glm::value_ptr(view.camera_position));
    const glm::mat4 inverse = glm::inverse(aerial_directions_);
    glUniformMatrix4fv(at(ap, "u_inverse_directions"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform1f(at(ap, "u_max_distance"), s.aerial_view_max_distance);
    // All slices in one dispatch: drawn slice by slice, the passes' set-up cost more than their
    // texels, and the volume is drawn again whenever the view turns.
    glBindImageTexture(0, aerial_, 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    // Rounded up to groups of 8 by 8 texels, so the edge is covered: 32 texels take 4 groups, 33
    // take 5. In depth there is one group per slice.
    glDispatchCompute((size.x + 7) / 8, (size.y + 7) / 8, size.z);
    // Image writes of a compute shader are not visible to later texture reads without this
    // barrier.
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT);
}

// Draws the sky into the framebuffer and viewport the caller has set, then adds the ground below
// the horizon. It needs the sky-view table, so `update_atmosphere` comes first. If the ground's
// program is missing, the sky is still drawn alone.
void ViewPasses::draw_sky(const Frame& frame, const PassView& view) {
    const GLuint p = program("atmosphere sky", shaders::atmosphere_sky_fragment);
    const GLuint ground = linked("atmosphere ground", PassKind::Custom, [] {
        return link_program(shaders::below_horizon_vertex, shaders::atmosphere_ground_fragment);
    });
    if (p == 0 || sky_view_ == 0) {
        return;
    }
    const glm::mat4 inverse = glm::inverse(view.view_projection);
    // The uniforms both programs share. They are stored per program, so they last until its draw
    // even though the other program is put in use in between.
    for (const GLuint drawn : {p, ground}) {
        if (drawn == 0) {
            continue;
        }
        glUseProgram(drawn);
        set_atmosphere(drawn, frame);
        glUniformMatrix4fv(at(drawn, "u_inverse_view_proj"), 1, GL_FALSE, glm::value_ptr(inverse));
        glUniform3fv(at(drawn, "u_camera_pos"), 1, glm::value_ptr(view.camera_position));
        glUniform1f(at(drawn, "u_exposure"), view.exposure);
    }
    glUseProgram(p);
    glUniform1f(at(p, "u_disc_cosine"), frame.camera.effects.atmosphere->sun_disc_cosine);
    draw_offscreen(p);
    if (ground == 0) {
        return;
    }
    glUseProgram(ground);
    // Clip distances written by a vertex shader have no effect until enabled. It is on for this
    // one draw, because a shader that writes no distance would clip unpredictably with it.
    glEnable(GL_CLIP_DISTANCE0);
    glEnable(GL_BLEND);
    // The ground's colour is added to the sky already there, and the alpha keeps its old value.
    // This is why the ground comes second: the sky's draw would otherwise cover it.
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    draw_fullscreen();
    glDisable(GL_BLEND);
    glDisable(GL_CLIP_DISTANCE0);
}

// Stands in for a pass that cannot run. Later steps read the slot `write`, which would otherwise
// hold an old picture.
void ViewPasses::copy(int read, int write) {
    const GLuint p = program("copy", shaders::copy_fragment);
    begin_pair_pass(p, read, write);
    draw_offscreen(p);
}

// Sets uniforms of the program in use and does not bind the volume; the caller binds it to `unit`.
// The slice count comes from the volume as made and not from the settings, so the two cannot
// disagree.
void ViewPasses::set_aerial(std::uint32_t program, const Frame& frame, std::uint32_t unit) const {
    glUniform1i(at(program, "u_aerial"), static_cast<GLint>(unit));
    glUniformMatrix4fv(at(program, "u_aerial_directions"), 1, GL_FALSE,
                       glm::value_ptr(aerial_directions_));
    glUniform1f(at(program, "u_aerial_max_distance"),
                std::max(frame.camera.effects.atmosphere->aerial_view_max_distance, 1.0F));
    glUniform1f(at(program, "u_aerial_slices"), static_cast<float>(aerial_size_.z));
}

// Halves the picture down a chain of smaller textures, then blends the chain back up into its
// first level. The picture in `read` is left untouched: the result stays in `glow_` for the passes
// that show it.
void ViewPasses::bloom(const Bloom& s, int read) {
    const GLuint down = program("bloom", shaders::bloom_downsample_fragment, PassKind::Bloom);
    // An exact comparison on purpose: the special shader serves a scale of precisely 1 in both
    // directions, and other scales take the general one.
    const bool texel_tent = s.scale == glm::vec2(1.0F);
    const GLuint up =
        texel_tent ? program("bloom upsample a texel wide", shaders::bloom_upsample_texel_fragment,
                             PassKind::Bloom)
                   : program("bloom upsample", shaders::bloom_upsample_fragment, PassKind::Bloom);
    if (down == 0 || up == 0) {
        return;
    }
    // The first level fits the largest side into max_mip_dimension and is at most half the
    // picture; then halves down to 4.
    const float fit = std::min(0.5F, static_cast<float>(std::max(s.max_mip_dimension, 4U)) /
                                         static_cast<float>(std::max(t_.size.x, t_.size.y)));
    // For a picture of 2048 x 1024 and a limit of 512, `fit` is 0.25 and the first level 512 x
    // 256. Halving gives 7 levels, the last 8 x 4; the next would be 4 x 2 and falls below the
    // limit of 4. The list also ends at 8 levels.
    glm::uvec2 first = glm::max(glm::uvec2(glm::vec2(t_.size) * fit), glm::uvec2(1));
    std::vector<glm::uvec2> sizes;
    for (glm::uvec2 level = first; sizes.size() < 8 && std::min(level.x, level.y) >= 4;
         level /= 2U) {
        sizes.push_back(level);
    }
    // A very small picture has no level of at least 4 texels: 6 x 6 starts at 3 x 3. It gets that
    // one level, so that the code below can rely on `n` being at least 1.
    if (sizes.empty()) {
        sizes.push_back(first);
    }
    // The textures last from frame to frame and are replaced only when a size changes, for example
    // with another `max_mip_dimension`.
    if (sizes != t_.bloom_sizes) {
        glDeleteTextures(static_cast<GLsizei>(t_.bloom_textures.size()), t_.bloom_textures.data());
        glDeleteFramebuffers(static_cast<GLsizei>(t_.bloom_framebuffers.size()),
                             t_.bloom_framebuffers.data());
        t_.bloom_textures.clear();
        t_.bloom_framebuffers.clear();
        for (glm::uvec2 level : sizes) {
            t_.bloom_textures.push_back(make_texture(GL_RGBA16F, level, GL_LINEAR));
            t_.bloom_framebuffers.push_back(make_framebuffer(t_.bloom_textures.back()));
        }
        t_.bloom_sizes = sizes;
    }
    const std::size_t n = sizes.size();
    // Weight of each level: the intensity, raised for the wide levels, cut above the high
    // pass.
    auto weight = [&](std::size_t level) {
        // `x` runs from 0 at the first level to 1 at the widest, and is 0 for a single level,
        // which avoids dividing by zero. With intensity 0.15, boost 0.7, curvature 0.95 and high
        // pass 1, `curve` is 20: the first level weighs 0.15 and the widest 0.85. With a high pass
        // of 0.5 the widest level's `pass` is 0, and so is its weight.
        const float x = n > 1 ? static_cast<float>(level) / static_cast<float>(n - 1) : 0.0F;
        const float curve = 1.0F / std::max(1.0F - s.low_frequency_boost_curvature, 1e-3F);
        const float boost = (1.0F - std::pow(1.0F - x, curve)) * s.low_frequency_boost;
        const float hp = std::max(s.high_pass_frequency, 1e-3F);
        const float pass = 1.0F - std::clamp((x - hp) / hp, 0.0F, 1.0F);
        return std::clamp((s.intensity + boost) * pass, 0.0F, 1.0F);
    };
    glDisable(GL_BLEND);
    glUseProgram(down);
    glUniform1i(at(down, "u_source"), 0);
    glUniform1i(at(down, "u_flip"), 0);
    glUniform2f(at(down, "u_threshold"), s.prefilter_threshold, s.prefilter_threshold_softness);
    for (std::size_t i = 0; i < n; ++i) {
        // The first draw reads the picture and the later ones the level before. `u_first` marks
        // that first draw for the shader, and `u_texel` is the texel size of the source, not of
        // the target.
        const GLuint source = i == 0 ? color(read) : t_.bloom_textures[i - 1];
        const glm::uvec2 source_size = i == 0 ? t_.size : sizes[i - 1];
        glBindFramebuffer(GL_FRAMEBUFFER, t_.bloom_framebuffers[i]);
        glViewport(0, 0, static_cast<GLsizei>(sizes[i].x), static_cast<GLsizei>(sizes[i].y));
        bind(0, GL_TEXTURE_2D, source);
        glUniform2fv(at(down, "u_texel"), 1, glm::value_ptr(1.0F / glm::vec2(source_size)));
        glUniform1i(at(down, "u_first"), i == 0 ? 1 : 0);
        draw_fullscreen();
    }
    glUseProgram(up);
    glUniform1i(at(up, "u_source"), 0);
    glUniform1i(at(up, "u_flip"), 0);
    glUniform2fv(at(up, "u_scale"), 1, glm::value_ptr(s.scale));
    glEnable(GL_BLEND);
    const bool conserving = s.composite == BloomComposite::EnergyConserving;
    // The blend constant carries the level's weight. For a weight of 0.25, the conserving form
    // gives 0.25 of the wider level plus 0.75 of what is there, while the additive form keeps all
    // of what is there and adds 0.25 of the wider level.
    glBlendFunc(GL_CONSTANT_COLOR, conserving ? GL_ONE_MINUS_CONSTANT_COLOR : GL_ONE);
    // From the widest level to the first, so that a level already contains the wider ones when it
    // is blended into the next. With a single level the loop does not run. The weight is that of
    // the level being read.
    for (std::size_t i = n - 1; i > 0; --i) {
        const float w = weight(i);
        glBlendColor(w, w, w, w);
        glBindFramebuffer(GL_FRAMEBUFFER, t_.bloom_framebuffers[i - 1]);
        glViewport(0, 0, static_cast<GLsizei>(sizes[i - 1].x),
                   static_cast<GLsizei>(sizes[i - 1].y));
        bind(0, GL_TEXTURE_2D, t_.bloom_textures[i]);
        glUniform2fv(at(up, "u_texel"), 1, glm::value_ptr(1.0F / glm::vec2(sizes[i])));
        draw_fullscreen();
    }
    glDisable(GL_BLEND);
    // The levels changed the viewport, so the picture's is set again for what follows.
    glViewport(0, 0, static_cast<GLsizei>(t_.size.x), static_cast<GLsizei>(t_.size.y));
    // Tone mapping lays the first level over the picture.
    glow_ = {true, t_.bloom_textures[0], weight(0), conserving};
}

// Hands the glow to a program in use that shows the picture. It does not look at `glow_.shown`, so
// the caller has to know whether bloom ran in this frame.
void ViewPasses::lay_glow(std::uint32_t program, std::uint32_t unit) const {
    bind(unit, GL_TEXTURE_2D, glow_.texture);
    glUniform1i(at(program, "u_glow"), static_cast<GLint>(unit));
    glUniform1f(at(program, "u_glow_weight"), glow_.weight);
    glUniform1i(at(program, "u_glow_conserving"), glow_.conserving ? 1 : 0);
}

void ViewPasses::custom(const Frame& frame, const CustomPass& pass, int read, int write,
                        const PassView& view) {
    // Keyed by the source and not by the pass's name: two passes with the same text share a
    // program, and edited text is linked anew. The prefix keeps these keys apart from the names of
    // the built-in passes.
    const std::string key = "custom:" + pass.fragment_glsl;
    GLuint p = 0;
    if (auto found = programs_.find(key); found != programs_.end()) {
        p = found->second.name;
    } else {
        Program made;
        auto linked = link_program(shaders::fullscreen_vertex,
                                   shaders::custom_pass_fragment(pass.fragment_glsl));
        if (linked) {
            made.name = *linked;
        } else {
            made.failed = true;
            report_(RenderErrorKind::Validation,
                    fmt::format("the pass \"{}\" is left out: {}", pass.name, linked.error()));
        }
        programs_.emplace(key, made);
        p = made.name;
    }
    // A pass that failed to link still has to deliver a picture in `write`. The report came with
    // the first attempt, so later frames copy without a message.
    if (p == 0) {
        copy(read, write);
        return;
    }
    begin_pair_pass(p, read, write,
                    {{"u_depth_texture", GL_TEXTURE_2D, t_.depth},
                     {"u_normal_texture", GL_TEXTURE_2D, t_.normals}});
    // The shader receives the full array in each case: values the pass does not give are zero, and
    // values past `max_custom_pass_values` are dropped.
    std::array<glm::vec4, max_custom_pass_values> values{};
    std::copy_n(pass.values.begin(), std::min(pass.values.size(), values.size()), values.begin());
    glUniform4fv(at(p, "u_values"), static_cast<GLsizei>(values.size()), glm::value_ptr(values[0]));
    glUniform1f(at(p, "u_near"), view.near_plane);
    glUniform1f(at(p, "u_far"), view.far_plane);
    glUniformMatrix4fv(at(p, "u_projection"), 1, GL_FALSE, glm::value_ptr(view.projection));
    glUniform2fv(at(p, "u_texel"), 1, glm::value_ptr(1.0F / glm::vec2(t_.size)));
    glUniform1f(at(p, "u_time"), frame.time_seconds);
    draw_offscreen(p);
}

// Runs the plan's steps in order, each reading the slot an earlier one left the picture in. It
// expects `prepare` to have been called with the same plan. The settings are dereferenced without
// a test, so a plan must hold a step only when its effect is set.
void ViewPasses::run_steps(const Frame& frame, const FramePlan& plan, const PassView& view) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, static_cast<GLsizei>(t_.size.x), static_cast<GLsizei>(t_.size.y));
    const ViewEffects& effects = frame.camera.effects;
    for (const PassStep& step : plan.steps) {
        // Set again for each step, so that a step drawing at another size cannot hand its viewport
        // to the next one.
        glViewport(0, 0, static_cast<GLsizei>(t_.size.x), static_cast<GLsizei>(t_.size.y));
        timer_.begin(pass_name(step.kind));
        switch (step.kind) {
            case PassKind::AerialPerspective:
                // Drawn in the lit pass, never a step.
                break;
            case PassKind::Custom:
                custom(frame, effects.custom_passes[step.custom], step.read, step.write, view);
                break;
            case PassKind::Bloom:
                bloom(*effects.bloom, step.read);
                break;
            case PassKind::Reflections:
                reflections(*effects.ssr, step.read, view);
                break;
            case PassKind::VolumetricFog:
                volumetric(frame, step.read, step.write, view);
                break;
            case PassKind::TemporalAntiAliasing:
                temporal(frame, step.read, step.write, view);
                break;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the factor for this view's exposure, from measurements made in earlier frames, and
// starts a new measurement when none is under way. The result is never waited for, so the exposure
// trails the picture by a few frames. The correction is in stops: 1 doubles the brightness and -1
// halves it.
float ViewPasses::auto_exposure_scale(const Frame& frame, const FramePlan& plan,
                                      const PassView& view) {
    if (!plan.auto_exposure) {
        return 1.0F;
    }
    const AutoExposure& s = *frame.camera.effects.auto_exposure;
    glUseProgram(0);
    auto linked = programs_.find("histogram");
    if (linked == programs_.end()) {
        Program made;
        auto compute = link_compute(shaders::histogram_compute);
        if (compute) {
            made.name = *compute;
        } else {
            made.failed = true;
            report_(RenderErrorKind::Validation,
                    fmt::format("automatic exposure is left out: {}", compute.error()));
        }
        linked = programs_.emplace("histogram", made).first;
    }
    const GLuint p = linked->second.name;
    ViewState& state = views_[view.key];
    // Without the program nothing new is measured, and the view stays at the correction it has.
    if (p == 0) {
        return std::exp2(state.correction);
    }
    // Time gathers until a measurement is used. If the GPU needs three frames of 0.016 s, the
    // adaptation then covers 0.048 s, so its speed does not depend on how late the results arrive.
    state.unadapted_seconds += frame.delta_seconds;
    // Comes before the test of the fence: a measurement that has just finished is used and frees
    // the fence, so a new one can start in this same call.
    adapt_to_measure(state, s);
    if (state.measured != nullptr) {
        // The picture before is still being measured: this one is not.
        return std::exp2(state.correction);
    }
    const std::array<std::uint32_t, exposure_histogram_bins> zero{};
    // The counts have to start from zero for each measurement. Clearing the buffer here is
    // possible because its last counts have been read by now: a measurement still under way has
    // returned above.
    if (state.histogram == 0) {
        glGenBuffers(1, &state.histogram);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, state.histogram);
        glBufferData(GL_SHADER_STORAGE_BUFFER, sizeof zero, zero.data(), GL_DYNAMIC_READ);
    } else {
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, state.histogram);
        glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof zero, zero.data());
    }
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 8, state.histogram);
    glUseProgram(p);
    bind(0, GL_TEXTURE_2D, color(plan.final_texture));
    glUniform1i(at(p, "u_color"), 0);
    // The picture as tone mapping shows it, with bloom's glow.
    bind(1, GL_TEXTURE_2D, glow_.texture);
    glUniform1i(at(p, "u_glow"), 1);
    glUniform1f(at(p, "u_glow_weight"), glow_.shown ? glow_.weight : 0.0F);
    glUniform1i(at(p, "u_glow_conserving"), glow_.conserving ? 1 : 0);
    glUniform1f(at(p, "u_min_ev"), s.min_ev);
    glUniform1f(at(p, "u_max_ev"), s.max_ev);
    // Covers half the picture's width and height in groups of 16, rounded up: 1920 x 1080 becomes
    // 960 x 540 and takes 60 x 34 groups.
    glDispatchCompute((t_.size.x / 2 + 15) / 16, (t_.size.y / 2 + 15) / 16, 1);
    // Makes the shader's counts visible to the `glGetBufferSubData` in `adapt_to_measure`. The
    // fence comes after the dispatch, so its signal means that the counts are complete.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    state.measured = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    return std::exp2(state.correction);
}

// Takes over a finished measurement, if there is one. It asks for the fence's state without
// waiting, and leaves the elapsed time untouched while the GPU is still at work.
void ViewPasses::adapt_to_measure(ViewState& state, const AutoExposure& settings) {
    if (state.measured == nullptr) {
        return;
    }
    GLint status = GL_UNSIGNALED;
    glGetSynciv(state.measured, GL_SYNC_STATUS, 1, nullptr, &status);
    if (status != GL_SIGNALED) {
        return;
    }
    // A null fence means that no measurement is under way, which lets `auto_exposure_scale` start
    // the next one.
    glDeleteSync(state.measured);
    state.measured = nullptr;
    std::array<std::uint32_t, exposure_histogram_bins> bins{};
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, state.histogram);
    glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof bins, bins.data());
    const float measured = measured_ev(bins, settings);
    state.correction = adapt_correction(state.correction, target_correction(measured, settings),
                                        state.unadapted_seconds, settings);
    // The time has been spent on this step; the next measurement counts from here.
    state.unadapted_seconds = 0.0F;
}

// Draws the sky into a cube map for reflections, when the sky-view table or the size has changed.
// The table must have been drawn before. The viewport is left at the probe's size.
void ViewPasses::draw_sky_probe(const Frame& frame, std::uint32_t size) {
    const GLuint p = program("sky probe", shaders::sky_probe_fragment);
    if (p == 0 || sky_view_ == 0) {
        return;
    }
    size = std::clamp(size, 8U, 1024U);
    // The probe shows the sky-view table: drawn again when that was.
    if (probe_size_ == size && probe_version_ == sky_view_version_) {
        return;
    }
    timer_.begin("sky probe");
    // Recorded together with the size below, so that the test above skips the draw until one of
    // them changes.
    probe_version_ = sky_view_version_;
    if (probe_size_ != size) {
        glDeleteTextures(1, &probe_);
        // A full chain down to one texel: 256 gives 8 + 1 = 9 levels. For 100 the logarithm of
        // 6.64 is cut to 6, which makes 7 levels: 100, 50, 25, 12, 6, 3 and 1.
        probe_levels_ = static_cast<std::uint32_t>(std::log2(static_cast<float>(size))) + 1;
        glGenTextures(1, &probe_);
        glBindTexture(GL_TEXTURE_CUBE_MAP, probe_);
        glTexStorage2D(GL_TEXTURE_CUBE_MAP, static_cast<GLsizei>(probe_levels_), GL_RGBA16F,
                       static_cast<GLsizei>(size), static_cast<GLsizei>(size));
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        probe_size_ = size;
    }
    // Each face's direction and the directions of its texture axes.
    struct Face {
        // `right` and `up` follow the growing texture coordinates of GL's cube map layout. On the
        // four side faces the second coordinate runs downwards, so their `up` is (0, -1, 0).
        // Changing a sign mirrors that face and breaks the seams.
        glm::vec3 forward, right, up;
    };
    static constexpr Face faces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    };
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(p);
    set_atmosphere(p, frame);
    glUniform1i(at(p, "u_flip"), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, table_framebuffer_);
    glViewport(0, 0, static_cast<GLsizei>(size), static_cast<GLsizei>(size));
    for (GLenum f = 0; f < 6; ++f) {
        // The table above is in the order of GL's face constants, which follow one another from
        // positive X on.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, probe_, 0);
        glUniform3fv(at(p, "u_forward"), 1, glm::value_ptr(faces[f].forward));
        glUniform3fv(at(p, "u_right"), 1, glm::value_ptr(faces[f].right));
        glUniform3fv(at(p, "u_up"), 1, glm::value_ptr(faces[f].up));
        draw_fullscreen();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The mip chain stands in for roughness: wider levels for rougher surfaces.
    glBindTexture(GL_TEXTURE_CUBE_MAP, probe_);
    // Only the largest level was drawn, so the others are made from it after all six faces are
    // done.
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
}

// Marches through the fog at half size, then lays the result over the picture at full size. The
// two passes are timed apart. The first writes the fog and a depth beside it, which the composite
// reads along with the full-size depth.
void ViewPasses::volumetric(const Frame& frame, int read, int write, const PassView& view) {
    // The shader's arrays hold four volumes; further ones are left out in the frame's order. A
    // single volume takes a program of its own.
    const int volumes = static_cast<int>(std::min<std::size_t>(frame.fog_volumes.size(), 4));
    const GLuint p =
        volumes == 1 ? program("volumetric fog through one box",
                               shaders::volumetric_fog_one_box_fragment, PassKind::VolumetricFog)
                     : program("volumetric fog", shaders::volumetric_fog_march_fragment,
                               PassKind::VolumetricFog);
    const GLuint mix = program("volumetric fog composite",
                               shaders::volumetric_fog_composite_fragment, PassKind::VolumetricFog);
    // Without a fog volume there is no fog to lay over the picture.
    if (p == 0 || mix == 0 || volumes == 0) {
        copy(read, write);
        return;
    }
    // Rounded up, so that an odd last row or column is covered: 1081 pixels give 541.
    const glm::uvec2 half = glm::max((t_.size + 1U) / 2U, glm::uvec2(1));
    if (t_.fog == 0 || t_.fog_size != half) {
        glDeleteTextures(1, &t_.fog);
        glDeleteTextures(1, &t_.fog_depth);
        glDeleteFramebuffers(1, &t_.fog_framebuffer);
        t_.fog = make_texture(GL_RGBA16F, half, GL_LINEAR);
        t_.fog_depth = make_texture(GL_R32F, half, GL_NEAREST);
        t_.fog_framebuffer = make_framebuffer(t_.fog);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, t_.fog_depth,
                               0);
        const GLenum outputs[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, outputs);
        t_.fog_size = half;
    }
    const VolumetricFog& s = *frame.camera.effects.volumetric_fog;
    glBindFramebuffer(GL_FRAMEBUFFER, t_.fog_framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(half.x), static_cast<GLsizei>(half.y));
    glUseProgram(p);
    bind(0, GL_TEXTURE_2D, t_.depth);
    glUniform1i(at(p, "u_depth"), 0);
    const glm::mat4 inverse = glm::inverse(view.view_projection);
    glUniformMatrix4fv(at(p, "u_inverse_view_proj"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(at(p, "u_camera_pos"), 1, glm::value_ptr(view.camera_position));
    glUniform1f(at(p, "u_near"), view.near_plane);
    glUniform1f(at(p, "u_far"), view.far_plane);
    glUniform1i(at(p, "u_steps"), static_cast<GLint>(std::clamp(s.step_count, 1U, 256U)));
    // The march start moves by a share of a step each frame (golden-ratio sequence).
    const float jitter = s.jitter * std::fmod(static_cast<float>(view.frame) * 0.618034F, 1.0F);
    // With a jitter of 1, frames 1, 2 and 3 start at about 0.618, 0.236 and 0.854 of a step.
    // Successive frames thus sample different depths, which the temporal pass can blend together.
    glUniform1f(at(p, "u_jitter"), jitter);
    const glm::vec3 ambient = s.ambient_color * s.ambient_intensity;
    glUniform3fv(at(p, "u_ambient"), 1, glm::value_ptr(ambient));
    glUniform1f(at(p, "u_exposure"), view.exposure);
    std::array<glm::mat4, 4> boxes{};
    std::array<glm::vec4, 4> media{};
    std::array<glm::vec3, 4> colors{};
    std::array<glm::vec3, 4> tints{};
    // Fills the slots in use; the rest stay zero and `u_volume_count` keeps the shader from them.
    // Tint and intensity are multiplied here, as they are for the lights.
    for (int i = 0; i < volumes; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const FogVolume& v = frame.fog_volumes[u].volume;
        boxes[u] = frame.fog_volumes[u].world_to_box;
        media[u] = {v.density_factor, v.absorption, v.scattering, v.scattering_asymmetry};
        colors[u] = v.fog_color;
        tints[u] = v.light_tint * v.light_intensity;
    }
    glUniform1i(at(p, "u_volume_count"), volumes);
    glUniformMatrix4fv(at(p, "u_world_to_box"), 4, GL_FALSE, glm::value_ptr(boxes[0]));
    glUniform4fv(at(p, "u_medium"), 4, glm::value_ptr(media[0]));
    glUniform3fv(at(p, "u_fog_color"), 4, glm::value_ptr(colors[0]));
    glUniform3fv(at(p, "u_light_tint"), 4, glm::value_ptr(tints[0]));
    // Only lights marked as volumetric shine into the fog. They are dimmed for the camera's height
    // once, and not for each point along the march.
    set_lights(
        p, through_air(
               air_lights(frame, [](const DirectionalLight& light) { return light.volumetric; }),
               frame, view.camera_position.y));
    draw_offscreen(p);
    glViewport(0, 0, static_cast<GLsizei>(t_.size.x), static_cast<GLsizei>(t_.size.y));
    timer_.begin("volumetric fog composite");
    begin_pair_pass(mix, read, write,
                    {{"u_depth", GL_TEXTURE_2D, t_.depth},
                     {"u_fog", GL_TEXTURE_2D, t_.fog},
                     {"u_fog_depth", GL_TEXTURE_2D, t_.fog_depth}});
    glUniform1f(at(mix, "u_near"), view.near_plane);
    glUniform1f(at(mix, "u_far"), view.far_plane);
    // Unit 0 is the picture, which is read unfiltered here. The fog on unit 2 keeps its own linear
    // filter.
    glBindSampler(0, nearest_);
    draw_offscreen(mix);
    // A sampler stays on its unit until it is taken off. Left there, it would also override the
    // linear filter for later passes that read from unit 0, such as bloom.
    glBindSampler(0, 0);
}

// Blends the picture with what this view showed before. The result is drawn into one of the view's
// two history textures and that texture becomes the slot `write`, which saves a copy into the
// pair.
void ViewPasses::temporal(const Frame& frame, int read, int write, const PassView& view) {
    const GLuint p =
        program("temporal anti-aliasing", shaders::taa_fragment, PassKind::TemporalAntiAliasing);
    if (p == 0) {
        copy(read, write);
        return;
    }
    ViewState& state = views_[view.key];
    // Made on first use and again when the size changes. A new texture holds nothing to blend
    // with, so the history is marked invalid.
    if (state.history_textures[0] == 0 || state.history.size != t_.size) {
        glDeleteTextures(2, state.history_textures.data());
        glDeleteFramebuffers(1, &state.history_framebuffer);
        for (std::uint32_t& texture : state.history_textures) {
            texture = make_texture(GL_RGBA16F, t_.size, GL_LINEAR);
        }
        glGenFramebuffers(1, &state.history_framebuffer);
        state.history.valid = false;
    }
    const bool usable =
        taa_history_usable(state.history, t_.size, frame.camera.effects.taa->reset, view.frame);
    // The two textures take turns, 0 and 1: the last one drawn is read while the other is written.
    const int next = 1 - state.last_history;
    glBindFramebuffer(GL_FRAMEBUFFER, state.history_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           state.history_textures[static_cast<std::size_t>(next)], 0);
    const GLenum both[] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, both);
    glUseProgram(p);
    const PassInput inputs[] = {
        {"u_source", GL_TEXTURE_2D, color(read)},
        {"u_history", GL_TEXTURE_2D,
         state.history_textures[static_cast<std::size_t>(state.last_history)]},
        {"u_depth", GL_TEXTURE_2D, t_.depth}};
    GLint unit = 0;
    for (const PassInput& input : inputs) {
        bind(static_cast<GLenum>(unit), input.target, input.texture);
        glUniform1i(at(p, input.uniform), unit);
        ++unit;
    }
    // The world point's own division cancels in the previous frame's: one matrix serves.
    const glm::mat4 reprojection(glm::dmat4(state.history.view_projection) *
                                 glm::inverse(glm::dmat4(view.view_projection)));
    // Takes a position in this frame's clip space to the world and on into the previous frame's.
    // The product is made in double and narrowed afterwards, because rounding in the inverse would
    // show as a drift of the history.
    glUniformMatrix4fv(at(p, "u_reprojection"), 1, GL_FALSE, glm::value_ptr(reprojection));
    glUniform1i(at(p, "u_use_history"), usable ? 1 : 0);
    glBindSampler(0, nearest_);
    draw_offscreen(p);
    glBindSampler(0, 0);
    // The history drawn is this frame's picture: the steps after and tone mapping read it there.
    picture_[static_cast<std::size_t>(write)] =
        state.history_textures[static_cast<std::size_t>(next)];
    // What this frame shows is the next one's history.
    state.last_history = next;
    // Kept with the view and not with the targets, so it outlasts a change of targets. The matrix
    // has to be the one this picture was drawn with, since the next frame reprojects with it.
    state.history = {true, t_.size, view.view_projection, view.frame};
}

// The offset depends on the frame number alone, so calls within a frame agree. Without temporal
// anti-aliasing it is zero, since nothing would average the shifted frames and the picture would
// shake.
glm::vec2 ViewPasses::jitter(const Camera& camera, const PassView& view) const {
    if (!camera.effects.taa) {
        return glm::vec2(0.0F);
    }
    return taa_jitter(view.frame);
}

}  // namespace engine::render
