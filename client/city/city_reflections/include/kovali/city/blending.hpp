#pragma once
// Mixing a probe's day and night captures for a day/night step, texel by texel.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kovali/city/captures.hpp"

namespace kovali::city_reflections {

// (day cube index, night cube index) into the set's cubes.
using CapturePair = std::pair<std::size_t, std::size_t>;

// None when the probe index is out of range or either of its cubes is missing.
std::optional<CapturePair> pair_for_probe(const ReflectionSet& set, std::size_t probe);

inline constexpr std::string_view incompatible_maps = "incompatible day/night reflection maps";
inline constexpr std::string_view blend_cancelled = "reflection blend cancelled";

// The two maps mixed for the bucket: colour by the luminance-matched weights, alpha linearly.
// `cancelled` is asked once per face and mip; when it answers true the mix stops.
std::expected<std::vector<std::uint8_t>, std::string> blend_maps(
    const CapturedMap& day, const CapturedMap& night, std::uint8_t bucket,
    const std::function<bool()>& cancelled = {});

}  // namespace kovali::city_reflections
