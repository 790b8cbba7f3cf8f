// The key of each item's lit draw this frame, for the shader warm-up: what the view can draw
// of what is loaded, whether or not it shows now (in the frames the player sees, of what lies
// ahead of the camera).
#include <functional>

#include <glm/gtc/matrix_access.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

std::optional<WarmKey> Renderer::Impl::warm_key(const FrameState& f, const DrawItem& item) const {
    if (!drawable_in({.camera_layers = f.camera.render_layers,
                      .mesh_bounds = mesh_bounds,
                      .material_blends = material_blends},
                     item)) {
        return std::nullopt;
    }
    const StandardMaterial& m = materials[item.material.id];
    WarmKey key;
    key.list = material_blends[item.material.id];
    const auto sampling = [this](TextureHandle t) -> std::uint16_t {
        return has_texture(t) ? textures[t.id].sampling : 0;
    };
    key.textures = {sampling(m.base_color_texture), sampling(m.emissive_texture),
                    sampling(m.metallic_roughness_texture), sampling(m.normal_map_texture),
                    sampling(m.occlusion_texture)};
    const LitMaterial bound{
        .base_texture = key.textures[0] != 0,
        .emissive_texture = key.textures[1] != 0,
        .metallic_roughness_texture = key.textures[2] != 0,
        .normal_texture = key.textures[3] != 0,
        .occlusion_texture = key.textures[4] != 0,
        // Glass shows what lies behind it wherever the view copies it.
        .behind_shown = key.list == 2 && f.camera.effects.transmission &&
                        f.camera.effects.transmission->steps > 0 && transmission->available(),
        .receives_shadows = item.receives_shadows,
    };
    key.variant = lit_variant(f.lit_view, m, bound).bits;
    key.extension = std::hash<std::string>{}(m.extension_glsl);
    key.additive = m.alpha_mode == AlphaMode::Add;
    key.depth_bias = m.depth_bias != 0.0F;
    key.laid_first = key.list == 0 && lays_depth_first(m);
    const GpuMesh& mesh = meshes[item.mesh.id];
    for (std::size_t i = 0; i < mesh.attributes.size(); ++i) {
        if (mesh.attributes[i].bytes != 0) {
            key.vertex_arrays |= static_cast<std::uint16_t>(1U << i);
        }
    }
    key.samples = static_cast<std::uint8_t>(f.plan.samples);
    return key;
}

void Renderer::Impl::plan_warmup(FrameState& f) {
    warm_keys.clear();
    warm_keys.reserve(f.frame.items.size());
    const bool everywhere = warmup.readies_everywhere();
    const glm::vec3 forward = -glm::vec3(glm::row(f.camera.view, 2));
    for (const DrawItem& item : f.frame.items) {
        // What the view draws is ahead of it: its keys count as drawn. A hidden item has no
        // place of its own: it stands for draws to come, wherever they will be.
        const bool now = everywhere || !item.visible ||
                         (item.mesh.id < mesh_bounds.size() &&
                          ahead_of(f.view.camera_position, glm::normalize(forward),
                                   mesh_bounds[item.mesh.id], item));
        warm_keys.push_back(now ? warm_key(f, item) : std::nullopt);
    }
    warmup.plan(warm_keys, draws);
}

}  // namespace engine::render
