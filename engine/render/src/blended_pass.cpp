// Blended surfaces, back to front after the opaque ones and glass; shading each pixel once,
// the far layers (clouds) that lie behind everything else go first, over the pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include <engine/render/draw_reach.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

std::uint32_t Renderer::Impl::far_blended_batches(const Frame& frame, glm::vec3 camera_position,
                                                  bool unlaid_opaque) {
    // Nearer than this, a blended surface keeps its edges smoothed at the samples: thin things
    // such as rain and tracers would show steps.
    constexpr float early_blend_distance = 300.0F;
    const auto reach = [&](std::uint32_t index) {
        const DrawItem& item = frame.items[index];
        const std::uint32_t mesh = item.mesh.id;
        return box_reach(item.model, mesh_bounds[mesh].center, mesh_half_extents[mesh],
                         camera_position);
    };
    float rest = 0.0F;
    for (const Batch& batch : draws.opaque_batches) {
        if (!unlaid_opaque ||
            lays_depth_first(material_of(frame.items[draws.opaque[batch.first]]))) {
            continue;
        }
        for (std::uint32_t k = 0; k < batch.count; ++k) {
            rest = std::max(rest, reach(draws.opaque[batch.first + k]).farthest);
        }
    }
    for (std::uint32_t index : draws.transmissive) {
        rest = std::max(rest, reach(index).farthest);
    }
    thread_local std::vector<Reach> batches;
    batches.clear();
    for (const Batch& batch : draws.blended_batches) {
        Reach r{INFINITY, 0.0F};
        for (std::uint32_t k = 0; k < batch.count; ++k) {
            const Reach one = reach(draws.blended[batch.first + k]);
            r = {std::min(r.nearest, one.nearest), std::max(r.farthest, one.farthest)};
        }
        batches.push_back(r);
    }
    // Only the far ones lead; the rest, from the first near one on, is drawn after them.
    const auto near = std::ranges::find_if(
        batches, [](const Reach& r) { return r.nearest < early_blend_distance; });
    for (auto b = near; b != batches.end(); ++b) {
        rest = std::max(rest, b->farthest);
    }
    return batches_behind_the_rest(std::span(batches.begin(), near), rest);
}

void Renderer::Impl::draw_far_blended(FrameState& f) {
    // Far blended surfaces (clouds) go over the pixels too, where the laid depth hides them
    // before they are shaded and they blend once a pixel; the spread carries them to the
    // samples of the sky around the edges of what stands in front.
    f.early_blended = far_blended_batches(f.frame, f.view.camera_position, f.unlaid_opaque);
    if (f.early_blended > 0) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        draw_lit(f, draws.blended, std::span(draws.blended_batches).first(f.early_blended));
        glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

void Renderer::Impl::draw_blended(FrameState& f) {
    timer->begin("transparent");
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    draw_lit(f, draws.blended, std::span(draws.blended_batches).subspan(f.early_blended));
    draw_unseen(f, warmup.unseen().blended, warmup.unseen().blended_batches);
    // The lit pass ends: normals written again, and the state the other passes expect.
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

}  // namespace engine::render
