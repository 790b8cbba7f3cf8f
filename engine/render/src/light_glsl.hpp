#pragma once
// The GLSL of the light records the renderer uploads (renderer.cpp's GpuLight) at storage
// binding 0: one text for every shader that reads them.

#include <string_view>

namespace engine::render::shaders {

inline constexpr std::string_view gpu_lights = R"(struct GpuLight {
    vec4 position_range;
    vec4 color;
    vec4 direction_cos_inner;
    vec4 cos_outer;
};
layout(std430, binding = 0) readonly buffer Lights { GpuLight lights[]; };
)";

}  // namespace engine::render::shaders
