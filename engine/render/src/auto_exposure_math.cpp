/*
 * Turns a luminance histogram into an exposure correction that moves smoothly over time. Bins
 * divide the range from min_ev to max_ev evenly in log2 luminance; their filtered mean becomes a
 * target, and the current correction steps towards that target by elapsed seconds.
 */
#include <engine/render/auto_exposure_math.hpp>

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

float bin_width(const AutoExposure& s) {
    // The floor keeps the width positive when min_ev and max_ev coincide, since exposure_bin
    // divides by it.
    return std::max(s.max_ev - s.min_ev, 1e-3F) / static_cast<float>(exposure_histogram_bins);
}

float step_towards(float current, float target, float seconds, const AutoExposure& settings) {
    const float delta = target - current;
    const float speed = delta > 0.0F ? settings.speed_brighten : settings.speed_darken;
    const float step = speed * std::max(seconds, 0.0F);
    const float distance = settings.exponential_transition_distance;
    if (std::abs(delta) > distance || distance <= 0.0F) {
        // Linear far from the target, never past it.
        return current + std::copysign(std::min(step, std::abs(delta)), delta);
    }
    // Close to the target the step eases out and cannot overshoot. With distance 1.5 and step 0.3,
    // a delta of 3 moves by 0.3, but a delta of 0.75 moves by about 0.14.
    return current + delta * (1.0F - std::exp(-step / distance));
}

}  // namespace

std::uint32_t exposure_bin(float luminance, const AutoExposure& settings) {
    // Written as a negation so that NaN lands in bin 0 along with zero and negative values, before
    // the logarithm.
    if (!(luminance > 0.0F)) {
        return 0;
    }
    const float at = (std::log2(luminance) - settings.min_ev) / bin_width(settings);
    return static_cast<std::uint32_t>(
        std::clamp(at, 0.0F, static_cast<float>(exposure_histogram_bins - 1)));
}

float measured_ev(std::span<const std::uint32_t> bins, const AutoExposure& settings) {
    double total = 0.0;
    for (std::uint32_t count : bins) {
        total += count;
    }
    if (total == 0.0) {
        return 0.0F;
    }
    // The cuts are pixel counts, not bin indices, so a bin can be kept in part. Counts 50, 30, 20
    // with a filter of 0.25 to 0.75 keep 25 pixels of the first bin and 25 of the second.
    const double low = std::clamp(static_cast<double>(settings.filter.x), 0.0, 1.0) * total;
    const double high = std::clamp(static_cast<double>(settings.filter.y), 0.0, 1.0) * total;
    const float width = bin_width(settings);
    double below = 0.0;
    double weight = 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        // The part of this bin's pixels that lies between the two cuts.
        const double start = below;
        const double end = below + bins[i];
        below = end;
        const double kept = std::max(0.0, std::min(end, high) - std::max(start, low));
        if (kept > 0.0) {
            const double centre = settings.min_ev + (static_cast<double>(i) + 0.5) * width;
            sum += kept * centre;
            weight += kept;
        }
    }
    return weight > 0.0 ? static_cast<float>(sum / weight) : 0.0F;
}

float target_correction(float measured, const AutoExposure& settings) {
    const float offset = measured - correctly_exposed_ev;
    const ExposureCurve& curve = settings.compensation;
    // An empty curve takes back the whole offset; asking it for a value would give 0 and so no
    // correction at all.
    const float taken_back = curve.points().empty() ? offset : curve.at(offset);
    return std::clamp(-taken_back, settings.min_ev, settings.max_ev);
}

float adapt_correction(float current, float target, float seconds, const AutoExposure& settings) {
    const float next = step_towards(current, target, seconds, settings);
    if (std::isfinite(next)) {
        return next;
    }
    // A correction that is not a number would black out every frame after it.
    return std::isfinite(current) ? current : 0.0F;
}

}  // namespace engine::render
