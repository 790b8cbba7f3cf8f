#pragma once
// The radio's decoded music on its way from the worker thread to the audio output: a bounded
// queue of 16-bit stereo blocks at 44,100 Hz. A RadioPcm is a shared handle: the panel, the
// worker's job and every reader act on one record.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kovali::radio {

inline constexpr std::uint32_t kSampleRate = 44'100;
inline constexpr std::uint16_t kChannels = 2;
inline constexpr double kSamplesPerSecond = 88'200.0;
// Queued samples at most: 8 seconds of stereo.
inline constexpr std::uint64_t kPcmCapacity = 705'600;

using SampleBlock = std::vector<std::int16_t>;

struct PcmShared {
    std::mutex lock;
    std::deque<SampleBlock> blocks;        // guarded by lock
    std::atomic<std::uint64_t> queued{0};  // in blocks plus unread in the reader's block
    std::atomic<std::uint64_t> played{0};  // real samples handed out (no silence)
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

class RadioPcmReader;

class RadioPcm {
  public:
    // A new, empty buffer.
    RadioPcm();

    // Appends the block whole, or refuses it (cancelled, finished, or no room for all of it)
    // and hands it back unchanged.
    std::optional<SampleBlock> push(SampleBlock block) const;
    // Nothing more is accepted or played; the queue is emptied.
    void cancel() const;
    // The producer's last block is in.
    void finish() const;

    bool drained() const;  // finished and every sample played
    bool cancelled() const;
    std::uint64_t queued() const;
    double played_seconds() const;

    RadioPcmReader reader() const;
    bool same(const RadioPcm& other) const { return shared_ == other.shared_; }

  private:
    std::shared_ptr<PcmShared> shared_;
};

// One playback on the audio thread. It never waits for the queue's lock: a busy lock counts as
// an empty queue for that call.
class RadioPcmReader {
  public:
    // Zeros handed out during an underrun before the queue is looked at again (5 ms).
    static constexpr std::uint32_t kUnderrunRun = 440;

    explicit RadioPcmReader(std::shared_ptr<PcmShared> shared);

    // The next sample in [-1, 1), or nothing once the source has ended.
    std::optional<float> next();

  private:
    std::shared_ptr<PcmShared> shared_;
    SampleBlock current_;
    std::size_t at_ = 0;
    std::uint32_t silence_ = 0;
};

}  // namespace kovali::radio
