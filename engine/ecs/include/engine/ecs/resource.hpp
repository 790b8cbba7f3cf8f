#pragma once
// System parameters for resources: Res<T> reads, ResMut<T> writes. Wrap either in std::optional
// to run without the resource; a system whose plain Res or ResMut is missing does not run.

#include <engine/ecs/tick.hpp>

namespace engine::ecs {

template <class T>
class Res {
  public:
    Res(const T* value, const ComponentTicks* ticks, Tick last_run, Tick this_run)
        : value_(value), ticks_(ticks), last_run_(last_run), this_run_(this_run) {}
    const T* operator->() const { return value_; }
    const T& operator*() const { return *value_; }
    bool is_added() const { return is_newer(ticks_->added, last_run_, this_run_); }
    bool is_changed() const { return is_newer(ticks_->changed, last_run_, this_run_); }

  private:
    const T* value_;
    const ComponentTicks* ticks_;
    Tick last_run_;
    Tick this_run_;
};

// Reaching the value through -> or * marks the resource changed; read() does not.
template <class T>
class ResMut {
  public:
    ResMut(T* value, ComponentTicks* ticks, Tick last_run, Tick this_run)
        : value_(value), ticks_(ticks), last_run_(last_run), this_run_(this_run) {}
    T* operator->() const {
        ticks_->changed = this_run_;
        return value_;
    }
    T& operator*() const {
        ticks_->changed = this_run_;
        return *value_;
    }
    const T& read() const { return *value_; }
    T& bypass_change_detection() const { return *value_; }
    bool is_added() const { return is_newer(ticks_->added, last_run_, this_run_); }
    bool is_changed() const { return is_newer(ticks_->changed, last_run_, this_run_); }

  private:
    T* value_;
    ComponentTicks* ticks_;
    Tick last_run_;
    Tick this_run_;
};

}  // namespace engine::ecs
