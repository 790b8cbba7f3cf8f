#include "kovali/avatars/avatar_plugin.hpp"

#include <engine/ecs/schedule.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/avatars/avatar_animate.hpp"
#include "kovali/avatars/avatar_lips.hpp"
#include "kovali/avatars/avatar_prepare.hpp"
#include "kovali/avatars/avatar_springs.hpp"

namespace kovali::avatar {

void AvatarPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    app.add_systems(engine::app::Update, ecs::system<&prepare>().in_set<AvatarPrepareSet>());
    app.add_systems(
        engine::app::Update,
        ecs::chain(ecs::system<&animate>(), ecs::system<&lips>()).in_set<AvatarAnimateSet>());
    // The set is named here, so that the order holds in any assembly, with or without the
    // transform plugin.
    app.configure_sets(engine::app::PostUpdate,
                       ecs::set<engine::transform::TransformPropagateSet>());
    app.add_systems(engine::app::PostUpdate, ecs::system<&springs>()
                                                 .after<engine::transform::TransformPropagateSet>()
                                                 .in_set<AvatarSpringsSet>());
}

}  // namespace kovali::avatar
