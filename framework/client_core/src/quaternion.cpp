/*
 * Builds quaternions and blends between them at constant angular speed, with a straight blend for
 * nearly equal rotations.
 */
#include "client_core/quaternion.hpp"

#include <algorithm>
#include <cmath>

namespace interpolation {

glm::quat quat_xyzw(float x, float y, float z, float w) {
    // This constructor takes w first.
    return glm::quat(w, x, y, z);
}

glm::quat slerp(const glm::quat& from, const glm::quat& to, float t, float parallel_dot) {
    t = std::clamp(t, 0.0f, 1.0f);
    glm::quat target = to;
    float cos_theta = glm::dot(from, to);
    // q and -q are the same rotation: go the short way round.
    if (cos_theta < 0.0f) {
        target = -to;
        cos_theta = -cos_theta;
    }
    // For a tiny angle sin_theta nears zero and the divisions below lose their meaning, while a
    // normalised linear blend is practically identical.
    if (cos_theta > parallel_dot) {
        return glm::normalize(from * (1.0f - t) + target * t);
    }
    const float theta = std::acos(std::min(cos_theta, 1.0f));
    const float sin_theta = std::sin(theta);
    const float a = std::sin((1.0f - t) * theta) / sin_theta;
    const float b = std::sin(t * theta) / sin_theta;
    return glm::normalize(from * a + target * b);
}

}  // namespace interpolation
