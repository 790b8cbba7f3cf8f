// Culling, ordering and batching of a camera's draws.
#include <algorithm>

#include <engine/render/extract.hpp>

namespace engine::render {

namespace {

// Each plane holds its normal in xyz and its offset in w, with the normal pointing inwards: a
// point p lies on the inner side when dot(xyz, p) + w is zero or more.
struct Frustum {
    glm::vec4 planes[6];
};

// Gribb-Hartmann: planes from the rows of the view-projection matrix, normalised.
Frustum frustum_of(const glm::mat4& m) {
    // glm stores columns, so after the transpose t[i] is row i of the matrix.
    const glm::mat4 t = glm::transpose(m);
    Frustum f{{t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]}};
    for (glm::vec4& p : f.planes) {
        // The division covers w as well, so the plane itself stays put and the sum in
        // sphere_visible becomes a true distance that can be held against a radius.
        p /= glm::length(glm::vec3(p));
    }
    return f;
}

// The test errs towards drawing: a sphere near a corner can lie outside the frustum without being
// wholly behind one single plane, and is then kept.
bool sphere_visible(const Frustum& f, glm::vec3 centre, float radius) {
    for (const glm::vec4& p : f.planes) {
        // A centre 3 units behind a plane is rejected with radius 2 (-3 < -2) and kept with radius
        // 4, since part of the sphere still reaches inside.
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) {
            return false;
        }
    }
    return true;
}

// Skinned and morphed items carry their own joints and weights, so they are drawn one by one.
bool batchable(const DrawItem& item) {
    return item.joints.empty() && item.morph_weights.empty();
}

// Only neighbours in `list` are joined, so the order of the list decides how well it batches:
// meshes A A B A of one material give {0, 2}, {2, 1} and {3, 1}. `first` counts positions in
// `list`, not in `items`.
void form_batches(std::span<const DrawItem> items, const std::vector<std::uint32_t>& list,
                  std::vector<Batch>& batches) {
    batches.clear();
    for (std::uint32_t first = 0; first < list.size();) {
        const DrawItem& head = items[list[first]];
        std::uint32_t end = first + 1;
        // An item that can't be batched keeps end = first + 1 and becomes a batch of one.
        if (batchable(head)) {
            while (end < list.size()) {
                const DrawItem& next = items[list[end]];
                if (next.mesh != head.mesh || next.material != head.material ||
                    next.receives_shadows != head.receives_shadows || !batchable(next)) {
                    break;
                }
                ++end;
            }
        }
        batches.push_back({first, end - first});
        first = end;
    }
}

struct Keyed {
    std::uint64_t key;
    std::uint32_t index;
};

}  // namespace

// The length of the longest basis column. Squared lengths are compared so that only one root is
// taken; a scale of (1, 3, 2) gives 3, which keeps a scaled bounding sphere around its mesh.
float max_scale(const glm::mat4& m) {
    return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])),
                               glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                               glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

void extract_draws(const ExtractInputs& inputs, std::span<const DrawItem> items, DrawList& out) {
    out.opaque.clear();
    out.blended.clear();
    out.transmissive.clear();
    out.culled = 0;
    const Frustum frustum = frustum_of(inputs.view_projection);
    // Kept between calls so a steady frame allocates nothing.
    thread_local std::vector<Keyed> opaque;
    thread_local std::vector<std::pair<float, std::uint32_t>> blended;
    thread_local std::vector<std::pair<float, std::uint32_t>> transmissive;
    // The vectors outlive the call and still hold the last call's entries, whichever camera or
    // shadow view that was for.
    opaque.clear();
    blended.clear();
    transmissive.clear();
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        // These items are not candidates at all, so they are left out of the culled count. Mesh id
        // 0 means no mesh, and the bound check must pass before mesh_bounds is indexed below.
        if (!item.visible || (item.render_layers & inputs.camera_layers) == 0 ||
            item.mesh.id >= inputs.mesh_bounds.size() || item.mesh.id == 0 ||
            (inputs.shadow_casters && !item.casts_shadows)) {
            continue;
        }
        // 1 is blended and 2 transmissive; anything else, a material with no entry included, is
        // drawn as opaque.
        const std::uint8_t kind = item.material.id < inputs.material_blends.size()
                                      ? inputs.material_blends[item.material.id]
                                      : 0;
        if (inputs.shadow_casters && kind == 2) {
            continue;
        }
        const BoundingSphere& local = inputs.mesh_bounds[item.mesh.id];
        const glm::vec3 centre = glm::vec3(item.model * glm::vec4(local.center, 1.0F));
        const glm::vec3 d = centre - inputs.camera_position;
        const float distance_squared = glm::dot(d, d);
        // The range is measured from the item's origin, while depth sorting uses the centre of its
        // bounds, so the two distances can differ for a mesh modelled away from its origin.
        const glm::vec3 o = glm::vec3(item.model[3]) - inputs.camera_position;
        const float origin_squared = glm::dot(o, o);
        // A negative start must become 0 before it is squared, or -5 would hide everything nearer
        // than 5. The range is half open: with 10 to 50, an item at 10 is drawn and one at 50 is
        // not.
        const float start = std::max(item.range_start, 0.0F);
        const bool in_range =
            origin_squared >= start * start && origin_squared < item.range_end * item.range_end;
        if (!in_range || (item.frustum_culling &&
                          !sphere_visible(frustum, centre, local.radius * max_scale(item.model)))) {
            ++out.culled;
            continue;
        }
        if (kind == 1) {
            blended.emplace_back(distance_squared, i);
        } else if (kind == 2) {
            transmissive.emplace_back(distance_squared, i);
        } else {
            const std::uint64_t receive = item.receives_shadows ? 1 : 0;
            // Sorting on this key groups by material first, then by shadow reception, then by
            // mesh, the same three things form_batches compares. Material 2, receiving, mesh 5
            // gives 2 << 33 | 1 << 32 | 5.
            opaque.push_back(
                {(std::uint64_t{item.material.id} << 33) | (receive << 32) | item.mesh.id, i});
        }
    }
    // Being stable, the sort leaves equal keys in item order, so unchanged input gives an
    // unchanged list.
    std::ranges::stable_sort(opaque, {}, &Keyed::key);
    // Farthest first, because each blended surface is laid over what is already there. Squared
    // distances sort the same as distances.
    std::ranges::stable_sort(blended, std::greater<>{}, &std::pair<float, std::uint32_t>::first);
    std::ranges::stable_sort(transmissive, std::greater<>{},
                             &std::pair<float, std::uint32_t>::first);
    for (const Keyed& k : opaque) {
        out.opaque.push_back(k.index);
    }
    for (const auto& b : blended) {
        out.blended.push_back(b.second);
    }
    for (const auto& t : transmissive) {
        out.transmissive.push_back(t.second);
    }
    // Batches refer to positions in the finished lists, so they are formed after the sorted
    // indices are copied out.
    form_batches(items, out.opaque, out.opaque_batches);
    form_batches(items, out.blended, out.blended_batches);
    form_batches(items, out.transmissive, out.transmissive_batches);
}

namespace {

// FNV-1a over the bytes of each value mixed in.
struct Fnv {
    std::uint64_t hash = 14695981039346656037ULL;
    void mix(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash = (hash ^ bytes[i]) * 1099511628211ULL;
        }
    }
};

}  // namespace

// Two separate hashes: one for which surfaces are drawn, one for where and in what pose. Moving an
// item changes only the second. Order counts too, as each value is mixed into the running hash.
DrawPrints opaque_prints(const DrawList& list, std::span<const DrawItem> items,
                         const DrawnContent& content) {
    Fnv meshes;
    Fnv poses;
    for (std::uint32_t index : list.opaque) {
        const DrawItem& item = items[index];
        meshes.mix(&item.mesh.id, sizeof item.mesh.id);
        // The revision is mixed in beside the id so that a mesh changed under the same id changes
        // the print.
        if (item.mesh.id < content.mesh_revisions.size()) {
            meshes.mix(&content.mesh_revisions[item.mesh.id], sizeof(std::uint64_t));
        }
        if (item.material.id < content.materials.size()) {
            const StandardMaterial& m = content.materials[item.material.id];
            // A double-sided material counts as uncut by facing whatever its cull_mode says, so
            // changing cull_mode on one leaves the print alone.
            const CullMode faces = m.double_sided ? CullMode::None : m.cull_mode;
            const bool cut = m.alpha_mode == AlphaMode::Mask;
            meshes.mix(&faces, sizeof faces);
            meshes.mix(&cut, sizeof cut);
            // These values decide which pixels a masked surface covers. For other alpha modes they
            // are left out, so a new base colour there does not change the print.
            if (cut) {
                meshes.mix(&m.alpha_cutoff, sizeof m.alpha_cutoff);
                meshes.mix(&m.base_color.a, sizeof m.base_color.a);
                meshes.mix(&m.base_color_texture.id, sizeof m.base_color_texture.id);
                meshes.mix(&m.uv_transform, sizeof m.uv_transform);
            }
        }
        poses.mix(&item.model, sizeof item.model);
        // An item without joints or weights mixes zero bytes here and leaves the hash as it was.
        poses.mix(item.joints.data(), item.joints.size() * sizeof(glm::mat4));
        poses.mix(item.morph_weights.data(), item.morph_weights.size() * sizeof(float));
    }
    return {meshes.hash, poses.hash};
}

}  // namespace engine::render
