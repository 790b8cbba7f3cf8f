#pragma once
// Compiling and linking GLSL programs.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace engine::render {

// Links a vertex and a fragment shader; the error text carries the compiler's log.
std::expected<std::uint32_t, std::string> link_program(std::string_view vertex,
                                                       std::string_view fragment);
// Links a compute shader.
std::expected<std::uint32_t, std::string> link_compute(std::string_view source);

}  // namespace engine::render
