/*
 * Builds one Mesh asset per glTF primitive and groups their handles in a GltfMesh. The POSITION
 * accessor fixes the vertex count, and every other vertex attribute and morph target must match it
 * or the import fails. Accessor data arrives as flat arrays of floats or unsigned integers, which
 * are regrouped here into vectors per vertex. Bounds and material are attached to each primitive
 * entry, so materials must be imported first. Meshes are appended in document order because nodes
 * refer to them by index.
 */
#include <fmt/format.h>

#include "gltf_access.hpp"
#include "gltf_import.hpp"

namespace engine::scene::detail {
namespace {

// Reads an accessor as glm vectors. The component count asked for comes from V itself, so vec2,
// vec3 and vec4 targets share this code, and an element count other than the expected one is an
// error.
template <class V>
std::expected<std::vector<V>, std::string> vectors(const tinygltf::Model& model, int accessor,
                                                   std::size_t count) {
    constexpr int n = V::length();
    auto floats = read_floats(model, accessor, n);
    if (!floats) {
        return std::unexpected(floats.error());
    }
    if (floats->count != count) {
        return std::unexpected(fmt::format("accessor {} has {} elements, {} expected", accessor,
                                           floats->count, count));
    }
    std::vector<V> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (int c = 0; c < n; ++c) {
            // Elements lie back to back: for vec3, component 1 of element 2 is values[2 * 3 + 1],
            // the eighth float.
            out[i][c] = floats->values[i * n + static_cast<std::size_t>(c)];
        }
    }
    return out;
}

std::expected<mesh::PrimitiveTopology, std::string> topology(int mode) {
    switch (mode) {
        case TINYGLTF_MODE_POINTS:
            return mesh::PrimitiveTopology::PointList;
        case TINYGLTF_MODE_LINE:
            return mesh::PrimitiveTopology::LineList;
        case TINYGLTF_MODE_LINE_STRIP:
            return mesh::PrimitiveTopology::LineStrip;
        case TINYGLTF_MODE_TRIANGLES:
            return mesh::PrimitiveTopology::TriangleList;
        case TINYGLTF_MODE_TRIANGLE_STRIP:
            return mesh::PrimitiveTopology::TriangleStrip;
        // Line loops and triangle fans end up here, as PrimitiveTopology is given no counterpart
        // for them.
        default:
            return std::unexpected(fmt::format("primitive mode {} is not supported", mode));
    }
}

// Morph target names are an informal convention in the mesh's extras, so a missing or malformed
// list just gives an empty result.
std::vector<std::string> target_names(const tinygltf::Mesh& m) {
    std::vector<std::string> out;
    const tinygltf::Value& names = m.extras.Get("targetNames");
    if (names.IsArray()) {
        for (std::size_t i = 0; i < names.ArrayLen(); ++i) {
            const tinygltf::Value& name = names.Get(static_cast<int>(i));
            // A non-string entry becomes an empty name instead of being skipped; otherwise later
            // names would shift onto the wrong targets.
            out.push_back(name.IsString() ? name.Get<std::string>() : std::string());
        }
    }
    return out;
}

// Collects everything for one primitive and stops at the first error. Optional attributes that are
// absent leave their vectors empty.
std::expected<mesh::Mesh, std::string> primitive(const tinygltf::Model& model,
                                                 const tinygltf::Primitive& p) {
    mesh::Mesh out;
    auto mode = topology(p.mode);
    if (!mode) {
        return std::unexpected(mode.error());
    }
    out.topology = *mode;
    auto position = p.attributes.find("POSITION");
    if (position == p.attributes.end()) {
        return std::unexpected(std::string("primitive has no POSITION"));
    }
    auto positions = read_floats(model, position->second, 3);
    if (!positions) {
        return std::unexpected(positions.error());
    }
    // The reference size for all the per-vertex data below.
    std::size_t count = positions->count;
    out.positions.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        out.positions[i] = glm::vec3(positions->values[i * 3], positions->values[i * 3 + 1],
                                     positions->values[i * 3 + 2]);
    }
    // An absent attribute counts as success and leaves the target untouched. V is deduced from the
    // target vector, which thereby decides how many components are read.
    auto attribute = [&]<class V>(const char* name,
                                  std::vector<V>& target) -> std::expected<void, std::string> {
        auto it = p.attributes.find(name);
        if (it == p.attributes.end()) {
            return {};
        }
        auto values = vectors<V>(model, it->second, count);
        if (!values) {
            return std::unexpected(fmt::format("{}: {}", name, values.error()));
        }
        target = std::move(*values);
        return {};
    };
    // The chain keeps the first error: once ok holds one, the later attributes are not read.
    std::expected<void, std::string> ok = attribute("NORMAL", out.normals);
    if (ok)
        ok = attribute("TANGENT", out.tangents);
    if (ok)
        ok = attribute("TEXCOORD_0", out.uv0);
    if (ok)
        ok = attribute("TEXCOORD_1", out.uv1);
    if (ok)
        ok = attribute("WEIGHTS_0", out.joint_weights);
    if (!ok) {
        return std::unexpected(ok.error());
    }
    if (auto it = p.attributes.find("COLOR_0"); it != p.attributes.end()) {
        // The width is left open because glTF allows both RGB and RGBA colours; it is checked
        // right after.
        auto colors = read_floats(model, it->second, 0);
        if (!colors || colors->count != count ||
            (colors->components != 3 && colors->components != 4)) {
            return std::unexpected(std::string("COLOR_0 is not a colour per vertex"));
        }
        // Prefilling with ones gives RGB colours an alpha of 1, since the loop then writes just
        // the first three components.
        out.colors.resize(count, glm::vec4(1.0f));
        for (std::size_t i = 0; i < count; ++i) {
            for (int c = 0; c < colors->components; ++c) {
                out.colors[i][c] = colors->values[i * static_cast<std::size_t>(colors->components) +
                                                  static_cast<std::size_t>(c)];
            }
        }
    }
    if (auto it = p.attributes.find("JOINTS_0"); it != p.attributes.end()) {
        auto joints = read_uints(model, it->second, 4);
        // read_uints returns a flat list, so four joints per vertex means count * 4 entries: 100
        // vertices need 400.
        if (!joints || joints->size() != count * 4) {
            return std::unexpected(std::string("JOINTS_0 is not four joints per vertex"));
        }
        out.joint_indices.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            out.joint_indices[i] = glm::uvec4((*joints)[i * 4], (*joints)[i * 4 + 1],
                                              (*joints)[i * 4 + 2], (*joints)[i * 4 + 3]);
        }
    }
    // A leading underscore marks application-specific attributes in glTF. They are kept under
    // their full name with whatever component count the accessor has.
    for (const auto& [name, accessor] : p.attributes) {
        if (!name.starts_with('_')) {
            continue;
        }
        auto values = read_floats(model, accessor, 0);
        if (!values || values->count != count) {
            return std::unexpected(fmt::format("{} is not one value per vertex", name));
        }
        out.custom_attributes.push_back(mesh::CustomAttribute{
            name, static_cast<std::uint32_t>(values->components), std::move(values->values)});
    }
    // A primitive without indices is valid and keeps out.indices empty.
    if (p.indices >= 0) {
        auto indices = read_uints(model, p.indices, 1);
        if (!indices) {
            return std::unexpected(fmt::format("indices: {}", indices.error()));
        }
        // Each index is checked against the vertex count, so later users of the mesh can look up
        // positions without a range check: with 24 vertices, 23 passes and 24 fails.
        for (std::uint32_t index : *indices) {
            if (index >= count) {
                return std::unexpected(
                    fmt::format("index {} is past the {} vertices", index, count));
            }
        }
        out.indices = std::move(*indices);
    }
    for (const auto& target : p.targets) {
        mesh::MorphTarget morph;
        // A morph target may displace any subset of these three attributes; those it lacks stay
        // empty.
        for (auto [name, field] :
             {std::pair{"POSITION", &morph.positions}, std::pair{"NORMAL", &morph.normals},
              std::pair{"TANGENT", &morph.tangents}}) {
            auto it = target.find(name);
            if (it == target.end()) {
                continue;
            }
            // Tangent displacements are vec3 too, unlike the vec4 base tangents, because glTF does
            // not morph the handedness in w.
            auto values = vectors<glm::vec3>(model, it->second, count);
            if (!values) {
                return std::unexpected(fmt::format("morph target {}: {}", name, values.error()));
            }
            *field = std::move(*values);
        }
        out.morph_targets.push_back(std::move(morph));
    }
    return out;
}

}  // namespace

std::expected<void, std::string> import_meshes(const tinygltf::Model& model,
                                               asset::LoadContext& context, Gltf& out) {
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const tinygltf::Mesh& source = model.meshes[m];
        GltfMesh gltf_mesh;
        gltf_mesh.name = source.name;
        for (double w : source.weights) {
            gltf_mesh.weights.push_back(static_cast<float>(w));
        }
        for (std::size_t p = 0; p < source.primitives.size(); ++p) {
            const tinygltf::Primitive& prim = source.primitives[p];
            auto data = primitive(model, prim);
            if (!data) {
                return std::unexpected(fmt::format("mesh {} primitive {}: {}", m, p, data.error()));
            }
            // The names belong to the glTF mesh as a whole, so each of its primitives gets the
            // same list.
            data->morph_target_names = target_names(source);
            GltfPrimitive entry;
            // A negative index means no material, which leaves the handle and the name at their
            // defaults.
            if (prim.material >= 0) {
                if (static_cast<std::size_t>(prim.material) >= out.materials.size()) {
                    return std::unexpected(
                        fmt::format("mesh {} primitive {} names a missing material", m, p));
                }
                entry.material = out.materials[static_cast<std::size_t>(prim.material)];
                // Uses the same index on model.materials, which works because import_materials
                // adds one handle per source material in order.
                entry.material_name = model.materials[static_cast<std::size_t>(prim.material)].name;
            }
            // Has to run before the mesh data is moved into the context below. When no box can be
            // computed, a default Aabb stands in.
            entry.bounds = mesh::compute_aabb(*data).value_or(mesh::Aabb{});
            entry.mesh = context.add_labeled_asset(fmt::format("Mesh{}/Primitive{}", m, p),
                                                   std::move(*data));
            gltf_mesh.primitives.push_back(std::move(entry));
        }
        out.meshes.push_back(std::move(gltf_mesh));
    }
    return {};
}

}  // namespace engine::scene::detail
