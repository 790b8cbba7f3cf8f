#pragma once
// Change ticks: the world counts system runs; components and resources remember when they were
// added and last changed, so a system can ask what happened since it last ran.

#include <cstdint>

namespace engine::ecs {

// Ticks are 32 bits, half the memory traffic of 64 on every write through a query; they wrap
// (after about four days of a busy frame loop), so they are compared by age relative to the
// current tick, and the world clamps every stored tick before its age could wrap
// (World::check_change_ticks, run by the app's frame loop).
using Tick = std::uint32_t;

// How many ticks pass between two clamps of the stored ticks.
inline constexpr Tick check_tick_threshold = 518'400'000;
// The oldest age a stored tick keeps; anything older is clamped to it. Until the next clamp a
// tick ages by at most the threshold more, which still fits in a Tick.
inline constexpr Tick max_change_age = ~Tick{0} - (2 * check_tick_threshold - 1);

// The tick that stands for "before everything still remembered", seen from `now`.
constexpr Tick oldest_tick(Tick now) {
    return now - max_change_age;
}

// Moves `tick` forward to the oldest remembered age when it is older, so that its age keeps
// fitting in a Tick.
constexpr void clamp_tick(Tick& tick, Tick now) {
    if (Tick(now - tick) > max_change_age) {
        tick = oldest_tick(now);
    }
}

struct ComponentTicks {
    Tick added = 0;
    Tick changed = 0;
};

// True when `tick` lies after `last_run` (and not after `this_run`), counting in wrapping
// arithmetic: the tick is younger, seen from this run, than the last run.
constexpr bool is_newer(Tick tick, Tick last_run, Tick this_run) {
    return Tick(this_run - tick) < Tick(this_run - last_run);
}

// Mutable access that records a change when the value is reached through -> or *.
// read() looks without recording; a null Mut stands for an absent optional component.
template <class T>
class Mut {
  public:
    Mut() = default;
    // `added` and `changed` are the value's ticks (kept apart in storage, so that marking a
    // change writes only the one).
    Mut(T* value, const Tick* added, Tick* changed, Tick last_run, Tick this_run)
        : value_(value),
          added_(added),
          changed_(changed),
          last_run_(last_run),
          this_run_(this_run) {}

    explicit operator bool() const { return value_ != nullptr; }
    T* operator->() const {
        set_changed();
        return value_;
    }
    T& operator*() const {
        set_changed();
        return *value_;
    }
    operator T&() const { return **this; }

    const T& read() const { return *value_; }
    T& bypass_change_detection() const { return *value_; }
    void set_changed() const { *changed_ = this_run_; }
    // Assigns only when the value differs, so an equal write leaves no change behind.
    bool set_if_neq(const T& next) const {
        if (*value_ == next) {
            return false;
        }
        *value_ = next;
        set_changed();
        return true;
    }
    bool is_added() const { return is_newer(*added_, last_run_, this_run_); }
    bool is_changed() const { return is_newer(*changed_, last_run_, this_run_); }

  private:
    T* value_ = nullptr;
    const Tick* added_ = nullptr;
    Tick* changed_ = nullptr;
    Tick last_run_ = 0;
    Tick this_run_ = 0;
};

}  // namespace engine::ecs
