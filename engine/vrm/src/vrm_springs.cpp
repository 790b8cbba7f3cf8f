// "secondaryAnimation": spring-bone groups and the sphere colliders they collide with.
#include <fmt/format.h>

#include "vrm_document.hpp"

namespace engine::vrm::detail {
namespace {

// Each group needs a node for its colliders to hang on; the colliders themselves are optional. The
// groups are appended in file order because spring groups refer to them by position.
void read_collider_groups(JsonReader& reader, const Json& secondary, const DocumentCounts& counts,
                          VrmExtension& out) {
    const Json* groups = reader.array(secondary, "colliderGroups", "secondaryAnimation");
    for (std::size_t i = 0; groups != nullptr && i < groups->size() && reader.ok(); ++i) {
        const std::string at = place("secondaryAnimation.colliderGroups", i);
        const Json& group = (*groups)[i];
        auto node = reader.index(group, "node", counts.nodes, "node", at);
        // Tells a bad node index, already reported by the reader, from a missing one, which gets
        // its message below.
        if (!reader.ok()) {
            return;
        }
        if (!node) {
            reader.fail(fmt::format("{} names no node", at));
            return;
        }
        ColliderGroup g{*node, {}};
        const Json* colliders = reader.array(group, "colliders", at);
        // This loop does not stop at a bad number inside a collider; the outer loop does, and
        // read_vrm_document then discards everything.
        for (std::size_t k = 0; colliders != nullptr && k < colliders->size(); ++k) {
            const std::string where = place(at + ".colliders", k);
            const Json& collider = (*colliders)[k];
            if (!collider.is_object()) {
                reader.fail(fmt::format("{} is not an object", where));
                return;
            }
            // The offset changes from Unity to glTF axes: (0.1, 0.2, 0.3) becomes (0.1, 0.2,
            // -0.3). Left out, it is zero, which puts the sphere at the node itself; a missing
            // radius is 0.
            g.colliders.push_back({reader.unity_vector(collider, "offset", glm::vec3(0.0f), where),
                                   reader.number(collider, "radius", 0.0f, where)});
        }
        out.collider_groups.push_back(std::move(g));
    }
}

// Appends one spring group per entry. Its bones are indices into the document's nodes, and its
// collider groups are indices into out.collider_groups, which must be complete by now.
void read_bone_groups(JsonReader& reader, const Json& secondary, const DocumentCounts& counts,
                      VrmExtension& out) {
    const Json* groups = reader.array(secondary, "boneGroups", "secondaryAnimation");
    for (std::size_t i = 0; groups != nullptr && i < groups->size() && reader.ok(); ++i) {
        const std::string at = place("secondaryAnimation.boneGroups", i);
        const Json& group = (*groups)[i];
        if (!group.is_object()) {
            reader.fail(fmt::format("{} is not an object", at));
            return;
        }
        SpringBoneGroup g;
        g.comment = reader.text(group, "comment", at);
        // "stiffiness" is how VRM 0.x spells the key.
        g.stiffness = reader.number(group, "stiffiness", g.stiffness, at);
        // The member's current value is passed as the fallback here and for the other settings, so
        // the defaults live in SpringBoneGroup and not in this reader. A new setting should follow
        // the same pattern.
        g.gravity_power = reader.number(group, "gravityPower", g.gravity_power, at);
        g.gravity_dir = reader.unity_vector(group, "gravityDir", g.gravity_dir, at);
        g.drag_force = reader.number(group, "dragForce", g.drag_force, at);
        // Without a center the field stays empty, which is different from node 0.
        g.center = reader.index(group, "center", counts.nodes, "node", at, true);
        g.hit_radius = reader.number(group, "hitRadius", g.hit_radius, at);
        const Json* bones = reader.array(group, "bones", at);
        for (std::size_t k = 0; bones != nullptr && k < bones->size(); ++k) {
            if (auto node = reader.index_value((*bones)[k], counts.nodes, "node",
                                               place(at + ".bones", k))) {
                g.bones.push_back(*node);
            }
        }
        const Json* colliders = reader.array(group, "colliderGroups", at);
        for (std::size_t k = 0; colliders != nullptr && k < colliders->size(); ++k) {
            // The limit is the number of collider groups read so far. With one group only index 0
            // passes; if the bone groups were read first, the limit would be 0.
            if (auto index =
                    reader.index_value((*colliders)[k], out.collider_groups.size(),
                                       "collider group", place(at + ".colliderGroups", k))) {
                g.collider_groups.push_back(*index);
            }
        }
        out.spring_groups.push_back(std::move(g));
    }
}

}  // namespace

// The block is optional; a model without it has neither spring groups nor colliders.
void read_secondary_animation(JsonReader& reader, const Json& vrm, const DocumentCounts& counts,
                              VrmExtension& out) {
    const Json* secondary = reader.object(vrm, "secondaryAnimation", "");
    if (secondary == nullptr) {
        return;
    }
    // Collider groups first: bone groups name them by index.
    read_collider_groups(reader, *secondary, counts, out);
    // If the collider groups failed, the loop in this call does not start, as it tests reader.ok()
    // first, so the first error is the one reported.
    read_bone_groups(reader, *secondary, counts, out);
}

}  // namespace engine::vrm::detail
