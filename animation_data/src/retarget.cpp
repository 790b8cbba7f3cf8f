/*
 * Maps exported skeleton names to humanoid bones and carries rotations from a clip's skeleton to
 * an avatar's. Names are resolved by stripping prefixes, then trying the trunk table, a side with
 * the limb table, and last a finger. normalized_rotation turns a clip key into a mirrored change
 * from rest, which raw_rotation applies to an avatar bone's own rest rotation. Nothing here keeps
 * state.
 */
#include "kovali/animation_data/retarget.hpp"

#include <array>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_access.hpp>

namespace kovali::retarget {

namespace {

// Leaves text untouched on a mismatch, so callers can chain attempts on the same view.
bool strip_prefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> trunk{{
    {"Hips", "hips"},
    {"Spine", "spine"},
    {"Spine1", "chest"},
    {"Spine2", "upperChest"},
    {"Neck", "neck"},
    {"Head", "head"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> limbs{{
    {"Shoulder", "Shoulder"},
    {"Arm", "UpperArm"},
    {"ForeArm", "LowerArm"},
    {"Hand", "Hand"},
    {"UpLeg", "UpperLeg"},
    {"Leg", "LowerLeg"},
    {"Foot", "Foot"},
    {"ToeBase", "Toes"},
}};

std::optional<std::string> finger(std::string_view side, std::string_view part) {
    // Five characters are the least that hold "Hand" and a digit; this also keeps the length below
    // from wrapping. "HandIndex1" gives the word "Index" and the digit '1'.
    if (!part.starts_with("Hand") || part.size() < 5)
        return std::nullopt;
    std::string_view word = part.substr(4, part.size() - 5);
    const char last = part.back();
    std::string_view segment;
    switch (last) {
        case '1':
            segment = "Proximal";
            break;
        case '2':
            segment = "Intermediate";
            break;
        case '3':
            segment = "Distal";
            break;
        default:
            return std::nullopt;
    }
    if (word == "Pinky")
        word = "Little";
    std::string bone(side);
    bone += word;
    bone += segment;
    return bone;
}

}  // namespace

std::optional<std::string> semantic(std::string_view name) {
    // Exported skeletons sometimes repeat the whole prefix ("mixamorig:mixamorig:Spine2"), so
    // the prefix and its colon are stripped in any order until neither is left.
    while (strip_prefix(name, skeleton_prefix) || strip_prefix(name, ":")) {
    }
    for (const auto& [rest, bone] : trunk) {
        if (name == rest)
            return std::string(bone);
    }
    std::string_view side;
    if (strip_prefix(name, "Left"))
        side = "left";
    else if (strip_prefix(name, "Right"))
        side = "right";
    else
        return std::nullopt;
    for (const auto& [part, suffix] : limbs) {
        if (name == part)
            return std::string(side) + std::string(suffix);
    }
    return finger(side, name);
}

glm::quat mirror(const glm::quat& q) {
    // Equals a half turn about y applied on both sides, which negates x and z.
    return glm::quat(q.w, -q.x, q.y, -q.z);
}

glm::quat raw_rotation(const glm::quat& parent, const glm::quat& local, const glm::quat& clip) {
    // Carries the change into the parent's frame before applying it; an identity clip leaves just
    // local.
    return glm::normalize(glm::conjugate(parent) * clip * parent * local);
}

glm::quat normalized_rotation(const glm::quat& parent, const glm::quat& world,
                              const glm::quat& local) {
    // The key's world rotation times the inverse of the rest one is the change from rest.
    return mirror(glm::normalize((parent * local) * glm::conjugate(world)));
}

glm::quat rotation_part(const glm::mat4& m) {
    glm::mat3 basis(m);
    float lengths[3];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = glm::length(basis[i]);
        // The negated comparison also catches NaN, and a zero length would divide by zero below.
        if (!(lengths[i] > 0.0f) || !std::isfinite(lengths[i]))
            return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    // A reflection has no quaternion, so one axis is flipped back first.
    if (glm::determinant(basis) < 0.0f)
        lengths[0] = -lengths[0];
    for (int i = 0; i < 3; ++i)
        basis[i] /= lengths[i];
    return glm::normalize(glm::quat_cast(basis));
}

}  // namespace kovali::retarget
