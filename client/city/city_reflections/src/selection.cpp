/*
 * Decides what the city visuals show and how strongly, without keeping state between calls.
 * select_nearby picks candidate keys by distance, with the caller passing back the active keys so
 * that the choice does not flicker. night_bucket turns an hour into a step, capture_weights turns
 * that step and two captures into mixing weights using mean_luminance, and irradiance_voxels
 * applies those weights to the diffuse maps of all probes to fill a small grid. Map bytes are read
 * as little-endian halves through half_at, which does no bounds check, so lengths must be right
 * beforehand.
 */
#include "kovali/city/selection.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "kovali/city/half.hpp"

namespace kovali::city_reflections {

namespace {

// An active candidate competes as if it stood at 0.8 of its distance.
constexpr float active_preference = 0.64F;

float half_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    const auto value = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    return half_to_float(value);
}

// The mean of one channel over the central window of a face of mip 0.
double face_average(const CapturedMap& map, std::uint32_t face, std::uint32_t channel) {
    const std::size_t a = map.size;
    double sum = 0.0;
    // Size 16 covers rows and columns 4 to 11, 64 texels, matching the divisor 8 * 8. Size 2
    // leaves one texel, and size 1 would divide zero by zero, hence the minimum of 2 in
    // usable_for_irradiance. Mip 0 comes first in the bytes, so no offset is added.
    for (std::size_t row = a / 4; row < 3 * a / 4; ++row) {
        for (std::size_t col = a / 4; col < 3 * a / 4; ++col) {
            sum += half_at(map.bytes, ((face * a * a) + row * a + col) * 8 + channel * 2);
        }
    }
    const double half_edge = static_cast<double>(a / 2);
    return sum / (half_edge * half_edge);
}

// The pointer refers into set.cubes and is valid only while that vector is unchanged. The first
// match wins.
const CapturedCube* cube_named(const ReflectionSet& set, const std::string& id) {
    for (const CapturedCube& cube : set.cubes) {
        if (cube.id == id) {
            return &cube;
        }
    }
    return nullptr;
}

// A diffuse map the grid can read: a valid layout of at least 2 texels a side.
std::expected<void, std::string> usable_for_irradiance(const CapturedMap& map) {
    if (auto valid = validate_map(map); !valid) {
        return valid;
    }
    if (map.size < 2) {
        return std::unexpected("irradiance capture is smaller than 2 texels");
    }
    return {};
}

}  // namespace

std::vector<std::uint64_t> select_nearby(std::span<const Candidate> candidates,
                                         const std::set<std::uint64_t>& current,
                                         std::array<float, 3> point, std::size_t limit,
                                         float entry_radius, float leave_radius) {
    std::vector<std::uint64_t> chosen;
    const bool finite = std::isfinite(point[0]) && std::isfinite(point[1]) &&
                        std::isfinite(point[2]) && std::isfinite(entry_radius) &&
                        std::isfinite(leave_radius);
    // With entry at least 0 and at most leave, leave cannot be negative either, so squaring both
    // radii below keeps their order.
    if (!finite || entry_radius < 0.0F || entry_radius > leave_radius || limit == 0) {
        return chosen;
    }
    const float entry_sq = entry_radius * entry_radius;
    const float leave_sq = leave_radius * leave_radius;
    std::vector<std::pair<std::uint64_t, float>> scored;
    scored.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        const float dx = c.position[0] - point[0];
        const float dy = c.position[1] - point[1];
        const float dz = c.position[2] - point[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        // A NaN or overflowing distance is dropped here, which also keeps the sort's ordering
        // consistent.
        if (!std::isfinite(d2)) {
            continue;
        }
        // An active key between the two radii stays, while an inactive one there is not admitted.
        // Scores are squared distances, so 0.64 is 0.8 squared: an active candidate at 10 scores
        // 64, beats an inactive one at 8.5 (72.25) and loses to one at 7.9 (62.41).
        if (current.contains(c.key)) {
            if (d2 <= leave_sq) {
                scored.emplace_back(c.key, active_preference * d2);
            }
        } else if (d2 <= entry_sq) {
            scored.emplace_back(c.key, d2);
        }
    }
    // Equal scores fall back to the smaller key, so the result does not depend on the order of the
    // input.
    std::ranges::stable_sort(scored, [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    for (const auto& [key, score] : scored) {
        if (chosen.size() >= limit) {
            break;
        }
        // A key listed at several positions is kept at its best score, and its repeats do not use
        // up the limit.
        if (std::ranges::find(chosen, key) == chosen.end()) {
            chosen.push_back(key);
        }
    }
    return chosen;
}

std::uint8_t night_bucket(float hour) {
    if (!std::isfinite(hour)) {
        return 0;
    }
    float h = std::fmod(hour, 24.0F);
    // fmod keeps the sign of its argument, so hour -1 becomes 23.
    if (h < 0.0F) {
        h += 24.0F;
    }
    // The sine peaks at noon, and the offset of 0.15 makes day longer than night. Noon gives s =
    // 0.95, b = 1 and bucket 0; midnight gives s = -0.65, b = 0 and bucket 32. At 6:00 s is 0.15,
    // b is 0.6, n is 0.352 and the bucket is 11.
    const float s = 0.8F * std::sin(6.2831855F * (h - 6.0F) / 24.0F) + 0.15F;
    const float b = std::clamp(4.0F * s, 0.0F, 1.0F);
    const float n = 1.0F - b * b * (3.0F - 2.0F * b);
    const float bucket = std::clamp(std::round(32.0F * n), 0.0F, 255.0F);
    return static_cast<std::uint8_t>(bucket);
}

double mean_luminance(const CapturedMap& map) {
    // Texels of every mip count equally, and trailing bytes short of a texel are ignored. An empty
    // map gives 0 because the divisor is at least 1.
    const std::size_t texels = map.bytes.size() / 8;
    double sum = 0.0;
    for (std::size_t i = 0; i < texels; ++i) {
        const std::size_t at = i * 8;
        sum += 0.2126 * half_at(map.bytes, at) + 0.7152 * half_at(map.bytes, at + 2) +
               0.0722 * half_at(map.bytes, at + 4);
    }
    return sum / static_cast<double>(std::max<std::size_t>(texels, 1));
}

std::pair<float, float> capture_weights(const CapturedMap& day, const CapturedMap& night,
                                        std::uint8_t bucket) {
    // The end buckets return fixed weights and skip the scan over both maps. Both callers here
    // refuse buckets above 32 beforehand.
    if (bucket == night_bucket_max) {
        return {0.0F, 1.0F};
    }
    if (bucket == 0) {
        return {1.0F, 0.0F};
    }
    const float t = static_cast<float>(bucket) * 0.03125F;
    const double ld = mean_luminance(day);
    const double ln = mean_luminance(night);
    double m = 1.0;
    for (const double l : {ld, ln}) {
        if (!std::isnan(l)) {
            m = std::max(m, l);
        }
    }
    // Nearly equal means would make the divisions below blow up, so the weights turn linear.
    if (m * 1e-9 >= std::abs(ld - ln)) {
        return {1.0F - t, t};
    }
    const double td = static_cast<double>(t);
    // With means 1 and 0.01 at bucket 16 the target is 0.1, the geometric mean. The weights become
    // about 0.091 and 0.909, and 0.091 * 1 + 0.909 * 0.01 gives 0.1 again. The floor of 1e-6 keeps
    // log finite for a black capture.
    const double target =
        std::exp((1.0 - td) * std::log(std::max(ld, 1e-6)) + td * std::log(std::max(ln, 1e-6)));
    const double day_weight = std::clamp((target - ln) / (ld - ln), 0.0, 1.0);
    const double night_weight = std::clamp((target - ld) / (ln - ld), 0.0, 1.0);
    return {static_cast<float>(day_weight), static_cast<float>(night_weight)};
}

std::expected<std::vector<std::uint8_t>, std::string> irradiance_voxels(const ReflectionSet& set,
                                                                        std::size_t probe,
                                                                        std::uint8_t bucket) {
    if (probe >= set.probes.size()) {
        return std::unexpected("unknown irradiance probe");
    }
    if (bucket > night_bucket_max) {
        return std::unexpected("invalid irradiance blend");
    }
    struct Contribution {
        float x = 0.0F;
        float z = 0.0F;
        // Per face and channel: the day and night face averages already weighted.
        std::array<std::array<double, 3>, 6> faces{};
    };
    std::vector<Contribution> contributions;
    // Every probe of the set contributes, not just the requested one, so a missing cube or
    // unusable map on any of them fails the call. Averages are computed once here rather than for
    // each grid cell.
    for (const ProbeDescriptor& q : set.probes) {
        const CapturedCube* day = cube_named(set, q.day_cube);
        const CapturedCube* night = cube_named(set, q.night_cube);
        if (day == nullptr || night == nullptr) {
            return std::unexpected("irradiance probe " + q.id + " names a missing cube");
        }
        for (const CapturedMap* map : {&day->diffuse, &night->diffuse}) {
            if (auto usable = usable_for_irradiance(*map); !usable) {
                return std::unexpected(usable.error());
            }
        }
        const auto [wd, wn] = capture_weights(day->diffuse, night->diffuse, bucket);
        Contribution c{.x = q.center[0], .z = q.center[2]};
        for (std::uint32_t f = 0; f < 6; ++f) {
            for (std::uint32_t ch = 0; ch < 3; ++ch) {
                c.faces[f][ch] = face_average(day->diffuse, f, ch) * wd +
                                 face_average(night->diffuse, f, ch) * wn;
            }
        }
        contributions.push_back(c);
    }
    // Directions 0 to 3 read the other face of their pair, while 4 and 5 read their own.
    constexpr std::array<std::uint32_t, 6> face_of_direction{1, 0, 3, 2, 4, 5};
    const ProbeDescriptor& p = set.probes[probe];
    std::vector<std::uint8_t> out(irradiance_bytes, 0);
    for (std::uint32_t o = 0; o < 4; ++o) {
        // The four cell centres lie at -0.75, -0.25, 0.25 and 0.75 of the half extent; the six
        // along z run from -5/6 to 5/6.
        const float x = p.center[0] +
                        ((static_cast<float>(o) + 0.5F) * 0.25F - 0.5F) * 2.0F * p.half_extents[0];
        for (std::uint32_t k = 0; k < 6; ++k) {
            const float z = p.center[2] + ((static_cast<float>(k) + 0.5F) / 6.0F - 0.5F) * 2.0F *
                                              p.half_extents[2];
            for (std::uint32_t d = 0; d < 6; ++d) {
                std::array<double, 3> sum{};
                double weights = 0.0;
                for (const Contribution& c : contributions) {
                    const double dx = static_cast<double>(x - c.x);
                    const double dz = static_cast<double>(z - c.z);
                    // Height plays no part. Adding 16 bounds the weight at 1/16 when a cell sits
                    // on a probe, and at a distance of 4 it has halved to 1/32.
                    const double w = 1.0 / (dx * dx + dz * dz + 16.0);
                    for (std::uint32_t ch = 0; ch < 3; ++ch) {
                        sum[ch] += c.faces[face_of_direction[d]][ch] * w;
                    }
                    weights += w;
                }
                const std::uint32_t axis = d / 2;
                const std::uint32_t sign = d % 2;
                for (std::uint32_t m = 0; m < 3; ++m) {
                    // The grid is 4 wide with 6 * 6 * 3 rows. The value repeats over three
                    // adjacent rows through m. The last cell (axis 2, k 5, sign 1, m 2, o 3) gives
                    // texel 431, whose final byte is 3455, just inside the buffer.
                    const std::size_t texel = ((axis * 6 + k) * 6 + sign * 3 + m) * 4 + o;
                    for (std::uint32_t ch = 0; ch < 4; ++ch) {
                        const float value =
                            ch == 3 ? 1.0F : static_cast<float>(sum[ch] / std::max(weights, 1e-6));
                        const std::uint16_t h = float_to_half(value);
                        out[texel * 8 + ch * 2] = static_cast<std::uint8_t>(h & 0xFF);
                        out[texel * 8 + ch * 2 + 1] = static_cast<std::uint8_t>(h >> 8);
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace kovali::city_reflections
