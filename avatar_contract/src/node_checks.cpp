// Stages 14-16: node names, the parent table, transform values, hierarchy depth and the
// humanoid bones.
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "upload.hpp"

namespace kovali::avatar_contract::detail {
namespace {

constexpr std::uint64_t max_nodes = 512;
constexpr std::size_t max_name_bytes = 128;
constexpr double max_transform_value = 1000;
// Counts parents above a node, so the longest chain that passes has 65 nodes.
constexpr std::size_t max_ancestors = 64;

constexpr std::array<std::string_view, 15> required_bones{
    "hips",         "spine",         "head",          "leftUpperArm",  "leftLowerArm",
    "leftHand",     "rightUpperArm", "rightLowerArm", "rightHand",     "leftUpperLeg",
    "leftLowerLeg", "leftFoot",      "rightUpperLeg", "rightLowerLeg", "rightFoot",
};

// Each of the four keys is optional, and a value that is no array is skipped. Inside an array
// every element must be a finite number from -1000 to 1000, both ends included.
bool bounded_transform(const Json& node) {
    for (const std::string_view key : {"translation", "rotation", "scale", "matrix"}) {
        const Json& values = at(node, key);
        if (!values.is_array())
            continue;
        for (const Json& element : values) {
            const auto value = number_value(element);
            if (!value || !std::isfinite(*value) || std::fabs(*value) > max_transform_value) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Besides checking, this fills node_count and parents, which check_hierarchy_depth and
// check_humanoid read, so it has to succeed before they run.
Status check_nodes(Upload& upload) {
    if (!holds_array(upload.document, "nodes"))
        return fail("Missing nodes");
    const Json& nodes = at(upload.document, "nodes");
    if (nodes.empty() || nodes.size() > max_nodes)
        return fail("Avatar requires 1–512 nodes");
    upload.node_count = nodes.size();
    // An empty entry means that no node has claimed this one as a child yet; what is still empty
    // after the loop is a root.
    upload.parents.assign(nodes.size(), std::nullopt);
    std::set<std::string, std::less<>> names;
    for (std::uint64_t index = 0; index < nodes.size(); ++index) {
        const Json& node = nodes[index];
        const Json& name = at(node, "name");
        // size() counts bytes, so 128 ASCII characters fit but only 64 of two bytes each.
        if (!name.is_string() || name.get_ref<const std::string&>().empty() ||
            name.get_ref<const std::string&>().size() > max_name_bytes) {
            return fail("Avatar nodes require short unique names");
        }
        if (!names.insert(name.get<std::string>()).second) {
            return fail("Avatar node names must be unique for animation");
        }
        const Json& children = at(node, "children");
        if (children.is_array()) {
            for (const Json& entry : children) {
                const auto child = number(entry);
                if (!child)
                    return std::unexpected(child.error());
                // The range test comes first because it guards the index into parents. A filled
                // entry means a second claim: if nodes 0 and 1 both list 2, or one node lists it
                // twice, the second mention is refused. That leaves at most one parent per node. A
                // node that lists itself gets past this test and is caught by
                // check_hierarchy_depth.
                if (*child >= nodes.size() || upload.parents[*child]) {
                    return fail("Invalid node hierarchy");
                }
                upload.parents[*child] = index;
            }
        }
        if (!bounded_transform(node))
            return fail("Unbounded avatar transform");
    }
    return {};
}

Status check_hierarchy_depth(const Upload& upload) {
    for (std::uint64_t index = 0; index < upload.node_count; ++index) {
        std::size_t ancestors = 0;
        // Each step is a parent; a cycle never ends and so exceeds the limit.
        for (auto parent = upload.parents[index]; parent; parent = upload.parents[*parent]) {
            // The limit is also what ends the walk in a cycle: with 0 the parent of 1 and 1 the
            // parent of 0, the count reaches 65 and the file is refused.
            if (++ancestors > max_ancestors) {
                return fail("Cyclic or excessively deep node hierarchy");
            }
        }
    }
    return {};
}

// Bones and nodes must pair one to one, which the two sets enforce: one holds the bone names seen,
// the other the node indices.
Status check_humanoid(const Upload& upload) {
    const Json& humanoid = at(*upload.vrm, "humanoid");
    if (!holds_array(humanoid, "humanBones"))
        return fail("Missing humanoid bones");
    std::set<std::string, std::less<>> bones;
    std::set<std::uint64_t> bone_nodes;
    for (const Json& entry : at(humanoid, "humanBones")) {
        const Json& bone = at(entry, "bone");
        if (!bone.is_string())
            return fail("Invalid bone semantic");
        const auto node = number(at(entry, "node"));
        if (!node)
            return std::unexpected(node.error());
        // Refuses "hips" given twice as well as "hips" and "spine" both placed on node 3.
        if (*node >= upload.node_count || !bones.insert(bone.get<std::string>()).second ||
            !bone_nodes.insert(*node).second) {
            return fail("Invalid or duplicate humanoid bones");
        }
    }
    // Only absence is an error here; bones with names outside the list are accepted as long as
    // they passed the loop above.
    for (const std::string_view bone : required_bones) {
        if (!bones.contains(bone))
            return fail("Missing humanoid bone: " + std::string(bone));
    }
    return {};
}

}  // namespace kovali::avatar_contract::detail
