/*
 * Finds the nearest solid box that a ray enters from outside. Distances count in lengths of the
 * direction vector, so max_distance is a true distance only for a unit direction.
 */
#include "kovali/client/show_stage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovali {

namespace {

constexpr float parallel = 1e-6F;

// Strict: a point on a face is outside, so a ray starting there and heading in hits at 0.
bool inside(const SolidBox& box, glm::vec3 point) {
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(point[axis] - box.center[axis]) >= box.half_size[axis])
            return false;
    }
    return true;
}

// The entry distance of the ray into the box, by the slab test.
std::optional<float> entry(const SolidBox& box, glm::vec3 origin, glm::vec3 direction) {
    float near = -std::numeric_limits<float>::infinity();
    float far = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float low = box.center[axis] - box.half_size[axis];
        const float high = box.center[axis] + box.half_size[axis];
        // Dividing by a near-zero component would blow up, so a parallel ray misses only when its
        // origin lies outside this slab.
        if (std::abs(direction[axis]) < parallel) {
            if (origin[axis] < low || origin[axis] > high)
                return std::nullopt;
            continue;
        }
        float t0 = (low - origin[axis]) / direction[axis];
        float t1 = (high - origin[axis]) / direction[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        // The ray is in the box only while it is in all three slabs: from the latest entry to the
        // earliest exit.
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far)
            return std::nullopt;
    }
    return near;
}

}  // namespace

std::optional<float> ShowStage::ray(glm::vec3 origin, glm::vec3 direction,
                                    float max_distance) const {
    std::optional<float> best;
    for (const SolidBox& box : solids) {
        if (inside(box, origin))
            continue;
        const std::optional<float> hit = entry(box, origin, direction);
        // A negative entry means the box lies behind the origin.
        if (!hit || *hit < 0.0F || *hit > max_distance)
            continue;
        if (!best || *hit < *best)
            best = hit;
    }
    return best;
}

}  // namespace kovali
