#pragma once
// The world move vector of the movement keys, turned by the camera yaw.

#include <glm/vec3.hpp>

namespace client_core {

// (right, 0, -forward) shortened to length 1 when longer, turned about +Y by `yaw`; zero when
// not active. With yaw 0 forward is -Z and right is +X, so forward points away from the camera.
[[nodiscard]] glm::vec3 movement(float yaw, float right, float forward, bool active);

}  // namespace client_core
