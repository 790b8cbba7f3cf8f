#pragma once
// What the mixer plays. A SampleSource is one playback's cursor over audio: the audio thread
// pulls interleaved 32-bit float samples from it and must never wait, so implementations only
// try locks and hand out silence when they have nothing yet. A Playable is the thing an entity
// plays (a decoded clip, a streamed buffer): it opens a fresh source for every playback.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace engine::audio {

class SampleSource {
  public:
    virtual ~SampleSource() = default;
    virtual std::uint16_t channels() const = 0;
    virtual std::uint32_t sample_rate() const = 0;
    // Fills `out` (a whole number of frames) and returns the samples written; fewer than asked
    // means the source has ended. Called on the audio thread.
    virtual std::size_t read(std::span<float> out) = 0;
    // Starts again from the beginning, for looping; false when the source cannot.
    virtual bool rewind() { return false; }
};

class Playable {
  public:
    virtual ~Playable() = default;
    // Called on the main thread when an entity starts playing; null when it cannot be played.
    virtual std::unique_ptr<SampleSource> open() const = 0;
};

}  // namespace engine::audio
