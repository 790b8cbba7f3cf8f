#pragma once
// The type-erased face of a system: what schedules and observer lists hold.

#include <string_view>

#include <engine/ecs/entity.hpp>
#include <engine/ecs/tick.hpp>

namespace engine::ecs {

class World;

// What an observer receives besides its own parameters: the event and the entity it targets
// (the placeholder for a global trigger).
struct TriggerContext {
    const void* event = nullptr;
    Entity target;
};

class System {
  public:
    virtual ~System() = default;
    virtual std::string_view name() const = 0;
    // Runs the callable once and applies its deferred commands. `trigger` is set for observers.
    virtual void run(World& world, const TriggerContext* trigger = nullptr) = 0;
    // Clamps the tick of the last run to the oldest remembered age (tick.hpp).
    virtual void check_change_ticks(Tick now) = 0;
};

}  // namespace engine::ecs
