#pragma once
// Local<T>: state that belongs to one system and lives from run to run (value-initialised).

namespace engine::ecs {

template <class T>
class Local {
  public:
    explicit Local(T* value) : value_(value) {}
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }

  private:
    T* value_;
};

}  // namespace engine::ecs
