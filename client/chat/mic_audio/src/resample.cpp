/*
 * Turns mono floats into 16 kHz PCM along one of three paths: a plain conversion at 16 kHz, a mean
 * over each output period above it, a blend of two neighbours below it. Each path ends in
 * to_pcm16.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "kovali/chat/capture.hpp"

namespace kovali::mic_audio {
namespace {

constexpr std::uint32_t kClipRate = 16'000;

// Clamped, scaled by 32767 and rounded half away from zero: -32767 to 32767.
std::int16_t to_pcm16(float value) {
    const float scaled = std::round(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// floor(value) as a count, held at the type's limits.
std::size_t floor_count(double value) {
    // Written as a negation so that a NaN also gives 0.
    if (!(value > 0.0))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::size_t>::max()))
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(value);
}

}  // namespace

std::vector<std::int16_t> resample(std::span<const float> samples, std::uint32_t rate) {
    std::vector<std::int16_t> out;
    const std::size_t n = samples.size();
    if (rate == 0)
        return out;
    if (n == 0 || rate == kClipRate) {
        out.reserve(n);
        for (float s : samples)
            out.push_back(to_pcm16(s));
        return out;
    }
    const double ratio = static_cast<double>(rate) / kClipRate;
    // A last partial period gives no output: one sample at 48000 Hz has ratio 3 and length 0.
    const std::size_t length = floor_count(static_cast<double>(n) / ratio);
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        float value;
        if (ratio > 1.0) {
            const std::size_t start = floor_count(static_cast<double>(i) * ratio);
            // At 44100 Hz the ratio is 2.75625, so output 0 averages inputs 0 and 1, and output 1
            // averages inputs 2 to 4.
            const std::size_t end =
                std::min(std::max(floor_count(static_cast<double>(i + 1) * ratio), start + 1), n);
            float sum = 0.0f;
            for (std::size_t k = start; k < end; ++k)
                sum += samples[k];
            value = sum / static_cast<float>(end - start);
        } else {
            const double p = static_cast<double>(i) * ratio;
            const std::size_t k = floor_count(p);
            // The last input has no right neighbour and is blended with itself.
            const std::size_t k2 = std::min(k + 1, n - 1);
            const float fraction = static_cast<float>(p - static_cast<double>(k));
            value = samples[k] + (samples[k2] - samples[k]) * fraction;
        }
        out.push_back(to_pcm16(value));
    }
    return out;
}

}  // namespace kovali::mic_audio
