/*
 * Hands out a stream's queued 16-bit samples as floats, one per call, without ever blocking on the
 * producer's lock. The lock is tried when a new block is needed; if it is busy or the queue is
 * empty, a run of silence follows before the next try. Nullopt marks the end and stays.
 */
#include "kovali/companion/pcm_reader.hpp"

#include <cmath>
#include <utility>

namespace kovali::pcm_stream {

PcmReader::PcmReader(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

std::optional<float> PcmReader::next() {
    Shared& s = *shared_;
    if (done_ || s.cancelled.load(std::memory_order_acquire)) {
        done_ = true;
        current_.reset();
        return std::nullopt;
    }
    // Read before the queue: pushes check the flag under the lock, so an empty queue seen after it
    // is final.
    bool finished = s.finished.load(std::memory_order_acquire);
    if (finished) {
        countdown_ = 0;
    }
    if (!current_ && countdown_ == 0) {
        std::unique_lock guard(s.lock, std::try_to_lock);
        if (!guard.owns_lock()) {
            countdown_ = kUnderrunRun;
        } else if (!s.blocks.queue.empty()) {
            current_ = std::move(s.blocks.queue.front());
            s.blocks.queue.pop_front();
            at_ = current_->start;
        } else if (finished) {
            done_ = true;
            return std::nullopt;
        } else {
            countdown_ = kUnderrunRun;
        }
    }
    if (!current_) {
        countdown_ -= countdown_ > 0 ? 1 : 0;
        s.underrun.fetch_add(1, std::memory_order_relaxed);
        s.amplitude.store(0.0f, std::memory_order_relaxed);
        return 0.0f;
    }
    const std::uint8_t* bytes = current_->bytes->data();
    // Little-endian pair: bytes 0x00, 0x40 give 16384, which becomes 0.5 below.
    auto sample = static_cast<std::int16_t>(bytes[at_] | bytes[at_ + 1] << 8);
    at_ += 2;
    if (at_ >= current_->end) {
        current_.reset();
    }
    std::uint64_t n = s.played.fetch_add(1, std::memory_order_relaxed);
    float value = static_cast<float>(sample) / 32768.0f;
    level_ = std::abs(value) * 0.003f + level_ * 0.997f;
    if (n % kLevelEvery == 0) {
        s.amplitude.store(level_, std::memory_order_relaxed);
    }
    return value;
}

}  // namespace kovali::pcm_stream
