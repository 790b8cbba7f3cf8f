/*
 * Gathers device samples into mono frames and turns them into a clip. push carries a partly summed
 * frame in sum_ and count_ from one call to the next; finish tests length, then peak, then passes
 * the frames through resample and wav.
 */
#include <algorithm>
#include <cmath>

#include "kovali/chat/capture.hpp"

namespace kovali::mic_audio {

std::optional<Capture> Capture::create(std::uint32_t rate, std::uint32_t channels) {
    if (rate < kMinRate || rate > kMaxRate || channels < 1 || channels > kMaxChannels)
        return std::nullopt;
    return Capture(rate, channels);
}

Capture::Capture(std::uint32_t rate, std::uint32_t channels)
    : channels_(channels),
      // Exact: every accepted rate times 15 is well inside a float's integers.
      max_(static_cast<std::uint64_t>(static_cast<float>(rate) * kMaxSeconds)),
      rate_(rate) {
    mono_.reserve(max_);
}

void Capture::push(std::span<const float> samples) {
    for (float sample : samples) {
        sum_ += std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
        if (++count_ < channels_)
            continue;
        // Past the cap the value is dropped, but the sum and count still reset, so the next frame
        // starts on the right channel.
        if (mono_.size() < max_)
            mono_.push_back(sum_ / static_cast<float>(count_));
        sum_ = 0.0f;
        count_ = 0;
    }
}

std::expected<std::vector<std::uint8_t>, std::string> Capture::finish() && {
    const float seconds = static_cast<float>(mono_.size()) / static_cast<float>(rate_);
    if (seconds < kMinSeconds)
        return std::unexpected("too short");
    float peak = 0.0f;
    for (float value : mono_)
        peak = std::max(peak, std::abs(value));
    // The peak is that of the mixed mono values, not of the single channels.
    if (peak < kSilentPeak)
        return std::unexpected("silent");
    return wav(resample(mono_, rate_));
}

}  // namespace kovali::mic_audio
