#include "client_core/movement.hpp"

#include <numbers>

#include <gtest/gtest.h>

namespace {

TEST(Movement, KeysTurnWithTheCamera) {
    struct Case {
        float yaw, right, forward;
        bool active;
        glm::vec3 want;
    };
    const float pi = std::numbers::pi_v<float>;
    const Case cases[] = {
        {0, 1, 1, true, {0.70710677f, 0, -0.70710677f}},  // W and D
        {pi / 2, 0, 1, true, {-1, 0, 0}},                 // W, camera turned a quarter
        {0, 0, 1, true, {0, 0, -1}},
        {0, 1, 0, true, {1, 0, 0}},
        {pi, 0, -1, true, {0, 0, -1}},     // S with the camera turned round
        {0, 0.5f, 0, true, {0.5f, 0, 0}},  // short vectors keep their length
        {1.3f, 1, 1, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const glm::vec3 got = client_core::movement(c.yaw, c.right, c.forward, c.active);
        EXPECT_NEAR(got.x, c.want.x, 1e-6f) << c.yaw << " " << c.right << " " << c.forward;
        EXPECT_EQ(got.y, 0.0f);
        EXPECT_NEAR(got.z, c.want.z, 1e-6f) << c.yaw << " " << c.right << " " << c.forward;
    }
}

}  // namespace
