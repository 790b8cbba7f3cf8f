#include "kovali/radio/radio_pcm.hpp"

namespace kovali::radio {

RadioPcm::RadioPcm() : shared_(std::make_shared<PcmShared>()) {}

std::optional<SampleBlock> RadioPcm::push(SampleBlock block) const {
    std::lock_guard guard(shared_->lock);
    if (shared_->cancelled.load() || shared_->finished.load())
        return block;
    const std::uint64_t queued = shared_->queued.load();
    const std::uint64_t room = queued >= kPcmCapacity ? 0 : kPcmCapacity - queued;
    if (block.size() > room)
        return block;
    shared_->queued.fetch_add(block.size());
    shared_->blocks.push_back(std::move(block));
    return std::nullopt;
}

void RadioPcm::cancel() const {
    shared_->cancelled.store(true);
    std::deque<SampleBlock> dropped;
    {
        std::lock_guard guard(shared_->lock);
        dropped.swap(shared_->blocks);
    }
    shared_->queued.store(0);
}

void RadioPcm::finish() const {
    shared_->finished.store(true);
}

bool RadioPcm::drained() const {
    return shared_->finished.load() && shared_->queued.load() == 0;
}

bool RadioPcm::cancelled() const {
    return shared_->cancelled.load();
}

std::uint64_t RadioPcm::queued() const {
    return shared_->queued.load();
}

double RadioPcm::played_seconds() const {
    return static_cast<double>(shared_->played.load()) / kSamplesPerSecond;
}

RadioPcmReader RadioPcm::reader() const {
    return RadioPcmReader(shared_);
}

RadioPcmReader::RadioPcmReader(std::shared_ptr<PcmShared> shared) : shared_(std::move(shared)) {}

std::optional<float> RadioPcmReader::next() {
    PcmShared& s = *shared_;
    if (s.cancelled.load(std::memory_order_acquire))
        return std::nullopt;
    const bool finished = s.finished.load(std::memory_order_acquire);
    if (finished)
        silence_ = 0;
    if (silence_ == 0 && at_ >= current_.size()) {
        // The audio thread never waits for the decoder: when the queue's lock is busy it plays a
        // short run of silence (about 5 ms) and looks again. Waiting instead could stall every
        // sound of the mixer, speech and effects included, behind a decoder that holds the lock;
        // a rare 5 ms gap in the music is the smaller fault.
        std::unique_lock guard(s.lock, std::try_to_lock);
        if (guard.owns_lock() && !s.blocks.empty()) {
            // Moved, never copied: the old block is released here.
            current_ = std::move(s.blocks.front());
            s.blocks.pop_front();
            at_ = 0;
        }
    }
    if (at_ >= current_.size()) {
        if (finished && s.queued.load(std::memory_order_acquire) == 0)
            return std::nullopt;
        if (silence_ == 0)
            silence_ = kUnderrunRun;
        --silence_;
        return 0.0f;
    }
    const std::int16_t sample = current_[at_++];
    // Never below 0: a cancel may have reset the count meanwhile.
    std::uint64_t queued = s.queued.load(std::memory_order_relaxed);
    while (queued > 0 &&
           !s.queued.compare_exchange_weak(queued, queued - 1, std::memory_order_acq_rel)) {
    }
    s.played.fetch_add(1, std::memory_order_relaxed);
    return static_cast<float>(sample) / 32768.0f;
}

}  // namespace kovali::radio
