#pragma once
// A small humanoid avatar for headless benches: a spine, arms and a hair chain of spring joints,
// an idle clip that turns every bone, and the node tree of one avatar under a player.

#include <optional>
#include <string>
#include <vector>

#include <engine/ecs/ecs.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/transform/transform.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "kovali/world/avatar.hpp"
#include "kovali/world/avatar_library.hpp"

namespace avatar_rig {

using kovali::animation_data::AvatarData;
using kovali::animation_data::Node;

inline const char* const bone_names[] = {
    "hips",         "spine",    "chest",         "neck",          "head",     "leftUpperArm",
    "leftLowerArm", "leftHand", "rightUpperArm", "rightLowerArm", "rightHand"};

// A humanoid spine and arms, plus a hair chain of `joints` nodes and `colliders` spheres.
inline AvatarData avatar(std::size_t joints, std::size_t colliders) {
    AvatarData data;
    auto node = [&](std::string name, std::optional<std::size_t> parent, glm::vec3 t) {
        Node n;
        n.name = std::move(name);
        n.parent = parent;
        n.translation = t;
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), t);
        n.world = parent ? data.nodes[*parent].world * local : local;
        if (parent)
            data.nodes[*parent].children.push_back(data.nodes.size());
        data.nodes.push_back(std::move(n));
        return data.nodes.size() - 1;
    };
    std::size_t previous = node("n0", std::nullopt, {0, 1, 0});
    data.humanoid.emplace(bone_names[0], previous);
    for (std::size_t i = 1; i < std::size(bone_names); ++i) {
        previous = node("n" + std::to_string(i), i < 5 ? previous : 2, {0.05f, 0.1f, 0});
        data.humanoid.emplace(bone_names[i], previous);
    }
    kovali::animation_data::Spring spring;
    std::size_t hair = 4;
    for (std::size_t i = 0; i < joints; ++i) {
        hair = node("hair" + std::to_string(i), hair, {0, -0.01f, 0.002f});
        spring.joints.push_back(hair);
    }
    for (std::size_t i = 0; i < colliders; ++i) {
        data.colliders.push_back({3, glm::vec3(0.01f * static_cast<float>(i), 0, 0.1f), 0.05f});
        spring.colliders.push_back(i);
    }
    spring.gravity = {0, -1, 0};
    data.springs.push_back(spring);
    data.hips_height = 1.0f;
    return data;
}

inline kovali::animation_data::Clip idle_clip() {
    kovali::animation_data::Clip clip;
    clip.duration = 2.0f;
    clip.hips_height = 1.0f;
    for (const char* bone : bone_names) {
        kovali::animation_data::Track track;
        track.bone = bone;
        for (int k = 0; k <= 60; ++k) {
            track.times.push_back(static_cast<float>(k) / 30.0f);
            track.rotations.push_back(
                glm::angleAxis(0.01f * static_cast<float>(k), glm::vec3(1, 0, 0)));
        }
        clip.tracks.push_back(std::move(track));
    }
    return clip;
}

// Spawns the node tree of `data` below `root`, as an instanced model's.
inline void attach_nodes(engine::ecs::World& world, engine::ecs::Entity root,
                         const AvatarData& data) {
    using engine::transform::Transform;
    std::vector<engine::ecs::Entity> nodes;
    for (const Node& node : data.nodes) {
        const engine::ecs::Entity e = world.spawn(engine::ecs::Name(node.name),
                                                  Transform::from_translation(node.translation));
        (void)world.set_parent(e, node.parent ? nodes[*node.parent] : root);
        nodes.push_back(e);
    }
}

// Spawns avatar `index` with the node tree of `data` below `player`.
inline void attach(engine::ecs::World& world, engine::ecs::Entity player, const AvatarData& data,
                   std::size_t index = 0) {
    const engine::ecs::Entity root =
        world.spawn(kovali::avatar::Avatar{index}, engine::transform::Transform{});
    (void)world.set_parent(root, player);
    attach_nodes(world, root, data);
}

}  // namespace avatar_rig
