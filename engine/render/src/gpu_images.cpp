// Textures from image data: 2D images with their mip chains and samplers, and cube images for
// reflection probes.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "renderer_impl.hpp"

namespace engine::render {

namespace {

GLint gl_filter(Filter filter) {
    return filter == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
}

// GL folds two choices into one value: the first part of the name filters within a level, the part
// after MIPMAP between levels. Linear minification with nearest mipmaps gives
// GL_LINEAR_MIPMAP_NEAREST. Each result samples mipmaps, which suits add_image because it fills a
// chain even for a single-level image.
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
    // Reached only by a value outside the enumerators handled above.
    return GL_REPEAT;
}

}  // namespace

// Checks the whole chain before touching GL, so a rejected image leaves no texture behind. The GL
// context must already be current, as this does not switch to it, and the call replaces the 2D
// texture bound on the active unit.
std::expected<TextureHandle, std::string> Renderer::add_image(const ImageData& image) {
    if (image.levels.empty() || image.levels.front().width == 0 ||
        image.levels.front().height == 0) {
        return std::unexpected(std::string("image has no pixels"));
    }
    std::uint32_t w = image.levels.front().width;
    std::uint32_t h = image.levels.front().height;
    // Each level must be half the one before, rounded down and at least 1: 5x3 is followed by 2x1,
    // then 1x1. The upload below reads width * height * 4 bytes per level, so the size check also
    // keeps it inside the pixel data.
    for (std::size_t level = 0; level < image.levels.size(); ++level) {
        const Image& l = image.levels[level];
        if (l.width != w || l.height != h || l.rgba.size() != std::size_t{w} * h * 4) {
            return std::unexpected(fmt::format("mip level {} has the wrong size", level));
        }
        w = std::max(1U, w / 2);
        h = std::max(1U, h / 2);
    }
    const Image& top = image.levels.front();
    // The number of levels down to 1x1: for 800x600, log2(800) is about 9.64, so 9 + 1 = 10
    // levels.
    const auto full_levels = static_cast<GLsizei>(
        std::floor(std::log2(static_cast<double>(std::max(top.width, top.height)))) + 1);
    // A supplied chain is kept at its own length, even if it stops before 1x1. A lone level gets
    // storage for the full chain, filled in after the upload.
    const GLsizei levels =
        image.levels.size() > 1 ? static_cast<GLsizei>(image.levels.size()) : full_levels;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The storage is immutable, so its level count and format are fixed here. With the sRGB format
    // the GPU converts colours to linear when sampling.
    glTexStorage2D(GL_TEXTURE_2D, levels, image.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8,
                   static_cast<GLsizei>(top.width), static_cast<GLsizei>(top.height));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t level = 0; level < image.levels.size(); ++level) {
        const Image& l = image.levels[level];
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0,
                        static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), GL_RGBA,
                        GL_UNSIGNED_BYTE, l.rgba.data());
    }
    // Has to follow the upload, since the smaller levels are computed from level 0.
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
    // The request is capped at the driver's limit: 16 on a driver that allows 8 becomes 8. Without
    // support for the extension the parameter is not touched.
    if (image.sampler.anisotropy > 1 && impl_->anisotropic_filtering) {
        GLfloat most = 1.0F;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        std::min(most, static_cast<GLfloat>(image.sampler.anisotropy)));
    }
    // The true marks the texture as owned, which is what lets remove_image delete it.
    impl_->textures.push_back(
        {name, true,
         texture_sampling(top.width, top.height, static_cast<std::uint32_t>(levels), image.srgb,
                          image.sampler)});
    // A handle is an index into the texture list, so entries must not be erased or reordered while
    // handles are in use.
    return TextureHandle{static_cast<std::uint32_t>(impl_->textures.size() - 1)};
}

std::expected<TextureHandle, std::string> Renderer::add_cube_image(const CubeImageData& image) {
    // The order of the tests matters: zero levels is caught before levels - 1 could wrap round,
    // and the limit of 32 keeps the shift to 31 at most. The last test refuses levels smaller than
    // one pixel: size 256 may have 9 levels, as 256 >> 8 is 1, but not 10.
    if (image.size == 0 || image.levels == 0 || image.levels > 32 ||
        (image.size >> (image.levels - 1)) == 0) {
        return std::unexpected(std::string("cube image has impossible dimensions"));
    }
    std::size_t expected = 0;
    for (std::uint32_t level = 0; level < image.levels; ++level) {
        const std::size_t edge = image.size >> level;
        // Six square faces at 8 bytes a pixel, four half floats. Size 4 with 3 levels needs 6 * 8
        // * (16 + 4 + 1) = 1008 bytes.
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
    // The bytes are read level by level, largest first, with the six faces of a level together in
    // GL's order: +X, -X, +Y, -Y, +Z, -Z. The size check above means this pointer ends exactly at
    // the end of the data.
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
    // The chain may stop before 1x1, so sampling is limited to the levels that were given.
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
    // Slot 0 is never removed, and an id past the end is ignored.
    if (handle.id == 0 || handle.id >= impl_->textures.size()) {
        return;
    }
    GpuTexture& texture = impl_->textures[handle.id];
    // Render-target textures go with their target.
    if (texture.owned && texture.name != 0) {
        // Deletion acts on the current context, so the window's own is made current first.
        SDL_GL_MakeCurrent(impl_->window, impl_->context);
        glDeleteTextures(1, &texture.name);
        // The slot stays in the list with name 0, so other handles keep their meaning and removing
        // the same one again does nothing.
        texture.name = 0;
    }
}

}  // namespace engine::render
