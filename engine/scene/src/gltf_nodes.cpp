/*
 * Imports nodes, lights and skins into the Gltf and then flattens each glTF scene into a Scene
 * asset. import_nodes keeps document indices and validates every reference and the parent links,
 * so that import_scenes can index and walk the tree without checking again. import_scenes gives
 * each reached node a new index within its scene and rewrites parents and skin joints to match.
 * Meshes must be imported before nodes, and nodes before scenes. The define has to precede the
 * glm/gtx include, which GLM otherwise refuses to compile.
 */
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <fmt/format.h>

#include "gltf_access.hpp"
#include "gltf_import.hpp"

namespace engine::scene::detail {
namespace {

// A node holds either a 16-value matrix or separate parts; the matrix wins if present. Parts with
// an unexpected length are ignored and keep the Transform default.
transform::Transform local_transform(const tinygltf::Node& node) {
    transform::Transform out;
    if (node.matrix.size() == 16) {
        glm::mat4 matrix;
        // glTF and glm both store matrices column by column, so the values are copied in order,
        // narrowed from double to float.
        for (int i = 0; i < 16; ++i) {
            glm::value_ptr(matrix)[i] =
                static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
        }
        // Outputs that decompose insists on; they are not carried into the Transform.
        glm::vec3 skew;
        glm::vec4 perspective;
        glm::decompose(matrix, out.scale, out.rotation, out.translation, skew, perspective);
        return out;
    }
    if (node.translation.size() == 3) {
        out.translation = glm::vec3(node.translation[0], node.translation[1], node.translation[2]);
    }
    if (node.rotation.size() == 4) {
        // glTF stores quaternions as x, y, z, w, whereas this constructor takes w first: [0, 0, 0,
        // 1] becomes quat(1, 0, 0, 0), the identity.
        out.rotation =
            glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                      static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
    }
    if (node.scale.size() == 3) {
        out.scale = glm::vec3(node.scale[0], node.scale[1], node.scale[2]);
    }
    return out;
}

// The sign test comes first because the cast would turn a negative index into a huge one.
bool valid(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// The node's KHR_lights_punctual light index, -1 for none.
int light_of(const tinygltf::Node& node) {
    auto it = node.extensions.find("KHR_lights_punctual");
    if (it == node.extensions.end() || !it->second.IsObject() || !it->second.Has("light")) {
        return -1;
    }
    const tinygltf::Value& index = it->second.Get("light");
    // A light entry that is not a number gives -2 instead of -1, so the caller rejects it as a
    // missing light rather than treating the node as having none.
    return index.IsNumber() ? index.GetNumberAsInt() : -2;
}

std::expected<SceneLight, std::string> import_light(const tinygltf::Light& source) {
    SceneLight light;
    if (source.type == "directional") {
        light.kind = SceneLight::Kind::Directional;
    } else if (source.type == "point") {
        light.kind = SceneLight::Kind::Point;
    } else if (source.type == "spot") {
        // Cone angles are read for spot lights alone; other kinds keep the SceneLight defaults.
        light.kind = SceneLight::Kind::Spot;
        light.inner_cone = static_cast<float>(source.spot.innerConeAngle);
        light.outer_cone = static_cast<float>(source.spot.outerConeAngle);
    } else {
        return std::unexpected(fmt::format("light type \"{}\" is unknown", source.type));
    }
    if (source.color.size() == 3) {
        light.color = glm::vec3(source.color[0], source.color[1], source.color[2]);
    }
    light.intensity = static_cast<float>(source.intensity);
    // A range of zero or less stands for no limit given, so the default stays in place.
    if (source.range > 0.0) {
        light.range = static_cast<float>(source.range);
    }
    return light;
}

}  // namespace

std::expected<void, std::string> import_nodes(const tinygltf::Model& model, Gltf& out) {
    std::size_t n = model.nodes.size();
    // Sized up front so that out.nodes has the document's indices, and so that the second pass can
    // set a parent on a node that comes later in the list.
    out.nodes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const tinygltf::Node& source = model.nodes[i];
        GltfNode& node = out.nodes[i];
        node.name = source.name;
        node.transform = local_transform(source);
        if (source.mesh >= 0) {
            if (!valid(source.mesh, out.meshes.size())) {
                return std::unexpected(fmt::format("node {} names a missing mesh", i));
            }
            node.mesh = static_cast<std::uint32_t>(source.mesh);
        }
        if (source.skin >= 0) {
            // Checked against the source model, because out.skins is filled further down, after
            // the nodes.
            if (!valid(source.skin, model.skins.size())) {
                return std::unexpected(fmt::format("node {} names a missing skin", i));
            }
            node.skin = static_cast<std::uint32_t>(source.skin);
        }
        for (double w : source.weights) {
            node.weights.push_back(static_cast<float>(w));
        }
        if (const int light = light_of(source); light != -1) {
            if (!valid(light, model.lights.size())) {
                return std::unexpected(fmt::format("node {} names a missing light", i));
            }
            auto imported = import_light(model.lights[static_cast<std::size_t>(light)]);
            if (!imported) {
                return std::unexpected(fmt::format("node {}: {}", i, imported.error()));
            }
            node.light = *imported;
        }
        if (!source.name.empty()) {
            out.named_nodes.emplace(source.name, static_cast<std::uint32_t>(i));
        }
    }
    // Links are made in a second pass over the children lists, the one place where glTF records
    // the hierarchy.
    for (std::size_t i = 0; i < n; ++i) {
        for (int child : model.nodes[i].children) {
            if (!valid(child, n)) {
                return std::unexpected(fmt::format("node {} names a missing child", i));
            }
            GltfNode& c = out.nodes[static_cast<std::size_t>(child)];
            // Rejecting a second parent makes the nodes a forest, so that following parent leads
            // along a single path.
            if (c.parent) {
                return std::unexpected(fmt::format("node {} has two parents", child));
            }
            c.parent = static_cast<std::uint32_t>(i);
            out.nodes[i].children.push_back(static_cast<std::uint32_t>(child));
        }
    }
    // A node that is its own ancestor would make every walk down the tree endless.
    for (std::size_t i = 0; i < n; ++i) {
        std::optional<std::uint32_t> up = out.nodes[i].parent;
        // The step limit catches loops that do not contain node i. If nodes 1 and 2 are each
        // other's parent and node 0 hangs below 1, the walk from 0 goes 1, 2, 1, 2 and never meets
        // 0; with n = 3 it stops at step 4.
        for (std::size_t steps = 0; up; ++steps) {
            if (*up == i || steps > n) {
                return std::unexpected(fmt::format("node {} is its own ancestor", i));
            }
            up = out.nodes[*up].parent;
        }
    }
    for (std::size_t s = 0; s < model.skins.size(); ++s) {
        const tinygltf::Skin& source = model.skins[s];
        GltfSkin skin;
        skin.name = source.name;
        for (int joint : source.joints) {
            if (!valid(joint, n)) {
                return std::unexpected(fmt::format("skin {} names a missing joint", s));
            }
            skin.joints.push_back(static_cast<std::uint32_t>(joint));
        }
        // Without an accessor every joint keeps the identity, which is the glTF default.
        skin.inverse_bind_matrices.assign(skin.joints.size(), glm::mat4(1.0f));
        if (source.inverseBindMatrices >= 0) {
            auto floats = read_floats(model, source.inverseBindMatrices, 16);
            if (!floats) {
                return std::unexpected(fmt::format("skin {}: {}", s, floats.error()));
            }
            // Surplus matrices are tolerated and ignored; too few would make the loop below read
            // past the end.
            if (floats->count < skin.joints.size()) {
                return std::unexpected(
                    fmt::format("skin {} has fewer inverse bind matrices than joints", s));
            }
            for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                // Each matrix takes 16 floats, so joint 2 starts at float 32.
                skin.inverse_bind_matrices[j] = glm::make_mat4(&floats->values[j * 16]);
            }
        }
        out.skins.push_back(std::move(skin));
    }
    return {};
}

std::expected<void, std::string> import_scenes(const tinygltf::Model& model,
                                               asset::LoadContext& context, Gltf& out) {
    for (std::size_t s = 0; s < model.scenes.size(); ++s) {
        Scene scene;
        // Maps a document node index to its position in this scene's node list; empty means not
        // visited yet. It is rebuilt for each scene, since one node may appear in several.
        std::vector<std::optional<std::uint32_t>> placed(out.nodes.size());
        // Depth first, parents before children, each node once.
        std::vector<std::pair<std::uint32_t, std::optional<std::uint32_t>>> stack;
        const auto& roots = model.scenes[s].nodes;
        // Pushed in reverse so that the stack yields the roots in document order: roots 4 and 7 go
        // in as 7, 4 and come out as 4, 7.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            if (!valid(*it, out.nodes.size())) {
                return std::unexpected(fmt::format("scene {} names a missing node", s));
            }
            stack.emplace_back(static_cast<std::uint32_t>(*it), std::nullopt);
        }
        while (!stack.empty()) {
            // The pair is copied out because pop_back destroys the element it came from.
            auto [index, parent] = stack.back();
            stack.pop_back();
            // A node can be queued twice, for instance when it is listed both as a root and as
            // another root's child. The first visit wins and fixes its parent.
            if (placed[index]) {
                continue;
            }
            const GltfNode& node = out.nodes[index];
            // Recorded before the entry is appended, so the current size is the index the entry
            // will get.
            placed[index] = static_cast<std::uint32_t>(scene.nodes.size());
            SceneNode entry;
            entry.name = node.name;
            entry.transform = node.transform;
            // A position in this scene, not a document index. The parent was placed earlier, so
            // its position is always the smaller one.
            entry.parent = parent;
            entry.document_node = index;
            entry.light = node.light;
            if (node.mesh) {
                const GltfMesh& m = out.meshes[*node.mesh];
                for (const GltfPrimitive& p : m.primitives) {
                    entry.primitives.push_back(
                        ScenePrimitive{p.mesh, p.material, p.material_name, p.bounds});
                }
                // Weights on the node override the mesh's defaults as a whole; the two lists are
                // not merged.
                entry.morph_weights = node.weights.empty() ? m.weights : node.weights;
                std::size_t targets = 0;
                const auto& source = model.meshes[*node.mesh];
                for (const auto& p : source.primitives) {
                    targets = std::max(targets, p.targets.size());
                }
                // Sized to the primitive with the most targets: with 3 targets, weights of [0.5]
                // become [0.5, 0, 0], and any surplus weights are cut off.
                entry.morph_weights.resize(targets, 0.0f);
            }
            scene.nodes.push_back(std::move(entry));
            // Reversed like the roots, to visit siblings in document order. Each child takes along
            // its parent's position in the scene.
            for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
                stack.emplace_back(*child, placed[index]);
            }
        }
        // Skins, once every node of the scene has its place.
        for (SceneNode& entry : scene.nodes) {
            const GltfNode& node = out.nodes[entry.document_node];
            // A skin without a mesh has nothing to deform and is ignored.
            if (!node.skin || !node.mesh) {
                continue;
            }
            const GltfSkin& skin = out.skins[*node.skin];
            SceneSkin scene_skin;
            scene_skin.inverse_bind_matrices = skin.inverse_bind_matrices;
            for (std::uint32_t joint : skin.joints) {
                // A joint outside the scene has no position to refer to, so the import fails
                // rather than leaving a gap that would shift the joints against their inverse bind
                // matrices.
                if (!placed[joint]) {
                    return std::unexpected(fmt::format(
                        "scene {}: a joint of skin {} is not in the scene", s, *node.skin));
                }
                // Converts the document index into the scene's own index, which is possible only
                // after the whole tree has been placed.
                scene_skin.joints.push_back(*placed[joint]);
            }
            entry.skin = std::move(scene_skin);
        }
        auto handle = context.add_labeled_asset(fmt::format("Scene{}", s), std::move(scene));
        if (!model.scenes[s].name.empty()) {
            out.named_scenes.emplace(model.scenes[s].name, handle);
        }
        out.scenes.push_back(std::move(handle));
    }
    // The default scene is optional in glTF; a missing or out-of-range index leaves default_scene
    // as it was, without an error.
    if (valid(model.defaultScene, out.scenes.size())) {
        out.default_scene = out.scenes[static_cast<std::size_t>(model.defaultScene)];
    }
    return {};
}

}  // namespace engine::scene::detail
