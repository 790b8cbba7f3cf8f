/*
 * Finds the day and night captures a probe refers to and mixes two such captures into one RGBA16F
 * byte buffer. pair_for_probe gives indexes into set.cubes, so a pair stays meaningful only while
 * that vector keeps its order. blend_maps takes two maps of equal layout and a bucket from 0 to
 * 32, and writes a new buffer without touching its inputs.
 */
#include "kovali/city/blending.hpp"

#include "kovali/city/half.hpp"
#include "kovali/city/selection.hpp"

namespace kovali::city_reflections {

std::optional<CapturePair> pair_for_probe(const ReflectionSet& set, std::size_t probe) {
    if (probe >= set.probes.size() || set.cubes.empty()) {
        return std::nullopt;
    }
    const ProbeDescriptor& p = set.probes[probe];
    std::optional<std::size_t> day;
    std::optional<std::size_t> night;
    for (std::size_t i = 0; i < set.cubes.size(); ++i) {
        if (!day && set.cubes[i].id == p.day_cube) {
            day = i;
        }
        if (!night && set.cubes[i].id == p.night_cube) {
            night = i;
        }
    }
    if (!day || !night) {
        return std::nullopt;
    }
    return CapturePair{*day, *night};
}

std::expected<std::vector<std::uint8_t>, std::string> blend_maps(
    const CapturedMap& day, const CapturedMap& night, std::uint8_t bucket,
    const std::function<bool()>& cancelled) {
    if (bucket > night_bucket_max || day.size != night.size || day.mip_levels != night.mip_levels ||
        day.bytes.size() != night.bytes.size()) {
        return std::unexpected(std::string(incompatible_maps));
    }
    // Both maps are checked before the shortcuts for buckets 0 and 32, so a plain copy has passed
    // the same checks as a mix.
    if (auto valid = validate_map(day); !valid) {
        return std::unexpected(valid.error());
    }
    if (auto valid = validate_map(night); !valid) {
        return std::unexpected(valid.error());
    }
    if (bucket == night_bucket_max) {
        return night.bytes;
    }
    if (bucket == 0) {
        return day.bytes;
    }
    const auto [day_weight, night_weight] = capture_weights(day, night, bucket);
    const float t = static_cast<float>(bucket) * 0.03125F;
    // validate_map has checked the layout, so the regions cover the bytes exactly.
    const auto regions = mip_faces(day.size, day.mip_levels);
    std::vector<std::uint8_t> out(day.bytes.size());
    for (const FaceRegion& region : *regions) {
        // Polled once per face, not per texel: a map with 8 mips asks 48 times. A cancelled blend
        // drops the partial output.
        if (cancelled && cancelled()) {
            return std::unexpected(std::string(blend_cancelled));
        }
        for (std::uint64_t at = region.start; at < region.end; at += 2) {
            const float d =
                half_to_float(static_cast<std::uint16_t>(day.bytes[at] | (day.bytes[at + 1] << 8)));
            const float n = half_to_float(
                static_cast<std::uint16_t>(night.bytes[at] | (night.bytes[at + 1] << 8)));
            // Regions start on multiples of 8 bytes, so the fourth half of each texel is alpha: at
            // = 14 gives 7 % 4 = 3. Alpha mixes linearly by t, colour by the brightness weights.
            const bool alpha = (at / 2) % 4 == 3;
            const float mixed = alpha ? (1.0F - t) * d + t * n : day_weight * d + night_weight * n;
            const std::uint16_t h = float_to_half(mixed);
            out[at] = static_cast<std::uint8_t>(h & 0xFF);
            out[at + 1] = static_cast<std::uint8_t>(h >> 8);
        }
    }
    return out;
}

}  // namespace kovali::city_reflections
