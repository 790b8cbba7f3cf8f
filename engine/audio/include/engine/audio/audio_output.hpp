#pragma once
// Resource: the output device and its mixer, or the reason there is none. Without an output
// (the usual case on machines without sound hardware) entities that play audio never get a
// sink; features look for the sink, or ask available(), and fall back.

#include <cstdint>
#include <memory>
#include <string>

#include <engine/audio/mixer.hpp>

namespace engine::audio {

class AudioOutput {
  public:
    // The default SDL output device, 48 kHz stereo floats (SDL converts to what the device
    // takes). A device that does not open gives an output that is not available.
    static AudioOutput open_default();
    // No output, with the reason features may show.
    static AudioOutput unavailable(std::string reason);
    // A mixer without a device, for the caller to drive with Mixer::mix (tests, offline use).
    static AudioOutput manual(std::uint32_t sample_rate);

    AudioOutput(AudioOutput&&) noexcept;
    AudioOutput& operator=(AudioOutput&&) noexcept;
    ~AudioOutput();

    bool available() const { return mixer_ != nullptr; }
    const std::string& error() const { return error_; }
    // Null when not available.
    const std::shared_ptr<Mixer>& mixer() const { return mixer_; }

  private:
    class Device;
    AudioOutput() = default;
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<Device> device_;
    std::string error_;
};

}  // namespace engine::audio
