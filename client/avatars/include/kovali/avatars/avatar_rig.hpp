#pragma once
// What a prepared avatar keeps: its bones by humanoid name, its spring chains, and the clip,
// talking and swing state that playback and the spring bones carry from frame to frame.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <client_core/speech_motion.hpp>
#include <engine/ecs/entity.hpp>
#include <glm/glm.hpp>

namespace kovali::avatar {

struct Bone {
    engine::ecs::Entity entity;
    std::size_t node = 0;
};

struct SpringJoint {
    engine::ecs::Entity entity;
    std::size_t node = 0;
    glm::vec3 axis{0.0f};  // unit, in the joint's local space, towards its tail
    float length = 0.0f;   // in the joint's local units
    glm::vec3 tail{0.0f};
    glm::vec3 previous_tail{0.0f};
    bool initialized = false;
};

struct SpringChain {
    glm::mat4 center{1.0f};  // the group's centre node at the last spring pass
    std::size_t group = 0;
    std::vector<SpringJoint> joints;
};

// Component of a prepared avatar entity.
struct Rig {
    std::vector<SpringChain> chains;
    std::string clip;
    std::unordered_map<std::string, Bone> bones;
    std::unordered_map<std::size_t, engine::ecs::Entity> node_entities;
    std::uint64_t animated_frames = 0;
    std::uint64_t spring_steps = 0;
    std::uint64_t invalid_springs = 0;
    speech::SpeechMotion speech;
    float clip_time = 0.0f;
    glm::vec3 last_root{0.0f};
};

struct LipTarget {
    engine::ecs::Entity entity;
    std::size_t index = 0;
    float weight = 0.0f;
};

// Component of a prepared avatar entity: the morph weights that open its mouth.
struct Lips {
    std::vector<LipTarget> targets;
    speech::Mouth mouth;
};

}  // namespace kovali::avatar
