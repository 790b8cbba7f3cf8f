// Culling and ordering of a camera's draws.
#include <algorithm>

#include <engine/render/extract.hpp>

namespace engine::render {

namespace {

struct Frustum {
    glm::vec4 planes[6];
};

// Gribb-Hartmann: planes from the rows of the view-projection matrix, normalised.
Frustum frustum_of(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    Frustum f{{t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]}};
    for (glm::vec4& p : f.planes) {
        p /= glm::length(glm::vec3(p));
    }
    return f;
}

bool sphere_visible(const Frustum& f, glm::vec3 centre, float radius) {
    for (const glm::vec4& p : f.planes) {
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) {
            return false;
        }
    }
    return true;
}

float max_scale(const glm::mat4& m) {
    return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])),
                               glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                               glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

}  // namespace

void extract_draws(const ExtractInputs& inputs, std::span<const DrawItem> items, DrawList& out) {
    out.opaque.clear();
    out.blended.clear();
    const Frustum frustum = frustum_of(inputs.view_projection);
    struct Keyed {
        std::uint64_t key;
        std::uint32_t index;
    };
    std::vector<Keyed> opaque;
    std::vector<std::pair<float, std::uint32_t>> blended;
    opaque.reserve(items.size());
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!item.visible || (item.render_layers & inputs.camera_layers) == 0 ||
            item.mesh.id >= inputs.mesh_bounds.size() || item.mesh.id == 0) {
            continue;
        }
        const BoundingSphere& local = inputs.mesh_bounds[item.mesh.id];
        const glm::vec3 centre = glm::vec3(item.model * glm::vec4(local.center, 1.0F));
        const float radius = local.radius * max_scale(item.model);
        if (!sphere_visible(frustum, centre, radius)) {
            continue;
        }
        const bool blends = item.material.id < inputs.material_blends.size() &&
                            inputs.material_blends[item.material.id] != 0;
        if (blends) {
            const glm::vec3 d = centre - inputs.camera_position;
            blended.emplace_back(glm::dot(d, d), i);
        } else {
            opaque.push_back({(std::uint64_t{item.material.id} << 32) | item.mesh.id, i});
        }
    }
    std::ranges::stable_sort(opaque, {}, &Keyed::key);
    std::ranges::stable_sort(blended, std::greater<>{}, &std::pair<float, std::uint32_t>::first);
    out.opaque.reserve(opaque.size());
    for (const Keyed& k : opaque) {
        out.opaque.push_back(k.index);
    }
    for (const auto& b : blended) {
        out.blended.push_back(b.second);
    }
}

}  // namespace engine::render
