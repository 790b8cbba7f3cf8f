// Nodes, hierarchy, humanoid bones and world transforms.
#include <string>

#include "contract_cases.hpp"

namespace kovali::avatar_contract {
namespace {

// Appends nodes named prefix0, prefix1, ... under `parent` (a chain when `chain` is set).
void add_nodes(AvatarBuilder& a, std::string_view prefix, int count, std::uint64_t parent,
               bool chain) {
    // `parent` is a copy, so a chain can move it on to the node just added, while otherwise it
    // stays at the caller's node. Names count from 0 on each call, so a second call with the same
    // prefix would repeat them.
    for (int i = 0; i < count; ++i) {
        a.nodes().push_back({{"name", std::string(prefix) + std::to_string(i)}});
        const std::uint64_t added = a.nodes().size() - 1;
        a.nodes()[parent]["children"].push_back(added);
        if (chain)
            parent = added;
    }
}

// The reference lets a case change or erase a member in place. A bone that is absent throws, so a
// misspelt name stops the test and does not leave the avatar unedited.
Json& human_bone(AvatarBuilder& a, std::string_view bone) {
    for (Json& entry : a.vrm()["humanoid"]["humanBones"]) {
        if (entry["bone"] == bone)
            return entry;
    }
    throw std::out_of_range("no bone");
}

// The name limit counts bytes: 43 of these characters make 129 bytes, one more than the 128 of the
// longest name tried with plain letters.
std::string utf8_name(int characters) {
    std::string name;
    for (int i = 0; i < characters; ++i)
        name += "\xE3\x81\x82";  // three bytes each
    return name;
}

// Skins and scenes refer to nodes by index; with them gone, the missing or empty node list is what
// the verdict is about.
void drop_nodes(AvatarBuilder& a) {
    for (const char* key : {"skins", "scenes", "scene"})
        a.document.erase(key);
}

// Many cases come in pairs around a limit: 512 and 513 nodes, 128 and 129 name bytes, chains of 65
// and 66. The indices follow the 18 nodes of minimal_avatar(), where 0 is Root, 3 Head, 16 Body
// and 17 Hair, so a change to that skeleton must be carried over here. Hair is already a child of
// Head, so listing it under Body gives it two parents.
const ContractCase skeleton_cases[] = {
    edit(
        "NoNodes",
        [](AvatarBuilder& a) {
            drop_nodes(a);
            a.document.erase("nodes");
        },
        "Missing nodes"),
    edit(
        "EmptyNodes",
        [](AvatarBuilder& a) {
            drop_nodes(a);
            a.nodes() = Json::array();
        },
        "Avatar requires 1–512 nodes"),
    edit(
        "Nodes512", [](AvatarBuilder& a) { add_nodes(a, "Extra", 512 - 18, 0, false); }, ""),
    edit(
        "Nodes513", [](AvatarBuilder& a) { add_nodes(a, "Extra", 513 - 18, 0, false); },
        "Avatar requires 1–512 nodes"),
    edit(
        "NodeWithoutName", [](AvatarBuilder& a) { a.nodes()[17].erase("name"); },
        "Avatar nodes require short unique names"),
    edit(
        "EmptyName", [](AvatarBuilder& a) { a.nodes()[17]["name"] = ""; },
        "Avatar nodes require short unique names"),
    edit(
        "Name128Bytes", [](AvatarBuilder& a) { a.nodes()[17]["name"] = std::string(128, 'a'); },
        ""),
    edit(
        "Name129Bytes", [](AvatarBuilder& a) { a.nodes()[17]["name"] = std::string(129, 'a'); },
        "Avatar nodes require short unique names"),
    edit(
        "Name43ThreeByteCharacters",
        [](AvatarBuilder& a) { a.nodes()[17]["name"] = utf8_name(43); },
        "Avatar nodes require short unique names"),
    edit(
        "DuplicateName", [](AvatarBuilder& a) { a.nodes()[17]["name"] = "Hips"; },
        "Avatar node names must be unique for animation"),
    edit(
        "NamesDifferInCase", [](AvatarBuilder& a) { a.nodes()[17]["name"] = "hips"; }, ""),
    edit(
        "ChildOfTwoParents", [](AvatarBuilder& a) { a.nodes()[16]["children"] = {17}; },
        "Invalid node hierarchy"),
    edit(
        "ChildNamedTwiceByOneParent",
        [](AvatarBuilder& a) { a.nodes()[3]["children"].push_back(17); }, "Invalid node hierarchy"),
    edit(
        "NodeListsItself", [](AvatarBuilder& a) { a.nodes()[0]["children"].push_back(0); },
        "Cyclic or excessively deep node hierarchy"),
    edit(
        "ChildIndexNotInteger", [](AvatarBuilder& a) { a.nodes()[16]["children"] = {17.0}; },
        "Invalid glTF references or mesh data"),
    edit(
        "Translation1000",
        [](AvatarBuilder& a) {
            a.nodes()[16]["translation"] = {1000, 0, 0};
        },
        ""),
    edit(
        "Translation1000Point5",
        [](AvatarBuilder& a) {
            a.nodes()[16]["translation"] = {1000.5, 0, 0};
        },
        "Unbounded avatar transform"),
    edit(
        "ScaleNegativeHuge",
        [](AvatarBuilder& a) {
            // The bound is on the magnitude: -1001 is far below 1000 but still refused.
            a.nodes()[16]["scale"] = {1, -1001, 1};
        },
        "Unbounded avatar transform"),
    // Root, Body and the links: the deepest node of a 65-node chain has 64 ancestors.
    edit(
        "Chain65", [](AvatarBuilder& a) { add_nodes(a, "Link", 63, 16, true); }, ""),
    edit(
        "Chain66", [](AvatarBuilder& a) { add_nodes(a, "Link", 64, 16, true); },
        "Cyclic or excessively deep node hierarchy"),
    edit(
        "NoHumanBones", [](AvatarBuilder& a) { a.vrm()["humanoid"].erase("humanBones"); },
        "Missing humanoid bones"),
    edit(
        "BoneNotString", [](AvatarBuilder& a) { human_bone(a, "head")["bone"] = 3; },
        "Invalid bone semantic"),
    edit(
        "BoneNodeMissing", [](AvatarBuilder& a) { human_bone(a, "head").erase("node"); },
        "Invalid VRM index"),
    edit(
        "BoneNodeFraction", [](AvatarBuilder& a) { human_bone(a, "head")["node"] = 3.0; },
        "Invalid VRM index"),
    edit(
        "BoneNodeNegative", [](AvatarBuilder& a) { human_bone(a, "head")["node"] = -1; },
        "Invalid VRM index"),
    edit(
        "BoneNodeOutOfRange", [](AvatarBuilder& a) { human_bone(a, "head")["node"] = 18; },
        "Invalid or duplicate humanoid bones"),
    edit(
        "TwoBonesOneNode", [](AvatarBuilder& a) { human_bone(a, "head")["node"] = 1; },
        "Invalid or duplicate humanoid bones"),
    edit(
        "BoneNamedTwice",
        [](AvatarBuilder& a) {
            // Node 17 carries no bone yet, so the repeated "head" is the one thing wrong.
            a.vrm()["humanoid"]["humanBones"].push_back({{"bone", "head"}, {"node", 17}});
        },
        "Invalid or duplicate humanoid bones"),
    edit(
        "ExtraBoneAccepted",
        [](AvatarBuilder& a) {
            a.vrm()["humanoid"]["humanBones"].push_back({{"bone", "chest"}, {"node", 17}});
        },
        ""),
    edit(
        "NoRightFoot", [](AvatarBuilder& a) { a.vrm()["humanoid"]["humanBones"].erase(14); },
        "Missing humanoid bone: rightFoot"),
    edit(
        "NoHips", [](AvatarBuilder& a) { a.vrm()["humanoid"]["humanBones"].erase(0); },
        "Missing humanoid bone: hips"),
    edit(
        "RotationTooShort",
        [](AvatarBuilder& a) {
            a.nodes()[16]["rotation"] = {0, 0, 0, 0.99};
        },
        "Node rotation must be normalized"),
    edit(
        "RotationNearlyUnit",
        [](AvatarBuilder& a) {
            // For a rotation with w alone the length is w. 0.995 lies within the tolerance that
            // 0.99 above misses; squared they are 0.990025 and 0.9801.
            a.nodes()[16]["rotation"] = {0, 0, 0, 0.995};
        },
        ""),
    edit(
        "ZeroScale",
        [](AvatarBuilder& a) {
            // Zero passes the bound on single values; it is the world matrix that fails, as its x
            // axis collapses and its determinant is 0.
            a.nodes()[16]["scale"] = {0, 1, 1};
        },
        "Invalid accumulated avatar transform"),
    edit(
        "ChainBeyond1000",
        [](AvatarBuilder& a) {
            // Each translation is below 1000, but they add up along the hierarchy: Spine ends at x
            // = 1200, and its descendants lie beyond the limit too.
            a.nodes()[1]["translation"] = {600, 0, 0};
            a.nodes()[2]["translation"] = {600, 0, 0};
        },
        "Invalid accumulated avatar transform"),
    edit(
        "SingularMatrix",
        [](AvatarBuilder& a) {
            a.nodes()[16].erase("translation");
            // The third column is zero, so depth is flattened and the matrix has no inverse.
            a.nodes()[16]["matrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        },
        "Invalid accumulated avatar transform"),
    edit(
        "MatrixWins",
        [](AvatarBuilder& a) {
            a.nodes()[16]["matrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            // The identity matrix stands beside a scale that would fail as in ZeroScale if it were
            // applied, so the case tells which of the two is used.
            a.nodes()[16]["scale"] = {0, 0, 0};
        },
        ""),
    // The first failing stage decides: names (stage 14) before the humanoid (stage 16).
    edit(
        "EarlierStageWins",
        [](AvatarBuilder& a) {
            a.nodes()[17]["name"] = "Hips";
            // Alone, this edit gives "Missing humanoid bone: rightFoot", as NoRightFoot shows.
            a.vrm()["humanoid"]["humanBones"].erase(14);
        },
        "Avatar node names must be unique for animation"),
    // Stage 20 runs after the expression groups of stage 19.
    edit(
        "ExpressionsBeforeTransforms",
        [](AvatarBuilder& a) {
            a.nodes()[16]["scale"] = {0, 1, 1};
            a.vrm()["blendShapeMaster"]["blendShapeGroups"][0]["binds"][0]["weight"] = 101;
        },
        "Invalid expression weight"),
};

// GoogleTest runs each TEST_P of a suite with each instantiation of that suite, so a class of its
// own keeps this table apart from others built on ContractTable.
class SkeletonTable : public ContractTable {};

TEST_P(SkeletonTable, Verdict) {
    expect_verdict(GetParam());
}

// GoogleTest needs the names from case_name to be unique within the table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Skeleton, SkeletonTable, testing::ValuesIn(skeleton_cases), case_name);

}  // namespace
}  // namespace kovali::avatar_contract
