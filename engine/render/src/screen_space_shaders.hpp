#pragma once
// GLSL of the screen-space effects, each worked out at a lower resolution (every texel k stands
// for the full-resolution pixel 2k, or 4k for the reflections) and brought back to full
// resolution with weights that follow the depth, so that nothing bleeds across the edges of
// objects. Between the laid depth and the lit pass: ambient occlusion and its smoothing and
// contact shadows per light, each beside the texels' view distances, which the lit pass reads
// to bring them to full resolution.
// After the lit pass: reflections traced, then laid over the picture. All fragment stages pair
// with shaders::fullscreen_vertex.

#include <string>

namespace engine::render::shaders {

// Half resolution: occlusion over the hemisphere of each point and its view distance; define
// OCCLUSION_SAMPLES.
extern const std::string occlusion_fragment;
// Half resolution: the occlusion smoothed over its neighbours on the same surface, along one
// axis.
extern const std::string occlusion_smooth_fragment;
// The same, carrying the contact shadows of each texel beside the occlusion and distance (in
// blue, one bit a light: light i adds 2^i where lit), so that the lit pass reads both at once.
extern const std::string occlusion_smooth_contact_fragment;
// Half resolution: 1, the texel's view distance and, one bit a light asked for (light i adds
// 2^i), the lights that the laid depth does not hide within the march; clear to 15 where
// nothing is drawn.
extern const std::string contact_shadows_fragment;
// Half resolution, into an RGBA32UI target: of the occlusion or contact shadows (`u_source`,
// occlusion in red, distance in green, contact bits in blue), the texels k, k + (1, 0),
// k + (0, 1) and k + (1, 1) in the four channels, each its distance as a half float in the low
// 16 bits, its occlusion in the next 12 and its contact bits in the top 4.
extern const std::string screen_pack_fragment;
// Quarter resolution: what the reflected ray of each texel meets, or nothing.
extern const std::string reflections_trace_fragment;
// A texel per block of reflection_block x reflection_block pixels: 1 where the traced
// reflections reach one of its pixels.
extern const std::string reflections_blocks_fragment;
// With no vertex input, a point per block of the picture, row by row, for a viewport of whole
// blocks and points reflection_block pixels wide: the blocks that `u_blocks` marks as reached,
// covered, the others left out.
extern const std::string reflections_blocks_vertex;
// Full resolution: the traced reflections added to the picture where it is drawn (blend the
// output with GL_DST_ALPHA and GL_ONE, keeping the alpha). Drawn over the blocks they reach.
extern const std::string reflections_fragment;

}  // namespace engine::render::shaders
