#pragma once
// Animation playback: every prepared avatar below a player plays the clip of the player's
// animation state on its bones, leans and lowers its model root for swimming, sliding,
// gliding and treading water, follows a car's door in and out (mirrored for the far side),
// and layers talking gestures and a narrow vehicle's riding pose on top. Local transforms only.

#include <optional>

#include <engine/ecs/ecs.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/animation_data/animation_data.hpp"
#include "kovali/avatars/avatar_rig.hpp"
#include "kovali/chat/chat.hpp"
#include "kovali/companion/companion.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::avatar {

using LocalTransforms = engine::ecs::Query<engine::transform::Transform&>;

// Layers an arm pose onto the bones' current rotations, in the space clips are applied in.
void apply_speech_pose(const animation_data::AvatarData& data, const Rig& rig,
                       const LocalTransforms& transforms, const speech::Pose& pose);

// Samples the rig's clip at `sample` seconds onto its bones, from the rest pose. `mirror`
// swaps left and right and mirrors the rotations; `timed` and `state` choose root motion.
void pose_bones(const animation_data::AvatarData& data, const animation_data::Clip& clip,
                const Rig& rig, const LocalTransforms& transforms, float sample, bool mirror,
                bool timed, std::string_view state);

void animate(
    engine::ecs::Res<engine::time::Time> time, engine::ecs::Res<Library> library,
    std::optional<engine::ecs::Res<NpcUi>> npc, std::optional<engine::ecs::Res<Chat>> chat,
    engine::ecs::Query<engine::ecs::Entity, const Avatar&, const engine::ecs::Parent&, Rig&>
        avatars,
    engine::ecs::Query<const Player&, engine::ecs::Maybe<const Fighter&>> players,
    engine::ecs::Query<const Car&> cars, LocalTransforms transforms);

}  // namespace kovali::avatar
