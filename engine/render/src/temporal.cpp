/*
 * Offsets the projection by a fraction of a pixel that repeats with the frame number, and decides
 * whether the last frame's history can be blended with the new one.
 */
#include <engine/render/temporal.hpp>

namespace engine::render {

namespace {

float halton(std::uint64_t index, std::uint32_t base) {
    float f = 1.0F;
    float r = 0.0F;
    while (index > 0) {
        // Mirrors the digits of index behind the point: index 3 in base 2 gives 0.5 + 0.25 = 0.75.
        f /= static_cast<float>(base);
        r += f * static_cast<float>(index % base);
        index /= base;
    }
    return r;
}

}  // namespace

glm::vec2 taa_jitter(std::uint64_t frame) {
    // Index 0 would give 0 in both bases, so counting starts at 1.
    const std::uint64_t i = frame % taa_jitter_period + 1;
    return {halton(i, 2) - 0.5F, halton(i, 3) - 0.5F};
}

glm::mat4 jittered_projection(const glm::mat4& projection, glm::vec2 jitter, glm::uvec2 size) {
    glm::mat4 out = projection;
    // Clip-space offset scaled by w, so it shifts every depth by the same pixels.
    out[2][0] += 2.0F * jitter.x / static_cast<float>(size.x);
    out[2][1] += 2.0F * jitter.y / static_cast<float>(size.y);
    return out;
}

bool taa_history_usable(const TaaHistory& history, glm::uvec2 size, bool reset,
                        std::uint64_t frame) {
    // The history must come from the frame just before; a skipped frame drops it.
    return history.valid && !reset && history.size == size && history.frame + 1 == frame;
}

}  // namespace engine::render
