#pragma once
// A streamed source: a producer pushes blocks of float samples while the audio thread plays
// them. The reader only tries the queue's lock; when it finds no block (or the lock busy) it
// plays a short run of silence before looking again, so an underrun is heard as silence and
// playback resumes with the next block. Copies share one stream.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <engine/audio/sample_source.hpp>

namespace engine::audio {

struct SampleStreamStats {
    std::uint64_t queued = 0;    // samples accepted
    std::uint64_t played = 0;    // samples handed out from blocks
    std::uint64_t underrun = 0;  // silent samples handed out for lack of a block
};

class SampleStream : public Playable {
  public:
    // `retry_frames` of silence are played before the queue is looked at again after an
    // underrun; `capacity` bounds the samples waiting in the queue.
    SampleStream(std::uint16_t channels, std::uint32_t sample_rate, std::size_t capacity,
                 std::uint32_t retry_frames = 128);

    // Refused (false) when closed, when the block is not whole frames, or when it does not fit.
    bool push(std::vector<float> block);
    // No more blocks will come: readers end once the queue is drained.
    void finish();
    // Readers end at their next block; the queue is emptied.
    void cancel();

    SampleStreamStats stats() const;
    std::size_t buffered() const;

    std::unique_ptr<SampleSource> open() const override;

  private:
    struct Shared;
    class Reader;
    std::shared_ptr<Shared> shared_;
};

}  // namespace engine::audio
