/*
 * Keeps one generation per stream id and tells the caller which downloads to cancel or start; it
 * touches no download itself.
 */
#include "voice_table.hpp"

namespace kovali::network {

VoiceTable::Admission VoiceTable::admit(std::uint32_t stream, std::uint64_t generation) {
    Admission admission;
    const auto known = generations_.find(stream);
    if (known != generations_.end() && generation < known->second) {
        return admission;
    }
    admission.taken = true;
    if (known != generations_.end() && generation == known->second) {
        return admission;
    }
    // Only a newer generation gets this far. Its old entry goes first, so a replacement in a full
    // table leaves seven entries and the loop below evicts no other stream.
    if (known != generations_.end()) {
        admission.cancelled.push_back(stream);
        generations_.erase(known);
    }
    while (generations_.size() >= kStreams) {
        // Ordered by stream id, so among equal generations the lowest id goes.
        auto oldest = generations_.begin();
        for (auto it = generations_.begin(); it != generations_.end(); ++it) {
            if (it->second < oldest->second) {
                oldest = it;
            }
        }
        admission.cancelled.push_back(oldest->first);
        generations_.erase(oldest);
    }
    // With a table at 5 for this stream, generation 4 is refused, 5 is taken without being fresh,
    // and 6 cancels and starts anew.
    generations_.emplace(stream, generation);
    admission.fresh = true;
    return admission;
}

std::vector<std::uint32_t> VoiceTable::stop(std::optional<std::uint32_t> stream) {
    std::vector<std::uint32_t> stopped;
    for (auto it = generations_.begin(); it != generations_.end();) {
        if (stream && it->first != *stream) {
            ++it;
            continue;
        }
        stopped.push_back(it->first);
        it = generations_.erase(it);
    }
    return stopped;
}

}  // namespace kovali::network
