// Copies the lit colour for glass to sample.
#include <algorithm>
#include <bit>

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <engine/render/transmission.hpp>

#include "transmission_copy.hpp"

namespace engine::render {

TransmissionCopy::TransmissionCopy(Reporter report) : report_(std::move(report)) {}

TransmissionCopy::~TransmissionCopy() {
    release();
}

// GL ignores the name 0 in both deletes, so this also works before the first copy. The zeroed size
// makes the next copy build its texture anew.
void TransmissionCopy::release() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
    framebuffer_ = 0;
    texture_ = 0;
    size_ = glm::uvec2(0);
}

bool TransmissionCopy::copy(std::uint32_t lit_framebuffer, glm::uvec2 size) {
    // A failure is final: no later size is tried, which also keeps the report to one.
    if (failed_) {
        return false;
    }
    // The storage is immutable, so a new size needs a new texture; at an unchanged size the old
    // one is filled again.
    if (size != size_) {
        release();
        // The full mip chain down to one texel: 1920 by 1080 gives bit_width(1920) = 11 levels,
        // 1920, 960 and so on to 1.
        levels_ = std::bit_width(std::max(size.x, size.y));
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(levels_), GL_RGBA16F,
                       static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            release();
            failed_ = true;
            report_(RenderErrorKind::Validation,
                    fmt::format("screen-space transmission is off: its copy of the picture cannot "
                                "be drawn into (0x{:04X})",
                                status));
            // Deleting a bound framebuffer puts the binding back to 0, so the lit one is bound
            // again for the caller.
            glBindFramebuffer(GL_FRAMEBUFFER, lit_framebuffer);
            return false;
        }
        // Recorded only once the framebuffer is complete, so a matching size means a usable
        // texture.
        size_ = size;
    }
    const auto w = static_cast<GLint>(size.x);
    const auto h = static_cast<GLint>(size.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, lit_framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    // Equal rectangles are required when the source is multisampled; the blit then resolves its
    // samples.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, lit_framebuffer);
    // glGenerateMipmap works on the texture of the active unit, so the unit is chosen and the
    // texture bound first. It runs after the blit, which fills level 0 only, and the binding stays
    // for the glass draws.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

// Looks the uniforms up once per program and keeps them. The reference stays valid when later
// programs are added, as an unordered_map does not move its elements.
const TransmissionCopy::Locations& TransmissionCopy::locations(std::uint32_t program) {
    auto [it, added] = locations_.try_emplace(program);
    if (added) {
        auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
        it->second = {at("u_transmission"), at("u_ior"),           at("u_thickness"),
                      at("u_behind"),       at("u_behind_levels"), at("u_behind_taps")};
    }
    return it->second;
}

// The program must be in use already, since glUniform sets the current one; the same holds for
// set_material.
void TransmissionCopy::set_view(std::uint32_t program, const ScreenSpaceTransmission& settings) {
    const Locations& l = locations(program);
    glUniform1i(l.behind, static_cast<GLint>(unit));
    // Before the first copy levels_ is 0, so at least one level is given.
    glUniform1f(l.levels, static_cast<float>(std::max(levels_, 1U)));
    glUniform1i(l.taps, static_cast<GLint>(transmission_taps(settings.quality)));
}

void TransmissionCopy::set_material(std::uint32_t program, const StandardMaterial& material,
                                    bool shown) {
    const Locations& l = locations(program);
    // While no copy is shown, zero keeps the surface from letting through a picture that is not
    // there.
    glUniform1f(l.transmission,
                shown ? std::clamp(material.specular_transmission, 0.0F, 1.0F) : 0.0F);
    glUniform1f(l.ior, material.ior);
    glUniform1f(l.thickness, std::max(material.thickness, 0.0F));
}

}  // namespace engine::render
