/*
 * Carries blocks of float samples from a producer to an audio reader through one shared queue.
 * push() adds blocks under a mutex, and the Reader made by open() copies them out, filling gaps
 * with silence instead of waiting for the producer. finish() lets the reader end once it finds the
 * queue empty, while cancel() drops what is queued and ends the reader at its next check. Sample
 * counters in the shared state limit the queue and feed stats().
 */
#include <engine/audio/sample_stream.hpp>

#include <algorithm>

namespace engine::audio {

struct SampleStream::Shared {
    std::uint16_t channels;
    std::uint32_t sample_rate;
    // Counted in samples over all channels, not in frames; a block that is taken but not fully
    // played still counts against it.
    std::size_t capacity;
    std::uint32_t retry_frames;

    std::mutex mutex;
    std::deque<std::vector<float>> blocks;  // guarded by mutex
    std::atomic<std::uint64_t> queued{0};
    std::atomic<std::uint64_t> played{0};
    std::atomic<std::uint64_t> underrun{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> cancelled{false};
};

class SampleStream::Reader : public SampleSource {
  public:
    explicit Reader(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::uint16_t channels() const override { return shared_->channels; }
    std::uint32_t sample_rate() const override { return shared_->sample_rate; }

    std::size_t read(std::span<float> out) override {
        Shared& s = *shared_;
        std::size_t written = 0;
        while (written < out.size()) {
            if (s.cancelled.load()) {
                current_.clear();
                return written;
            }
            if (next_ == current_.size() && !take_block()) {
                // A busy lock leaves queue_empty_ false, so it leads to silence here and not to a
                // false end of the stream.
                if (s.finished.load() && queue_empty_) {
                    return written;
                }
                // Underrun: silence, and the queue is looked at again after retry_frames.
                if (silence_ == 0) {
                    // Whole frames keep the channels aligned after the gap: 256 retry frames in
                    // stereo give 512 zeros, and a read of 200 leaves 312 for the next call.
                    silence_ = static_cast<std::size_t>(s.retry_frames) * s.channels;
                }
                std::size_t n = std::min(out.size() - written, silence_);
                std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(written), n, 0.0f);
                silence_ -= n;
                written += n;
                s.underrun.fetch_add(n);
                continue;
            }
            std::size_t n = std::min(out.size() - written, current_.size() - next_);
            std::copy_n(current_.begin() + static_cast<std::ptrdiff_t>(next_), n,
                        out.begin() + static_cast<std::ptrdiff_t>(written));
            next_ += n;
            written += n;
            s.played.fetch_add(n);
        }
        return written;
    }

  private:
    // Takes the front block without waiting for the lock; false when none was taken.
    bool take_block() {
        Shared& s = *shared_;
        // The rest of a silence is played out before the queue is tried again, but after finish()
        // there is nothing to wait for and it is cut short.
        if (silence_ > 0 && !s.finished.load()) {
            return false;
        }
        silence_ = 0;
        std::unique_lock lock(s.mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            queue_empty_ = false;
            return false;
        }
        queue_empty_ = s.blocks.empty();
        if (queue_empty_) {
            return false;
        }
        current_ = std::move(s.blocks.front());
        s.blocks.pop_front();
        next_ = 0;
        return true;
    }

    std::shared_ptr<Shared> shared_;
    std::vector<float> current_;
    std::size_t next_ = 0;
    std::size_t silence_ = 0;
    bool queue_empty_ = false;
};

SampleStream::SampleStream(std::uint16_t channels, std::uint32_t sample_rate, std::size_t capacity,
                           std::uint32_t retry_frames)
    : shared_(std::make_shared<Shared>()) {
    // push() divides by the channel count, so it must not be zero.
    shared_->channels = std::max<std::uint16_t>(1, channels);
    shared_->sample_rate = sample_rate;
    shared_->capacity = capacity;
    // With zero, read() would write no silence and loop without progress on an empty queue.
    shared_->retry_frames = std::max<std::uint32_t>(1, retry_frames);
}

bool SampleStream::push(std::vector<float> block) {
    Shared& s = *shared_;
    // A partial frame would shift the channels of the blocks after it.
    if (block.size() % s.channels != 0) {
        return false;
    }
    std::lock_guard lock(s.mutex);
    // The subtraction cannot wrap: queued grows only here, under the lock, and never past
    // capacity. With capacity 1000 and 900 buffered, 100 more samples fit and 101 are refused.
    if (s.finished.load() || s.cancelled.load() || block.size() > s.capacity - buffered()) {
        return false;
    }
    s.queued.fetch_add(block.size());
    s.blocks.push_back(std::move(block));
    return true;
}

void SampleStream::finish() {
    shared_->finished.store(true);
}

void SampleStream::cancel() {
    // Set before the clear: a push() that gets the lock later sees the flag, and the block of an
    // earlier one is cleared.
    shared_->cancelled.store(true);
    std::lock_guard lock(shared_->mutex);
    shared_->blocks.clear();
}

SampleStreamStats SampleStream::stats() const {
    return {shared_->queued.load(), shared_->played.load(), shared_->underrun.load()};
}

std::size_t SampleStream::buffered() const {
    if (shared_->cancelled.load()) {
        return 0;
    }
    // The reader may advance between the two loads, so played can pass the older queued value;
    // that counts as empty.
    std::uint64_t queued = shared_->queued.load();
    std::uint64_t played = shared_->played.load();
    return queued > played ? static_cast<std::size_t>(queued - played) : 0;
}

// The reader shares ownership of the queue and can outlive the stream. Two readers would split the
// blocks between them, as each block is taken once.
std::unique_ptr<SampleSource> SampleStream::open() const {
    return std::make_unique<Reader>(shared_);
}

}  // namespace engine::audio
