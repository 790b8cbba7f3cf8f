/*
 * Builds each frame's delta from the time queued by advance(), handed out once, plus the steady
 * clock's progress or the fixed step.
 */
#include <engine/time/time_source.hpp>

namespace engine::time {

Duration TimeSource::next_delta() {
    Duration delta = pending_;
    pending_ = Duration::zero();
    if (steady_) {
        auto now = std::chrono::steady_clock::now();
        if (last_) {
            delta += std::chrono::duration_cast<Duration>(now - *last_);
        }
        last_ = now;
    } else {
        delta += step_;
    }
    return delta;
}

}  // namespace engine::time
