#pragma once
// A clip of encoded audio held in memory (WAV, or MP3 decoded while it plays). The bytes are
// shared, not copied: every playback walks them in place.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <engine/audio/sample_source.hpp>
#include <engine/audio/wav.hpp>

namespace engine::audio {

class AudioClip : public Playable {
  public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
    enum class Kind : std::uint8_t { Wav, Mp3 };

    // Checks the header (WAV) or decodes until the first frame (MP3).
    static std::expected<AudioClip, std::string> from_bytes(Bytes bytes);

    Kind kind() const { return kind_; }
    std::uint16_t channels() const { return channels_; }
    std::uint32_t sample_rate() const { return sample_rate_; }
    const Bytes& bytes() const { return bytes_; }

    std::unique_ptr<SampleSource> open() const override;

  private:
    AudioClip() = default;
    Bytes bytes_;
    Kind kind_ = Kind::Wav;
    WavInfo wav_;
    std::uint16_t channels_ = 0;
    std::uint32_t sample_rate_ = 0;
};

}  // namespace engine::audio
