// Stage 23: VRM 0.x spring bones ("secondaryAnimation"): groups, colliders, parameters and the
// number of joints the bone groups expand to.
#include <cmath>
#include <vector>

#include "upload.hpp"

namespace kovali::avatar_contract::detail {
namespace {

constexpr std::uint64_t max_groups = 64;
constexpr std::uint64_t max_spring_bones = 128;
constexpr std::uint64_t max_colliders = 256;
constexpr std::uint64_t max_expanded_joints = 256;

// A JSON number, finite, within [low, high]; -0 counts as 0.
bool in_range(const Json& value, double low, double high) {
    const auto number = number_value(value);
    return number && std::isfinite(*number) && *number >= low && *number <= high;
}

// All three axes are required: an absent one reads as null, which in_range refuses. The limit
// itself is allowed.
bool bounded_vector(const Json& vector, double limit) {
    for (const char* axis : {"x", "y", "z"}) {
        if (!in_range(at(vector, axis), -limit, limit))
            return false;
    }
    return true;
}

// Makes sure that each group has a "bones" array of valid node indices, which expanded_joints then
// walks. The budget covers all groups together and counts mentions, so a node listed in two groups
// counts twice.
Status check_bones(const Json& groups, std::uint64_t node_count) {
    std::uint64_t bones = 0;
    for (const Json& group : groups) {
        const Json& entries = at(group, "bones");
        if (!entries.is_array())
            return fail("Invalid spring bones");
        bones += entries.size();
        for (const Json& entry : entries) {
            const auto node = number(entry);
            if (!node)
                return std::unexpected(node.error());
            if (*node >= node_count)
                return fail("Invalid spring node");
        }
    }
    // Tested after the loop, so a bad entry in any group is reported before an exceeded budget.
    if (bones > max_spring_bones)
        return fail("Spring joint budget exceeded");
    return {};
}

// Every group needs a valid node, even one without colliders; the collider list itself may be
// absent. As with bones, the budget is for all groups together.
Status check_colliders(const Json& groups, std::uint64_t node_count) {
    std::uint64_t colliders = 0;
    for (const Json& group : groups) {
        const auto node = number(at(group, "node"));
        if (!node)
            return std::unexpected(node.error());
        if (*node >= node_count)
            return fail("Invalid collider node");
        const Json& entries = at(group, "colliders");
        if (!entries.is_array())
            continue;
        colliders += entries.size();
        for (const Json& collider : entries) {
            // Radius and offset are both required, since an absent value reads as null and fails:
            // the radius from 0 to 2, each offset axis from -10 to 10.
            if (!in_range(at(collider, "radius"), 0, 2) ||
                !bounded_vector(at(collider, "offset"), 10)) {
                return fail("Invalid spring collider");
            }
        }
    }
    if (colliders > max_colliders)
        return fail("Collider budget exceeded");
    return {};
}

// Distinct nodes reached from the group's bones through "children".
Result<std::uint64_t> expanded_joints(const Json& group, const Json& nodes) {
    // A node is marked when first met and enters pending only then, so the walk ends even if
    // children formed a cycle, and count rises once per node.
    std::vector<bool> reached(nodes.size(), false);
    std::vector<std::uint64_t> pending;
    std::uint64_t count = 0;
    // Shared by the starting bones and the children found later, so both get the same index and
    // range checks.
    auto visit = [&](const Json& reference) -> Status {
        const auto node = number(reference);
        if (!node)
            return std::unexpected(node.error());
        if (*node >= nodes.size())
            return fail("Invalid spring node");
        if (!reached[*node]) {
            reached[*node] = true;
            ++count;
            pending.push_back(*node);
        }
        return {};
    };
    // The bones are the starting points. If a group lists 1 and 2, and 2 is a child of 1 with a
    // child 3 of its own, the result is 3, not 5.
    for (const Json& bone : at(group, "bones")) {
        if (auto status = visit(bone); !status)
            return std::unexpected(status.error());
    }
    while (!pending.empty()) {
        // children refers into the document, not into pending, so it stays valid while pending is
        // popped and then grown by visit.
        const Json& children = at(nodes[pending.back()], "children");
        pending.pop_back();
        if (!children.is_array())
            continue;
        for (const Json& child : children) {
            if (auto status = visit(child); !status)
                return std::unexpected(status.error());
        }
    }
    return count;
}

// Each setting may be left out, but one that is given must hold: presence is tested by key, so an
// explicit null for "center" or a parameter is refused rather than taken as absent.
Status check_group_settings(const Json& group, std::uint64_t node_count,
                            std::uint64_t collider_groups) {
    if (present(group, "center")) {
        const Json& center = at(group, "center");
        // -1 means no centre node. It is stored as a negative integer, which is_index refuses, so
        // it needs its own test.
        const bool none = center.is_number_integer() && center == -1;
        if (!none && !(is_index(center) && center.get<std::uint64_t>() < node_count)) {
            return fail("Invalid spring center");
        }
    }
    const Json& references = at(group, "colliderGroups");
    if (references.is_array()) {
        for (const Json& reference : references) {
            // is_index has to come first, since only then is the unsigned read meaningful. The
            // index refers to the list of collider groups, not to nodes.
            if (!is_index(reference) || reference.get<std::uint64_t>() >= collider_groups) {
                return fail("Invalid spring collider group");
            }
        }
    }
    // Each parameter runs from 0 to the bound given here, both included. The keys must match the
    // document's spelling exactly, as a key that is not found is skipped.
    const struct {
        const char* key;
        double high;
    } parameters[] = {
        {"dragForce", 1}, {"stiffiness", 100}, {"gravityPower", 100}, {"hitRadius", 2}};
    for (const auto& parameter : parameters) {
        if (present(group, parameter.key) &&
            !in_range(at(group, parameter.key), 0, parameter.high)) {
            return fail("Unbounded spring parameter");
        }
    }
    if (present(group, "gravityDir") && !bounded_vector(at(group, "gravityDir"), 1)) {
        return fail("Invalid spring gravity vector");
    }
    return {};
}

}  // namespace

// An avatar without "secondaryAnimation" passes, because the lookups below all read null and no
// array is found. The group counts are limited first, before any group is walked.
Status check_spring_bones(const Upload& upload) {
    const Json& springs = at(*upload.vrm, "secondaryAnimation");
    const Json& bone_groups = at(springs, "boneGroups");
    const Json& collider_groups = at(springs, "colliderGroups");
    if ((bone_groups.is_array() && bone_groups.size() > max_groups) ||
        (collider_groups.is_array() && collider_groups.size() > max_groups)) {
        return fail("Spring-bone budget exceeded");
    }
    if (bone_groups.is_array()) {
        // Must pass before expanded_joints runs below, which relies on "bones" being an array.
        if (auto status = check_bones(bone_groups, upload.node_count); !status)
            return status;
    }
    if (collider_groups.is_array()) {
        if (auto status = check_colliders(collider_groups, upload.node_count); !status) {
            return status;
        }
    }
    // Collider groups have been checked by now even when there are no bone groups; what follows
    // concerns bone groups only.
    if (!bone_groups.is_array())
        return {};
    const Json& nodes = at(upload.document, "nodes");
    // 0 when there are no collider groups, so that any reference to one is then refused.
    const std::uint64_t collider_group_count = array_length(springs, "colliderGroups");
    std::uint64_t expanded = 0;
    for (const Json& group : bone_groups) {
        if (auto status = check_group_settings(group, upload.node_count, collider_group_count);
            !status) {
            return status;
        }
        const auto joints = expanded_joints(group, nodes);
        if (!joints)
            return std::unexpected(joints.error());
        // Nodes are distinct within one group only: two groups that each reach the same 130 nodes
        // add up to 260 and exceed the 256.
        expanded += *joints;
    }
    if (expanded > max_expanded_joints)
        return fail("Expanded spring joint budget exceeded");
    return {};
}

}  // namespace kovali::avatar_contract::detail
