/*
 * Checks the camera model without a running engine: where the camera stands, how it eases, when it
 * turns by itself and where the aim points. The fixture keeps orbit, rig, aim and memory, so a
 * test is a series of frames in which each starts from the last. Its run method has view::frame
 * build a shot, then view::step move the camera using two casts: blocking pulls the camera in,
 * solid serves the reticle's ray. Expected numbers are worked out from the model's rates and
 * offsets, so changing those means changing the tests.
 */
#include "kovali/controls/camera.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client_core/camera_rig.hpp"

namespace {

using glm::vec3;
using kovali::Aim;
using kovali::CameraRig;
using kovali::Orbit;
namespace view = kovali::camera_view;

constexpr float pi = std::numbers::pi_v<float>;

// A world of axis-aligned boxes with the slab test; a box holding the origin does not count.
struct BoxWorld {
    struct Box {
        vec3 lo, hi;
    };
    std::vector<Box> boxes;

    // Returns the distance to the nearest box along direction, or nothing. Distances are in metres
    // only if direction has length 1.
    std::optional<float> operator()(vec3 origin, vec3 direction, float max) const {
        std::optional<float> best;
        for (const Box& b : boxes) {
            // Strict on all axes, so an origin lying exactly on a face is not inside and can give
            // a hit at 0.
            if (glm::all(glm::greaterThan(origin, b.lo)) && glm::all(glm::lessThan(origin, b.hi)))
                continue;
            // Starting from 0 and max rules out boxes behind the origin or out of range. Each axis
            // then narrows the interval, and the box is missed once it is empty. From z = 0 along
            // +z, a box from 3 to 4 leaves 3 to 4, a hit at 3.
            float near = 0.0F;
            float far = max;
            bool hit = true;
            for (int axis = 0; axis < 3 && hit; ++axis) {
                // A ray parallel to this pair of faces would divide by about zero; it either lies
                // between them throughout or misses.
                if (std::abs(direction[axis]) < 1e-9F) {
                    hit = origin[axis] >= b.lo[axis] && origin[axis] <= b.hi[axis];
                    continue;
                }
                float t0 = (b.lo[axis] - origin[axis]) / direction[axis];
                float t1 = (b.hi[axis] - origin[axis]) / direction[axis];
                // A negative direction meets the far face first.
                if (t0 > t1)
                    std::swap(t0, t1);
                near = std::max(near, t0);
                far = std::min(far, t1);
                hit = near <= far;
            }
            if (hit && (!best || near < *best))
                best = near;
        }
        return best;
    }
};

// A wall across the z axis with its near face at z = face, towards +z or -z.
BoxWorld::Box wall_at(float face, bool ahead = false) {
    // The metre of thickness goes away from the origin: wall_at(3) fills z from 3 to 4,
    // wall_at(-20, true) fills -21 to -20.
    return ahead ? BoxWorld::Box{{-50, -50, face - 1}, {50, 50, face}}
                 : BoxWorld::Box{{-50, -50, face}, {50, 50, face + 1}};
}

struct CameraTest : ::testing::Test {
    Orbit orbit{0.0F, 0.0F, 7.0F};
    CameraRig rig;
    Aim aim;
    view::Memory memory;
    BoxWorld blocking;
    BoxWorld solid;
    view::View current{vec3(0, 3, 30), glm::quat(1, 0, 0, 0), pi / 4};

    view::Scene on_foot(vec3 player = vec3(0), float dt = 0.1F) {
        view::Scene scene;
        scene.player = player;
        scene.dt = dt;
        return scene;
    }
    view::View run(const view::Scene& scene) {
        // The view of the last run goes in as the current one, so easing and jump detection span
        // calls. Tests that need a fresh start must reset the rig themselves.
        const view::Shot shot = view::frame(scene, orbit, rig, memory);
        current = view::step(shot, orbit, current, rig, aim, blocking, solid);
        return current;
    }
};

TEST_F(CameraTest, AJumpOfMoreThanThirtyMetresResetsTheAntiAliasingHistory) {
    // Close to where the first frame puts the camera, (0, 0.55, 7), so that frame is no jump.
    current.translation = vec3(0, 2, 7);
    EXPECT_FALSE(run(on_foot()).history_reset);
    EXPECT_FALSE(run(on_foot(vec3(0, 0, -25))).history_reset) << "25 m";
    EXPECT_TRUE(run(on_foot(vec3(200, 0, 0))).history_reset) << "a travel";
    EXPECT_FALSE(run(on_foot(vec3(200, 0, 0))).history_reset) << "settled";
}

TEST_F(CameraTest, AWallBehindThePlayerPullsTheCameraInAtOnceAndLetsItOutSlowly) {
    blocking.boxes = {wall_at(3.0F)};
    view::View v = run(on_foot());
    // The wall at 3.0 less a gap of 0.35. The full pull happens in a single frame.
    EXPECT_NEAR(rig.distance, 2.65F, 1e-5F);
    EXPECT_NEAR(glm::distance(v.translation, vec3(0, 0.55F, 0)), 2.65F, 1e-5F);
    blocking.boxes.clear();
    v = run(on_foot());
    // The share of the gap closed in one frame of 0.1 s, about 0.39, which takes the distance from
    // 2.65 to about 4.36.
    const float k = 1.0F - std::exp(-5.0F * 0.1F);
    EXPECT_NEAR(rig.distance, 2.65F + (7.0F - 2.65F) * k, 1e-4F);
    for (int i = 0; i < 60; ++i)
        run(on_foot());
    EXPECT_NEAR(rig.distance, 7.0F, 1e-3F);
}

TEST_F(CameraTest, AWallRightBehindStopsTheCameraAtNinetyCentimetres) {
    // Wall less gap would be 0.65, so the lower limit of 0.9 applies.
    blocking.boxes = {wall_at(1.0F)};
    run(on_foot());
    EXPECT_NEAR(rig.distance, 0.9F, 1e-6F);
}

TEST_F(CameraTest, OnlyTheBlockingCastPullsTheCameraIn) {
    solid.boxes = {wall_at(3.0F)};  // met by the reticle's ray alone
    run(on_foot());
    EXPECT_NEAR(rig.distance, 7.0F, 1e-5F);
}

TEST(CarHit, TheBodyIsABoxStandingOnThePoseTurnedWithIt) {
    // A delivery van, 2.1 m wide, 2.3 m high and 5.4 m long, standing at (-6, 0, 12).
    const glm::quat straight(1, 0, 0, 0);
    const glm::quat quarter = glm::angleAxis(pi / 2, vec3(0, 1, 0));
    struct Row {
        const char* name;
        glm::quat turn;
        vec3 origin, direction;
        float max;
        std::optional<float> hit;
    };
    // Expected hits are the distance to the centre less half the size on that axis. From z = 20
    // the van's end is at 12 + 2.7 = 14.7, so 5.3 away; across the width it is 6 - 1.05 = 4.95,
    // which the row with a range of 4 can't reach.
    const Row rows[] = {
        {"along its length from behind", straight, {-6, 1.5F, 20}, {0, 0, -1}, 10, 20 - 14.7F},
        {"across its width", straight, {0, 1, 12}, {-1, 0, 0}, 10, 6 - 1.05F},
        {"across a turned van meets its length", quarter, {0, 1, 12}, {-1, 0, 0}, 10, 6 - 2.7F},
        {"over its roof", straight, {0, 2.4F, 12}, {-1, 0, 0}, 10, std::nullopt},
        {"beside a turned van", quarter, {0, 1, 16}, {-1, 0, 0}, 10, std::nullopt},
        {"short of it", straight, {0, 1, 12}, {-1, 0, 0}, 4, std::nullopt},
        {"from inside", straight, {-6, 1, 12}, {0, 0, 1}, 10, std::nullopt},
    };
    for (const Row& row : rows) {
        const view::CarBody van{{vec3(-6, 0, 12), row.turn}, vec3(2.1F, 2.3F, 5.4F)};
        const std::optional<float> got = view::car_hit(van, row.origin, row.direction, row.max);
        ASSERT_EQ(got.has_value(), row.hit.has_value()) << row.name;
        if (got) {
            EXPECT_NEAR(*got, *row.hit, 1e-4F) << row.name;
        }
    }
}

TEST_F(CameraTest, AVanBehindThePlayerKeepsTheCameraOutOfIt) {
    // The player stands 2 m in front of a van's nose, the orbit looking from behind through it.
    const view::CarBody van{{vec3(0, 0, 4.7F), glm::quat(1, 0, 0, 0)}, vec3(2.1F, 2.3F, 5.4F)};
    const auto cars = [&](vec3 origin, vec3 direction, float max) {
        return view::car_hit(van, origin, direction, max);
    };
    const view::Shot shot = view::frame(on_foot(), orbit, rig, memory);
    current = view::step(shot, orbit, current, rig, aim, cars, solid);
    EXPECT_NEAR(rig.distance, 2.0F - 0.35F, 1e-4F);
    EXPECT_LT(current.translation.z, 2.0F) << "in front of the van's nose";
}

TEST_F(CameraTest, NegativePitchOnFootKeepsTheCameraLevelAndTiltsTheView) {
    // The camera stays at focus height and full distance, while the view tilts upwards by the same
    // angle.
    orbit.pitch = -0.5F;
    const view::View v = run(on_foot());
    EXPECT_NEAR(v.translation.y, 0.55F, 1e-5F);
    EXPECT_NEAR(v.translation.z, 7.0F, 1e-5F);
    const vec3 forward = v.rotation * vec3(0, 0, -1);
    EXPECT_NEAR(forward.y, std::sin(0.5F), 1e-5F);
    EXPECT_NEAR(forward.z, -std::cos(0.5F), 1e-5F);
}

TEST_F(CameraTest, VehiclesRaiseTheOrbitToTheirMinimumDistance) {
    struct Case {
        bool car;
        float wanted, used, lift;
    };
    // The minimum is 8 for a car and 13 for a ride; larger wishes pass unchanged. The lift is the
    // same at any distance, so a car at 8 ends up hypot(8, 2), about 8.25, from its focus.
    const Case cases[] = {{true, 3.0F, 8.0F, 2.0F},
                          {false, 16.0F, 16.0F, 3.2F},
                          {false, 3.0F, 13.0F, 3.2F},
                          {true, 12.0F, 12.0F, 2.0F}};
    for (const Case& c : cases) {
        // A fresh rig takes its distance at once; one left from the previous case would ease
        // towards it.
        rig = CameraRig{};
        memory = view::Memory{};
        orbit = Orbit{0.0F, 0.0F, c.wanted};
        view::Scene scene = on_foot();
        const view::Pose pose{vec3(5, 0, 5), glm::angleAxis(0.3F, vec3(0, 1, 0))};
        (c.car ? scene.car : scene.ride) = pose;
        run(scene);
        EXPECT_NEAR(rig.distance, std::hypot(c.used, c.lift), 1e-4F) << c.car << " " << c.wanted;
    }
}

TEST_F(CameraTest, TheVehicleCameraFollowsTheHeadingAndEasesItsPose) {
    orbit = Orbit{0.0F, 0.0F, 8.0F};
    view::Scene scene = on_foot();
    scene.car = view::Pose{vec3(0), glm::angleAxis(pi / 2, vec3(0, 1, 0))};
    const vec3 start = current.translation;
    const view::View v = run(scene);
    // Behind a car heading +x the camera wants to stand at +x.
    const vec3 wanted = vec3(0, 1.2F, 0) + glm::normalize(vec3(8, 2, 0)) * std::hypot(8.0F, 2.0F);
    // About 0.55 of the way from the old position to the wanted one in this frame.
    const float k = 1.0F - std::exp(-8.0F * 0.1F);
    EXPECT_NEAR(glm::distance(v.translation, start + (wanted - start) * k), 0.0F, 1e-4F);
    EXPECT_FALSE(aim.grapple_ready);
}

TEST_F(CameraTest, SteppingOffATaxiTurnsTheCameraOnceThePlayerIsClearOfIt) {
    view::Scene riding = on_foot();
    // The taxi hangs 10 m up, yet standing 1.0 m to the side is still too close: the height does
    // not count as clearance.
    riding.ride = view::Pose{vec3(0, 10, 0), glm::quat(1, 0, 0, 0)};
    run(riding);
    ASSERT_TRUE(memory.ride_position);
    // An arbitrary value that shows whether the next frame touches the yaw.
    orbit.yaw = 0.25F;
    run(on_foot(vec3(1.0F, 0, 0)));
    EXPECT_FLOAT_EQ(orbit.yaw, 0.25F);
    ASSERT_TRUE(memory.ride_position);
    run(on_foot(vec3(1.5F, 0, 0)));
    EXPECT_NEAR(orbit.yaw, pi / 2, 1e-6F);  // behind the player, looking back at the taxi
    EXPECT_FLOAT_EQ(orbit.pitch, 0.3F);
    EXPECT_FALSE(memory.ride_position);
}

TEST_F(CameraTest, APlayerMovedFarFromTheTaxiGetsNoTurn) {
    view::Scene riding = on_foot();
    riding.ride = view::Pose{vec3(0), glm::quat(1, 0, 0, 0)};
    run(riding);
    // The remembered taxi position is dropped as well, so no turn can follow later.
    run(on_foot(vec3(0, 0, 30.0F)));
    EXPECT_FLOAT_EQ(orbit.yaw, 0.0F);
    EXPECT_FALSE(memory.ride_position);
}

TEST_F(CameraTest, TheMissionStartTurnWaitsForAGoalAndHappensOncePerRun) {
    view::Scene scene = on_foot(vec3(100, 0, 0));
    // The player stands at (0, 0, -10) relative to the mission's origin, the same frame that the
    // goal uses.
    scene.mission = view::MissionStart{false, 1, vec3(100, 0, 10), std::nullopt};
    run(scene);
    EXPECT_FLOAT_EQ(orbit.yaw, 0.0F);
    // Without a goal the run is not marked as handled, which is what lets the turn happen later.
    EXPECT_EQ(memory.handled_run, 0U);
    scene.mission->goal = vec3(-20, 0, -10);  // relative to the origin
    run(scene);
    const float want = *camera_rig::entry_yaw(vec3(0, 0, -10), vec3(-20, 0, -10));
    // Guards the test itself: with a wanted yaw near 0, a missing turn would pass unnoticed.
    ASSERT_GT(std::abs(want), 0.5F);
    EXPECT_NEAR(orbit.yaw, want, 1e-6F);
    EXPECT_FLOAT_EQ(orbit.pitch, 0.3F);
    EXPECT_EQ(memory.handled_run, 1U);
    // Stands for the player turning away; run 1 is done, so only a new run number may turn the
    // camera again.
    orbit.yaw = 1.0F;
    run(scene);
    EXPECT_FLOAT_EQ(orbit.yaw, 1.0F);
    scene.mission->run = 2;
    run(scene);
    EXPECT_NEAR(orbit.yaw, want, 1e-6F);
}

TEST_F(CameraTest, AMissionInTheCityOrFarAwayNeverTurnsTheCamera) {
    view::Scene scene = on_foot(vec3(0));
    scene.mission = view::MissionStart{true, 1, vec3(0, 0, 10), vec3(-20, 0, -10)};
    run(scene);
    EXPECT_FLOAT_EQ(orbit.yaw, 0.0F);
    scene.mission = view::MissionStart{false, 1, vec3(0, 0, 200), vec3(-20, 0, -10)};
    run(scene);
    EXPECT_FLOAT_EQ(orbit.yaw, 0.0F);
}

// The point `distance` metres along the reticle ray of a view.
vec3 reticle_point(const view::View& v, float distance) {
    // The ray is built for a field of view of pi / 4, so this fits only views not widened by
    // speed.
    return v.translation + (v.rotation * camera_rig::reticle_ray(pi / 4)) * distance;
}

TEST_F(CameraTest, ALampPostBetweenCameraAndPlayerLeavesTheAimAtSeventyMetres) {
    // The post lies between the camera at z = 7 and the player at 0. Aiming at it would point the
    // player backwards, so the far point is used.
    solid.boxes = {{{-2, -10, 3.4F}, {2, 10, 3.6F}}};
    const view::View v = run(on_foot());
    // Aim angles start 0.5 above the player's position, not at the camera's focus of 0.55.
    const auto want = camera_rig::aim_angles(vec3(0, 0.5F, 0), reticle_point(v, 70.0F));
    ASSERT_TRUE(want);
    EXPECT_NEAR(aim.yaw, want->yaw, 1e-5F);
    EXPECT_NEAR(aim.pitch, want->pitch, 1e-5F);
}

TEST_F(CameraTest, ALampPostDoesNotHideTheWallBehindIt) {
    solid.boxes = {{{-2, -10, 3.4F}, {2, 10, 3.6F}}, wall_at(-20.0F, true)};
    const view::View v = run(on_foot());
    const vec3 w = v.rotation * camera_rig::reticle_ray(pi / 4);
    // Solves for the ray's length to the plane z = -20, roughly 27 m from a camera at z = 7.
    const vec3 on_wall = v.translation + w * ((-20.0F - v.translation.z) / w.z);
    const auto want = camera_rig::aim_angles(vec3(0, 0.5F, 0), on_wall);
    ASSERT_TRUE(want);
    EXPECT_NEAR(aim.yaw, want->yaw, 1e-5F);
    EXPECT_NEAR(aim.pitch, want->pitch, 1e-4F);
    EXPECT_TRUE(aim.grapple_ready);
}

TEST_F(CameraTest, TheGrappleIsReadyOnlyForAWallWithinItsBand) {
    struct Case {
        float wall;
        bool ready;
    };
    const float reach = 46.0F;
    // One wall too near, one inside the band and one a metre past the reach.
    const Case cases[] = {{2.0F, false}, {20.0F, true}, {reach + 1.0F, false}};
    for (const Case& c : cases) {
        // Both are reset so that no case inherits readiness or smoothing from the one before.
        rig = CameraRig{};
        aim = Aim{};
        solid.boxes = {wall_at(-c.wall, true)};
        run(on_foot());
        EXPECT_EQ(aim.grapple_ready, c.ready) << c.wall;
    }
}

TEST_F(CameraTest, AGrappleRangeAboveTheMinimumStretchesTheReach) {
    // Beyond the usual reach of 46, but within the range of 80 set below.
    solid.boxes = {wall_at(-60.0F, true)};
    view::Scene scene = on_foot();
    scene.grapple_range = 80.0F;
    run(scene);
    EXPECT_TRUE(aim.grapple_ready);
}

TEST_F(CameraTest, WithoutTimeNothingIsSmoothedButTheFirstHeightSnaps) {
    blocking.boxes = {wall_at(3.0F)};
    // With dt = 0 each easing share is 1 - exp(0) = 0. The pull towards the player is not eased,
    // so it still happens, and a height not yet set takes its target directly.
    run(on_foot(vec3(0), 0.0F));
    EXPECT_NEAR(rig.distance, 2.65F, 1e-5F);
    ASSERT_TRUE(rig.height);
    EXPECT_FLOAT_EQ(*rig.height, 0.55F);
    blocking.boxes.clear();
    const float fov = current.fov;
    run(on_foot(vec3(0, 1.0F, 0), 0.0F));
    EXPECT_NEAR(rig.distance, 2.65F, 1e-5F);
    EXPECT_FLOAT_EQ(*rig.height, 0.55F);
    EXPECT_FLOAT_EQ(current.fov, fov);
}

TEST_F(CameraTest, SpeedWidensTheViewAndTeleportsDoNotCount) {
    run(on_foot(vec3(0)));
    // One metre per 0.1 s for four seconds, long enough for speed and field of view to settle.
    for (int i = 1; i <= 40; ++i)
        run(on_foot(vec3(0, 0, -1.0F * static_cast<float>(i)), 0.1F));  // 10 m/s
    EXPECT_GT(rig.speed, 9.5F);
    EXPECT_NEAR(current.fov, pi / 4 * 1.12F, 2e-3F);
    const float speed = rig.speed;
    // A leap of 540 m in one frame would read as 5400 m/s, so it must leave the speed alone.
    run(on_foot(vec3(0, 0, 500), 0.1F));
    EXPECT_FLOAT_EQ(rig.speed, speed);
}

TEST_F(CameraTest, ALargeHeightChangeSnapsTheFocus) {
    run(on_foot(vec3(0)));
    run(on_foot(vec3(0, 2, 0)));
    // A rise of 2 m is eased, so the height lies strictly between the old focus and the new one.
    EXPECT_GT(*rig.height, 0.55F);
    EXPECT_LT(*rig.height, 2.55F);
    // At least 7 m remain to the new focus at 9.55, and the height takes it in one frame.
    run(on_foot(vec3(0, 9, 0)));
    EXPECT_FLOAT_EQ(*rig.height, 9.55F);
}

}  // namespace
