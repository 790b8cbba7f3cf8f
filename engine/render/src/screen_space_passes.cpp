// The screen-space effects of a view: ambient occlusion and contact shadows between the laid
// depth and the lit pass, reflections after it. Each is worked out at a lower resolution (half,
// a quarter for the reflections' trace) and brought back to full resolution along the surfaces
// (screen_space_shaders.hpp).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "gl_program.hpp"
#include "pass_timer.hpp"
#include "screen_space_shaders.hpp"
#include "view_gl.hpp"
#include "view_passes.hpp"

namespace engine::render {

namespace {

constexpr std::uint32_t max_contact_lights = 4;
// The occlusion of a point counts what closes in within this distance (metres).
constexpr float occlusion_radius = 0.5F;

int occlusion_samples(SsaoQuality quality) {
    static constexpr int by_quality[] = {4, 8, 16, 32};
    return by_quality[static_cast<int>(quality) & 3];
}

// Points spread over the hemisphere, denser near the centre and nearer the point there, as
// directions in the tangent frame (z along the normal) times their distance.
std::vector<glm::vec3> occlusion_kernel(int samples) {
    std::vector<glm::vec3> kernel;
    for (int i = 0; i < samples; ++i) {
        const float k = (static_cast<float>(i) + 0.5F) / static_cast<float>(samples);
        const float phi = static_cast<float>(i) * 2.39996323F;
        const float sin_theta = std::sqrt(k);
        const float scale = occlusion_radius * (0.2F + 0.8F * k * k);
        kernel.push_back(
            glm::vec3(std::cos(phi) * sin_theta, std::sin(phi) * sin_theta, std::sqrt(1.0F - k)) *
            scale);
    }
    return kernel;
}

// The perspective projection's terms that the shaders' `lens` reads.
void set_lens(GLuint p, const glm::mat4& projection) {
    glUniform4f(at(p, "u_lens"), projection[0][0], projection[1][1], projection[2][0],
                projection[2][1]);
    glUniform2f(at(p, "u_depth_terms"), projection[2][2], projection[3][2]);
}

void draw_into(GLuint framebuffer, glm::uvec2 size) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
}

// Occlusion, contact shadows and the reflections' trace leave out the texels that have nothing
// to work out (nothing drawn there, or a surface that does not reflect), which keep the value
// they are cleared to: the software rasteriser skips a block of them whole. The occlusion's
// smoothing and the packing write every texel.
void clear_to(glm::vec4 value) {
    glClearBufferfv(GL_COLOR, 0, glm::value_ptr(value));
}

}  // namespace

void ViewPasses::begin_half_pass(std::uint32_t p, std::uint32_t framebuffer, const PassView& view) {
    draw_into(framebuffer, t_.screen.half);
    glUseProgram(p);
    bind(0, GL_TEXTURE_2D, t_.depth);
    glUniform1i(at(p, "u_depth"), 0);
    set_lens(p, view.projection);
}

std::uint32_t ViewPasses::occlusion_program(SsaoQuality quality) {
    const std::string count = std::to_string(occlusion_samples(quality));
    return program("ambient occlusion " + count, "#version 430 core\n#define OCCLUSION_SAMPLES " +
                                                     count + "\n" + shaders::occlusion_fragment);
}

ViewPasses::ScreenShading ViewPasses::prepare_screen_shading(const FramePlan& plan,
                                                             const ViewEffects& effects) {
    shading_ = {};
    const bool contact = plan.contact_shadows && effects.contact_shadows &&
                         program("contact shadows", shaders::contact_shadows_fragment) != 0;
    // With contact shadows, the lit pass reads them beside the occlusion.
    const bool occlusion =
        plan.ambient_occlusion && effects.ssao && occlusion_program(effects.ssao->quality) != 0 &&
        (contact ? program("ambient occlusion smoothing with contact shadows",
                           shaders::occlusion_smooth_contact_fragment)
                 : program("ambient occlusion smoothing", shaders::occlusion_smooth_fragment)) != 0;
    // Both read the laid depth itself and keep the texels' distances for the lit pass, which
    // reads them packed.
    if ((!occlusion && !contact) ||
        program("screen shading packing", shaders::screen_pack_fragment) == 0) {
        return shading_;
    }
    make_screen_space_targets(t_.screen, t_.size);
    shading_.occlusion =
        !occlusion ? 0 : (contact ? t_.screen.occlusion_with_contact : t_.screen.occlusion);
    shading_.contact_shadows = contact ? t_.screen.contact : 0;
    shading_.packed = t_.screen.packed;
    return shading_;
}

void ViewPasses::draw_screen_shading(const Frame& frame, const PassView& view,
                                     std::span<const int> contact_lights,
                                     std::span<const glm::vec3> directions) {
    const ViewEffects& effects = frame.camera.effects;
    if (shading_.occlusion == 0 && shading_.contact_shadows == 0) {
        return;
    }
    timer_.begin("laid depth copy");
    if (t_.ms_framebuffer != 0 && !shades_pixels_once()) {
        // Multisampled, the laid depth is copied out first (one sample of each pixel); shading
        // each pixel once, it is laid single-sampled anyway.
        const auto w = static_cast<GLint>(t_.size.x);
        const auto h = static_cast<GLint>(t_.size.y);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t_.ms_framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t_.lit);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Contact shadows first: the occlusion's smoothing carries them for the lit pass.
    if (shading_.contact_shadows != 0) {
        draw_contact_shadows(*effects.contact_shadows, view, contact_lights, directions);
    }
    if (shading_.occlusion != 0) {
        draw_occlusion(*effects.ssao, view);
    }
    timer_.begin("screen shading packing");
    const GLuint pack = program("screen shading packing", shaders::screen_pack_fragment);
    draw_into(t_.screen.framebuffers[5], t_.screen.half);
    glUseProgram(pack);
    bind(0, GL_TEXTURE_2D, shading_.occlusion != 0 ? shading_.occlusion : shading_.contact_shadows);
    glUniform1i(at(pack, "u_source"), 0);
    draw_offscreen(pack);
    glBindFramebuffer(GL_FRAMEBUFFER, lit_framebuffer());
    glViewport(0, 0, static_cast<GLsizei>(t_.size.x), static_cast<GLsizei>(t_.size.y));
    glEnable(GL_DEPTH_TEST);
}

void ViewPasses::draw_occlusion(const ScreenSpaceAmbientOcclusion& ssao, const PassView& view) {
    const ScreenSpaceTargets& s = t_.screen;
    timer_.begin("ambient occlusion");
    const int samples = occlusion_samples(ssao.quality);
    const GLuint p = occlusion_program(ssao.quality);
    begin_half_pass(p, s.framebuffers[0], view);
    // Where nothing was drawn: open, far away.
    clear_to(glm::vec4(1.0F, 1e30F, 0.0F, 0.0F));
    const std::vector<glm::vec3> kernel = occlusion_kernel(samples);
    glUniform3fv(at(p, "u_kernel"), samples, glm::value_ptr(kernel[0]));
    glUniform1f(at(p, "u_radius"), occlusion_radius);
    glUniform1f(at(p, "u_thickness"), ssao.constant_object_thickness);
    draw_offscreen(p);
    timer_.begin("ambient occlusion smoothing");
    // One pass over each 2 x 2 block, which carries the contact shadows where they are drawn.
    const bool carrying = shading_.contact_shadows != 0;
    const GLuint q =
        carrying ? program("ambient occlusion smoothing with contact shadows",
                           shaders::occlusion_smooth_contact_fragment)
                 : program("ambient occlusion smoothing", shaders::occlusion_smooth_fragment);
    draw_into(carrying ? s.framebuffers[4] : s.framebuffers[1], s.half);
    glUseProgram(q);
    bind(0, GL_TEXTURE_2D, s.raw_occlusion);
    bind(1, GL_TEXTURE_2D, s.contact);
    glUniform1i(at(q, "u_source"), 0);
    glUniform1i(at(q, "u_contact"), 1);
    draw_offscreen(q);
}

void ViewPasses::draw_contact_shadows(const ContactShadows& c, const PassView& view,
                                      std::span<const int> contact_lights,
                                      std::span<const glm::vec3> directions) {
    timer_.begin("contact shadows");
    const GLuint p = program("contact shadows", shaders::contact_shadows_fragment);
    const glm::mat3 turn(view.view);
    const std::uint32_t steps = std::clamp(c.linear_steps, 1U, 64U);
    std::array<glm::vec3, max_contact_lights> step{};
    // Light i's bit: 2^i.
    std::array<GLfloat, max_contact_lights> bit{};
    GLint lights = 0;
    const std::size_t count =
        std::min<std::size_t>({contact_lights.size(), directions.size(), max_contact_lights});
    for (std::size_t i = 0; i < count; ++i) {
        if (contact_lights[i] == 0) {
            continue;
        }
        const glm::vec3 towards = -glm::normalize(directions[i]);
        step[static_cast<std::size_t>(lights)] =
            turn * towards * (c.length / static_cast<float>(steps));
        bit[static_cast<std::size_t>(lights)] = static_cast<GLfloat>(1U << i);
        ++lights;
    }
    begin_half_pass(p, t_.screen.framebuffers[2], view);
    // Where nothing was drawn: every light's bit set, nothing in front.
    clear_to(glm::vec4(1.0F, 1e30F, 15.0F, 0.0F));
    glUniformMatrix4fv(at(p, "u_projection"), 1, GL_FALSE, glm::value_ptr(view.projection));
    glUniform1i(at(p, "u_lights"), lights);
    glUniform3fv(at(p, "u_step"), static_cast<GLsizei>(max_contact_lights),
                 glm::value_ptr(step[0]));
    glUniform1fv(at(p, "u_bit"), static_cast<GLsizei>(max_contact_lights), bit.data());
    glUniform1i(at(p, "u_steps"), static_cast<GLint>(steps));
    glUniform1f(at(p, "u_thickness"), c.thickness);
    draw_offscreen(p);
}

void ViewPasses::reflections(const ScreenSpaceReflections& settings, int picture,
                             const PassView& view) {
    const GLuint trace =
        program("reflections trace", shaders::reflections_trace_fragment, PassKind::Reflections);
    if (trace == 0 || reflections_composite() == 0) {
        return;
    }
    make_screen_space_targets(t_.screen, t_.size);
    const ScreenSpaceTargets& s = t_.screen;
    draw_into(s.framebuffers[3], s.quarter);
    clear_to(glm::vec4(0.0F));
    glUseProgram(trace);
    bind(0, GL_TEXTURE_2D, t_.pair[picture]);
    bind(1, GL_TEXTURE_2D, t_.depth);
    bind(2, GL_TEXTURE_2D, t_.normals);
    glUniform1i(at(trace, "u_source"), 0);
    glUniform1i(at(trace, "u_depth"), 1);
    glUniform1i(at(trace, "u_normals"), 2);
    set_lens(trace, view.projection);
    glUniformMatrix4fv(at(trace, "u_projection"), 1, GL_FALSE, glm::value_ptr(view.projection));
    glUniformMatrix4fv(at(trace, "u_view"), 1, GL_FALSE, glm::value_ptr(view.view));
    glUniform2fv(at(trace, "u_min_roughness"), 1,
                 glm::value_ptr(settings.min_perceptual_roughness));
    glUniform2fv(at(trace, "u_max_roughness"), 1,
                 glm::value_ptr(settings.max_perceptual_roughness));
    glUniform1f(at(trace, "u_thickness"), settings.thickness);
    // Steps grow along the ray with the exponent.
    const std::uint32_t steps = std::clamp(settings.linear_steps, 1U, 256U);
    const float exponent = std::max(settings.linear_march_exponent, 0.1F);
    std::array<float, 256> march{};
    for (std::uint32_t i = 0; i < steps; ++i) {
        march[i] = std::pow(static_cast<float>(i + 1) / static_cast<float>(steps), exponent);
    }
    glUniform1i(at(trace, "u_steps"), static_cast<GLint>(steps));
    glUniform1fv(at(trace, "u_march"), static_cast<GLsizei>(steps), march.data());
    glUniform2fv(at(trace, "u_edge_fadeout"), 1, glm::value_ptr(settings.edge_fadeout));
    glUniform1i(at(trace, "u_bisections"),
                static_cast<GLint>(std::min(settings.bisection_steps, 16U)));
    glUniform1i(at(trace, "u_secant"), settings.use_secant ? 1 : 0);
    draw_offscreen(trace);
    timer_.begin("reflections composite");
    lay_reflections(settings, picture, view);
}

void ViewPasses::bind_reflections(std::uint32_t p, const ScreenSpaceReflections& settings,
                                  const PassView& view, std::uint32_t first_unit) {
    bind(first_unit, GL_TEXTURE_2D, t_.normals);
    bind(first_unit + 1, GL_TEXTURE_2D, t_.screen.reflections);
    glUniform1i(at(p, "u_normals"), static_cast<GLint>(first_unit));
    glUniform1i(at(p, "u_traced"), static_cast<GLint>(first_unit + 1));
    set_lens(p, view.projection);
    glUniformMatrix4fv(at(p, "u_view"), 1, GL_FALSE, glm::value_ptr(view.view));
    glUniform2fv(at(p, "u_max_roughness"), 1, glm::value_ptr(settings.max_perceptual_roughness));
}

std::uint32_t ViewPasses::reflections_composite() {
    const GLuint blocks =
        program("reflected blocks", shaders::reflections_blocks_fragment, PassKind::Reflections);
    const GLuint p = linked("reflections", PassKind::Reflections, [] {
        return link_program(shaders::reflections_blocks_vertex, shaders::reflections_fragment);
    });
    return blocks != 0 ? p : 0;
}

void ViewPasses::lay_reflections(const ScreenSpaceReflections& settings, int picture,
                                 const PassView& view) {
    const ScreenSpaceTargets& s = t_.screen;
    const GLuint blocks =
        program("reflected blocks", shaders::reflections_blocks_fragment, PassKind::Reflections);
    const GLuint p = reflections_composite();
    draw_into(s.framebuffers[6], s.blocks);
    glUseProgram(blocks);
    bind(0, GL_TEXTURE_2D, s.reflections);
    glUniform1i(at(blocks, "u_traced"), 0);
    draw_offscreen(blocks);
    // The blocks are read by the vertex stage, which the software rasteriser runs as the draw is
    // made, ahead of the drawing queued before: it waits for that here.
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT);
    // Added to the picture in place, over the blocks they reach: the pixels that reflect nothing
    // are neither read nor written. No unit may hold the picture while it is drawn into.
    draw_into(t_.pair_framebuffer[picture], s.blocks * reflection_block);
    glUseProgram(p);
    bind(0, GL_TEXTURE_2D, t_.depth);
    glUniform1i(at(p, "u_depth"), 0);
    bind_reflections(p, settings, view, 1);
    bind(3, GL_TEXTURE_2D, s.reflected_blocks);
    glUniform1i(at(p, "u_blocks"), 3);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    glPointSize(static_cast<float>(reflection_block));
    glBindVertexArray(vao_);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(s.blocks.x * s.blocks.y));
    glPointSize(1.0F);
    glDisable(GL_BLEND);
    glViewport(0, 0, static_cast<GLsizei>(t_.size.x), static_cast<GLsizei>(t_.size.y));
}

}  // namespace engine::render
