// The interface stage: the UI's own GL draws over the window's picture, with its framebuffer
// bound, after every view of the window frame.
#include "renderer_impl.hpp"

namespace engine::render {

void Renderer::Impl::draw_interface(const Frame& frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, window_target.framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(window_target.width),
               static_cast<GLsizei>(window_target.height));
    timer->begin(stage_name(Stage::Interface));
    frame.interface();
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace engine::render
