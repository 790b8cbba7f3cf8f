#pragma once
// The frame clocks. RealTime follows the time source unchanged. Time is the game clock that
// systems animate by: it can be paused or sped up, and one frame never advances it by more than
// max_delta (250 ms by default), so a long hitch does not jump the game ahead.

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <engine/time/time_source.hpp>

namespace engine::time {

class Clock {
  public:
    Duration delta() const { return delta_; }
    float delta_secs() const { return static_cast<float>(delta_secs_f64()); }
    double delta_secs_f64() const { return std::chrono::duration<double>(delta_).count(); }
    Duration elapsed() const { return elapsed_; }
    float elapsed_secs() const { return static_cast<float>(elapsed_secs_f64()); }
    double elapsed_secs_f64() const { return std::chrono::duration<double>(elapsed_).count(); }
    // Frames counted since start-up (the first frame is frame 1).
    std::uint64_t frame() const { return frame_; }

    void advance_by(Duration delta) {
        delta_ = delta;
        elapsed_ += delta;
        ++frame_;
    }

  private:
    Duration delta_ = Duration::zero();
    Duration elapsed_ = Duration::zero();
    std::uint64_t frame_ = 0;
};

class RealTime : public Clock {};

class Time : public Clock {
  public:
    static constexpr Duration default_max_delta = std::chrono::milliseconds(250);

    Duration max_delta() const { return max_delta_; }
    void set_max_delta(Duration max) { max_delta_ = max; }
    bool is_paused() const { return paused_; }
    void pause() { paused_ = true; }
    void unpause() { paused_ = false; }
    double relative_speed() const { return speed_; }
    void set_relative_speed(double speed) { speed_ = std::max(speed, 0.0); }

    // Advances by one frame of real time, clamped, paused and scaled.
    void advance_from_real(Duration real) {
        if (paused_) {
            advance_by(Duration::zero());
            return;
        }
        Duration clamped = std::min(real, max_delta_);
        advance_by(std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::nano>(
            static_cast<double>(clamped.count()) * speed_)));
    }

  private:
    Duration max_delta_ = default_max_delta;
    bool paused_ = false;
    double speed_ = 1.0;
};

}  // namespace engine::time
