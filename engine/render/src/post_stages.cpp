// The stages after the lit pass and before tone mapping: the resolve of the samples, the
// post-process steps of the plan, and the measure of automatic exposure.
#include "renderer_impl.hpp"

namespace engine::render {

void Renderer::Impl::resolve(FrameState& f) {
    if (f.spread_resolved) {
        return;
    }
    timer->begin("resolve");
    // Shaded once a pixel, the depth laid at the pixels is the picture's unless a draw at the
    // samples wrote depth there.
    passes->resolve(f.depth_at_samples);
}

void Renderer::Impl::run_post_steps(FrameState& f) {
    passes->run_steps(f.frame, f.plan, f.view);
}

void Renderer::Impl::measure_exposure(FrameState& f) {
    timer->begin("exposure histogram");
    f.exposure_scale = passes->auto_exposure_scale(f.frame, f.plan, f.view);
}

}  // namespace engine::render
