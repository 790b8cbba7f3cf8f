#pragma once
// Where frame time comes from: the monotonic clock, or a manual source that tests drive.

#include <chrono>
#include <optional>

namespace engine::time {

using Duration = std::chrono::nanoseconds;

class TimeSource {
  public:
    // The steady clock; the first frame has a delta of zero.
    static TimeSource steady() { return TimeSource(true); }
    // Time moves only by advance() and by the fixed step taken every frame.
    static TimeSource manual(Duration step = Duration::zero()) {
        TimeSource source(false);
        source.step_ = step;
        return source;
    }
    TimeSource() : TimeSource(true) {}

    // Manual source: adds to the next frame's delta.
    void advance(Duration by) { pending_ += by; }
    void set_step(Duration step) { step_ = step; }
    bool is_manual() const { return !steady_; }

    // The time passed since the previous frame; called once per frame by the time system.
    Duration next_delta();

  private:
    explicit TimeSource(bool steady) : steady_(steady) {}
    bool steady_;
    std::optional<std::chrono::steady_clock::time_point> last_;
    Duration step_ = Duration::zero();
    Duration pending_ = Duration::zero();
};

}  // namespace engine::time
