#pragma once
// The push-to-talk recording buffer: interleaved samples at the device's rate and channel count
// come in, mono frames of at most 15 seconds are kept, and the finished recording becomes a
// 16 kHz mono 16-bit WAV clip.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kovali::mic_audio {

class Capture {
  public:
    static constexpr std::uint32_t kMinRate = 8'000;
    static constexpr std::uint32_t kMaxRate = 192'000;
    static constexpr std::uint32_t kMaxChannels = 32;
    static constexpr float kMaxSeconds = 15.0f;
    static constexpr float kMinSeconds = 0.3f;
    static constexpr float kSilentPeak = 0.003f;

    // Nothing unless 8000 <= rate <= 192000 and 1 <= channels <= 32. The whole 15 seconds are
    // reserved here, so pushing never allocates (it runs on the audio callback thread).
    static std::optional<Capture> create(std::uint32_t rate, std::uint32_t channels);

    // Appends interleaved samples; a block need not end on a frame boundary. Samples are held
    // to -1..1 (not a number and infinities count as 0); frames past 15 seconds are dropped.
    void push(std::span<const float> samples);

    // The WAV clip, or "too short" (under 0.3 s) or "silent" (no sample reaches 0.003).
    std::expected<std::vector<std::uint8_t>, std::string> finish() &&;

    const std::vector<float>& mono() const { return mono_; }
    std::uint32_t channels() const { return channels_; }
    std::uint64_t max() const { return max_; }
    std::uint32_t rate() const { return rate_; }

  private:
    Capture(std::uint32_t rate, std::uint32_t channels);

    std::vector<float> mono_;
    std::uint32_t channels_ = 1;
    std::uint64_t max_ = 0;
    float sum_ = 0.0f;         // of the frame being assembled
    std::uint32_t count_ = 0;  // samples of that frame so far
    std::uint32_t rate_ = 0;
};

// Converts mono samples at `rate` Hz to 16 kHz signed 16-bit samples: means over each output
// period when downsampling, linear interpolation when upsampling. A rate of 0 gives nothing.
std::vector<std::int16_t> resample(std::span<const float> samples, std::uint32_t rate);

// A mono 16 kHz 16-bit PCM WAV file of the samples: the 44-byte header, then the data.
std::vector<std::uint8_t> wav(std::span<const std::int16_t> samples);

}  // namespace kovali::mic_audio
