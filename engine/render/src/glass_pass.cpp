// Glass: transmissive surfaces, back to front, each share drawn over a copy of what lies
// behind it.
#include <vector>

#include <engine/render/transmission.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

void Renderer::Impl::draw_glass(FrameState& f) {
    timer->begin("transparent");
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Glass, back to front in as many shares as the camera has steps, each drawn over a fresh
    // copy of the picture so far: what lies behind shows through, glass of earlier shares too.
    // Without steps (or a copy) glass is drawn as an ordinary surface.
    const ViewEffects& effects = f.camera.effects;
    const std::vector<Batch> shares = transmission_shares(
        static_cast<std::uint32_t>(draws.transmissive_batches.size()),
        effects.transmission && transmission->available() ? effects.transmission->steps : 0);
    if (shares.empty()) {
        draw_lit(f, draws.transmissive, draws.transmissive_batches);
    }
    for (const Batch& share : shares) {
        f.behind_shown = transmission->copy(passes->lit_framebuffer(), f.size);
        // The materials' uniforms again, now with what lies behind.
        f.bound_material = 0;
        draw_lit(f, draws.transmissive,
                 std::span(draws.transmissive_batches).subspan(share.first, share.count));
    }
    // Glass not drawn yet is readied as it will be drawn: over a copy of what lies behind.
    const DrawList& unseen = warmup.unseen();
    if (shares.empty() && !unseen.transmissive.empty() && effects.transmission &&
        effects.transmission->steps > 0 && transmission->available()) {
        f.behind_shown = transmission->copy(passes->lit_framebuffer(), f.size);
        f.bound_material = 0;
    }
    draw_unseen(f, unseen.transmissive, unseen.transmissive_batches);
    f.behind_shown = false;
    f.bound_material = 0;
}

}  // namespace engine::render
