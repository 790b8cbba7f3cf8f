#pragma once
// Avatar and animation clip files (binary glTF) turned into the data the rig and playback use:
// the node hierarchy with its rest pose, the VRM 0.x humanoid bones, spring bones and
// colliders, and clips retargeted onto humanoid bone names. Pure: no file access.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace kovali::animation_data {

struct Node {
    std::optional<std::size_t> parent;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Rest world matrix: the parent's world times this node's local matrix.
    glm::mat4 world{1.0f};
    std::string name;
    std::vector<std::size_t> children;
    glm::vec3 translation{0.0f};
};

struct Spring {
    std::optional<std::size_t> center;
    // Each listed bone followed by its descendants, depth first, each node once.
    std::vector<std::size_t> joints;
    // Indices into AvatarData::colliders.
    std::vector<std::size_t> colliders;
    float drag_force = 0.4f;
    float stiffness = 1.0f;
    glm::vec3 gravity{0.0f};
    float hit_radius = 0.0f;
};

struct Collider {
    std::size_t node = 0;
    // Sphere centre in the node's space (the file's z negated).
    glm::vec3 offset{0.0f};
    float radius = 0.0f;
};

struct AvatarData {
    std::vector<Node> nodes;
    std::map<std::string, std::size_t> humanoid;
    std::vector<Spring> springs;
    std::vector<Collider> colliders;
    // World height of the hips node's origin in the rest pose.
    float hips_height = 0.0f;
};

struct Track {
    std::string bone;
    std::vector<float> times;
    std::vector<glm::quat> rotations;
    std::vector<glm::vec3> translations;
    bool step = false;
};

struct Clip {
    std::vector<Track> tracks;
    float duration = 0.0f;
    float hips_height = 0.001f;
};

// Reads a VRM 0.x avatar (GLB); the error is one English text.
[[nodiscard]] std::expected<AvatarData, std::string> load_avatar_bytes(
    std::span<const std::uint8_t> bytes);

// Reads the first animation of a clip file whose skeleton follows the "mixamorig" naming and
// retargets its tracks onto humanoid bone names. The label names the file in the reader's
// error text.
[[nodiscard]] std::expected<Clip, std::string> load_clip_bytes(std::span<const std::uint8_t> bytes,
                                                               std::string_view label);

// The key pair around time t in ascending times and the blend factor between them.
struct KeyPosition {
    std::size_t i0 = 0;
    std::size_t i1 = 0;
    float f = 0.0f;
};
[[nodiscard]] KeyPosition keyframe(std::span<const float> times, float t);

}  // namespace kovali::animation_data
