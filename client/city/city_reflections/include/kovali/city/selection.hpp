#pragma once
// Pure choices the city visuals build on: which located candidates are active around a point
// (entering within one radius, leaving beyond a larger one, active ones preferred), the hour as
// one of 33 day/night steps, the weights that mix a day and a night capture so that the mean
// brightness moves evenly in log space, and a small six-direction irradiance grid.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovali/city/captures.hpp"

namespace kovali::city_reflections {

struct Candidate {
    std::uint64_t key = 0;
    std::array<float, 3> position{};
};

// Keys nearest first (active candidates compete at 0.8 of their distance), each once, at most
// `limit`. Invalid arguments give an empty list.
std::vector<std::uint64_t> select_nearby(std::span<const Candidate> candidates,
                                         const std::set<std::uint64_t>& current,
                                         std::array<float, 3> point, std::size_t limit,
                                         float entry_radius, float leave_radius);

// 0 (full day) to 32 (full night).
std::uint8_t night_bucket(float hour);

inline constexpr std::uint8_t night_bucket_max = 32;

// (day weight, night weight) for the bucket.
std::pair<float, float> capture_weights(const CapturedMap& day, const CapturedMap& night,
                                        std::uint8_t bucket);

// The average of 0.2126 R + 0.7152 G + 0.0722 B over every whole texel.
double mean_luminance(const CapturedMap& map);

// 432 RGBA16F texels of irradiance around probe `probe` from the diffuse captures of the set.
inline constexpr std::size_t irradiance_bytes = 3456;
std::expected<std::vector<std::uint8_t>, std::string> irradiance_voxels(const ReflectionSet& set,
                                                                        std::size_t probe,
                                                                        std::uint8_t bucket);

}  // namespace kovali::city_reflections
