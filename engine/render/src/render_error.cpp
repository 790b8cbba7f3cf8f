// How GL error codes map to the renderer's error kinds.
#include <epoxy/gl.h>

#include <engine/render/render_error.hpp>

namespace engine::render {

RenderErrorKind classify_gl_error(std::uint32_t gl_error) {
    return gl_error == GL_OUT_OF_MEMORY ? RenderErrorKind::OutOfMemory : RenderErrorKind::Internal;
}

bool is_debug_error(std::uint32_t gl_debug_type) {
    return gl_debug_type == GL_DEBUG_TYPE_ERROR;
}

}  // namespace engine::render
