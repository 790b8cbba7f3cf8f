/*
 * Checks speech files and queues them for the readers, and reports how far playback has come.
 * Copies of a stream and its readers share one record: the lock covers the block queue and its
 * limits, while flags and counters are atomics that can be read without it. Files go in until
 * finish or cancel; finish lets the queue play out, cancel drops it.
 */
#include "kovali/companion/pcm_stream.hpp"

#include <optional>
#include <span>
#include <string_view>

#include "kovali/companion/pcm_reader.hpp"
#include "kovali/companion/valid_wav.hpp"

namespace kovali::pcm_stream {
namespace {

constexpr std::string_view kInvalid = "Invalid PCM speech WAV";
constexpr std::string_view kClosed = "Speech source already closed";
constexpr std::string_view kOverLimit = "Speech source limit exceeded";

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

struct Range {
    std::size_t start;
    std::size_t end;
};

// The body of the "data" chunk. The file passed the speech check, which found that chunk on
// the same walk; the bounds are checked again all the same.
std::optional<Range> data_chunk(std::span<const std::uint8_t> b) {
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        std::uint64_t size = u32(b, at + 4);
        std::uint64_t body = at + 8;
        if (std::string_view(reinterpret_cast<const char*>(b.data() + at), 4) == "data") {
            if (body + size > b.size()) {
                return std::nullopt;
            }
            return Range{static_cast<std::size_t>(body), static_cast<std::size_t>(body + size)};
        }
        // A chunk of odd size is followed by a pad byte: a 5-byte body at 20 puts the next chunk
        // at 26, not 25.
        std::uint64_t next = body + size + (size & 1);
        if (next > b.size()) {
            return std::nullopt;
        }
        at = static_cast<std::size_t>(next);
    }
    return std::nullopt;
}

}  // namespace

PcmStream::PcmStream() : shared_(std::make_shared<Shared>()) {}

std::expected<std::uint64_t, std::string> PcmStream::push_wav(Bytes wav) const {
    if (!wav || !dialogue::valid_wav(*wav)) {
        return std::unexpected(std::string(kInvalid));
    }
    std::optional<Range> data = data_chunk(*wav);
    if (!data) {
        return std::unexpected(std::string(kInvalid));
    }
    Shared& s = *shared_;
    std::lock_guard guard(s.lock);
    // Tested under the lock, so a push that gets the lock after cancel emptied the queue is
    // refused and leaves no block behind.
    if (s.finished.load() || s.cancelled.load()) {
        return std::unexpected(std::string(kClosed));
    }
    std::uint64_t length = wav->size();
    // The whole file counts, headers included, and playing a block gives nothing back.
    if (s.blocks.count >= kMaxBlocks || s.blocks.bytes + length > kMaxBytes) {
        return std::unexpected(std::string(kOverLimit));
    }
    std::uint64_t samples = (data->end - data->start) / 2;
    s.blocks.queue.push_back(
        Block{std::move(wav), static_cast<std::size_t>(length), data->start, data->end});
    s.blocks.count += 1;
    s.blocks.bytes += length;
    s.queued.fetch_add(samples);
    return samples;
}

void PcmStream::finish() const {
    shared_->finished.store(true);
}

void PcmStream::cancel() const {
    // Set before the queue is emptied, for the check in push_wav. The blocks are swapped out and
    // destroyed after the guard's scope, so freeing them does not hold up the lock.
    shared_->cancelled.store(true);
    std::deque<Block> dropped;
    {
        std::lock_guard guard(shared_->lock);
        dropped.swap(shared_->blocks.queue);
    }
}

std::uint64_t PcmStream::buffered_samples() const {
    if (shared_->cancelled.load()) {
        return 0;
    }
    // The two loads are not one snapshot: samples pushed and played in between can put played
    // above the older queued, and the difference would wrap.
    std::uint64_t queued = shared_->queued.load();
    std::uint64_t played = shared_->played.load();
    return queued > played ? queued - played : 0;
}

Stats PcmStream::stats() const {
    return {shared_->queued.load(), shared_->played.load(), shared_->underrun.load()};
}

float PcmStream::amplitude() const {
    return shared_->amplitude.load();
}

PcmReader PcmStream::reader() const {
    return PcmReader(shared_);
}

}  // namespace kovali::pcm_stream
