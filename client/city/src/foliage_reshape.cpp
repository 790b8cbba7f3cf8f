/*
 * Rounds the foliage meshes of newly added entities into lumps, in place in the mesh store. A run
 * of `reshape` first queues the meshes whose material name `foliage_palette_only` knows, then
 * takes at most `reshapes_per_frame` entries off the queue, lets `rounded_of` compute new geometry
 * and writes it back with `replace_geometry`. `FoliageStats` carries the queue, the mesh indices
 * already queued and the running totals from one run to the next. An index enters the queue once,
 * so geometry that has been rounded is not rounded again.
 */
#include "kovali/city/foliage_reshape.hpp"

#include <cmath>
#include <limits>
#include <numeric>

#include <engine/ecs/system.hpp>
#include <engine/log/log.hpp>

#include "kovali/city/palette_leaf.hpp"

namespace kovali::foliage {

namespace {

constexpr std::string_view log_target = "foliage";

// Copies glm vectors into fixed-size arrays for `roundify`. The loop runs over the size of `To`,
// so `To` must not have more components than `From`.
template <class To, class From>
std::vector<To> arrays_of(const std::vector<From>& values) {
    std::vector<To> out;
    out.reserve(values.size());
    for (const From& v : values) {
        To a{};
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = v[static_cast<typename From::length_type>(i)];
        }
        out.push_back(a);
    }
    return out;
}

// The way back from `arrays_of`; here the source array sets the loop's length, so `To` needs at
// least as many components.
template <class To, class From>
std::vector<To> vectors_of(const std::vector<From>& values) {
    std::vector<To> out;
    out.reserve(values.size());
    for (const From& a : values) {
        To v{};
        for (std::size_t i = 0; i < a.size(); ++i) {
            v[static_cast<typename To::length_type>(i)] = a[i];
        }
        out.push_back(v);
    }
    return out;
}

// The rebuilt mesh keeps only positions, normals and the first texture coordinates, and gains
// the lump colours; tangents are made anew from the normals when it had them.
void replace_geometry(engine::mesh::Mesh& mesh, Rounded&& rounded) {
    // Read before the clear below, after which no mesh would seem to have had tangents.
    const bool had_tangents = !mesh.tangents.empty();
    mesh.tangents.clear();
    mesh.uv1.clear();
    mesh.colors.clear();
    mesh.joint_indices.clear();
    mesh.joint_weights.clear();
    mesh.custom_attributes.clear();
    // Per-vertex displacements of the old vertices mean nothing for the new ones.
    mesh.morph_targets.clear();
    mesh.morph_target_names.clear();
    mesh.positions = vectors_of<glm::vec3>(rounded.positions);
    mesh.normals = vectors_of<glm::vec3>(rounded.normals);
    mesh.uv0 = vectors_of<glm::vec2>(rounded.uvs);
    mesh.colors = vectors_of<glm::vec4>(rounded.colors);
    mesh.indices = std::move(rounded.indices);
    if (had_tangents) {
        mesh.tangents.reserve(mesh.normals.size());
        for (const glm::vec3& n : mesh.normals) {
            mesh.tangents.push_back(basis_tangent(n));
        }
    }
}

}  // namespace

// True means that only triangles passing `palette_leaf` count as leaves, false that all of them
// do, and an empty result that the mesh is left alone. Callers must test the optional itself,
// since a false inside it is still a match.
std::optional<bool> foliage_palette_only(std::string_view material_name) {
    if (material_name == "NK_pal") {
        return true;
    }
    if (material_name == "NT_Leaves" || material_name == "NTD_foliage" ||
        material_name == "NK_fac_plant" || material_name == "NT_Street_Leaf") {
        return false;
    }
    return std::nullopt;
}

// Builds a unit vector at right angles to a unit normal without a square root. `s` takes the sign
// of n.z, so n.z + s has a magnitude of at least 1 and the division holds even at n.z = -1. For
// (0, 0, 1), `a` is -0.5 and the result is (0, 1, 0) with 1 in w.
glm::vec4 basis_tangent(const glm::vec3& n) {
    const float s =
        std::isnan(n.z) ? std::numeric_limits<float>::quiet_NaN() : std::copysign(1.0f, n.z);
    const float a = -1.0f / (n.z + s);
    return {n.x * n.y * a, s + n.y * n.y * a, -n.y, 1.0f};
}

std::optional<Rounded> rounded_of(const engine::mesh::Mesh& mesh, bool palette_only) {
    if (mesh.topology != engine::mesh::PrimitiveTopology::TriangleList) {
        return std::nullopt;
    }
    if (!mesh.joint_indices.empty()) {
        return std::nullopt;
    }
    if (mesh.positions.empty() || mesh.normals.empty()) {
        return std::nullopt;
    }
    const auto positions = arrays_of<Vec3>(mesh.positions);
    const auto normals = arrays_of<Vec3>(mesh.normals);
    std::vector<Vec2> uvs;
    if (!mesh.uv0.empty()) {
        uvs = arrays_of<Vec2>(mesh.uv0);
    } else if (palette_only) {
        // The leaf test reads texture coordinates, so without them no triangle could be judged.
        return std::nullopt;
    } else {
        uvs.assign(positions.size(), Vec2{0.0f, 0.0f});
    }
    std::vector<std::uint32_t> sequential;
    // A mesh without indices uses its vertices in order, three to a triangle, which 0, 1, 2, ...
    // spells out.
    if (mesh.indices.empty()) {
        sequential.resize(positions.size());
        std::iota(sequential.begin(), sequential.end(), 0U);
    }
    const std::vector<std::uint32_t>& indices = mesh.indices.empty() ? sequential : mesh.indices;
    LeafTest is_leaf = [](std::size_t) { return true; };
    if (palette_only) {
        // roundify checks every index before it asks about a triangle.
        is_leaf = [&uvs, &indices](std::size_t t) {
            return palette_leaf(uvs[indices[3 * t]], uvs[indices[3 * t + 1]],
                                uvs[indices[3 * t + 2]]);
        };
    }
    return roundify(positions, normals, uvs, indices, is_leaf);
}

void reshape(engine::ecs::ResMut<FoliageStats> stats, NewFoliage added,
             engine::ecs::ResMut<MeshStore> meshes) {
    for (auto [mesh, material] : added) {
        const std::optional<bool> palette_only = foliage_palette_only(material.name);
        if (!palette_only) {
            continue;
        }
        const MeshId id = mesh.mesh.id();
        // Entities may share a mesh; the first one met decides its `palette_only`, and later ones
        // change nothing.
        if (!stats.read().seen.contains(id.index)) {
            stats->seen.insert(id.index);
            stats->queue.push_back({id, *palette_only});
        }
    }
    // Entries skipped below count towards the limit too. The queue is taken from the back, so the
    // newest mesh goes first.
    for (std::size_t n = 0; n < reshapes_per_frame && !stats.read().queue.empty(); ++n) {
        const QueuedMesh entry = stats->queue.back();
        stats->queue.pop_back();
        // Read without marking the store changed: a mesh may well be left as it is.
        const engine::mesh::Mesh* source = meshes.read().get(entry.mesh);
        if (source == nullptr) {
            continue;
        }
        std::optional<Rounded> rounded = rounded_of(*source, entry.palette_only);
        if (!rounded) {
            continue;
        }
        engine::mesh::Mesh* target = meshes->get_mut(entry.mesh);
        if (target == nullptr) {
            continue;
        }
        stats->meshes += 1;
        stats->lumps += rounded->lumps;
        engine::log::debug(log_target, "FOLIAGE_RESHAPED lumps={} triangles={} total_meshes={}",
                           rounded->lumps, rounded->indices.size() / 3, stats->meshes);
        replace_geometry(*target, std::move(*rounded));
    }
}

void FoliagePlugin::build(engine::app::App& app) {
    if (app.world().get_resource<FoliageStats>() == nullptr) {
        app.insert_resource(FoliageStats{});
    }
    app.add_systems(engine::app::Update, engine::ecs::system<&reshape>().in_set<FoliageSet>());
}

}  // namespace kovali::foliage
