#pragma once
// Lip sync: the mouth morph weights of every player's avatar follow the opening of its mouth,
// which follows the loudness of the voice playing for that player. The companion's portrait
// moves its own mouth.

#include <optional>

#include <engine/ecs/ecs.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/time/time.hpp>

#include "kovali/avatars/avatar_rig.hpp"
#include "kovali/chat/chat.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::avatar {

// Writes weight * opening into every target whose morph list is long enough.
void write_mouth(const Lips& lips, float open,
                 const engine::ecs::Query<engine::mesh::MorphWeights&>& morphs);

void lips(engine::ecs::Res<engine::time::Time> time, std::optional<engine::ecs::Res<Chat>> chat,
          engine::ecs::Query<const engine::ecs::Parent&, Lips&, engine::ecs::Without<Face>> mouths,
          engine::ecs::Query<const Player&> players,
          engine::ecs::Query<engine::mesh::MorphWeights&> morphs);

}  // namespace kovali::avatar
