/*
 * Pins down the camera rules by numbers: aim angles, reticle direction, starting yaws, widening
 * with speed, and the look-and-return behaviour. The look tests pass one Recentre through
 * successive calls and feed each returned yaw into the next, because the state holds only whether
 * a return is active and its heading. Angles are in radians.
 */
#include "client_core/camera_rig.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

namespace {

using camera_rig::Recentre;
using glm::vec3;

constexpr float pi = std::numbers::pi_v<float>;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The limit itself is refused: 0.2 gives nothing and 0.21 gives angles. Non-finite targets give
// nothing either.
TEST(CameraRig, AimAnglesNeedMoreThanTwentyCentimetres) {
    struct Case {
        vec3 target;
        bool defined;
    };
    const Case cases[] = {
        {{0, 0, 0}, false},
        {{0, 0, 0.2f}, false},
        {{0, 0, 0.21f}, true},
        {{0, 0, nan}, false},
        {{0, std::numeric_limits<float>::infinity(), 0}, false},
        {{0, 0, -3.0f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera_rig::aim_angles(vec3(0), c.target).has_value(), c.defined)
            << c.target.x << " " << c.target.y << " " << c.target.z;
}

TEST(CameraRig, AimAnglesFollowTheYawConvention) {
    const auto east = camera_rig::aim_angles(vec3(1, 2, 3), vec3(6, 2, 3));
    ASSERT_TRUE(east);
    // Yaw is measured from +z towards +x, so a target along +x lies at a quarter turn.
    EXPECT_NEAR(east->yaw, pi / 2, 1e-6f);
    EXPECT_NEAR(east->pitch, 0.0f, 1e-6f);
    const auto up = camera_rig::aim_angles(vec3(0), vec3(0, 5, 0));
    ASSERT_TRUE(up);
    EXPECT_FLOAT_EQ(up->pitch, pi / 2);  // the ratio is clamped before the arc sine
    const auto down = camera_rig::aim_angles(vec3(0), vec3(0, -1, -1));
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->pitch, -pi / 4, 1e-6f);
    // Straight along -z both pi and -pi are right, so only the size is compared.
    EXPECT_NEAR(std::abs(down->yaw), pi, 1e-6f);
}

TEST(CameraRig, ReticleRaySitsAboveTheCentre) {
    const vec3 ray = camera_rig::reticle_ray(pi / 4);
    EXPECT_NEAR(ray.x, 0.0f, 1e-7f);
    // 0.14749 / 0.98906 is about 0.149, or 0.36 of tan(pi / 8): the reticle sits 36% of the way
    // from the centre to the top edge.
    EXPECT_NEAR(ray.y, 0.14749f, 5e-6f);
    EXPECT_NEAR(ray.z, -0.98906f, 5e-6f);
    for (float fov : {0.1f, 0.8f, 1.5f, 2.5f}) {
        const vec3 r = camera_rig::reticle_ray(fov);
        EXPECT_EQ(r.x, 0.0f);
        EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z, 1.0f, 1e-6f) << fov;
    }
}

// The band includes 1.5 and excludes 30. The ride is 4 higher than the player, so these cases also
// show that only horizontal distance counts.
TEST(CameraRig, StepOutTurnsOnlyInsideItsBand) {
    struct Case {
        vec3 player;
        bool defined;
    };
    const vec3 ride(10, 4, -2);
    const Case cases[] = {
        {{10 + 1.49f, 0, -2}, false}, {{10 + 1.5f, 0, -2}, true}, {{10, 0, -2 + 29.9f}, true},
        {{10 + 30.0f, 0, -2}, false}, {{nan, 0, -2}, false},      {{10, 0, nan}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera_rig::step_out_yaw(c.player, ride).has_value(), c.defined)
            << c.player.x << " " << c.player.z;
    // The camera stands behind the player, on the side away from the taxi.
    const auto yaw = camera_rig::step_out_yaw(vec3(12, 0, -2), ride);
    ASSERT_TRUE(yaw);
    // Comparing the sine accepts the same direction whatever full turns the yaw contains.
    EXPECT_NEAR(std::sin(*yaw), 1.0f, 1e-6f);
}

TEST(CameraRig, EntryYawIgnoresHeightAndTinyOffsets) {
    // The horizontal offset is only about 0.35 here and exactly 0.5 in the next line; both are
    // refused despite the large height difference, while 0.6 below is accepted.
    EXPECT_FALSE(camera_rig::entry_yaw(vec3(0, 0, 0), vec3(0.25f, 90, 0.25f)));
    EXPECT_FALSE(camera_rig::entry_yaw(vec3(1, 0, 1), vec3(1, -40, 1.5f)));
    EXPECT_FALSE(camera_rig::entry_yaw(vec3(nan, 0, 0), vec3(3, 0, 3)));
    const auto yaw = camera_rig::entry_yaw(vec3(0, 0, 0), vec3(0, 0, 0.6f));
    ASSERT_TRUE(yaw);
    EXPECT_NEAR(std::abs(*yaw), pi, 1e-6f);  // goal ahead along +z: the camera at -z
}

TEST(CameraRig, SpeedWideningTable) {
    struct Case {
        float speed;
        bool vehicle;
        float factor;
    };
    // On foot the widening runs from 4.5 to 9.5, so 7 lies halfway and gives half of the 0.12. In
    // a vehicle 20 gives that half, and a negative speed gives none.
    const Case cases[] = {
        {0, false, 1.0f},  {7, false, 1.06f}, {9.5f, false, 1.12f}, {100, true, 1.12f},
        {20, true, 1.06f}, {-5, true, 1.0f},  {4.5f, false, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(camera_rig::speed_widening(c.speed, c.vehicle), c.factor, 1e-6f)
            << c.speed << " " << c.vehicle;
}

TEST(CameraRig, LookTurnsFreelyWithoutHold) {
    Recentre state;
    const auto [yaw, heading] = camera_rig::look(state, 1.0f, 40.0f, false, 0.016f);
    // 40 units of mouse motion turn by 0.1, which is 0.0025 per unit, against the sign of the
    // motion.
    EXPECT_FLOAT_EQ(yaw, 1.0f - 0.1f);
    EXPECT_FLOAT_EQ(heading, yaw);
    EXPECT_FALSE(state.active);
}

TEST(CameraRig, LookHoldsTheHeadingThenReturnsToIt) {
    Recentre state;
    auto [yaw, heading] = camera_rig::look(state, 0.5f, 100.0f, true, 0.016f);
    EXPECT_FLOAT_EQ(yaw, 0.25f);
    EXPECT_FLOAT_EQ(heading, 0.5f);
    EXPECT_TRUE(state.active);
    std::tie(yaw, heading) = camera_rig::look(state, yaw, 100.0f, true, 0.016f);
    EXPECT_FLOAT_EQ(yaw, 0.0f);
    EXPECT_FLOAT_EQ(heading, 0.5f);  // the reference stays where the hold began
    // Released: mouse motion moves the target too, and the gap closes at rate 10.
    std::tie(yaw, heading) = camera_rig::look(state, yaw, 4.0f, false, 0.05f);
    // The 4 units shift both angles by 0.01: the heading goes from 0.5 to 0.49 and the yaw from 0
    // to -0.01 before the gap starts closing.
    EXPECT_FLOAT_EQ(heading, 0.49f);
    EXPECT_NEAR(yaw, 0.49f - std::exp(-0.5f) * (0.49f - (-0.01f)), 1e-6f);
    // Frames of 0.1 s or more close the same share.
    for (int i = 0; i < 20 && state.active; ++i)
        std::tie(yaw, heading) = camera_rig::look(state, yaw, 0.0f, false, 5.0f);
    EXPECT_FALSE(state.active);
    EXPECT_FLOAT_EQ(yaw, 0.49f);
}

// The plain gap of 3.2 exceeds pi, so the yaw must go down from 0, which is the same angle as 2
// pi. The result is about 5.83, a full turn above the small negative angle.
TEST(CameraRig, LookWrapsTheReturnTheShorterWay) {
    Recentre state{true, 3.2f};
    const auto [yaw, heading] = camera_rig::look(state, 0.0f, 0.0f, false, 0.016f);
    const float diff = 3.2f - 2 * pi;  // negative: turn the other way round
    EXPECT_NEAR(yaw, 3.2f - std::exp(-0.16f) * diff, 1e-5f);
    EXPECT_GT(yaw, 3.2f);
    EXPECT_FLOAT_EQ(heading, 3.2f);
}

TEST(CameraRig, LookWithoutTimeDoesNotMoveUnlessSettled) {
    Recentre state{true, 1.0f};
    auto [yaw, heading] = camera_rig::look(state, 0.5f, 0.0f, false, 0.0f);
    EXPECT_FLOAT_EQ(yaw, 0.5f);
    EXPECT_TRUE(state.active);
    // A gap of 0.005 is close enough to snap to the heading even though no time passes.
    std::tie(yaw, heading) = camera_rig::look(state, 0.995f, 0.0f, false, 0.0f);
    EXPECT_FLOAT_EQ(yaw, 1.0f);
    EXPECT_FALSE(state.active);
    // A negative frame time counts as none.
    Recentre held{true, 1.0f};
    // Used as it stands, a negative time would make the exponential exceed 1 and widen the gap.
    std::tie(yaw, heading) = camera_rig::look(held, 0.5f, 0.0f, false, -1.0f);
    EXPECT_FLOAT_EQ(yaw, 0.5f);
}

}  // namespace
