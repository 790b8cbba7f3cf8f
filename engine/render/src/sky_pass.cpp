// The sky: the planet's air (its tables and the sky probe, before the lit pass reads them) or
// the camera's own gradient, behind what the lit pass laid.
#include <glm/gtc/type_ptr.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

// The probe comes after the tables and only for a camera with an environment map, whose size it
// takes.
void Renderer::Impl::update_air(FrameState& f) {
    // Each table and the probe is timed when drawn; most frames draw none.
    timer->stop();
    passes->update_atmosphere(f.frame, f.view);
    if (f.camera.effects.environment_map) {
        passes->draw_sky_probe(f.frame, f.camera.effects.environment_map->size);
    }
}

// Draws one of two skies, or none when the plan asks for no atmosphere and the camera has no sky.
// Both ways leave depth writes on and the test at GL_LESS, but culling stays off.
void Renderer::Impl::draw_sky(FrameState& f) {
    timer->begin("sky");
    if (f.plan.sky_from_atmosphere) {
        // Another program takes over here, so the record of what is bound no longer holds and is
        // cleared.
        f.bound = nullptr;
        glDisable(GL_CULL_FACE);
        // The depth buffer was cleared to 1.0, so a sky at the far plane would fail GL_LESS there;
        // GL_LEQUAL lets it pass.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        passes->draw_sky(f.frame, f.view);
        // The depth mask also gates glClear, so it must be on again before the next depth clear.
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    } else if (f.camera.sky) {
        const Sky& sky = *f.camera.sky;
        const GLuint p = sky_program;
        glUseProgram(p);
        f.bound = nullptr;
        const glm::mat4 inverse = glm::inverse(f.view.view_projection);
        glUniformMatrix4fv(glGetUniformLocation(p, "u_inverse_view_proj"), 1, GL_FALSE,
                           glm::value_ptr(inverse));
        glUniform3fv(glGetUniformLocation(p, "u_camera_pos"), 1,
                     glm::value_ptr(f.view.camera_position));
        glUniform3fv(glGetUniformLocation(p, "u_zenith"), 1, glm::value_ptr(sky.zenith));
        glUniform3fv(glGetUniformLocation(p, "u_horizon"), 1, glm::value_ptr(sky.horizon));
        glUniform3fv(glGetUniformLocation(p, "u_ground"), 1, glm::value_ptr(sky.ground));
        // Only the first directional light serves as the sun, and its direction must not be zero,
        // since it is normalised. Without one the colour is black, and the downward direction
        // merely keeps the uniform valid.
        const glm::vec3 sun_direction =
            f.dir_count > 0 ? glm::normalize(f.dir_direction[0]) : glm::vec3(0, -1, 0);
        const glm::vec3 sun_color = f.dir_count > 0 ? f.dir_color[0] : glm::vec3(0);
        glUniform3fv(glGetUniformLocation(p, "u_sun_direction"), 1, glm::value_ptr(sun_direction));
        glUniform3fv(glGetUniformLocation(p, "u_sun_color"), 1, glm::value_ptr(sun_color));
        glUniform1f(glGetUniformLocation(p, "u_sun_size"), sky.sun_size);
        glUniform1f(glGetUniformLocation(p, "u_exposure"), f.camera.exposure);
        glUniform1i(glGetUniformLocation(p, "u_flip"), 0);
        glDisable(GL_CULL_FACE);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glBindVertexArray(empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    }
}

}  // namespace engine::render
