// The view's draws: the lit target cleared, the draw lists of what the camera sees, and what
// every lit draw reads (shadow maps, screen shading, probes, the air) bound for the lit pass.
#include <algorithm>

#include "renderer_impl.hpp"

namespace engine::render {

namespace {

// Local reflection probes: their boxes, weights and cubes (units 16 to 27). The lit code reads
// every slot's cubes, and the driver compiles it for what each slot holds: a slot past the count
// holds the last probe's cubes (never read), so that a probe more or less in reach compiles
// nothing anew.
ProbeUniforms bind_probes(const Frame& frame, const std::vector<GpuTexture>& textures) {
    ProbeUniforms out;
    out.count = static_cast<GLint>(std::min(frame.reflection_probes.size(), max_reflection_probes));
    for (std::size_t i = 0; i < max_reflection_probes; ++i) {
        out.units[i] = static_cast<GLint>(16 + i);
        out.units[max_reflection_probes + i] = static_cast<GLint>(16 + max_reflection_probes + i);
        const bool used = static_cast<GLint>(i) < out.count;
        const ReflectionProbe probe = used ? frame.reflection_probes[i] : ReflectionProbe{};
        out.to_box[i] = probe.world_to_box;
        out.falloff[i] = glm::vec4(probe.falloff, probe.intensity);
        out.parallax[i] =
            glm::vec4(probe.parallax_half_size, static_cast<float>(probe.specular_levels));
        const ReflectionProbe& held =
            used || out.count == 0
                ? probe
                : frame.reflection_probes[static_cast<std::size_t>(out.count - 1)];
        const auto texture = [&](TextureHandle t) {
            return t.id != 0 && t.id < textures.size() ? textures[t.id].name : 0U;
        };
        glActiveTexture(GL_TEXTURE16 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_CUBE_MAP, texture(held.specular));
        glActiveTexture(GL_TEXTURE16 + static_cast<GLenum>(max_reflection_probes + i));
        glBindTexture(GL_TEXTURE_CUBE_MAP, texture(held.diffuse));
    }
    return out;
}

}  // namespace

void Renderer::Impl::prepare_view_draws(FrameState& f) {
    const Frame& frame = f.frame;
    const Camera& camera = f.camera;
    // Lit pass into the linear colour target; alpha 0 marks where nothing is drawn. Shading
    // each pixel once, the spread writes every sample's colour before anything else does.
    glBindFramebuffer(GL_FRAMEBUFFER, passes->lit_framebuffer());
    glViewport(0, 0, static_cast<GLsizei>(f.out.width), static_cast<GLsizei>(f.out.height));
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear((f.plan.shades_pixels_once ? 0 : GL_COLOR_BUFFER_BIT) | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    extract_draws({f.view.view_projection, f.view.camera_position, camera.render_layers,
                   mesh_bounds, material_blends},
                  frame.items, draws);
    stats = {static_cast<std::uint32_t>(draws.opaque.size() + draws.blended.size() +
                                        draws.transmissive.size()),
             static_cast<std::uint32_t>(draws.opaque_batches.size() + draws.blended_batches.size() +
                                        draws.transmissive_batches.size()),
             draws.culled};
    f.unlaid_opaque = std::ranges::any_of(draws.opaque_batches, [&](const Batch& b) {
        return !lays_depth_first(material_of(frame.items[draws.opaque[b.first]]));
    });

    const ViewEffects& effects = camera.effects;
    // Drawn from the laid opaque depth before the lit pass shades (draw_screen_shading).
    f.shading = passes->prepare_screen_shading(f.plan, effects);
    f.environment =
        f.plan.sky_from_atmosphere && effects.environment_map && passes->sky_probe() != 0;
    const bool contact = f.shading.contact_shadows != 0;
    f.aerial = f.plan.aerial_perspective && passes->aerial_volume() != 0;
    for (int i = 0; i < f.dir_count; ++i) {
        f.contact_lights[i] =
            contact && frame.directional_lights[static_cast<std::size_t>(f.reaching[i])]
                           .contact_shadows
                ? 1
                : 0;
    }
    // Temporal filtering turns the soft-shadow kernel by the golden angle every frame.
    f.shadow_rotation = effects.shadow_filtering == ShadowFiltering::Temporal
                            ? static_cast<float>(f.view.frame % 64) * 2.39996323F
                            : 0.0F;
    f.ambient = frame.ambient.color * frame.ambient.brightness;
    f.probes = bind_probes(frame, textures);

    f.bound = nullptr;
    f.bound_material = 0;
    f.behind_shown = false;
    f.depth_laid = false;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D_ARRAY, shadow_map);
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARRAY, point_shadow_map);
    glActiveTexture(GL_TEXTURE9);
    glBindTexture(GL_TEXTURE_2D, f.shading.packed);
    glActiveTexture(GL_TEXTURE14);
    glBindTexture(GL_TEXTURE_CUBE_MAP, f.environment ? passes->sky_probe() : 0);
    glActiveTexture(GL_TEXTURE0 + aerial_unit);
    glBindTexture(GL_TEXTURE_3D, f.aerial ? passes->aerial_volume() : 0);
    f.light_lists.bind_textures();
    // What meshes without vertex colours read: white.
    glVertexAttrib4f(5, 1.0F, 1.0F, 1.0F, 1.0F);
    // Opaque surfaces draw unblended; glass and blended ones turn blending on.
    glDisable(GL_BLEND);

    f.lit_view = LitView{
        .environment = f.environment,
        .probes = f.probes.count > 0,
        .shadow_lights =
            static_cast<int>(std::ranges::count_if(f.shadows.lights, [](int l) { return l >= 0; })),
        .contact_shadows = std::ranges::any_of(f.contact_lights, [](int c) { return c != 0; }),
        .point_or_spot_lights = !gpu_lights.empty(),
        .light_lists = static_cast<int>(f.light_lists.kind),
        .point_shadows = f.point_shadows > 0,
        .spot_lights = !frame.spot_lights.empty(),
        .ambient_occlusion = f.shading.occlusion != 0,
        .fog = camera.fog.enabled,
        .aerial_perspective = f.aerial,
    };
    plan_warmup(f);
}

}  // namespace engine::render
