/*
 * Wires the talk panel into the app: the resources it shares with the companion, and the frame
 * order of arrivals, keys and audio.
 */
#include "kovali/companion/npc_plugin.hpp"

#include <engine/ecs/schedule.hpp>

#include "kovali/companion/muse_systems.hpp"

namespace kovali {

void NpcPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    // State inserted before the plugin is kept, not overwritten.
    if (!app.world().contains_resource<NpcUi>())
        app.insert_resource(NpcUi{});
    if (!app.world().contains_resource<Muse>())
        app.insert_resource(Muse{});
    app.init_resource<KeyboardOwner>();
    app.configure_sets(engine::app::Update, ecs::set<NpcControlsSet>());
    app.configure_sets(engine::app::Update, ecs::set<ConversationSet>());
    app.configure_sets(engine::app::Update,
                       ecs::set<ConversationAudioSet>().after<ConversationSet>());
    // Chained so that npc::controls sees this frame's arrivals, and sees just_opened in the same
    // frame in which the companion's keys open the chat.
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&muse::receive>(), ecs::system<&npc::receive>(),
                               ecs::system<&muse::controls>(),
                               ecs::system<&npc::controls>().in_set<NpcControlsSet>())
                        .in_set<ConversationSet>());
    app.add_systems(engine::app::Update,
                    ecs::system<&npc::update_audio>().in_set<ConversationAudioSet>());
}

}  // namespace kovali
