// The shadow maps: the directional lights' cascades into the layers of one depth array, and the
// point lights' cube maps.
#include <algorithm>
#include <array>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

// Renders scene depth from the lights' point of view. For directional lights, directional_shadows
// sizes the depth array, fits cascades, gathers their draw lists, has shadow_pass draw the
// cascades chosen for this frame and returns the matrices and settings that belong to the layers.
// Layers that are not chosen keep their depth from an earlier frame, and held_cascades records
// what each one holds. point_shadow_pass keeps no such record and draws all six faces of one
// light's cube at each call. Both passes attach their targets to the same shadow_framebuffer, one
// layer at a time.
void Renderer::Impl::draw_shadow_maps(FrameState& f) {
    timer->begin("shadows");
    f.shadows = directional_shadows(f.frame, f.aspect, f.view.camera_position,
                                    std::span<const int>(f.reaching, f.dir_count));
}

// Grows the array and never shrinks it, so a frame with fewer shadowed lights keeps its texture
// and the depths in it. Zero layers returns at once.
void Renderer::Impl::ensure_shadow_layers(int layers) {
    if (layers <= shadow_layers) {
        return;
    }
    glDeleteTextures(1, &shadow_map);
    const auto size = static_cast<GLsizei>(settings.shadow_map_size);
    glGenTextures(1, &shadow_map);
    glBindTexture(GL_TEXTURE_2D_ARRAY, shadow_map);
    // Storage made by glTexStorage3D is immutable, so growing takes a new texture name instead of
    // a resize of the old one.
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_DEPTH_COMPONENT32F, size, size, layers);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With the compare mode on, a shadow sampler returns the result of the depth test instead of
    // the depth, and linear filtering blends neighbouring results into a softer edge.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    shadow_layers = layers;
    // The new texture holds none of the old depths, so every record is reset along with it. A
    // record left over would describe a map that is gone.
    held_cascades.assign(static_cast<std::size_t>(layers), Cascade{});
}

// Bit c of which selects cascades[c], drawn into layer first_layer + c: with which = 5, cascades 0
// and 2 are drawn and 1 is left alone. shadow_lists must already hold this light's draws, since
// the lists are indexed by cascade and not by light.
void Renderer::Impl::shadow_pass(const std::vector<Cascade>& cascades, std::uint32_t which,
                                 int first_layer, const Frame& frame) {
    const auto size = static_cast<GLsizei>(settings.shadow_map_size);
    const MeshProgram& p = depth_program;
    glUseProgram(p.name);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, so writes must be on before the layers are cleared, not just
    // before the draws.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep slopes, so that a lit surface
    // does not shadow itself.
    glPolygonOffset(1.5F, 2.0F);
    // Both faces cast: a single-sided sheet (a roof, an awning) blocks the light whichever of
    // its sides is turned towards it.
    glDisable(GL_CULL_FACE);
    for (std::size_t c = 0; c < cascades.size(); ++c) {
        if ((which & (1U << c)) == 0) {
            continue;
        }
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, shadow_map, 0,
                                  first_layer + static_cast<GLint>(c));
        // Clears just the layer attached above; the layers of skipped cascades keep their
        // contents.
        glClear(GL_DEPTH_BUFFER_BIT);
        glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(cascades[c].view_projection));
        glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0F)));
        const DrawList& list = shadow_lists[c];
        for (const Batch& batch : list.opaque_batches) {
            draw_batch(frame, std::span(list.opaque).subspan(batch.first, batch.count), p.model,
                       p.skinned, p.instanced);
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// lights holds indices into frame.directional_lights. Shadowed light number s owns the layers from
// s * max_cascades on, even if it has fewer cascades. shadow_lists is refilled for each light, so
// a light's pass has to run before the next light is handled.
DirectionalShadows Renderer::Impl::directional_shadows(const Frame& frame, float aspect,
                                                       glm::vec3 camera_position,
                                                       std::span<const int> lights) {
    DirectionalShadows out;
    const auto light_at = [&](std::size_t k) -> const DirectionalLight& {
        return frame.directional_lights[static_cast<std::size_t>(lights[k])];
    };
    // The map grows before any pass draws into it (growing makes a new one).
    const std::ptrdiff_t shadow_casting = std::ranges::count_if(lights, [&frame](int i) {
        return frame.directional_lights[static_cast<std::size_t>(i)].shadows;
    });
    ensure_shadow_layers(
        static_cast<int>(std::min<std::ptrdiff_t>(shadow_casting, max_shadow_lights)) *
        max_cascades);
    int shadowed = 0;
    // Lights that cast no shadow take no slot, and the loop ends once max_shadow_lights slots are
    // filled; casting lights after that get no map.
    for (int i = 0; i < static_cast<int>(lights.size()) && shadowed < max_shadow_lights; ++i) {
        const DirectionalLight& light = light_at(static_cast<std::size_t>(i));
        if (!light.shadows) {
            continue;
        }
        std::vector<Cascade> cascades =
            fit_cascades(frame.camera, aspect, light, settings.shadow_map_size);
        // Everything the camera could see casts, whatever its layer; blended surfaces do not.
        // Visibility ranges count from the camera, also for the shadows.
        shadow_lists.resize(cascades.size());
        for (std::size_t c = 0; c < cascades.size(); ++c) {
            extract_draws({cascades[c].view_projection, camera_position, ~0U, mesh_bounds,
                           material_blends, true},
                          frame.items, shadow_lists[c]);
            const DrawPrints prints =
                opaque_prints(shadow_lists[c], frame.items, {mesh_revisions, materials});
            // Both prints have to be set before cascades_to_draw compares the new cascades with
            // the held ones. They are stored with the cascade when it is drawn.
            cascades[c].casters = prints.meshes;
            cascades[c].poses = prints.poses;
        }
        const std::span<const Cascade> held(held_cascades.data() + shadowed * max_cascades,
                                            max_cascades);
        // The turn advances once for each shadowed light, so more than once in a frame that has
        // several.
        const std::uint32_t which = cascades_to_draw(cascades, held, cascade_turn++);
        shadow_pass(cascades, which, shadowed * max_cascades, frame);
        for (std::size_t c = 0; c < cascades.size(); ++c) {
            const std::size_t at = static_cast<std::size_t>(shadowed * max_cascades) + c;
            // Only a drawn cascade replaces its record, which keeps the record in step with the
            // depths in the layer.
            if ((which & (1U << c)) != 0) {
                held_cascades[at] = cascades[c];
            }
            // A map kept from before is read as it was drawn; the slices are this frame's.
            out.cascade_matrix[at] = held_cascades[at].view_projection;
            out.cascade_far[at] = cascades[c].far_distance;
            out.cascade_texel[at] = held_cascades[at].texel_size;
        }
        // This is the position in lights, not the index in the frame: with lights = {2, 5} and
        // only light 5 casting, slot 0 stores 1.
        out.lights[shadowed] = i;
        out.cascade_count[shadowed] = static_cast<int>(cascades.size());
        out.settings[shadowed] = {light.shadow_depth_bias, light.shadow_normal_bias,
                                  light.soft_shadow_size};
        ++shadowed;
    }
    return out;
}

// index picks the cube within point_shadow_map, where each cube takes six consecutive layers: face
// 3 of cube 2 is layer 15. The up vectors of the two Y faces lie along Z, because lookAt needs an
// up that is not parallel to the view axis.
void Renderer::Impl::point_shadow_pass(const PointLight& light, int index, const Frame& frame,
                                       glm::vec3 camera_position) {
    // The faces in GL's cube map order, looking along each axis.
    static const std::array<std::pair<glm::vec3, glm::vec3>, 6> faces{{
        {{1, 0, 0}, {0, -1, 0}},
        {{-1, 0, 0}, {0, -1, 0}},
        {{0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, -1}},
        {{0, 0, 1}, {0, -1, 0}},
        {{0, 0, -1}, {0, -1, 0}},
    }};
    const MeshProgram& p = point_depth_program;
    glUseProgram(p.name);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer);
    glViewport(0, 0, point_shadow_size, point_shadow_size);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // glUniform4f writes to the program in use, so this has to follow glUseProgram.
    glUniform4f(point_depth_light, light.position.x, light.position.y, light.position.z,
                light.range);
    // A square 90 degree view for each face lets the six meet at their edges without gaps. The
    // limits keep the near plane above zero and the far plane beyond it: shadow_near 0.1 with
    // range 0.05 gives a far plane at 0.15.
    const glm::mat4 projection =
        glm::perspective(glm::radians(90.0F), 1.0F, std::max(light.shadow_near, 0.001F),
                         std::max(light.range, light.shadow_near + 0.05F));
    DrawList list;
    for (int f = 0; f < 6; ++f) {
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, point_shadow_map, 0,
                                  6 * index + f);
        glClear(GL_DEPTH_BUFFER_BIT);
        const auto& [axis, up] = faces[static_cast<std::size_t>(f)];
        const glm::mat4 view_proj =
            projection * glm::lookAt(light.position, light.position + axis, up);
        glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
        extract_draws({view_proj, camera_position, ~0U, mesh_bounds, material_blends, true},
                      frame.items, list);
        for (const Batch& batch : list.opaque_batches) {
            draw_batch(frame, std::span(list.opaque).subspan(batch.first, batch.count), p.model,
                       p.skinned, p.instanced);
        }
    }
}

}  // namespace engine::render
