/*
 * Keeps a slot for each announced clip in a map sorted by number, with next_ as the lowest number
 * not yet passed. A slot is settled once, to a clip or a failure, and pop_ready erases it as next_
 * moves on, so no slot lies below next_.
 */
#include "kovali/companion/speech_queue.hpp"

#include <utility>

namespace kovali::speech_queue {

bool SpeechQueue::register_clip(std::uint32_t n) {
    if (n >= kMaxClips || n < next_ || (total_ && n >= *total_) || slots_.contains(n))
        return false;
    slots_.emplace(n, Pending{});
    return true;
}

void SpeechQueue::resolve(std::uint32_t n, Result result) {
    auto slot = slots_.find(n);
    if (slot == slots_.end() || !std::holds_alternative<Pending>(slot->second))
        return;
    // Compared as a subtraction: a size near the top of the range must not wrap the sum.
    if (result && result->size <= kMaxBytes - bytes_) {
        bytes_ += result->size;
        slot->second = std::move(*result);
    } else {
        slot->second = Failed{};
    }
}

bool SpeechQueue::complete(std::uint32_t count) {
    if (count > kMaxClips || count < next_)
        return false;
    // The last key is the highest announced clip: with clip 5, a count of 5 is refused and 6
    // accepted.
    if (!slots_.empty() && slots_.rbegin()->first >= count)
        return false;
    if (total_)
        return *total_ == count;
    total_ = count;
    return true;
}

std::optional<Clip> SpeechQueue::pop_ready() {
    for (;;) {
        auto slot = slots_.find(next_);
        if (slot == slots_.end() || std::holds_alternative<Pending>(slot->second))
            return std::nullopt;
        std::optional<Clip> ready;
        if (Clip* clip = std::get_if<Clip>(&slot->second))
            ready = std::move(*clip);
        // Failed slots are erased too, and the loop goes on to the following number.
        slots_.erase(slot);
        ++next_;
        if (ready)
            return ready;
    }
}

void SpeechQueue::clear() {
    *this = SpeechQueue{};
}

}  // namespace kovali::speech_queue
