#include "client_core/quaternion.hpp"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

namespace {

using interpolation::quat_xyzw;
using interpolation::slerp;

void expect_near(const glm::quat& a, const glm::quat& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

TEST(Quaternion, XyzwPutsEachComponentWhereItIsNamed) {
    const glm::quat q = quat_xyzw(0.1f, 0.2f, 0.3f, 0.9f);
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.y, 0.2f);
    EXPECT_EQ(q.z, 0.3f);
    EXPECT_EQ(q.w, 0.9f);
    // The trap: glm's constructor reads the first argument as w.
    EXPECT_NE(glm::quat(0.1f, 0.2f, 0.3f, 0.9f).w, q.w);
    expect_near(quat_xyzw(0, 0, 0, 1), glm::quat(1, 0, 0, 0));
}

TEST(Quaternion, SlerpFollowsTheArc) {
    const glm::quat a = glm::angleAxis(0.0f, glm::vec3(0, 1, 0));
    const glm::quat b = glm::angleAxis(1.2f, glm::vec3(0, 1, 0));
    expect_near(slerp(a, b, 0.5f), glm::angleAxis(0.6f, glm::vec3(0, 1, 0)));
    expect_near(slerp(a, b, 0.25f), glm::slerp(a, b, 0.25f));
}

TEST(Quaternion, SlerpTakesTheShortArcWhenTheSignsDiffer) {
    const glm::quat a = glm::angleAxis(0.2f, glm::vec3(0, 1, 0));
    const glm::quat b = -glm::angleAxis(0.6f, glm::vec3(0, 1, 0));
    const glm::quat mid = slerp(a, b, 0.5f);
    // Same rotation as 0.4 rad about +Y, whichever sign the result carries.
    EXPECT_NEAR(std::abs(glm::dot(mid, glm::angleAxis(0.4f, glm::vec3(0, 1, 0)))), 1.0f, 1e-5f);
}

TEST(Quaternion, SlerpClampsT) {
    const glm::quat a = glm::angleAxis(0.0f, glm::vec3(0, 1, 0));
    const glm::quat b = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    expect_near(slerp(a, b, -0.5f), a);
    expect_near(slerp(a, b, 1.5f), b);
}

TEST(Quaternion, SlerpStaysUnitLengthNearParallel) {
    // Rotations 0.001 rad apart, given slightly off unit length as a snapshot may carry them:
    // glm's linear fallback returns the unnormalised mix, ours a unit quaternion.
    const glm::quat a = glm::angleAxis(0.0f, glm::vec3(0, 1, 0)) * 1.001f;
    const glm::quat b = glm::angleAxis(0.001f, glm::vec3(0, 1, 0)) * 0.999f;
    ASSERT_GT(glm::dot(glm::normalize(a), glm::normalize(b)), interpolation::nearly_parallel_dot);
    const glm::quat q = slerp(a, b, 0.5f);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
    EXPECT_NEAR(q.y, std::sin(0.00025f), 1e-5f);
    const glm::quat same = slerp(glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0), 0.3f);
    expect_near(same, glm::quat(1, 0, 0, 0));
}

TEST(Quaternion, SlerpTakesATighterParallelThresholdWhenAsked) {
    // 0.06 rad apart: within the default linear band, outside a tight one. The angle reached at a
    // quarter shows which rule ran: the arc gives exactly a quarter of the angle.
    const glm::vec3 up(0, 1, 0);
    const glm::quat a = glm::angleAxis(0.0f, up);
    const glm::quat b = glm::angleAxis(0.06f, up);
    ASSERT_GT(glm::dot(a, b), interpolation::nearly_parallel_dot);
    const auto angle = [](const glm::quat& q) { return 2.0f * std::atan2(q.y, q.w); };
    const float tight = angle(slerp(a, b, 0.25f, 0.9999999f));
    const float loose = angle(slerp(a, b, 0.25f));
    EXPECT_NEAR(tight, 0.015f, 1e-7f);
    EXPECT_GT(std::abs(loose - 0.015f), 4e-7f);
}

}  // namespace
