#pragma once
// The arithmetic of automatic exposure, apart from the GPU: which histogram bin a luminance
// falls in, the exposure a histogram asks for and how the exposure moves towards it (the
// AutoExposure settings say what automatic exposure does).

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

// The log2 luminance of a correctly exposed picture: its mean at mid grey, 18 %, as the
// camera's exposure for the hour puts a street.
inline constexpr float correctly_exposed_ev = -2.4739312F;

// The correction (EV) the measured log2 luminance asks for, within [min_ev, max_ev]: the
// picture is `measured - correctly_exposed_ev` EV off a correctly exposed one, and the
// compensation curve says how much of that is taken back.
float target_correction(float measured, const AutoExposure& settings);

// The correction after `seconds` of moving from `current` towards `target`: at the speed for
// brightening (target above current) or darkening, in EV per second, slowing down
// exponentially within `exponential_transition_distance` of the target. A step that is not a
// number keeps the current correction (0 when that is not a number either).
float adapt_correction(float current, float target, float seconds, const AutoExposure& settings);

}  // namespace engine::render
