/*
 * Registers the NPC resources and systems. Each frame messages are received before the controls
 * run, and audio is updated after them; NpcControlsSet carries that order.
 */
#include "kovali/client/npc_plugin.hpp"

#include <engine/ecs/schedule.hpp>

namespace kovali {

void NpcPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    // A resource that the app inserted earlier is kept, not overwritten.
    if (!app.world().contains_resource<NpcUi>())
        app.insert_resource(NpcUi{});
    if (!app.world().contains_resource<Muse>())
        app.insert_resource(Muse{});
    app.add_systems(engine::app::Startup, ecs::system<&npc::setup>());
    app.configure_sets(engine::app::Update, ecs::set<NpcControlsSet>());
    app.add_systems(engine::app::Update, ecs::system<&npc::receive>().before<NpcControlsSet>());
    app.add_systems(engine::app::Update, ecs::system<&npc::controls>().in_set<NpcControlsSet>());
    app.add_systems(engine::app::Update, ecs::system<&npc::update_audio>().after<NpcControlsSet>());
}

}  // namespace kovali
