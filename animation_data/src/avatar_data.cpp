/*
 * Builds an avatar from GLB bytes in two passes over the same input: the glTF reader supplies the
 * node hierarchy, then the JSON chunk is parsed again for the VRM extension. Nodes come first
 * because the bone, collider and spring indices are checked against their count. Collider groups
 * are read before bone groups, which refer to them by index. Small lookup helpers turn absent or
 * mistyped JSON into null or a default, so optional settings never fail the load, while an index
 * past the nodes ends it with a text.
 */
#include <algorithm>
#include <cstring>
#include <exception>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "gltf_document.hpp"
#include "kovali/animation_data/animation_data.hpp"

namespace kovali::animation_data {

namespace {

using Json = nlohmann::json;

// Looking up a key gives null when the value is no object or the key is absent.
const Json& at(const Json& value, const char* key) {
    // One shared null lets the function return a reference even when nothing is found, so lookups
    // can be chained without copying JSON.
    static const Json null;
    if (!value.is_object())
        return null;
    const auto it = value.find(key);
    return it == value.end() ? null : *it;
}

// A missing step yields null, and looking up a key in null yields null again, so the walk needs no
// check on the way.
const Json& at_path(const Json& value, std::initializer_list<const char*> keys) {
    const Json* current = &value;
    for (const char* key : keys)
        current = &at(*current, key);
    return *current;
}

float number(const Json& value, float fallback) {
    return value.is_number() ? value.get<float>() : fallback;
}

// The parser stores -1 as a signed integer and 3.0 as a float, so both give no index here; only a
// plain 3 does.
std::optional<std::size_t> unsigned_index(const Json& value) {
    if (!value.is_number_unsigned())
        return std::nullopt;
    return value.get<std::size_t>();
}

glm::vec3 vector(const Json& value) {
    return {number(at(value, "x"), 0.0f), number(at(value, "y"), 0.0f),
            number(at(value, "z"), 0.0f)};
}

// A GLB starts with a 12-byte header, then the first chunk's length at byte 12, its type at 16 and
// its content from 20. The 20-byte check must come first, or the subtraction in the length check
// would wrap.
std::expected<Json, std::string> json_chunk(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 20)
        return std::unexpected("GLB JSON chunk missing");
    std::uint32_t length;
    std::memcpy(&length, bytes.data() + 12, 4);
    if (length > bytes.size() - 20)
        return std::unexpected("GLB JSON chunk reaches past the end of the file");
    try {
        return Json::parse(bytes.begin() + 20, bytes.begin() + 20 + length);
    } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

// Appends the node and its descendants, depth first in child order, each at most once.
// `seen` marks the group's joints so far (one flag per node).
std::expected<void, std::string> expand(const std::vector<Node>& nodes, std::size_t root,
                                        std::vector<std::size_t>& joints, std::vector<char>& seen) {
    if (root >= nodes.size())
        return std::unexpected(fmt::format("spring bone {} is not a node", root));
    // An explicit stack keeps a very deep hierarchy from exhausting the call stack.
    std::vector<std::size_t> stack{root};
    while (!stack.empty()) {
        const std::size_t node = stack.back();
        stack.pop_back();
        // A node can already be listed when an earlier root of the same group covers it.
        if (seen[node] != 0)
            continue;
        seen[node] = 1;
        joints.push_back(node);
        const auto& children = nodes[node].children;
        // Pushed in reverse so the first child is popped first: children 1 and 2 go on as 2, 1 and
        // come off as 1, 2.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    return {};
}

}  // namespace

std::expected<AvatarData, std::string> load_avatar_bytes(std::span<const std::uint8_t> bytes) {
    auto model = detail::parse_glb(bytes);
    if (!model)
        return std::unexpected(model.error());
    auto nodes = detail::nodes(*model);
    if (!nodes)
        return std::unexpected(nodes.error());
    auto document = json_chunk(bytes);
    if (!document)
        return std::unexpected(document.error());

    AvatarData avatar;
    avatar.nodes = std::move(*nodes);
    // This reference points into the parsed document, which must stay alive while it is read.
    const Json& bones = at_path(*document, {"extensions", "VRM", "humanoid", "humanBones"});
    if (!bones.is_array())
        return std::unexpected("VRM0 humanoid missing");
    for (const Json& entry : bones) {
        const Json& bone = at(entry, "bone");
        const auto node = unsigned_index(at(entry, "node"));
        // Incomplete entries are skipped, and a bone named twice keeps its last node.
        if (bone.is_string() && node)
            avatar.humanoid[bone.get<std::string>()] = *node;
    }
    const auto hips = avatar.humanoid.find("hips");
    if (hips == avatar.humanoid.end() || hips->second >= avatar.nodes.size())
        return std::unexpected("VRM hips missing");
    // Column 3 of the world matrix is the node's position. The range check above has to precede
    // this access.
    avatar.hips_height = avatar.nodes[hips->second].world[3].y;
    // After this loop every humanoid index can be used on the node list unchecked.
    for (const auto& [name, node] : avatar.humanoid) {
        if (node >= avatar.nodes.size())
            return std::unexpected(fmt::format("VRM bone {} is not a node", name));
    }

    const Json& secondary = at_path(*document, {"extensions", "VRM", "secondaryAnimation"});
    // For each collider group of the file, the positions of its colliders in the avatar's flat
    // list.
    std::vector<std::vector<std::size_t>> groups;
    if (const Json& list = at(secondary, "colliderGroups"); list.is_array()) {
        for (const Json& group : list) {
            const std::size_t node = unsigned_index(at(group, "node")).value_or(0);
            if (node >= avatar.nodes.size())
                return std::unexpected(fmt::format("collider node {} is not a node", node));
            // Added even when the group has no colliders, so later groups keep the index that bone
            // groups use for them.
            std::vector<std::size_t>& members = groups.emplace_back();
            if (const Json& colliders = at(group, "colliders"); colliders.is_array()) {
                for (const Json& collider : colliders) {
                    glm::vec3 offset = vector(at(collider, "offset"));
                    offset.z = -offset.z;
                    // The size before the append is the index the new collider gets.
                    members.push_back(avatar.colliders.size());
                    avatar.colliders.push_back(
                        {node, offset, number(at(collider, "radius"), 0.0f)});
                }
            }
        }
    }
    std::vector<char> seen(avatar.nodes.size(), 0);
    if (const Json& list = at(secondary, "boneGroups"); list.is_array()) {
        for (const Json& group : list) {
            Spring spring;
            if (const Json& roots = at(group, "bones"); roots.is_array()) {
                for (const Json& root : roots) {
                    if (auto ok = expand(avatar.nodes, unsigned_index(root).value_or(0),
                                         spring.joints, seen);
                        !ok)
                        return std::unexpected(ok.error());
                }
            }
            // Clears only the flags this group set, so the next group may list the same nodes
            // without a reset of the whole array.
            for (const std::size_t joint : spring.joints)
                seen[joint] = 0;
            if (const Json& named = at(group, "colliderGroups"); named.is_array()) {
                for (const Json& entry : named) {
                    const auto index = unsigned_index(entry);
                    // An unknown group index is dropped, not treated as an error. The group's
                    // collider indices are copied flat into the spring.
                    if (index && *index < groups.size()) {
                        spring.colliders.insert(spring.colliders.end(), groups[*index].begin(),
                                                groups[*index].end());
                    }
                }
            }
            // A center of -1, which VRM 0.x files use for none, is no unsigned number and leaves
            // the field empty.
            if (const auto center = unsigned_index(at(group, "center"))) {
                if (*center >= avatar.nodes.size())
                    return std::unexpected(fmt::format("spring center {} is not a node", *center));
                spring.center = center;
            }
            spring.drag_force = number(at(group, "dragForce"), 0.4f);
            // The misspelt key is the one the VRM 0.x format defines; spelling it correctly would
            // make every spring fall back to 1.0.
            spring.stiffness = number(at(group, "stiffiness"), 1.0f);
            // The direction is not normalised, so its length scales the power; a missing power
            // gives zero gravity.
            spring.gravity =
                vector(at(group, "gravityDir")) * number(at(group, "gravityPower"), 0.0f);
            spring.hit_radius = number(at(group, "hitRadius"), 0.0f);
            avatar.springs.push_back(std::move(spring));
        }
    }
    return avatar;
}

}  // namespace kovali::animation_data
