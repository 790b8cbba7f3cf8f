// Colour targets: the window's image and the offscreen targets cameras draw into, and
// reading their pixels back.
#include <algorithm>
#include <utility>

#include <SDL.h>
#include <fmt/format.h>

#include "renderer_impl.hpp"

namespace engine::render {

// Creates, reads back and removes the colour images that cameras draw into. Window and offscreen
// targets share one texture-plus-framebuffer layout, so a single builder and a single reader serve
// both. Offscreen targets are also entered in the renderer's texture list, which lets materials
// sample them by handle. Handle ids are indices into that shared list of targets, with id 0
// standing for the window. Removal empties a slot and keeps its place, so other handles stay
// valid, and a zero framebuffer name marks a slot as gone.
std::expected<void, std::string> Renderer::Impl::make_color_target(ColorTarget& target,
                                                                   std::uint32_t w,
                                                                   std::uint32_t h) {
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    // Stores sRGB-encoded bytes, so sampling it as a material texture decodes to linear.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        return std::unexpected(fmt::format("colour target incomplete (0x{:04X})", status));
    }
    target.width = w;
    target.height = h;
    return {};
}

// Copies a target's pixels to memory as RGBA bytes. With flipped false the rows are reversed after
// reading; with flipped true they stay in the order GL delivers them.
std::expected<Image, std::string> Renderer::Impl::read(const ColorTarget& target,
                                                       bool flipped) const {
    // Widening to size_t before multiplying keeps the byte count from wrapping in 32 bits. A 3 x 2
    // target needs 3 * 2 * 4 = 24 bytes.
    Image image{target.width, target.height,
                std::vector<std::uint8_t>(std::size_t{target.width} * target.height * 4)};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    // Rows must arrive without padding, since the buffer has no room for it. Under an alignment of
    // 8, a 3-pixel row of 12 bytes would be spaced 16 apart and run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height),
                 GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (!flipped) {
        // GL rows run bottom-up.
        const std::size_t row = std::size_t{target.width} * 4;
        // Swaps each row of the lower half with its mirror. With height 3 only y = 0 runs,
        // exchanging rows 0 and 2, and the middle row stays where it is.
        for (std::uint32_t y = 0; y < target.height / 2; ++y) {
            std::swap_ranges(
                image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                image.rgba.begin() + static_cast<std::ptrdiff_t>((target.height - 1 - y) * row));
        }
    }
    return image;
}

std::expected<RenderTargetHandle, std::string> Renderer::add_render_target(std::uint32_t width,
                                                                           std::uint32_t height) {
    if (width == 0 || height == 0) {
        return std::unexpected(std::string("render target has no pixels"));
    }
    // The limit is asked of the driver, so an oversized request comes back as a readable error
    // before any GL object is made.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width > static_cast<std::uint32_t>(largest) ||
        height > static_cast<std::uint32_t>(largest)) {
        return std::unexpected(fmt::format("a render target of {} x {} is larger than the GPU's {}",
                                           width, height, largest));
    }
    ColorTarget target;
    if (auto made = impl_->make_color_target(target, width, height); !made) {
        return std::unexpected(made.error());
    }
    // One level, linear, clamped at the edges.
    impl_->textures.push_back({target.texture, false,
                               texture_sampling(width, height, 1, true,
                                                {.mipmap_filter = Filter::Nearest,
                                                 .address_u = AddressMode::ClampToEdge,
                                                 .address_v = AddressMode::ClampToEdge})});
    // The handle must be set before the target is copied into the list, because
    // render_target_texture and remove_render_target find the texture entry through the stored
    // copy.
    target.handle = TextureHandle{static_cast<std::uint32_t>(impl_->textures.size() - 1)};
    impl_->targets.push_back(target);
    return RenderTargetHandle{static_cast<std::uint32_t>(impl_->targets.size() - 1)};
}

// An id of 0 or past the end gives a default handle. So does a removed target, whose slot was
// reset to a default ColorTarget.
TextureHandle Renderer::render_target_texture(RenderTargetHandle handle) const {
    if (handle.id == 0 || handle.id >= impl_->targets.size()) {
        return {};
    }
    return impl_->targets[handle.id].handle;
}

// Removing the window's id, an unknown id or an already removed target does nothing.
void Renderer::remove_render_target(RenderTargetHandle handle) {
    Impl& r = *impl_;
    if (handle.id == 0 || handle.id >= r.targets.size() || r.targets[handle.id].framebuffer == 0) {
        return;
    }
    SDL_GL_MakeCurrent(r.window, r.context);
    ColorTarget& target = r.targets[handle.id];
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(1, &target.texture);
    // Clears the name in the texture list too, so texture_name gives 0 for handles still held.
    // This has to happen before the slot is reset, which wipes target.handle.
    r.textures[target.handle.id].name = 0;
    target = ColorTarget{};
    // The views drawn into it by cameras without a view key of their own go with it.
    std::vector<std::uint64_t> gone;
    for (const auto& [key, frames] : r.view_frames) {
        if (unkeyed_view_of_target(key, handle.id)) {
            gone.push_back(key);
        }
    }
    // Keys are collected first because drop_view erases from view_frames, which would invalidate
    // the iterator of the loop above.
    for (const std::uint64_t key : gone) {
        drop_view(key);
    }
}

// Counts live targets only; removed slots stay in the list with a framebuffer of 0.
std::uint32_t Renderer::render_targets() const {
    return static_cast<std::uint32_t>(
        std::count_if(impl_->targets.begin(), impl_->targets.end(),
                      [](const ColorTarget& t) { return t.framebuffer != 0; }));
}

// Id 0 reads the window image with its rows reversed. Other targets are read without the reversal.
std::expected<Image, std::string> Renderer::read_pixels(RenderTargetHandle target) {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    if (target.id == 0) {
        return impl_->read(impl_->window_target, false);
    }
    if (target.id >= impl_->targets.size() || impl_->targets[target.id].framebuffer == 0) {
        return std::unexpected(std::string("unknown render target"));
    }
    return impl_->read(impl_->targets[target.id], true);
}

}  // namespace engine::render
