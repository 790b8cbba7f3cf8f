#pragma once
// Storage for buffers the lit code reads as buffer textures. The software rasteriser compiles
// a program's code for whether each buffer texture's size is a power of two: a light more or
// less would compile every lit program drawn that frame anew. Their storage is always made a
// power of two in size, never less than 256 bytes, so that their size never changes the code.

#include <bit>
#include <cstddef>

#include <epoxy/gl.h>

namespace engine::render {

// The bytes of storage that hold `bytes` of a buffer read as a buffer texture.
inline std::size_t texel_buffer_bytes(std::size_t bytes) {
    return std::bit_ceil(bytes < 256 ? std::size_t{256} : bytes);
}

// Makes new storage for the buffer bound at `target` and puts the `bytes` of `data` (none: left
// undefined) at its start.
inline void fill_texel_buffer(GLenum target, std::size_t bytes, const void* data, GLenum usage) {
    glBufferData(target, static_cast<GLsizeiptr>(texel_buffer_bytes(bytes)), nullptr, usage);
    if (data != nullptr && bytes != 0) {
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }
}

}  // namespace engine::render
