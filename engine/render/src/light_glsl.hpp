#pragma once
// The GLSL of the light records the renderer uploads (renderer.cpp's GpuLight): one text for
// every shader that reads them.

#include <string_view>

#include "glsl_join.hpp"

namespace engine::render::shaders {

namespace detail {

inline constexpr std::string_view gpu_light_record = R"(struct GpuLight {
    vec4 position_range;
    vec4 color;
    vec4 direction_cos_inner;
    vec4 cos_outer;
};
)";

inline constexpr std::string_view light_storage =
    R"(layout(std430, binding = 0) readonly buffer Lights { GpuLight lights[]; };
)";

// A software rasteriser reads a storage buffer one lane at a time, a texel fetch for all lanes
// at once: the lit pass, which reads them for every pixel, takes them as buffer textures.
inline constexpr std::string_view light_texels = R"(uniform samplerBuffer u_light_records;
uniform usamplerBuffer u_light_lists;
GpuLight light_record(int i) {
    return GpuLight(texelFetch(u_light_records, 4 * i), texelFetch(u_light_records, 4 * i + 1),
                    texelFetch(u_light_records, 4 * i + 2), texelFetch(u_light_records, 4 * i + 3));
}
uint light_list_word(uint i) {
    return texelFetch(u_light_lists, int(i)).r;
}
)";

}  // namespace detail

// The records at storage binding 0.
inline constexpr std::string_view gpu_lights =
    glsl_join<detail::gpu_light_record, detail::light_storage>;

// The records (light_record) and the light lists (light_list_word) as buffer textures.
inline constexpr std::string_view gpu_light_texels =
    glsl_join<detail::gpu_light_record, detail::light_texels>;

}  // namespace engine::render::shaders
