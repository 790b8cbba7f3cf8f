#pragma once
// The small humanoid of the default assets: a VRM 0.x avatar built of one box per bone, and the
// shared clips as simple recognisable motions on the same skeleton with "mixamorig" names. The
// skeleton below faces +z, as the clips do; the avatar stands on it turned to face -z, as every
// VRM 0.x model does.

#include <array>
#include <string_view>

#include <glm/glm.hpp>

#include "kovali/assetgen/glb_builder.hpp"

namespace kovali::assetgen {

struct Bone {
    std::string_view vrm;
    std::string_view mixamo;
    int parent;        // index in the skeleton, -1 for the hips
    glm::vec3 offset;  // rest translation from the parent, metres
};

inline constexpr std::array<Bone, 22> skeleton{{
    {"hips", "Hips", -1, {0.0f, 0.95f, 0.0f}},
    {"spine", "Spine", 0, {0.0f, 0.10f, 0.0f}},
    {"chest", "Spine1", 1, {0.0f, 0.13f, 0.0f}},
    {"upperChest", "Spine2", 2, {0.0f, 0.13f, 0.0f}},
    {"neck", "Neck", 3, {0.0f, 0.12f, 0.0f}},
    {"head", "Head", 4, {0.0f, 0.09f, 0.0f}},
    {"leftShoulder", "LeftShoulder", 3, {0.05f, 0.09f, 0.0f}},
    {"leftUpperArm", "LeftArm", 6, {0.10f, 0.0f, 0.0f}},
    {"leftLowerArm", "LeftForeArm", 7, {0.25f, 0.0f, 0.0f}},
    {"leftHand", "LeftHand", 8, {0.22f, 0.0f, 0.0f}},
    {"rightShoulder", "RightShoulder", 3, {-0.05f, 0.09f, 0.0f}},
    {"rightUpperArm", "RightArm", 10, {-0.10f, 0.0f, 0.0f}},
    {"rightLowerArm", "RightForeArm", 11, {-0.25f, 0.0f, 0.0f}},
    {"rightHand", "RightHand", 12, {-0.22f, 0.0f, 0.0f}},
    {"leftUpperLeg", "LeftUpLeg", 0, {0.09f, -0.06f, 0.0f}},
    {"leftLowerLeg", "LeftLeg", 14, {0.0f, -0.42f, 0.0f}},
    {"leftFoot", "LeftFoot", 15, {0.0f, -0.40f, 0.0f}},
    {"leftToes", "LeftToeBase", 16, {0.0f, -0.05f, 0.10f}},
    {"rightUpperLeg", "RightUpLeg", 0, {-0.09f, -0.06f, 0.0f}},
    {"rightLowerLeg", "RightLeg", 18, {0.0f, -0.42f, 0.0f}},
    {"rightFoot", "RightFoot", 19, {0.0f, -0.40f, 0.0f}},
    {"rightToes", "RightToeBase", 20, {0.0f, -0.05f, 0.10f}},
}};

struct AvatarLook {
    std::string_view title;
    float scale = 1.0f;                   // uniform size of the whole figure
    glm::vec3 colour{0.8f, 0.5f, 0.6f};   // base colour of the body (sRGB, as all three)
    glm::vec3 skin{0.93f, 0.77f, 0.66f};  // face, neck and hands
    glm::vec3 hair{0.2f, 0.12f, 0.16f};   // hair and brows
};

// The avatar document: nodes (one per skeleton bone, then three hair joints under the head,
// then the body mesh node), one skinned body mesh with a face and three morph targets, the VRM 0.x
// humanoid, blend-shape groups and one hair spring chain with a head collider.
[[nodiscard]] GlbBuilder avatar_builder(const AvatarLook& look);

// A clip document for the named clip: the skeleton under "mixamorig:" names and one animation
// whose motion the name chooses (idle sway, walk cycle, run, jump, wave, nod, ...).
[[nodiscard]] GlbBuilder clip_builder(std::string_view clip_name);

}  // namespace kovali::assetgen
