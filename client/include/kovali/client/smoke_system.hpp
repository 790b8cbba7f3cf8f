#pragma once
// The smoke mode's per-frame system: screenshot step, end decision, summary lines and the
// application's exit.

#include <engine/app/app_exit.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/time/time.hpp>

#include "kovali/client/settings.hpp"
#include "kovali/client/smoke.hpp"

namespace kovali::smoke {

void smoke(engine::ecs::Res<Settings> settings, engine::ecs::Res<engine::time::RealTime> clock,
           engine::ecs::ResMut<Smoke> state, engine::ecs::MessageWriter<engine::app::AppExit> exit);

}  // namespace kovali::smoke
