#pragma once
// Spring bones: after transform propagation, every avatar's spring joints swing towards their
// simulated tails, and the world transforms of each joint and everything below it follow at
// once, so the frame is drawn with the swing.

#include <engine/ecs/ecs.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/avatars/avatar_rig.hpp"
#include "kovali/world/world.hpp"

namespace kovali::avatar {

// Longest frame and root jump that keep the simulation running; beyond them it re-seeds.
inline constexpr float spring_max_frame = 0.25f;
inline constexpr float spring_max_jump = 8.0f;

// The shortest rotation taking unit vector `from` to unit vector `to`; opposite vectors give
// a half turn about an axis perpendicular to both.
[[nodiscard]] glm::quat shortest_arc(glm::vec3 from, glm::vec3 to);

void springs(
    engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::Res<Library> library,
    engine::ecs::Query<engine::ecs::Entity, const Avatar&,
                       const engine::transform::GlobalTransform&, Rig&>
        avatars,
    engine::ecs::Query<engine::transform::Transform&, engine::ecs::Without<Rig>> locals,
    engine::ecs::Query<engine::transform::GlobalTransform&, engine::ecs::Without<Rig>> globals,
    engine::ecs::Query<const engine::ecs::Children&> children);

}  // namespace kovali::avatar
