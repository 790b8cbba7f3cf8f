#include "kovali/companion/muse_plugin.hpp"

#include <engine/ecs/schedule.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/companion/muse_portrait.hpp"
#include "kovali/companion/muse_widget.hpp"
#include "kovali/companion/npc_plugin.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

void MusePlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    if (!app.world().contains_resource<Muse>())
        app.insert_resource(Muse{});
    // Named here too, so that the order holds in any assembly.
    app.configure_sets(engine::app::PreUpdate, ecs::set<WorldReceiveSet>());
    app.configure_sets(engine::app::PostUpdate,
                       ecs::set<engine::transform::TransformPropagateSet>());
    app.add_systems(engine::app::Update, ecs::system<&muse::render>().in_set<MuseRenderSet>());
    // The faces of the custom avatars that joined the library come first, so the portrait sees
    // them in the frame they joined.
    app.add_message<CustomAvatarJoined>();
    app.add_systems(engine::app::PreUpdate, ecs::chain(ecs::system<&muse::add_custom_faces>(),
                                                       ecs::system<&muse::prepare_faces>())
                                                .after<WorldReceiveSet>());
    app.add_systems(
        engine::app::PostUpdate,
        ecs::system<&muse::expressions>().before<engine::transform::TransformPropagateSet>());
}

}  // namespace kovali
