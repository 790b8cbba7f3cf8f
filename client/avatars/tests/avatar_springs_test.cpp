// Spring bones on a small model: re-seeding after teleports and long frames, centre nodes,
// the turn towards the tail, and recovery from one non-finite step.

#include <gtest/gtest.h>

#include <cmath>

#include "support/rig_app.hpp"

namespace {

using namespace rig_test;
using kovali::avatar::shortest_arc;

// Starts each test with a prepared rig. The same data goes to the library and to the instanced
// nodes, so names and indices agree. The two frames in the constructor must run before joint() is
// used, because it reads through the rig pointer.
struct Swinging {
    RigApp app;
    ecs::Entity player;
    std::vector<ecs::Entity> nodes;
    explicit Swinging(AvatarData data = small_avatar()) : app(library(data)) {
        player = app.spawn_player(7);
        nodes = app.instance(app.avatar(), data);
        app.frame();
        app.frame();
    }
    static kovali::avatar::Library library(AvatarData data) {
        kovali::avatar::Library l;
        l.avatars.push_back(std::move(data));
        return l;
    }
    const kovali::avatar::SpringJoint& joint() { return app.rig()->chains[0].joints[0]; }
    // Changes only the local transform. Global positions, and with them seed(), follow at the next
    // frame.
    void move_player(glm::vec3 by) { app.world().get_mut<Transform>(player)->translation += by; }
    // Where a freshly seeded tail hangs: the hair's head plus its rest direction.
    glm::vec3 seed() {
        // The avatar's half turn is about y, so the rest direction stays +y in the world, and 0.07
        // m is the leaf tail length.
        const glm::vec3 head = app.world().get<GlobalTransform>(nodes[2])->translation();
        return head + glm::vec3(0, 0.07f, 0);
    }
};

TEST(AvatarSprings, TheJointsStepEveryFrame) {
    Swinging s;
    const auto before = s.app.rig()->spring_steps;
    s.app.frame();
    EXPECT_EQ(s.app.rig()->spring_steps, before + 1);
    EXPECT_TRUE(s.joint().initialized);
    EXPECT_EQ(s.app.rig()->invalid_springs, 0u);
}

TEST(AvatarSprings, ATeleportReseedsAWalkDoesNot) {
    Swinging s;
    s.app.frame();
    // Ten metres in one frame counts as a teleport and the five metres below do not, so the limit
    // lies between them.
    s.move_player({10, 0, 0});
    s.app.frame();
    EXPECT_NEAR(glm::distance(s.joint().previous_tail, s.seed()), 0.0f, 1e-5f) << "re-seeded";
    s.move_player({5, 0, 0});
    s.app.frame();
    // Without a re-seed the previous tail stays near where the hair was before the 5 m move, far
    // more than 1 m from the new seed.
    EXPECT_GT(glm::distance(s.joint().previous_tail, s.seed()), 1.0f) << "still swinging";
}

TEST(AvatarSprings, ALongFrameReseeds) {
    Swinging s;
    s.move_player({1, 0, 0});
    // A 1 m move is less than the walk that keeps swinging in the test above, so only the 0.3 s
    // step can cause this re-seed.
    s.app.frame(0.3);
    EXPECT_NEAR(glm::distance(s.joint().previous_tail, s.seed()), 0.0f, 1e-5f);
}

TEST(AvatarSprings, TheSwingReachesTheDrawnTransforms) {
    Swinging s;
    s.move_player({0.3f, 0, 0});
    s.app.frame();
    const auto& joint = s.joint();
    // Propagation has already run when the springs do, so the springs must write the global
    // transform themselves for the swing to be drawn.
    const GlobalTransform& hair = *s.app.world().get<GlobalTransform>(s.nodes[2]);
    // The hair now points at its tail, so its local +y axis leans back from the motion.
    const glm::vec3 up = glm::normalize(glm::vec3(hair.matrix()[1]));
    const glm::vec3 towards = glm::normalize(joint.tail - hair.translation());
    EXPECT_NEAR(glm::dot(up, towards), 1.0f, 1e-4f);
    EXPECT_LT(up.x, -0.01f);
}

TEST(AvatarSprings, MovingTheCentreAloneDoesNotSwing) {
    AvatarData data = small_avatar();
    data.springs[0].center = 0;  // the hips
    // With stiffness and gravity at zero, only inertia could pull the tail away from rest.
    data.springs[0].stiffness = 0.0f;
    data.springs[0].gravity = glm::vec3(0.0f);
    Swinging s(data);
    s.app.frame();
    // Moves the centre node itself, which carries the hair along. Inertia measured relative to the
    // centre sees no motion; measured in the world, the tail would lag by up to 0.5 m.
    s.app.world().get_mut<Transform>(s.nodes[0])->translation += glm::vec3(0.5f, 0, 0);
    s.app.frame();
    s.app.frame();
    const glm::vec3 head = s.app.world().get<GlobalTransform>(s.nodes[2])->translation();
    EXPECT_NEAR(glm::distance(s.joint().tail, head + glm::vec3(0, 0.07f, 0)), 0.0f, 1e-4f);
}

TEST(AvatarSprings, OneNonFiniteHeadCountsOnceThenTheJointStartsAgain) {
    Swinging s;
    s.app.frame();
    const glm::vec3 kept = s.app.world().get<Transform>(s.nodes[2])->translation;
    // One NaN coordinate makes the joint's head position non-finite for this frame.
    s.app.world().get_mut<Transform>(s.nodes[2])->translation.x = NAN;
    s.app.frame();
    EXPECT_EQ(s.app.rig()->invalid_springs, 1u);
    s.app.world().get_mut<Transform>(s.nodes[2])->translation = kept;
    const auto steps = s.app.rig()->spring_steps;
    s.app.frame();
    s.app.frame();
    EXPECT_EQ(s.app.rig()->invalid_springs, 1u) << "counted once";
    EXPECT_EQ(s.app.rig()->spring_steps, steps + 2);
    // Arithmetic on NaN stays NaN, so a bad tail kept in the joint would spoil every later step. A
    // finite tail shows that the joint was seeded afresh.
    EXPECT_TRUE(std::isfinite(s.joint().tail.x));
}

TEST(AvatarSprings, OppositeAxesTurnHalfway) {
    // Opposite vectors have a zero cross product and so no turning axis of their own; normalizing
    // it would give NaN. Any perpendicular axis will do, so the test checks where the vector lands
    // and not which axis was picked.
    const glm::quat q = shortest_arc({0, 1, 0}, {0, -1, 0});
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y));
    EXPECT_NEAR(glm::distance(q * glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)), 0.0f, 1e-5f);
    const glm::quat r = shortest_arc({1, 0, 0}, {0, 1, 0});
    EXPECT_NEAR(glm::distance(r * glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
}

}  // namespace
