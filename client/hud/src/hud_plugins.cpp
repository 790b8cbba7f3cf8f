/*
 * Registers the status line system in Update and the panel exclusivity system in PostUpdate, and
 * creates the PanelFocus resource that exclusive_panels() takes as a parameter.
 */
#include <engine/ecs/schedule.hpp>

#include "kovali/hud/hud_panels.hpp"
#include "kovali/hud/status_line.hpp"

namespace kovali {

void StatusLinePlugin::build(engine::app::App& app) {
    app.add_systems(engine::app::Update, engine::ecs::system<&hud>().in_set<StatusLineSet>());
}

void PanelFocusPlugin::build(engine::app::App& app) {
    app.init_resource<PanelFocus>();
    app.add_systems(engine::app::PostUpdate,
                    engine::ecs::system<&exclusive_panels>().in_set<PanelFocusSet>());
}

}  // namespace kovali
