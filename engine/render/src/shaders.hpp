#pragma once
// GLSL of the renderer's passes.

#include <string>
#include <string_view>

namespace engine::render::shaders {

extern const std::string_view mesh_vertex;
extern const std::string_view surface_fragment;
extern const std::string_view lit_fragment;
extern const std::string_view depth_fragment;
// Depth of a point light's shadow: distance from the light over its range.
extern const std::string_view point_depth_fragment;
extern const std::string_view fullscreen_vertex;
// Without its "#version" line: the variant's defines go first (tone_mapping.hpp).
extern const std::string_view tonemap_fragment;
extern const std::string_view sky_fragment;

}  // namespace engine::render::shaders
