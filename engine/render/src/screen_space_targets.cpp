#include "screen_space_targets.hpp"

#include <epoxy/gl.h>

#include "view_gl.hpp"

namespace engine::render {

void make_screen_space_targets(ScreenSpaceTargets& t, glm::uvec2 size) {
    if (t.size == size) {
        return;
    }
    free_screen_space_targets(t);
    // Made between the passes of a frame: what they have bound stays bound (textures are
    // bound on unit 0, which the lit pass binds for each material).
    GLint draw = 0;
    GLint read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glActiveTexture(GL_TEXTURE0);
    t.size = size;
    t.half = glm::max((size + 1U) / 2U, glm::uvec2(1));
    t.raw_occlusion = make_texture(GL_RG32F, t.half, GL_NEAREST);
    t.occlusion = make_texture(GL_RG32F, t.half, GL_NEAREST);
    // Read by the lit pass as the occlusion is, where it is drawn alone.
    t.contact = make_texture(GL_RGBA32F, t.half, GL_NEAREST);
    t.quarter = glm::max((size + 3U) / 4U, glm::uvec2(1));
    t.reflections = make_texture(GL_RGBA32F, t.quarter, GL_NEAREST);
    // Wider than the occlusion alone, which the lit pass then reads the faster.
    t.occlusion_with_contact = make_texture(GL_RGBA32F, t.half, GL_NEAREST);
    t.packed = make_texture(GL_RGBA32UI, t.half, GL_NEAREST);
    t.blocks = glm::max((size + reflection_block - 1U) / reflection_block, glm::uvec2(1));
    t.reflected_blocks = make_texture(GL_R8, t.blocks, GL_NEAREST);
    const GLuint textures[] = {
        t.raw_occlusion,          t.occlusion, t.contact,         t.reflections,
        t.occlusion_with_contact, t.packed,    t.reflected_blocks};
    for (int i = 0; i < 7; ++i) {
        t.framebuffers[i] = make_framebuffer(textures[i]);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
}

void free_screen_space_targets(ScreenSpaceTargets& t) {
    const GLuint textures[] = {
        t.raw_occlusion,          t.occlusion, t.contact,         t.reflections,
        t.occlusion_with_contact, t.packed,    t.reflected_blocks};
    glDeleteTextures(7, textures);
    glDeleteFramebuffers(7, t.framebuffers);
    t = ScreenSpaceTargets{};
}

}  // namespace engine::render
