#pragma once
// The textures of a view's screen-space effects, at half resolution: occlusion (with the
// distance beside it) raw and smoothed, contact shadows (with the distance, one bit a
// directional light), the traced reflections (at a quarter), the occlusion smoothed with the
// contact shadows beside (where both are drawn), what the lit pass reads of them packed, and
// which blocks of the picture the traced reflections reach.

#include <cstdint>

#include <glm/glm.hpp>

namespace engine::render {

// The side in pixels of the blocks that the reflections are laid over, a block at a time.
constexpr std::uint32_t reflection_block = 16;

struct ScreenSpaceTargets {
    // The full-resolution size they are made for (0: not made).
    glm::uvec2 size{0};
    glm::uvec2 half{0};
    // The traced reflections' size: a texel for 4 x 4 pixels.
    glm::uvec2 quarter{0};
    std::uint32_t raw_occlusion = 0;
    std::uint32_t occlusion = 0;
    std::uint32_t contact = 0;
    std::uint32_t reflections = 0;
    std::uint32_t occlusion_with_contact = 0;
    // Of the occlusion or the contact shadows, the four texels from each to the next on both
    // axes, packed into one.
    std::uint32_t packed = 0;
    // A texel for each block of reflection_block x reflection_block pixels: 1 where a traced
    // texel that the pixels' upsample reads met something, else 0.
    glm::uvec2 blocks{0};
    std::uint32_t reflected_blocks = 0;
    // Each texture's framebuffer, in the order above.
    std::uint32_t framebuffers[7] = {};
};

// Made for `size` unless they already are.
void make_screen_space_targets(ScreenSpaceTargets& targets, glm::uvec2 size);
void free_screen_space_targets(ScreenSpaceTargets& targets);

}  // namespace engine::render
