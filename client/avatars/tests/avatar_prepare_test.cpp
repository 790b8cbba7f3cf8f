// Rig preparation: waiting for the model's nodes, the bones and spring joints found, and the
// diagnostic lines.

#include <gtest/gtest.h>

#include "support/mirror_app.hpp"
#include "support/rig_app.hpp"

namespace {

using namespace rig_test;
using kovali::avatar::build_rig;

TEST(AvatarPrepare, WaitsForTheModelThenPreparesOnce) {
    RigApp app;
    app.spawn_player(7);
    // Capture starts before the first frame, so a ready line printed too early would be caught
    // too.
    mirror_test::Printed out;
    app.frame();
    app.frame();
    EXPECT_EQ(app.rig(), nullptr) << "no nodes instanced yet";
    app.instance(app.avatar());
    app.frame();
    // The frames after the nodes appear leave room for a second preparation, which would print a
    // second ready line.
    app.frame();
    app.frame();
    const std::string printed = out.take();
    ASSERT_NE(app.rig(), nullptr);
    EXPECT_NE(app.world().get<kovali::avatar::Lips>(app.avatar()), nullptr);
    const std::string entity = fmt::format("{}", app.avatar());
    const std::string ready =
        "AVATAR_READY entity=" + entity + " variant=0 bones=3 spring_groups=1 colliders=0\n";
    EXPECT_NE(printed.find(ready), std::string::npos) << printed;
    // The first and the last match share a position only when the line occurs once.
    EXPECT_EQ(printed.find(ready), printed.rfind(ready)) << "printed once";
    EXPECT_NE(printed.find("AVATAR_MOUTH entity=" + entity + " variant=0 targets=0\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(app.rig()->bones.size(), 3u);
    // All four nodes get an entity, but the hair has no humanoid entry, so it is missing from the
    // three bones.
    EXPECT_EQ(app.rig()->node_entities.size(), 4u);
}

TEST(AvatarPrepare, MouthTargetsComeFromTheFaceByNodeName) {
    RigApp app;
    kovali::muse::FaceSpec face;
    // The names here are node names, "Spine" and not the humanoid key "spine". "Missing" matches
    // no node and must be dropped, which leaves one target on node 1.
    face.mouth = {{"Spine", 2, 0.8f}, {"Missing", 0, 1.0f}};
    app.world().insert_resource(kovali::muse::Faces{{face}});
    app.spawn_player(7);
    const auto nodes = app.instance(app.avatar());
    app.frame();
    app.frame();
    const auto* lips = app.world().get<kovali::avatar::Lips>(app.avatar());
    ASSERT_NE(lips, nullptr);
    ASSERT_EQ(lips->targets.size(), 1u);
    EXPECT_EQ(lips->targets[0].entity, nodes[1]);
    EXPECT_EQ(lips->targets[0].index, 2u);
    EXPECT_EQ(lips->targets[0].weight, 0.8f);
}

TEST(AvatarPrepare, AnAvatarOutsideTheLibraryIsNeverPrepared) {
    RigApp app;
    // Variant 5 lies past the end of the default library, which holds one avatar at index 0. The
    // nodes are still instanced, so waiting for them cannot be why no rig appears.
    app.spawn_player(7, "Idle", 5);
    app.instance(app.avatar());
    mirror_test::Printed out;
    app.frame();
    app.frame();
    EXPECT_EQ(app.rig(), nullptr);
    EXPECT_EQ(out.take().find("AVATAR_READY"), std::string::npos);
}

TEST(AvatarPrepare, TwoInstancesHaveTheirOwnRigs) {
    RigApp app;
    app.spawn_player(7);
    app.spawn_player(8);
    const auto a = app.instance(app.avatar(0));
    const auto b = app.instance(app.avatar(1));
    app.frame();
    app.frame();
    ASSERT_NE(app.rig(0), nullptr);
    ASSERT_NE(app.rig(1), nullptr);
    // Both avatars use the same model, so each node name occurs twice in the world. The name
    // search has to stay below its own avatar entity, or one rig would drive the other's spine.
    EXPECT_EQ(app.rig(0)->bones.at("spine").entity, a[1]);
    EXPECT_EQ(app.rig(1)->bones.at("spine").entity, b[1]);
    app.rig_mut(0).clip_time = 5.0f;
    app.frame();
    // Three frames of 1/60 s come to about 0.05 s, so a value near 5 would mean that the two rigs
    // share a clock.
    EXPECT_LT(app.rig(1)->clip_time, 1.0f);
}

// Maps the names of the first `count` nodes to placeholder entities, enough for tests that look
// only at readiness and joint geometry. A count past the end takes every node. A repeated name
// keeps its first entry, so the map can be smaller than `count`.
std::unordered_map<std::string, ecs::Entity> names_of(const AvatarData& data, std::size_t count) {
    std::unordered_map<std::string, ecs::Entity> names;
    for (std::size_t i = 0; i < count && i < data.nodes.size(); ++i)
        names.emplace(data.nodes[i].name, ecs::Entity::placeholder());
    return names;
}

TEST(AvatarPrepare, AModelWithFewerNamesThanNodesIsNotReady) {
    AvatarData data;
    for (int i = 0; i < 200; ++i) {
        Node n;
        n.name = "n" + std::to_string(i);
        data.nodes.push_back(n);
    }
    // This model has no humanoid bones and no springs, so the number of names alone decides: 150
    // of 200 waits, 200 of 200 is ready.
    EXPECT_FALSE(build_rig(data, names_of(data, 150)));
    EXPECT_TRUE(build_rig(data, names_of(data, 200)));
}

TEST(AvatarPrepare, AMissingHumanoidBoneWaits) {
    AvatarData data = small_avatar();
    auto names = names_of(data, 4);
    names.erase("LeftArm");
    // The extra name brings the map back to four entries, as many as there are nodes. The refusal
    // must therefore come from the absent arm bone and not from the count.
    names.emplace("Other", ecs::Entity::placeholder());
    EXPECT_FALSE(build_rig(data, names));
}

TEST(AvatarPrepare, SpringJointTails) {
    // A leaf joint 0.3 m above its parent: a 0.07 m tail along parent to node.
    const AvatarData data = small_avatar();
    const auto rig = build_rig(data, names_of(data, 4));
    ASSERT_TRUE(rig);
    ASSERT_EQ(rig->chains.size(), 1u);
    ASSERT_EQ(rig->chains[0].joints.size(), 1u);
    const auto& joint = rig->chains[0].joints[0];
    EXPECT_EQ(joint.node, 2u);
    EXPECT_NEAR(joint.length, 0.07f, 1e-6f);
    // The hair rests at y = 1.5 and the spine at y = 1.2, so parent to node is straight up.
    EXPECT_NEAR(glm::distance(joint.axis, glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
    // Building the rig leaves the tail unseeded; the spring system does that from live transforms.
    EXPECT_FALSE(joint.initialized);

    // A joint with a child takes the child's offset, whatever its length.
    AvatarData parent_joint = small_avatar();
    // The spine's only child is the hair, 0.3 m away, so the fixed 0.07 m leaf length must not be
    // used.
    parent_joint.springs[0].joints = {1};
    const auto with_child = build_rig(parent_joint, names_of(parent_joint, 4));
    ASSERT_EQ(with_child->chains[0].joints.size(), 1u);
    EXPECT_NEAR(with_child->chains[0].joints[0].length, 0.3f, 1e-6f);

    // A parentless leaf: the origin stands in for the parent; at the origin there is no joint.
    AvatarData lone;
    Node n;
    n.name = "Lone";
    n.translation = {0, 0, 2};
    // A root's world matrix equals its local one. It is filled in by hand, so the later move to
    // the origin has to change both fields.
    n.world = glm::translate(glm::mat4(1.0f), n.translation);
    lone.nodes.push_back(n);
    lone.springs.emplace_back().joints = {0};
    const auto away = build_rig(lone, names_of(lone, 1));
    ASSERT_EQ(away->chains[0].joints.size(), 1u);
    EXPECT_NEAR(glm::distance(away->chains[0].joints[0].axis, glm::vec3(0, 0, 1)), 0.0f, 1e-6f);
    lone.nodes[0].translation = glm::vec3(0.0f);
    lone.nodes[0].world = glm::mat4(1.0f);
    // With node and origin in the same place the direction has zero length and gives no axis.
    const auto origin = build_rig(lone, names_of(lone, 1));
    ASSERT_EQ(origin->chains.size(), 1u) << "the group still gives a chain";
    EXPECT_TRUE(origin->chains[0].joints.empty());
}

}  // namespace
