#pragma once
// Small GL helpers of the view's passes: textures and framebuffers of one level, uniform
// locations and texture units.

#include <cstdint>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace engine::render {

// A texture of one level, clamped at its edges.
inline GLuint make_texture(GLenum format, glm::uvec2 size, GLint filter) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, format, static_cast<GLsizei>(size.x),
                   static_cast<GLsizei>(size.y));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// A multisampled texture with the samples at the same places in every pixel.
inline GLuint make_multisampled_texture(GLenum format, glm::uvec2 size, std::uint32_t samples) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLsizei>(samples), format,
                              static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_TRUE);
    return texture;
}

// A framebuffer drawing into `color`; left bound.
inline GLuint make_framebuffer(GLuint color) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    return framebuffer;
}

inline GLint at(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

inline void bind(GLenum unit, GLenum target, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(target, texture);
}

}  // namespace engine::render
