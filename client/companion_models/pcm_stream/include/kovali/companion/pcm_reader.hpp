#pragma once

// One playback of a PcmStream, run on the audio thread: it walks the queued files in place,
// never waits for the block lock, and bridges gaps with runs of silence counted as underrun.

#include <cstdint>
#include <memory>
#include <optional>

#include "kovali/companion/pcm_stream.hpp"

namespace kovali::pcm_stream {

class PcmReader {
  public:
    static constexpr std::uint16_t kChannels = 1;
    // Silent samples handed out before the queue is looked at again after an underrun (5 ms).
    static constexpr std::uint32_t kUnderrunRun = 120;
    // The shared level is stored every this many played samples.
    static constexpr std::uint64_t kLevelEvery = 128;

    explicit PcmReader(std::shared_ptr<Shared> shared);

    // The next sample in [-1, 1), or nothing once the stream has ended for this reader.
    std::optional<float> next();

  private:
    std::shared_ptr<Shared> shared_;
    std::optional<Block> current_;
    std::size_t at_ = 0;
    std::uint32_t countdown_ = 0;
    float level_ = 0.0f;
    bool done_ = false;
};

}  // namespace kovali::pcm_stream
