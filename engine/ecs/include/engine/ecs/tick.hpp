#pragma once
// Change ticks: the world counts system runs; components and resources remember when they were
// added and last changed, so a system can ask what happened since it last ran.

#include <cstdint>

namespace engine::ecs {

// 64 bits never wrap in the life of a process, so plain comparisons suffice.
using Tick = std::uint64_t;

struct ComponentTicks {
    Tick added = 0;
    Tick changed = 0;
};

// True when `tick` lies after `last_run` (and not after `this_run`).
constexpr bool is_newer(Tick tick, Tick last_run, Tick this_run) {
    return tick > last_run && tick <= this_run;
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
