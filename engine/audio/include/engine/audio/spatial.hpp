#pragma once
// Spatial placement: the listener's two ears and the per-ear gains of an emitter.
//
// The ears sit ear_gap apart on the listener's local x axis (left at -x). Positions of the
// emitter and the ears are multiplied by the spatial scale first, so a scale below 1 makes the
// world sound smaller. The pan follows the difference of the distances to the two ears: an
// emitter on the line through the ears, on the left, is heard only on the left. Loudness falls
// with the square of the distance from the ears' midpoint beyond one (scaled) unit.

#include <glm/glm.hpp>

#include <engine/transform/transform.hpp>

namespace engine::audio {

struct SpatialListener {
    float ear_gap = 4.0f;

    glm::vec3 left_ear() const { return {-ear_gap / 2.0f, 0.0f, 0.0f}; }
    glm::vec3 right_ear() const { return {ear_gap / 2.0f, 0.0f, 0.0f}; }
};

struct EarGains {
    float left = 1.0f;
    float right = 1.0f;
};

// Gains of an emitter at `emitter` (world) heard by `listener` placed at `listener_at`.
EarGains ear_gains(glm::vec3 emitter, const SpatialListener& listener,
                   const transform::GlobalTransform& listener_at, glm::vec3 spatial_scale);

}  // namespace engine::audio
