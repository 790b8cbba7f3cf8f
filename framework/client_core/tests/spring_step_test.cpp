/*
 * Makes single calls to tail_step with hand-set positions and checks the tail it returns. The step
 * carries on the velocity between the previous and current tail, adds stiffness and gravity,
 * restores the bone length and keeps the tail out of the spheres.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client_core/spring_step.hpp"

namespace {

using spring::Sphere;
using spring::tail_step;

const glm::vec3 down{0, -1, 0};

// A tail at rest 1 m below the head, moving +x by `speed` per step, no stiffness or gravity.
glm::vec3 swing(float drag, float dt, float speed = 0.1f) {
    // The current tail comes before the previous one, so their difference, (speed, 0, 0), is the
    // velocity.
    return tail_step({0, 0, 0}, down, 1.0f, {speed, -1, 0}, {0, -1, 0}, drag, 0.0f, {0, 0, 0}, dt,
                     0.0f, {});
}

TEST(SpringStep, DragDecidesHowMuchVelocityIsKept) {
    const glm::vec3 free = swing(0.0f, 1.0f / 60.0f);
    // Carrying on by 0.1 puts x at 0.2, and scaling back to length 1 gives 0.2 / sqrt(1.04), about
    // 0.196.
    EXPECT_GT(free.x, 0.19f) << "drag 0 keeps all velocity";
    const glm::vec3 stopped = swing(1.0f, 1.0f / 60.0f);
    EXPECT_NEAR(stopped.x, glm::normalize(glm::vec3(0.1f, -1, 0)).x, 1e-6f) << "drag 1 keeps none";
    EXPECT_EQ(swing(2.0f, 1.0f / 60.0f), stopped) << "drag above 1 is clamped";
    EXPECT_EQ(swing(-1.0f, 1.0f / 60.0f), free) << "drag below 0 is clamped";
}

TEST(SpringStep, LongFramesIntegrateAtMostAThirtiethOfASecond) {
    // Current and previous tail are equal, so only the stiffness pull towards +x moves the tail
    // and the result depends on dt.
    auto pulled = [](float dt) {
        return tail_step({0, 0, 0}, {1, 0, 0}, 1.0f, {0, -1, 0}, {0, -1, 0}, 0.0f, 3.0f, {0, 0, 0},
                         dt, 0.0f, {});
    };
    EXPECT_EQ(pulled(0.1f), pulled(1.0f / 30.0f));
    EXPECT_NE(pulled(0.01f), pulled(1.0f / 30.0f));
    EXPECT_EQ(pulled(NAN), (glm::vec3{0, -1, 0})) << "a non-finite step does not move";
}

TEST(SpringStep, TheTailStaysAtItsLength) {
    const glm::vec3 t = tail_step({1, 2, 3}, down, 0.3f, {1.5f, 2, 3}, {1, 1, 3}, 0.4f, 1.0f,
                                  {0, -2, 0}, 1.0f / 60.0f, 0.0f, {});
    EXPECT_NEAR(glm::length(t - glm::vec3(1, 2, 3)), 0.3f, 1e-5f);
}

TEST(SpringStep, ASphereCentredOnTheHeadIsIgnored) {
    // The tail lies 1 m from the centre, well inside the 5 m radius, so it would be pushed if this
    // sphere counted.
    const std::vector<Sphere> spheres{{{0, 0, 0}, 5.0f}};
    const glm::vec3 t = tail_step({0, 0, 0}, down, 1.0f, {0, -1, 0}, {0, -1, 0}, 0.5f, 0.0f,
                                  {0, 0, 0}, 1.0f / 60.0f, 0.0f, spheres);
    EXPECT_NEAR(t.y, -1.0f, 1e-6f);
}

TEST(SpringStep, ATailInsideASphereSitsOnTheInflatedEdge) {
    // Sphere 0.3 plus hit radius 0.1 around (0, -1, 0); the tail hangs straight into it.
    const std::vector<Sphere> spheres{{{0.05f, -1, 0}, 0.3f}};
    const glm::vec3 t = tail_step({0, 0, 0}, down, 1.0f, {0, -1, 0}, {0, -1, 0}, 0.5f, 0.0f,
                                  {0, 0, 0}, 1.0f / 60.0f, 0.1f, spheres);
    // Both distances must hold together: 1 from the head and 0.3 + 0.1 = 0.4 from the sphere's
    // centre. Pushing straight out of the sphere would change the bone length.
    EXPECT_NEAR(glm::length(t), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(t - spheres[0].center), 0.4f, 1e-4f);
    EXPECT_LT(t.x, 0.0f) << "pushed away from the side the sphere leans to";
}

TEST(SpringStep, LengthZeroSkipsCollisions) {
    // Head and tail coincide inside the sphere, and no direction exists along which to restore the
    // length.
    const std::vector<Sphere> spheres{{{0, -0.5f, 0}, 1.0f}};
    const glm::vec3 t = tail_step({0, 0, 0}, down, 0.0f, {0, 0, 0}, {0, 0, 0}, 0.5f, 0.0f,
                                  {0, 0, 0}, 1.0f / 60.0f, 0.0f, spheres);
    EXPECT_EQ(t, glm::vec3(0.0f));
}

}  // namespace
