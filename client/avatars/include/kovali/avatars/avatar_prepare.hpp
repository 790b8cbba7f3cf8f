#pragma once
// Rig preparation: once an avatar's model is instanced below its entity, its bones, spring
// chains and mouth targets are found and stored on it, with the AVATAR_READY and AVATAR_MOUTH
// lines. The model itself is left as it is.

#include <optional>
#include <string>
#include <unordered_map>

#include <engine/ecs/ecs.hpp>

#include "kovali/animation_data/animation_data.hpp"
#include "kovali/avatars/avatar_rig.hpp"
#include "kovali/companion/face_spec.hpp"
#include "kovali/world/world.hpp"

namespace kovali::avatar {

// The rig of an instanced model from its node names, or none while some node or humanoid bone
// is not there yet.
[[nodiscard]] std::optional<Rig> build_rig(
    const animation_data::AvatarData& data,
    const std::unordered_map<std::string, engine::ecs::Entity>& names);

void prepare(
    engine::ecs::Commands commands, engine::ecs::Res<Library> library,
    engine::ecs::Query<engine::ecs::Entity, const Avatar&, engine::ecs::Without<Rig>> avatars,
    engine::ecs::Query<const engine::ecs::Children&> children,
    engine::ecs::Query<const engine::ecs::Name&> names,
    std::optional<engine::ecs::Res<muse::Faces>> faces);

}  // namespace kovali::avatar
