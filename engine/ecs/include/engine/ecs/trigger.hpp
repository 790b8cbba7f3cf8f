#pragma once
// The first parameter of an observer: the event and the entity it was raised on.

#include <engine/ecs/entity.hpp>

namespace engine::ecs {

template <class E>
class Trigger {
  public:
    Trigger(const E* event, Entity target) : event_(event), target_(target) {}
    const E& event() const { return *event_; }
    const E* operator->() const { return event_; }
    // The entity the event was raised on; the placeholder for a global trigger.
    Entity target() const { return target_; }

  private:
    const E* event_;
    Entity target_;
};

}  // namespace engine::ecs
