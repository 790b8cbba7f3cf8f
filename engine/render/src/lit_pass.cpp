// The lit pass: the lit programs' view and material uniforms, its draws, and the opaque
// surfaces (shading each pixel once, first those that laid their depth, at the pixels).
#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

// Returns 1 or 0 for the matching u_has_* uniform. A handle without a texture binds 0, so the
// texture of the material before does not stay on the unit. `unit` is the GL enumerator
// (GL_TEXTURE3), not the bare number, and it is left active.
int Renderer::Impl::bind_texture(GLenum unit, TextureHandle t) const {
    glActiveTexture(unit);
    const bool has = has_texture(t);
    glBindTexture(GL_TEXTURE_2D, has ? textures[t.id].name : 0);
    return has ? 1 : 0;
}

// Makes the program current and sends it what holds for the whole view. Uniform values belong to
// the program object, so draw_lit calls this on each change of program. Uniforms that a variant
// does not have sit at location -1, where GL ignores the call.
void Renderer::Impl::use_lit_program(FrameState& f, const Program& p) {
    glUseProgram(p.name);
    glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(f.camera.view));
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(f.view.view_projection));
    glUniform3fv(p.camera_pos, 1, glm::value_ptr(f.view.camera_position));
    glUniform1f(p.exposure, f.camera.exposure);
    glUniform1f(p.time, f.frame.time_seconds);
    glUniform3fv(p.ambient, 1, glm::value_ptr(f.ambient));
    glUniform1i(p.dir_count, f.dir_count);
    // Only the first dir_count entries are sent, and with a count of 0 nothing is. The pointer to
    // element 0 serves for the whole array because the vectors lie packed one after the other.
    glUniform3fv(p.dir_direction, f.dir_count, glm::value_ptr(f.dir_direction[0]));
    glUniform3fv(p.dir_color, f.dir_count, glm::value_ptr(f.dir_color[0]));
    // The shadow arrays go out at their full length, however many lights cast shadows, with the
    // cascades of all lights in one flat array.
    glUniform1iv(p.shadow_light, max_shadow_lights, f.shadows.lights);
    glUniformMatrix4fv(p.cascade_matrix, max_shadow_lights * max_cascades, GL_FALSE,
                       glm::value_ptr(f.shadows.cascade_matrix[0]));
    glUniform1fv(p.cascade_far, max_shadow_lights * max_cascades, f.shadows.cascade_far);
    glUniform1fv(p.cascade_texel, max_shadow_lights * max_cascades, f.shadows.cascade_texel);
    glUniform1iv(p.cascade_count, max_shadow_lights, f.shadows.cascade_count);
    glUniform3fv(p.shadow_settings, max_shadow_lights, glm::value_ptr(f.shadows.settings[0]));
    glUniform1i(p.point_count, static_cast<GLint>(f.frame.point_lights.size()));
    glUniform1i(p.spot_count, static_cast<GLint>(f.frame.spot_lights.size()));
    glUniform1i(p.fog_on, f.camera.fog.enabled ? 1 : 0);
    glUniform3fv(p.fog_color, 1, glm::value_ptr(f.camera.fog.color));
    glUniform2f(p.fog_range, f.camera.fog.start, f.camera.fog.end);
    glUniform2f(p.fog_falloff, static_cast<float>(f.camera.fog.falloff), f.camera.fog.density);
    // Without a directional light there is nothing to tint towards.
    const glm::vec4 tint = f.dir_count > 0 ? f.camera.fog.directional_light_color : glm::vec4(0);
    glUniform4fv(p.fog_light_color, 1, glm::value_ptr(tint));
    glUniform1f(p.fog_light_exponent, f.camera.fog.directional_light_exponent);
    // The light's direction is turned round to point at the light. Without a light a fixed upward
    // vector stands in, and the zero tint above keeps it from showing.
    const glm::vec3 to_light =
        f.dir_count > 0 ? -glm::normalize(f.dir_direction[0]) : glm::vec3(0, 1, 0);
    glUniform3fv(p.fog_light_direction, 1, glm::value_ptr(to_light));
    // These units must agree with those set_lit_material binds to: 0 base, 1 emissive, 3
    // metallic-roughness, 4 normal, 5 occlusion. Units 2 and 7 hold the shadow maps, so a material
    // must not bind there.
    glUniform1i(p.base_tex, 0);
    glUniform1i(p.emissive_tex, 1);
    glUniform1i(p.shadow_map, 2);
    glUniform1i(p.mr_tex, 3);
    glUniform1i(p.normal_tex, 4);
    glUniform1i(p.occlusion_tex, 5);
    glUniform1i(p.point_shadow_map, 7);
    f.light_lists.set_uniforms(p.name, p.tile_size, p.tiles_x);
    glUniform1i(glGetUniformLocation(p.name, "u_ao"), 9);
    glUniform1i(glGetUniformLocation(p.name, "u_has_ao"), f.shading.occlusion != 0 ? 1 : 0);
    glUniform1iv(glGetUniformLocation(p.name, "u_dir_contact"), max_directional_lights,
                 f.contact_lights);
    glUniform1f(glGetUniformLocation(p.name, "u_shadow_rotation"), f.shadow_rotation);
    glUniform1i(glGetUniformLocation(p.name, "u_probe_count"), f.probes.count);
    glUniformMatrix4fv(glGetUniformLocation(p.name, "u_probe_to_box"),
                       static_cast<GLsizei>(max_reflection_probes), GL_FALSE,
                       glm::value_ptr(f.probes.to_box[0]));
    glUniform4fv(glGetUniformLocation(p.name, "u_probe_falloff"),
                 static_cast<GLsizei>(max_reflection_probes), glm::value_ptr(f.probes.falloff[0]));
    glUniform4fv(glGetUniformLocation(p.name, "u_probe_parallax"),
                 static_cast<GLsizei>(max_reflection_probes), glm::value_ptr(f.probes.parallax[0]));
    glUniform1iv(glGetUniformLocation(p.name, "u_probe_specular"),
                 static_cast<GLsizei>(max_reflection_probes), f.probes.units);
    // probes.units holds two runs of max_reflection_probes entries, first the specular units, then
    // the diffuse ones: probe 0 has its specular unit at index 0 and its diffuse unit at index
    // max_reflection_probes.
    glUniform1iv(glGetUniformLocation(p.name, "u_probe_diffuse"),
                 static_cast<GLsizei>(max_reflection_probes),
                 f.probes.units + max_reflection_probes);
    glUniform1i(glGetUniformLocation(p.name, "u_environment"), 14);
    glUniform1i(glGetUniformLocation(p.name, "u_laid_far"), static_cast<GLint>(laid_far_unit));
    glUniform1i(glGetUniformLocation(p.name, "u_has_environment"), f.environment ? 1 : 0);
    // f.environment may be true only when the camera has an environment map, since it is
    // dereferenced here without a further test.
    if (f.environment) {
        glUniform1f(glGetUniformLocation(p.name, "u_environment_intensity"),
                    f.camera.effects.environment_map->intensity);
        glUniform1f(glGetUniformLocation(p.name, "u_environment_levels"),
                    static_cast<float>(passes->sky_probe_levels()));
    }
    if (f.camera.effects.transmission) {
        transmission->set_view(p.name, *f.camera.effects.transmission);
    }
    if (f.aerial) {
        passes->set_aerial(p.name, f.frame, aerial_unit);
    }
    // The new program may hold another material's values, so the material counts as not sent. Id 0
    // serves as that mark: material 5 differs from it and is sent, and draw_lit sends material 0
    // itself at every batch because it could not tell the two apart.
    f.bound = &p;
    f.bound_material = 0;
}

// Sends one material to `p`, which must be the program in use, and sets the GL state that goes
// with it: textures, faces, depth offset and blend factors. This state stays until the next
// material, so each branch below sets both its cases instead of relying on a default.
void Renderer::Impl::set_lit_material(const Program& p, const StandardMaterial& m,
                                      bool behind_shown) {
    glUniform4fv(p.base_color, 1, glm::value_ptr(m.base_color));
    glUniform3fv(p.emissive, 1, glm::value_ptr(m.emissive));
    glUniform1f(p.emissive_weight, m.emissive_exposure_weight);
    glUniform1f(p.metallic, m.metallic);
    glUniform1f(p.roughness, m.perceptual_roughness);
    glUniform1f(p.reflectance, m.reflectance);
    glUniform1f(p.alpha_cutoff, m.alpha_cutoff);
    glUniform1i(p.alpha_mode, static_cast<GLint>(m.alpha_mode));
    glUniform1i(p.unlit, m.unlit ? 1 : 0);
    glUniform1i(p.double_sided, m.double_sided ? 1 : 0);
    glUniform1i(p.fog_enabled, m.fog_enabled ? 1 : 0);
    glUniformMatrix3fv(p.uv_transform, 1, GL_FALSE, glm::value_ptr(m.uv_transform));
    glUniform1i(p.has_base_tex, bind_texture(GL_TEXTURE0, m.base_color_texture));
    glUniform1i(p.has_emissive_tex, bind_texture(GL_TEXTURE1, m.emissive_texture));
    glUniform1i(p.has_mr_tex, bind_texture(GL_TEXTURE3, m.metallic_roughness_texture));
    glUniform1i(p.has_normal_tex, bind_texture(GL_TEXTURE4, m.normal_map_texture));
    glUniform1i(p.has_occlusion_tex, bind_texture(GL_TEXTURE5, m.occlusion_texture));
    glUniform1f(p.normal_scale, m.normal_scale);
    glUniform1f(p.occlusion_strength, m.occlusion_strength);
    glUniform1f(p.clearcoat, m.clearcoat);
    glUniform1f(p.clearcoat_roughness, m.clearcoat_perceptual_roughness);
    glUniform1i(p.own_light, m.has_own_light ? 1 : 0);
    glUniform3fv(p.own_light_color, 1, glm::value_ptr(m.own_light_color));
    glUniform3fv(p.own_light_towards, 1, glm::value_ptr(m.own_light_towards));
    transmission->set_material(p.name, m, behind_shown);
    // The values fill the block from the front: three given values leave the rest zero, and those
    // beyond max_extension_values are dropped. Fresh storage for each material leaves earlier
    // draws the values they were issued with.
    if (!m.extension_glsl.empty()) {
        std::array<glm::vec4, max_extension_values> values{};
        std::copy_n(m.extension_values.begin(), std::min(m.extension_values.size(), values.size()),
                    values.begin());
        glBindBuffer(GL_UNIFORM_BUFFER, extension_buffer);
        glBufferData(GL_UNIFORM_BUFFER, sizeof values, values.data(), GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 6, extension_buffer);
    }
    set_faces(m);
    // The minus sign makes a positive bias pull the surface towards the viewer: a bias of 2 gives
    // -2 units and so a slightly smaller depth, which wins against a coplanar surface under
    // GL_LESS. The slope factor is 0, so the shift does not grow on slanted faces.
    if (m.depth_bias != 0.0F) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0F, -m.depth_bias);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (m.alpha_mode == AlphaMode::Add) {
        // Adds the colour; coverage grows as for blending.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
    } else {
        // Alpha gathers coverage: a source alpha of 0.25 over a stored 0.5 gives 0.25 + 0.5 * 0.75
        // = 0.625. These are the factors alone; blending is not switched on or off here.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}

// Draws the batches, where the first item of each speaks for the material and shadow setting of
// all in it. `laid_first` filters by lays_depth_first: true takes the materials that lay their
// depth first, false the others, and no value takes both. The program and material last sent are
// remembered in `f`, so batches sorted by them save uniform calls.
void Renderer::Impl::draw_lit(FrameState& f, const std::vector<std::uint32_t>& list,
                              std::span<const Batch> batches, std::optional<bool> laid_first) {
    for (const Batch& batch : batches) {
        const DrawItem& item = f.frame.items[list[batch.first]];
        // An id past the end falls back to material 0, so `materials` must hold at least one
        // entry.
        const std::uint32_t mid = item.material.id < materials.size() ? item.material.id : 0;
        const StandardMaterial& m = materials[mid];
        if (laid_first && lays_depth_first(m) != *laid_first) {
            continue;
        }
        // Asked before program_for, which itself records a failure: the first batch to fail sees
        // false and reports, later ones see true and are skipped in silence.
        const bool failed_before = failed_extension(m.extension_glsl);
        // The variant hangs on the batch as well as on the material: two batches of one material,
        // one receiving shadows and one not, may use different programs.
        const LitMaterial bound_textures{
            .base_texture = has_texture(m.base_color_texture),
            .emissive_texture = has_texture(m.emissive_texture),
            .metallic_roughness_texture = has_texture(m.metallic_roughness_texture),
            .normal_texture = has_texture(m.normal_map_texture),
            .occlusion_texture = has_texture(m.occlusion_texture),
            .behind_shown = f.behind_shown,
            .receives_shadows = item.receives_shadows,
        };
        auto program = program_for(m.extension_glsl, lit_variant(f.lit_view, m, bound_textures));
        if (!program) {
            if (!failed_before) {
                report(RenderErrorKind::Validation,
                       fmt::format("material \"{}\" is not drawn: its extension shader: {}",
                                   m.name.empty() ? fmt::format("#{}", mid) : m.name,
                                   program.error()));
            }
            continue;
        }
        if (f.bound != *program) {
            use_lit_program(f, **program);
        }
        const Program& p = **program;
        if (f.bound_material != mid || mid == 0) {
            set_lit_material(p, m, f.behind_shown);
            f.bound_material = mid;
        }
        // A surface that laid its depth meets its own value again: 0.5 against a stored 0.5 fails
        // GL_LESS, so it needs GL_LEQUAL. The others have not written theirs and keep the strict
        // test.
        glDepthFunc(f.depth_laid && lays_depth_first(m) ? GL_LEQUAL : GL_LESS);
        glUniform1i(p.receive_shadows, item.receives_shadows ? 1 : 0);
        draw_batch(f.frame, std::span(list).subspan(batch.first, batch.count), p.model, p.skinned,
                   p.instanced);
    }
}

// Readies programs for items by drawing them into an empty scissor box: the draw call is issued in
// full, yet no pixel changes. may_draw() is asked before each batch and drawn() is told the
// seconds it took, so the warm-up can stop the loop partway. The box remains empty afterwards, so
// whoever enables the scissor test next must set its own.
void Renderer::Impl::draw_unseen(FrameState& f, const std::vector<std::uint32_t>& list,
                                 std::span<const Batch> batches, std::optional<bool> laid_first) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    for (std::size_t k = 0; k < batches.size() && warmup.may_draw(); ++k) {
        const std::uint32_t item = list[batches[k].first];
        if (laid_first && lays_depth_first(material_of(f.frame.items[item])) != *laid_first) {
            continue;
        }
        // The driver compiles in the draw call itself.
        const auto start = std::chrono::steady_clock::now();
        // One batch at a time, so that the time measured is its own. The filter was applied above
        // and is not passed on.
        draw_lit(f, list, batches.subspan(k, 1));
        warmup.drawn(
            item, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    glDisable(GL_SCISSOR_TEST);
}

// Draws the opaque surfaces that laid their depth first; draw_opaque takes the others. It belongs
// only to frames whose plan shades pixels once, as otherwise draw_opaque draws these again, and it
// must run before draw_opaque, which clears depth_laid.
void Renderer::Impl::draw_opaque_at_pixels(FrameState& f) {
    passes->bind_pixels();
    timer->begin("opaque");
    draw_lit(f, draws.opaque, draws.opaque_batches, true);
    const DrawList& unseen = warmup.unseen();
    draw_unseen(f, unseen.opaque, unseen.opaque_batches, true);
}

void Renderer::Impl::draw_opaque(FrameState& f) {
    const bool once_per_pixel = f.plan.shades_pixels_once;
    // Multisampled, the lit shader skips its loops for what lies behind the laid depth at
    // every sample of its pixel: for nothing, when every draw went over the pixels.
    // Glass and the opaque draws that do not lay their depth first write depth at the samples.
    f.depth_at_samples = !once_per_pixel || !draws.transmissive.empty() || f.unlaid_opaque;
    // The warm-up draws what it readies at the samples as it will be drawn there: past the
    // farthest laid depth too.
    const DrawList& unseen = warmup.unseen();
    // Wider than depth_at_samples, as it also counts draws that merely test depth. With 5 blended
    // batches and early_blended at 3, two are still to come and the farthest depth is worth
    // keeping.
    const bool drawn_at_samples = f.depth_at_samples ||
                                  f.early_blended < draws.blended_batches.size() ||
                                  !unseen.blended.empty() || !unseen.transmissive.empty() ||
                                  std::ranges::any_of(unseen.opaque, [&](std::uint32_t item) {
                                      return !lays_depth_first(material_of(f.frame.items[item]));
                                  });
    // A result of 0 means there is no such texture, and skips_hidden is then not set here. The
    // flag has to be set before draw_lit, which picks program variants from lit_view.
    if (const std::uint32_t laid_far = drawn_at_samples ? passes->keep_farthest_laid_depth() : 0;
        laid_far != 0) {
        glActiveTexture(GL_TEXTURE0 + laid_far_unit);
        glBindTexture(GL_TEXTURE_2D, laid_far);
        f.lit_view.skips_hidden = true;
    }
    timer->begin("opaque");
    // When pixels are shaded once, the surfaces that laid their depth are left out here, as
    // draw_opaque_at_pixels draws them; otherwise this call draws all.
    draw_lit(f, draws.opaque, draws.opaque_batches,
             once_per_pixel ? std::optional(false) : std::nullopt);
    draw_unseen(f, unseen.opaque, unseen.opaque_batches,
                once_per_pixel ? std::optional(false) : std::nullopt);
    // Later draws go by the strict test again. The depth function is reset too, because the last
    // batch may have left GL_LEQUAL behind.
    f.depth_laid = false;
    glDepthFunc(GL_LESS);
    // Only surfaces leave their normals.
    glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

}  // namespace engine::render
