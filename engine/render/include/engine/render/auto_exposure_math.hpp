#pragma once
// The arithmetic of automatic exposure, apart from the GPU: which histogram bin a luminance
// falls in, the exposure a histogram asks for and how the exposure moves towards it.
//
// Automatic exposure works on the picture after the camera's own exposure: it measures the log2
// luminance of that picture and multiplies it by 2^correction, with correction =
// compensation(measured) - measured, so that with no compensation the measured luminance
// becomes 1.

#include <cstdint>
#include <span>

#include <engine/render/view_effects.hpp>

namespace engine::render {

inline constexpr std::uint32_t exposure_histogram_bins = 64;

// The bin of a linear luminance: bins split [min_ev, max_ev] of log2 luminance evenly; values
// outside (and 0) go to the end bins.
std::uint32_t exposure_bin(float luminance, const AutoExposure& settings);

// The log2 luminance the histogram measures: the mean of the bins' centres, weighted by their
// counts, leaving out the darkest `filter.x` and the brightest `1 - filter.y` share of the
// pixels. An empty histogram measures 0.
float measured_ev(std::span<const std::uint32_t> bins, const AutoExposure& settings);

// The correction (EV) the measured value asks for, within [min_ev, max_ev].
float target_correction(float measured, const AutoExposure& settings);

// The correction after `seconds` of moving from `current` towards `target`: at the speed for
// brightening (target above current) or darkening, in EV per second, slowing down
// exponentially within `exponential_transition_distance` of the target.
float adapt_correction(float current, float target, float seconds, const AutoExposure& settings);

}  // namespace engine::render
