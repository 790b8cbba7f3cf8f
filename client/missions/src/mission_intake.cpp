// The mission mirror fed from the world's messages, in the order they came.

#include <variant>

#include "kovali/missions/mission_visuals.hpp"

namespace kovali::mission_visuals {

void intake(ecs::MessageReader<world::MirrorEvent> events, ecs::ResMut<MissionState> mission,
            ecs::Res<engine::time::RealTime> real) {
    const double now = real->elapsed_secs_f64();
    for (const world::MirrorEvent& event : events.read()) {
        if (const auto* update = std::get_if<world::MirrorEvent::MissionUpdate>(&event.kind))
            mission->observe(protocol::MissionUpdate{update->update}, now);
    }
}

}  // namespace kovali::mission_visuals
