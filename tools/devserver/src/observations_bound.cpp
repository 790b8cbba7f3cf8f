/*
 * Keeps what the server has observed from growing without end, by trimming old list entries and
 * cutting long frames.
 */
#include "observations_bound.hpp"

#include <algorithm>

#include "bounded_lists.hpp"

namespace devserver {

void bound_observations(Observations& seen) {
    trim_oldest(seen.pongs, kObservedMost);
    trim_oldest(seen.ws_frames, kObservedMost);
    trim_oldest(seen.login_bodies, kObservedMost);
    trim_oldest(seen.ws_targets, kObservedMost);
    trim_oldest(seen.issued_tokens, kObservedMost);
    trim_oldest(seen.audio_authorizations, kObservedMost);
    trim_oldest(seen.avatar_authorizations, kObservedMost);
    trim_oldest(seen.music_ranges, kObservedMost);
}

void record_frame(Observations& seen, std::span<const std::uint8_t> frame) {
    // Taking more than the span holds is undefined, hence the minimum: 10,000 bytes become 4096,
    // 20 stay 20.
    const std::span<const std::uint8_t> kept =
        frame.first(std::min(frame.size(), kObservedFrameBytes));
    seen.ws_frames.emplace_back(kept.begin(), kept.end());
}

}  // namespace devserver
