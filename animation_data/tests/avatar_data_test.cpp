/*
 * Checks load_avatar_bytes on GLB files built in memory: the humanoid map, hips height, springs,
 * colliders and refusals. Most tests take the same six-node avatar, edit its JSON document and
 * serialise it again. Tests that expect success go through load, while the refusal table pairs
 * each edit with the expected error text.
 */
#include <gtest/gtest.h>

#include "kovali/animation_data/animation_data.hpp"
#include "kovali/assetgen/humanoid.hpp"

namespace {

using kovali::animation_data::AvatarData;
using kovali::animation_data::load_avatar_bytes;
using kovali::assetgen::GlbBuilder;
using kovali::assetgen::Json;

// Nodes 0..5: 0 is the hips at y 1 with children 1 and 2; node 2 has children 3 and 4, node 4
// has child 5.
GlbBuilder small_avatar() {
    GlbBuilder b;
    b.document["nodes"] = Json::array({
        {{"name", "Hips"}, {"translation", {0.0, 1.0, 0.0}}, {"children", {1, 2}}},
        {{"name", "Spine"}, {"translation", {0.0, 0.2, 0.0}}},
        {{"name", "Hair"}, {"translation", {0.0, 0.5, 0.0}}, {"children", {3, 4}}},
        {{"name", "HairA"}},
        {{"name", "HairB"}, {"children", {5}}},
        {{"name", "HairC"}},
    });
    // The loader needs this array with a usable hips entry; the refusal cases below break it one
    // way at a time.
    b.document["extensions"]["VRM"]["humanoid"]["humanBones"] =
        Json::array({{{"bone", "hips"}, {"node", 0}}, {{"bone", "spine"}, {"node", 1}}});
    return b;
}

// Indexing creates the section on first use, since small_avatar does not write it. The reference
// points into b and must not outlive it.
Json& secondary(GlbBuilder& b) {
    return b.document["extensions"]["VRM"]["secondaryAnimation"];
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On a refusal the
// test goes on with an empty AvatarData, so tests that index into a list check its size first. The
// error text is only read when the expectation fails.
AvatarData load(const GlbBuilder& b) {
    auto avatar = load_avatar_bytes(b.glb());
    EXPECT_TRUE(avatar) << avatar.error();
    return avatar ? *avatar : AvatarData{};
}

TEST(AvatarData, GeneratedDefaultAvatarLoads) {
    const auto bytes = kovali::assetgen::avatar_builder({"Test", 1.0f, {1, 1, 1}}).glb();
    const auto avatar = load_avatar_bytes(bytes);
    ASSERT_TRUE(avatar) << avatar.error();
    EXPECT_EQ(avatar->humanoid.size(), kovali::assetgen::skeleton.size());
    EXPECT_NEAR(avatar->hips_height, 0.95f, 1e-6f);
    ASSERT_EQ(avatar->springs.size(), 1u);
    EXPECT_EQ(avatar->springs[0].joints.size(), 3u);
    ASSERT_EQ(avatar->colliders.size(), 1u);
    // The spring refers to colliders by their index in the avatar's flat list, not by node.
    EXPECT_EQ(avatar->springs[0].colliders, std::vector<std::size_t>{0});
    EXPECT_EQ(avatar->colliders[0].node, avatar->humanoid.at("head"));
    // World matrices follow the hierarchy: the head sits above the hips.
    const auto& head = avatar->nodes[avatar->humanoid.at("head")];
    // Column 3 of the matrix holds the position. The sum adds each bone's offset on the way up
    // from the hips and comes to 1.52.
    EXPECT_NEAR(head.world[3].y, 0.95f + 0.10f + 0.13f + 0.13f + 0.12f + 0.09f, 1e-5f);
    EXPECT_EQ(avatar->nodes[avatar->humanoid.at("spine")].parent, avatar->humanoid.at("hips"));
}

TEST(AvatarData, HumanBonesTakeTheLaterEntryAndSkipMalformedOnes) {
    GlbBuilder b = small_avatar();
    // Hips appears twice and the later entry, node 0, wins. The spine entry has a string as its
    // node and the last one a number as its bone name; both are skipped without refusing the file.
    b.document["extensions"]["VRM"]["humanoid"]["humanBones"] =
        Json::array({{{"bone", "hips"}, {"node", 1}},
                     {{"bone", "hips"}, {"node", 0}},
                     {{"bone", "spine"}, {"node", "3"}},
                     {{"bone", 7}, {"node", 2}}});
    const AvatarData avatar = load(b);
    EXPECT_EQ(avatar.humanoid, (std::map<std::string, std::size_t>{{"hips", 0}}));
    // The height belongs to node 0 at y 1.0, which confirms that node 1, with its offset of 0.2,
    // was replaced.
    EXPECT_FLOAT_EQ(avatar.hips_height, 1.0f);
    // A file without a secondaryAnimation section loads with empty lists.
    EXPECT_TRUE(avatar.springs.empty());
    EXPECT_TRUE(avatar.colliders.empty());
}

TEST(AvatarData, SpringJointsExpandSubtreesOnce) {
    GlbBuilder b = small_avatar();
    // Node 2 is listed twice, yet its subtree 2, 3, 4, 5 may appear only once in the joints, with
    // parents ahead of their children.
    secondary(b)["boneGroups"] = Json::array({{{"bones", {2, 2}}}, {{"bones", {"x"}}}});
    const AvatarData avatar = load(b);
    ASSERT_EQ(avatar.springs.size(), 2u);
    EXPECT_EQ(avatar.springs[0].joints, (std::vector<std::size_t>{2, 3, 4, 5}));
    // An element that is no unsigned integer stands for node 0 and its whole subtree.
    EXPECT_EQ(avatar.springs[1].joints, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    // The group names none of these fields, so these are the loader's defaults.
    EXPECT_FLOAT_EQ(avatar.springs[0].drag_force, 0.4f);
    EXPECT_FLOAT_EQ(avatar.springs[0].stiffness, 1.0f);
    EXPECT_EQ(avatar.springs[0].gravity, glm::vec3(0.0f));
}

TEST(AvatarData, SpringFieldsAndCenters) {
    GlbBuilder b = small_avatar();
    // "stiffiness" is how VRM 0.x spells the key, so correcting it here would make the loader miss
    // the value. The third group covers values of the wrong type.
    secondary(b)["boneGroups"] = Json::array({
        {{"center", -1},
         {"stiffiness", 2},
         {"dragForce", 0.25},
         {"hitRadius", 0.05},
         {"gravityDir", {{"x", 0}, {"y", -1}, {"z", 0.5}}},
         {"gravityPower", 2}},
        {{"center", 5}},
        {{"center", 2.5}, {"dragForce", "strong"}},
    });
    const AvatarData avatar = load(b);
    ASSERT_EQ(avatar.springs.size(), 3u);
    // A center of -1 means none, and 2.5 is no node index and counts as none too; 5 is taken as a
    // node.
    EXPECT_FALSE(avatar.springs[0].center);
    EXPECT_EQ(avatar.springs[1].center, 5u);
    EXPECT_FALSE(avatar.springs[2].center);
    EXPECT_FLOAT_EQ(avatar.springs[0].stiffness, 2.0f);
    EXPECT_FLOAT_EQ(avatar.springs[0].drag_force, 0.25f);
    EXPECT_FLOAT_EQ(avatar.springs[0].hit_radius, 0.05f);
    // Gravity is direction times power: (0, -1, 0.5) times 2. Its z keeps its sign, unlike the z
    // of a collider offset.
    EXPECT_EQ(avatar.springs[0].gravity, glm::vec3(0.0f, -2.0f, 1.0f));
    // A string in place of the number falls back to the default instead of refusing the file.
    EXPECT_FLOAT_EQ(avatar.springs[2].drag_force, 0.4f);
}

TEST(AvatarData, CollidersByGroupWithNegatedDepth) {
    GlbBuilder b = small_avatar();
    // The first group adds one collider on node 2. The second has no node and falls back to node
    // 0; its first collider is an empty object, which loads with zero offset and zero radius.
    secondary(b)["colliderGroups"] = Json::array({
        {{"node", 2},
         {"colliders",
          Json::array({{{"offset", {{"x", 0.1}, {"y", 0.2}, {"z", 0.3}}}, {"radius", 0.5}}})}},
        {{"colliders", Json::array({Json::object(), {{"radius", 0.1}}})}},
    });
    // Group 1 stands for the flat colliders 1 and 2, because group 0 takes up index 0. Group 7
    // does not exist and adds nothing. The string is dropped and does not turn into group 0,
    // whereas a malformed bones element does turn into node 0.
    secondary(b)["boneGroups"] = Json::array({{{"bones", {3}}, {"colliderGroups", {1, 7, "a"}}}});
    const AvatarData avatar = load(b);
    ASSERT_EQ(avatar.colliders.size(), 3u);
    EXPECT_EQ(avatar.colliders[0].node, 2u);
    EXPECT_EQ(avatar.colliders[0].offset, glm::vec3(0.1f, 0.2f, -0.3f));
    EXPECT_FLOAT_EQ(avatar.colliders[0].radius, 0.5f);
    EXPECT_EQ(avatar.colliders[1].node, 0u);
    EXPECT_EQ(avatar.colliders[1].offset, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(avatar.colliders[1].radius, 0.0f);
    EXPECT_EQ(avatar.springs.at(0).colliders, (std::vector<std::size_t>{1, 2}));
}

// One edit that must make loading fail. The edit is a plain function pointer, so its lambda cannot
// capture anything. The name becomes part of the test's name and must be unique and alphanumeric.
struct Refusal {
    const char* name;
    void (*change)(GlbBuilder&);
    const char* error;  // nullptr: any error text
};

class AvatarRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(AvatarRefusal, FailsWithItsText) {
    GlbBuilder b = small_avatar();
    GetParam().change(b);
    const auto avatar = load_avatar_bytes(b.glb());
    ASSERT_FALSE(avatar);
    // Cases with a null error leave the wording open, but the text must still not be empty.
    if (GetParam().error != nullptr) {
        EXPECT_EQ(avatar.error(), GetParam().error);
    }
    EXPECT_FALSE(avatar.error().empty());
}

// The avatar has nodes 0 to 5, so the indices 9, 12 and 40 name no node. The cycle case makes node
// 2 a child of node 5, which closes the loop 2, 4, 5, 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, AvatarRefusal,
    testing::Values(
        Refusal{"NoHumanoid", [](GlbBuilder& b) { b.document.erase("extensions"); },
                "VRM0 humanoid missing"},
        Refusal{"HumanBonesNotArray",
                [](GlbBuilder& b) {
                    // An object in place of the array counts as a missing humanoid, not as an
                    // empty bone list.
                    b.document["extensions"]["VRM"]["humanoid"]["humanBones"] = Json::object();
                },
                "VRM0 humanoid missing"},
        Refusal{"NoHips",
                [](GlbBuilder& b) {
                    b.document["extensions"]["VRM"]["humanoid"]["humanBones"] =
                        Json::array({{{"bone", "spine"}, {"node", 1}}});
                },
                "VRM hips missing"},
        Refusal{"HipsNotANode",
                [](GlbBuilder& b) {
                    // Gives the same text as having no hips entry at all.
                    b.document["extensions"]["VRM"]["humanoid"]["humanBones"] =
                        Json::array({{{"bone", "hips"}, {"node", 40}}});
                },
                "VRM hips missing"},
        Refusal{"ChildNotANode", [](GlbBuilder& b) { b.document["nodes"][5]["children"] = {9}; },
                nullptr},
        Refusal{"Cycle", [](GlbBuilder& b) { b.document["nodes"][5]["children"] = {2}; },
                "node hierarchy has a cycle"},
        Refusal{"SpringBoneNotANode",
                [](GlbBuilder& b) {
                    // A well-formed index that names no node refuses the file, while an element of
                    // the wrong type falls back to node 0.
                    secondary(b)["boneGroups"] = {{{"bones", {12}}}};
                },
                nullptr},
        Refusal{"ColliderNodeNotANode",
                [](GlbBuilder& b) {
                    // The group lists no colliders, yet its node is still checked.
                    secondary(b)["colliderGroups"] = {{{"node", 12}}};
                },
                nullptr},
        Refusal{"MalformedTransform",
                [](GlbBuilder& b) {
                    // A translation needs three components.
                    b.document["nodes"][1]["translation"] = {1.0, 2.0};
                },
                nullptr}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(AvatarData, RefusesBytesThatAreNoGlb) {
    const std::vector<std::uint8_t> text{'{', '}'};
    EXPECT_FALSE(load_avatar_bytes(text));
    EXPECT_FALSE(load_avatar_bytes({}));
    // A JSON chunk length that reaches past the end of the file.
    auto bytes = small_avatar().glb();
    // The GLB header takes 12 bytes, so bytes 12 to 15 hold the first chunk's length in
    // little-endian order. Setting the two low bytes makes it at least 65535, far more than this
    // small file holds.
    bytes[12] = 0xFF;
    bytes[13] = 0xFF;
    EXPECT_FALSE(load_avatar_bytes(bytes));
}

}  // namespace
