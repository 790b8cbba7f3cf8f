/*
 * Turns two input axes into a horizontal vector rotated by yaw.
 */
#include "client_core/movement.hpp"

#include <cmath>

namespace client_core {

glm::vec3 movement(float yaw, float right, float forward, bool active) {
    if (!active)
        return glm::vec3(0.0f);
    glm::vec3 v(right, 0.0f, -forward);
    const float squared = right * right + forward * forward;
    // Only shortens: (1, 1) becomes about (0.71, 0.71), while a half push stays half.
    if (squared > 1.0f)
        v /= std::sqrt(squared);
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    return glm::vec3(v.x * c + v.z * s, 0.0f, -v.x * s + v.z * c);
}

}  // namespace client_core
