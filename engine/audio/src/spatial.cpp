/*
 * Turns the positions of an emitter and a listener's two ears into left and right gains, from the
 * difference in distance to the ears and the inverse square of the distance to their middle.
 */
#include <engine/audio/spatial.hpp>

#include <algorithm>

namespace engine::audio {

EarGains ear_gains(glm::vec3 emitter, const SpatialListener& listener,
                   const transform::GlobalTransform& listener_at, glm::vec3 spatial_scale) {
    glm::vec3 left = listener_at.transform_point(listener.left_ear()) * spatial_scale;
    glm::vec3 right = listener_at.transform_point(listener.right_ear()) * spatial_scale;
    glm::vec3 source = emitter * spatial_scale;

    float gap = glm::distance(left, right);
    // -1: only the left ear, +1: only the right ear.
    float pan = gap > 0.0f
                    ? std::clamp((glm::distance(source, left) - glm::distance(source, right)) / gap,
                                 -1.0f, 1.0f)
                    : 0.0f;
    glm::vec3 middle = (left + right) * 0.5f;
    float d2 = glm::dot(source - middle, source - middle);
    // Within one unit the loudness stays at 1. With ears at x = -1 and 1 and a source at x = 3,
    // pan is (4 - 2) / 2 = 1 and loudness 1/9, giving gains 0 and 1/9.
    float loudness = 1.0f / std::max(1.0f, d2);
    return {loudness * std::clamp(1.0f - pan, 0.0f, 1.0f),
            loudness * std::clamp(1.0f + pan, 0.0f, 1.0f)};
}

}  // namespace engine::audio
