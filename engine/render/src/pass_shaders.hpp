#pragma once
// GLSL of the passes around the lit pass: atmosphere tables and sky, bloom, the exposure
// histogram, volumetric fog, temporal anti-aliasing and the frame of custom passes (the
// screen-space effects' are in screen_space_shaders.hpp). All fragment stages pair with
// shaders::fullscreen_vertex.

#include <string>
#include <string_view>

namespace engine::render::shaders {

extern const std::string transmittance_fragment;
extern const std::string multiscattering_fragment;
extern const std::string sky_view_fragment;
extern const std::string aerial_view_compute;
extern const std::string atmosphere_sky_fragment;
// The lit ground below the horizon, added over the sky, with its own vertex shader.
extern const std::string below_horizon_vertex;
extern const std::string atmosphere_ground_fragment;
extern const std::string bloom_downsample_fragment;
extern const std::string bloom_upsample_fragment;
// The upsample at scale 1, the same tent in fewer taps.
extern const std::string bloom_upsample_texel_fragment;
extern const std::string histogram_compute;
extern const std::string copy_fragment;
extern const std::string farthest_depth_fragment;
extern const std::string spread_to_samples_fragment;
extern const std::string spread_and_resolve_fragment;
// Volumetric fog marched at half resolution, through one box in closed form or through several
// step by step, then laid over the picture at full resolution.
extern const std::string volumetric_fog_one_box_fragment;
extern const std::string volumetric_fog_march_fragment;
extern const std::string volumetric_fog_composite_fragment;
extern const std::string taa_fragment;
// One face of the sky probe's cube map from the sky-view table.
extern const std::string sky_probe_fragment;

// The whole fragment shader of a custom pass with its body.
std::string custom_pass_fragment(std::string_view body);

}  // namespace engine::render::shaders
