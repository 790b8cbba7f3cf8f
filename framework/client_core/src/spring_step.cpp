/*
 * Advances the tail of one spring bone by a frame and returns its new position. The free motion is
 * reduced to a unit direction from the head, spheres bend that direction, and the length is
 * applied last, so the bone can't stretch. The caller keeps the current and previous tail between
 * calls.
 */
#include "client_core/spring_step.hpp"

#include <algorithm>
#include <cmath>

namespace spring {
namespace {

constexpr float tiny = 0.000001f;
constexpr int collision_passes = 3;

// v normalised, or none when its length is zero or not finite.
bool normalise(glm::vec3 v, glm::vec3& out) {
    const float len = glm::length(v);
    if (!std::isfinite(len) || len <= 0.0f)
        return false;
    out = v / len;
    return true;
}

// A unit vector perpendicular to the unit vector n, well conditioned for every direction.
glm::vec3 perpendicular(glm::vec3 n) {
    const float sigma = std::isnan(n.z) ? n.z : std::copysign(1.0f, n.z);
    // sigma has the sign of n.z, so the sum is at least 1 in size and the division stays stable.
    const float a = -1.0f / (sigma + n.z);
    return {n.x * n.y * a, sigma + n.y * n.y * a, -n.y};
}

}  // namespace

glm::vec3 tail_step(glm::vec3 head, glm::vec3 rest_direction, float length, glm::vec3 tail,
                    glm::vec3 previous_tail, float drag, float stiffness, glm::vec3 gravity,
                    float dt, float hit_radius, std::span<const Sphere> spheres) {
    const float step = std::isfinite(dt) ? std::clamp(dt, 0.0f, max_step) : 0.0f;
    glm::vec3 u{0.0f};
    if (!normalise(rest_direction, u))
        u = glm::vec3(0.0f);
    // Drag is given per 1/60 s: 0.4 keeps 0.6 of the motion over that time and 0.36 over twice as
    // long.
    const float keep = std::pow(1.0f - std::clamp(drag, 0.0f, 1.0f), 60.0f * step);
    const glm::vec3 next =
        tail + (tail - previous_tail) * keep + u * stiffness * step + gravity * step;
    glm::vec3 d = u;
    if (!normalise(next - head, d))
        d = u;
    if (length >= tiny) {
        // Leaving one sphere may push the tail into another, hence several passes.
        for (int pass = 0; pass < collision_passes; ++pass) {
            for (const Sphere& sphere : spheres) {
                const glm::vec3 v = sphere.center - head;
                const float dist = glm::length(v);
                if (dist < tiny)
                    continue;
                const glm::vec3 n = v / dist;
                const float reach = sphere.radius + hit_radius;
                // The law of cosines gives the cosine of the angle at which the tail just touches
                // the sphere. With dist 1, length 1 and reach 0.5 it is 0.875; a larger cosine
                // means overlap.
                const float limit = std::clamp(
                    (dist * dist + length * length - reach * reach) / (2.0f * length * dist), -1.0f,
                    1.0f);
                const float along = glm::dot(d, n);
                // Written as a negation so that NaN is skipped too.
                if (!(along > limit))
                    continue;
                glm::vec3 p{0.0f};
                // A bone pointing straight at the centre has no sideways part, so any
                // perpendicular will do.
                if (!normalise(d - n * along, p))
                    p = perpendicular(n);
                d = n * limit + p * std::sqrt(1.0f - limit * limit);
            }
        }
    }
    return head + d * length;
}

}  // namespace spring
