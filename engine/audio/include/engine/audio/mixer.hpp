#pragma once
// The mixer: sums every playing voice into interleaved stereo floats at the output rate.
// play() may be called from any thread; mix() runs on the audio thread and never waits: new
// voices are taken over only when their queue's lock is free, otherwise at the next block.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include <engine/audio/sample_source.hpp>
#include <engine/audio/sink_control.hpp>

namespace engine::audio {

class Mixer {
  public:
    explicit Mixer(std::uint32_t sample_rate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::uint32_t sample_rate() const { return sample_rate_; }

    // Starts a voice controlled through `control` (set its fields before, or any time after).
    void play(std::unique_ptr<SampleSource> source, std::shared_ptr<SinkControl> control);

    // Linear gain applied to the sum before it is clipped to [-1, 1].
    void set_global_volume(float linear) { global_volume_.store(linear); }
    float global_volume() const { return global_volume_.load(); }

    // Audio thread: overwrites `out` (left, right, left, ...) with the next frames.
    void mix(std::span<float> out);
    // Voices taken over and still playing, as seen by the last mix().
    std::size_t active_voices() const { return active_.load(); }

  private:
    struct Voice;
    std::uint32_t sample_rate_;
    std::atomic<float> global_volume_{1.0f};
    std::atomic<std::size_t> active_{0};
    std::mutex incoming_mutex_;
    std::vector<std::unique_ptr<Voice>> incoming_;
    std::vector<std::unique_ptr<Voice>> voices_;
};

}  // namespace engine::audio
