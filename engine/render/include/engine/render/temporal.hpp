#pragma once
// The per-frame state of effects that look back at earlier frames: the sub-pixel jitter of
// temporal anti-aliasing and when its history can be used.

#include <cstdint>

#include <glm/glm.hpp>

namespace engine::render {

// Jitter positions repeat after this many frames.
inline constexpr std::uint32_t taa_jitter_period = 8;

// The frame's offset of the projection in pixels, within (-0.5, 0.5) on both axes: the
// Halton sequence in bases 2 and 3, starting from its second point, minus 0.5.
glm::vec2 taa_jitter(std::uint64_t frame);

// A projection moved by `jitter` pixels on a target of `size` pixels.
glm::mat4 jittered_projection(const glm::mat4& projection, glm::vec2 jitter, glm::uvec2 size);

// What temporal anti-aliasing remembers of a view.
struct TaaHistory {
    bool valid = false;
    glm::uvec2 size{0};
    glm::mat4 view_projection{1.0F};
    std::uint64_t frame = 0;
};

// Whether this frame may blend with the history: not after a reset, a change of size or a
// frame without the effect (the history of a view that skipped frames is stale).
bool taa_history_usable(const TaaHistory& history, glm::uvec2 size, bool reset,
                        std::uint64_t frame);

}  // namespace engine::render
