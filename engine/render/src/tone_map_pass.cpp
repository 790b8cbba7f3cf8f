// Tone mapping: the final picture of the lit pass and the post steps into the camera's
// target, with bloom's glow laid over it, automatic exposure and colour grading on the way.
#include <optional>
#include <string>

#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

// Picks the program variant for this camera, sets its uniforms and draws one triangle over the
// output. The depth test is left off and the program in use.
void Renderer::Impl::tone_map(FrameState& f) {
    // Tone mapping into the output; render targets are written top row first, like images.
    timer->begin("tone mapping");
    glBindFramebuffer(GL_FRAMEBUFFER, f.out.framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(f.out.width), static_cast<GLsizei>(f.out.height));
    glDisable(GL_DEPTH_TEST);
    // With bloom its glow is laid over the picture on the way.
    const std::optional<ColorGrading>& graded = f.camera.effects.color_grading;
    std::uint8_t powered = 0;
    if (graded) {
        const ColorGradingSection* sections[] = {&graded->shadows, &graded->midtones,
                                                 &graded->highlights};
        for (int i = 0; i < 3; ++i) {
            // A contrast and gamma of 1 leave a colour as it is, so such a section can do without
            // the power. With only midtones and highlights changed, bits 1 and 2 are set and
            // powered is 6.
            if (sections[i]->contrast != 1.0F || sections[i]->gamma != 1.0F) {
                powered = static_cast<std::uint8_t>(powered | 1U << i);
            }
        }
    }
    const ToneMapVariant variant{.curve = f.camera.tonemapping,
                                 .grading = graded.has_value(),
                                 .turns_hue = graded && graded->global.hue != 0,
                                 .powered_sections = powered,
                                 .glow = passes->glows(),
                                 .keeps_uncovered = f.camera.clear == ClearColorConfig::None};
    std::string link_error;
    // On a failed link this is the plain program. The message is filled only on the first try of a
    // variant, so the report is not repeated each frame.
    const GLuint tp = tone_maps->program(variant, &link_error);
    if (!link_error.empty()) {
        report(RenderErrorKind::Validation,
               fmt::format("tone mapping is left plain: {}", link_error));
    }
    glUseProgram(tp);
    // Comes after glUseProgram, since glUniform calls act on the program in use. The glow is given
    // unit 1, because the picture takes unit 0 below.
    if (variant.glow) {
        passes->lay_glow(tp, 1);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, passes->color(f.plan.final_texture));
    glUniform1i(glGetUniformLocation(tp, "u_color"), 0);
    glUniform1f(glGetUniformLocation(tp, "u_exposure_scale"), f.exposure_scale);
    // A uniform the program lacks has location -1, which glUniform ignores, so these calls do no
    // harm when the plain program stands in for a graded variant.
    if (const auto& grading = f.camera.effects.color_grading) {
        const ColorGradingGlobal& g = grading->global;
        glUniform4f(glGetUniformLocation(tp, "u_grade_global"), g.exposure, g.temperature, g.tint,
                    g.hue);
        glUniform1f(glGetUniformLocation(tp, "u_post_saturation"), g.post_saturation);
        glUniform2fv(glGetUniformLocation(tp, "u_midtones"), 1, glm::value_ptr(g.midtones_range));
        const ColorGradingSection* sections[] = {&grading->shadows, &grading->midtones,
                                                 &grading->highlights};
        // Four values of a section fill one vec4 and the fifth, lift, goes into an array of its
        // own. The upload reads 12 floats from packed[0] on, so the order here must match the one
        // the shader reads.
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
    // The sky pass sets its own u_flip to 0, so rows are turned over here, and only when the
    // output is a texture.
    glUniform1i(glGetUniformLocation(tp, "u_flip"), f.to_texture ? 1 : 0);
    glUniform4fv(glGetUniformLocation(tp, "u_clear"), 1, glm::value_ptr(f.camera.clear_color));
    // The triangle has no vertex arrays, but the core profile still needs a vertex array object
    // bound to draw.
    glBindVertexArray(empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

}  // namespace engine::render
