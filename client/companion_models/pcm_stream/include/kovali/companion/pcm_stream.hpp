#pragma once

// The streamed speech audio: producers append whole speech WAV files as blocks while the audio
// output plays them through a PcmReader. A PcmStream is a shared reference: copies act on one
// record, which lives as long as its last holder (producer, asset store, playing reader).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kovali::pcm_stream {

class PcmReader;

// One downloaded file, shared rather than copied.
using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::uint32_t kSampleRate = 24'000;
// Over the life of a stream: at most this many blocks, and this many bytes of whole files.
inline constexpr std::uint32_t kMaxBlocks = 128;
inline constexpr std::uint64_t kMaxBytes = 8'388'608;

// One WAV file and the byte range of its samples (little-endian signed 16-bit, mono, 24 kHz).
struct Block {
    Bytes bytes;
    std::size_t length = 0;  // of the whole file
    std::size_t start = 0;   // the first sample byte
    std::size_t end = 0;     // one past the last
};

// The queued blocks, and totals over every block ever accepted (never lowered).
struct Blocks {
    std::deque<Block> queue;
    std::uint64_t bytes = 0;
    std::uint32_t count = 0;
};

struct Shared {
    std::mutex lock;
    Blocks blocks;                           // guarded by lock; the audio thread only ever tries it
    std::atomic<std::uint64_t> queued{0};    // samples accepted by push_wav
    std::atomic<std::uint64_t> played{0};    // samples handed out from blocks
    std::atomic<std::uint64_t> underrun{0};  // silent samples handed out for lack of a block
    std::atomic<float> amplitude{0.0f};      // playback level, 0 to 1
    std::atomic<bool> finished{false};       // no more blocks will come
    std::atomic<bool> cancelled{false};      // playback stops at once
};

struct Stats {
    std::uint64_t queued = 0;
    std::uint64_t played = 0;
    std::uint64_t underrun = 0;
    friend bool operator==(const Stats&, const Stats&) = default;
};

class PcmStream {
  public:
    // A new, empty, open stream.
    PcmStream();

    // Appends one speech WAV file as a block; the samples added, or why it was refused
    // ("Invalid PCM speech WAV", "Speech source already closed", "Speech source limit
    // exceeded"). A refused file changes nothing.
    std::expected<std::uint64_t, std::string> push_wav(Bytes wav) const;
    // No more blocks will come: readers end once the queue is drained.
    void finish() const;
    // Readers end at their next sample; the queued blocks are dropped, the totals kept.
    void cancel() const;

    // Samples accepted and not yet played; 0 once cancelled. Takes no lock.
    std::uint64_t buffered_samples() const;
    Stats stats() const;
    float amplitude() const;

    // A reader for one playback, from the stream's current state.
    PcmReader reader() const;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace kovali::pcm_stream
