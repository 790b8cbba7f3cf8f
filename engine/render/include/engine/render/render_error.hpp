#pragma once
// Errors the GPU reports and the callback that receives them.

#include <cstdint>
#include <functional>
#include <string>

namespace engine::render {

enum class RenderErrorKind : std::uint8_t { Internal, OutOfMemory, Validation, DeviceLost };

struct RenderError {
    RenderErrorKind kind = RenderErrorKind::Internal;
    std::string message;
};

// Resource of the app: called on every error the renderer finds.
struct RenderErrorHandler {
    std::function<void(const RenderError&)> callback;
};

// Classes a code from glGetError: GL_OUT_OF_MEMORY is out of memory, anything else internal.
RenderErrorKind classify_gl_error(std::uint32_t gl_error);
// Classes a debug-output message by its type: errors are validation failures, the rest is not an
// error at all (false).
bool is_debug_error(std::uint32_t gl_debug_type);

}  // namespace engine::render
