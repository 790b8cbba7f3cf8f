// The laid depth: the opaque surfaces' depth (shading each pixel once, also which surface each
// sample and each pixel shows) before the lit pass shades, the screen shading drawn from it,
// and the spread of the pixels' shading to the samples.
#include <glm/gtc/type_ptr.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

void Renderer::Impl::lay_opaque_depth(const Frame& frame, const glm::mat4& view_proj,
                                      const glm::mat4& view, bool surfaces) {
    if (!surfaces) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    }
    const MeshProgram& p = surfaces ? surface_program : depth_program;
    glUseProgram(p.name);
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(view));
    GLuint draw = 0;
    for (const Batch& batch : draws.opaque_batches) {
        const DrawItem& item = frame.items[draws.opaque[batch.first]];
        const StandardMaterial& m =
            materials[item.material.id < materials.size() ? item.material.id : 0];
        if (!lays_depth_first(m)) {
            continue;
        }
        set_faces(m);
        if (surfaces) {
            glUniform1ui(surface_draw, ++draw);
        }
        draw_batch(frame, std::span(draws.opaque).subspan(batch.first, batch.count), p.model,
                   p.skinned, p.instanced);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::Impl::lay_depth(FrameState& f) {
    // Single-sampled, the software rasteriser drops hidden fragments before shading them: with
    // the depth laid first the lit shader runs about once per pixel instead of once per surface
    // drawn there (three times in a city street). Multisampled, it shades first and tests
    // after: shaded once per pixel, the surfaces that lay their depth first are lit
    // single-sampled and spread to the samples; the rest are drawn at the samples.
    timer->begin("opaque depth");
    f.depth_laid = true;
    const glm::mat4& view_proj = f.view.view_projection;
    if (f.plan.shades_pixels_once) {
        passes->bind_surfaces(true);
        lay_opaque_depth(f.frame, view_proj, f.camera.view, true);
        passes->bind_surfaces(false);
        lay_opaque_depth(f.frame, view_proj, f.camera.view, true);
    } else {
        lay_opaque_depth(f.frame, view_proj, f.camera.view);
    }
}

void Renderer::Impl::draw_screen_shading(FrameState& f) {
    passes->draw_screen_shading(f.frame, f.view, f.contact_lights,
                                std::span<const glm::vec3>(f.dir_direction, f.dir_count));
}

void Renderer::Impl::spread_to_samples(FrameState& f) {
    timer->begin("spread to samples");
    // With nothing left to draw at the samples, the spread writes the resolved picture itself:
    // the samples' colours are never written nor read back.
    f.spread_resolved = draws.transmissive.empty() && !f.unlaid_opaque &&
                        f.early_blended >= draws.blended_batches.size();
    passes->spread_pixels_to_samples(f.spread_resolved);
    f.bound = nullptr;
    f.bound_material = 0;
}

}  // namespace engine::render
