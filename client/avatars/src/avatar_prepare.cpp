/*
 * Links an avatar's loaded data to the entities instanced below it. `prepare` maps the
 * descendants' names to entities and asks `build_rig` for a rig; if there is none, it tries again
 * on its next run. Success inserts `Lips` and `Rig`, and the `Without<Rig>` filter then leaves
 * that avatar alone.
 */
#include "kovali/avatars/avatar_prepare.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include <fmt/core.h>

namespace kovali::avatar {
namespace {

namespace ecs = engine::ecs;
using animation_data::AvatarData;

constexpr float leaf_tail = 0.07f;
constexpr float shortest_joint = 0.000001f;

// The tail offset of a spring joint node in its own local space.
glm::vec3 tail_offset(const AvatarData& data, std::size_t index) {
    // A node with children points at the first one. A leaf has nothing to point at, so the line
    // from its parent is continued 0.07 world units beyond it: with the parent at height 1.4 and
    // the leaf straight above at 1.5, the tail points up. The zero `w` below keeps translation out
    // of the conversion to local space, where a node scale of 2 makes the offset 0.035.
    const animation_data::Node& node = data.nodes[index];
    if (!node.children.empty() && node.children.front() < data.nodes.size())
        return data.nodes[node.children.front()].translation;
    const glm::vec3 here(node.world[3]);
    glm::vec3 from(0.0f);
    if (node.parent && *node.parent < data.nodes.size())
        from = glm::vec3(data.nodes[*node.parent].world[3]);
    const glm::vec3 along = here - from;
    const float len = glm::length(along);
    // A leaf at the same position as its parent has no direction; the zero offset makes
    // `build_rig` drop the joint.
    if (!std::isfinite(len) || len <= 0.0f)
        return glm::vec3(0.0f);
    const glm::vec3 world_offset = along / len * leaf_tail;
    return glm::vec3(glm::inverse(node.world) * glm::vec4(world_offset, 0.0f));
}

// Every descendant's name to its entity, depth first in children order; later ones win.
std::unordered_map<std::string, ecs::Entity> descendant_names(
    ecs::Entity root, const ecs::Query<const ecs::Children&>& children,
    const ecs::Query<const ecs::Name&>& names) {
    std::unordered_map<std::string, ecs::Entity> found;
    std::vector<ecs::Entity> stack;
    auto push_children = [&](ecs::Entity e) {
        // Pushed in reverse so that the stack pops them in children order, which decides the
        // winner among equal names.
        if (const ecs::Children* list = children.get(e))
            for (auto it = list->get().rbegin(); it != list->get().rend(); ++it)
                stack.push_back(*it);
    };
    push_children(root);
    while (!stack.empty()) {
        const ecs::Entity e = stack.back();
        stack.pop_back();
        if (const ecs::Name* name = names.get(e))
            found[name->str()] = e;
        push_children(e);
    }
    return found;
}

}  // namespace

std::optional<Rig> build_rig(const AvatarData& data,
                             const std::unordered_map<std::string, ecs::Entity>& names) {
    // Fewer distinct names than data nodes means the model is not fully instanced yet. Extra names
    // do no harm.
    if (names.size() < data.nodes.size())
        return std::nullopt;
    Rig rig;
    for (std::size_t i = 0; i < data.nodes.size(); ++i)
        if (auto it = names.find(data.nodes[i].name); it != names.end())
            rig.node_entities.emplace(i, it->second);
    for (const auto& [bone, node] : data.humanoid)
        if (auto it = rig.node_entities.find(node); it != rig.node_entities.end())
            rig.bones.emplace(bone, Bone{it->second, node});
    // Each humanoid bone must have its entity; other nodes may be missing, and spring joints on
    // them are left out.
    if (rig.bones.size() < data.humanoid.size())
        return std::nullopt;
    for (std::size_t g = 0; g < data.springs.size(); ++g) {
        SpringChain chain;
        chain.group = g;
        for (std::size_t node : data.springs[g].joints) {
            auto entity = rig.node_entities.find(node);
            if (entity == rig.node_entities.end())
                continue;
            const glm::vec3 offset = tail_offset(data, node);
            const float length = glm::length(offset);
            // The negated comparison also drops a NaN length, before the division below can spread
            // it.
            if (!(length >= shortest_joint))
                continue;
            chain.joints.push_back(SpringJoint{entity->second, node, offset / length, length,
                                               glm::vec3(0.0f), glm::vec3(0.0f), false});
        }
        // Pushed even without joints, so the rig has one chain per spring group.
        rig.chains.push_back(std::move(chain));
    }
    return rig;
}

void prepare(ecs::Commands commands, ecs::Res<Library> library,
             ecs::Query<ecs::Entity, const Avatar&, ecs::Without<Rig>> avatars,
             ecs::Query<const ecs::Children&> children, ecs::Query<const ecs::Name&> names,
             std::optional<ecs::Res<muse::Faces>> faces) {
    for (auto [entity, avatar] : avatars) {
        // An index outside the library has no data to build from: it stays unprepared.
        if (avatar.variant >= library->avatars.size())
            continue;
        const AvatarData& data = library->avatars[avatar.variant];
        const auto found = descendant_names(entity, children, names);
        std::optional<Rig> rig = build_rig(data, found);
        if (!rig)
            continue;
        fmt::print("AVATAR_READY entity={} variant={} bones={} spring_groups={} colliders={}\n",
                   entity, avatar.variant, rig->bones.size(), rig->chains.size(),
                   data.colliders.size());
        // Without a face spec for the variant the component is still inserted, with no targets,
        // and `lips` skips it.
        Lips lips;
        if (faces && avatar.variant < (*faces)->specs.size()) {
            for (const muse::FaceBind& bind : (*faces)->specs[avatar.variant].mouth)
                if (auto it = found.find(bind.node); it != found.end())
                    lips.targets.push_back(LipTarget{it->second, bind.index, bind.weight});
        }
        fmt::print("AVATAR_MOUTH entity={} variant={} targets={}\n", entity, avatar.variant,
                   lips.targets.size());
        std::fflush(stdout);
        commands.entity(entity).insert(std::move(lips));
        commands.entity(entity).insert(std::move(*rig));
    }
}

}  // namespace kovali::avatar
