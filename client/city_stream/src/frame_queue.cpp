/*
 * Keeps a rotating queue of ids for one generation and hands out those that are Ready, a bounded
 * number per call. replace sets which ids are wanted; ready takes from the front and sends Waiting
 * ids to the back, so they cannot block the others.
 */
#include "kovali/city/frame_queue.hpp"

#include <algorithm>
#include <unordered_set>

namespace city_scheduler {

void FrameQueue::replace(std::uint64_t generation, std::span<const std::uint32_t> ids) {
    if (generation != generation_) {
        generation_ = generation;
        queue_.clear();
    }
    const std::unordered_set<std::uint32_t> wanted(ids.begin(), ids.end());
    std::erase_if(queue_, [&](std::uint32_t id) { return !wanted.contains(id); });
    std::unordered_set<std::uint32_t> queued(queue_.begin(), queue_.end());
    // Ids kept from before hold their order and new ones join behind: a queue of 3, 1 replaced by
    // 1, 2, 2 becomes 1, 2.
    for (const std::uint32_t id : ids) {
        if (queued.insert(id).second) {
            queue_.push_back(id);
        }
    }
}

std::vector<std::uint32_t> FrameQueue::ready(std::uint64_t generation,
                                             const AvailabilityMap& availability) {
    std::vector<std::uint32_t> result;
    if (generation != generation_) {
        return result;
    }
    // Fixed before the loop, so an id sent to the back is not examined twice in one call.
    const std::size_t n = std::min(queue_.size(), examined_per_frame);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t id = queue_.front();
        queue_.pop_front();
        const auto it = availability.find(id);
        // An id without an entry leaves the queue; only a later replace can bring it back.
        if (it == availability.end()) {
            continue;
        }
        if (it->second == Availability::Ready) {
            result.push_back(id);
            if (result.size() == per_frame) {
                break;
            }
        } else if (it->second == Availability::Waiting) {
            queue_.push_back(id);
        }
    }
    return result;
}

}  // namespace city_scheduler
