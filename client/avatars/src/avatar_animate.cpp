/*
 * Turns each player's animation state into bone rotations for the avatar parented to that player.
 * A frame picks a clip, advances the speech motion, eases the model root and works out a sample
 * time, then writes the clip, the talking pose and the riding pose. The later poses build on the
 * rotations the clip left, so this order has to stay. Clip name, clip clock and speech motion live
 * in the avatar's `Rig` between frames.
 */
#include "kovali/avatars/avatar_animate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include <fmt/core.h>

#include "kovali/animation_data/retarget.hpp"
#include "kovali/avatars/clip_rules.hpp"

namespace kovali::avatar {
namespace {

namespace ecs = engine::ecs;
using animation_data::AvatarData;
using animation_data::Clip;
using engine::transform::Transform;

// Longest advance of the clip clock per frame, in seconds: after a 0.2 s hitch the clip moves on
// by 0.05 s instead of skipping ahead.
constexpr float max_clip_step = 0.05f;
constexpr float root_rate = 14.0f;
constexpr float root_depth = 0.8f;
constexpr float shortest_stretch = 0.001f;
constexpr float enter_car_seconds = 3.0f;
constexpr float exit_car_seconds = 3.2f;
constexpr float hit_by_car_seconds = 3.8f;
constexpr float mount_root_motion = 0.25f;
constexpr float parallel_dot = 0.9999999f;
constexpr float riding_ramp = 4.0f;   // riding pose weight per second of clip time
constexpr float riding_track = 0.9f;  // narrower vehicles keep their driver in view

// Pitch about X in radians and extra lowering of the model root. States without an entry get
// zeros, so the root eases back to its plain stance.
struct Lean {
    float pitch = 0.0f;
    float depth = 0.0f;
};

Lean lean_of(std::string_view state) {
    if (state == "Swim")
        return {0.0f, 0.8f};
    if (state == "Slide")
        return {1.05f, 0.5f};
    if (state == "Glide")
        return {-0.2f, 0.0f};
    if (state == "Tread")
        return {0.0f, 1.05f};
    return {};
}

std::optional<float> timed_length(std::string_view state) {
    if (state == "EnterCar")
        return enter_car_seconds;
    if (state == "ExitCar")
        return exit_car_seconds;
    if (state == "HitByCar")
        return hit_by_car_seconds;
    return clip_rules::action_seconds(state);
}

// Shortest-arc slerp; nearly parallel keys blend linearly and are normalised.
glm::quat slerp(glm::quat a, glm::quat b, float f) {
    float d = glm::dot(a, b);
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    if (d > parallel_dot)
        return glm::normalize(a * (1.0f - f) + b * f);
    const float theta = std::acos(std::min(d, 1.0f));
    const float s = std::sin(theta);
    return glm::normalize(a * (std::sin((1.0f - f) * theta) / s) + b * (std::sin(f * theta) / s));
}

// World rotation of the node's parent, taken from the avatar data and not from the live entity;
// identity for a node with no valid parent.
glm::quat parent_rotation(const AvatarData& data, std::size_t node) {
    const auto& parent = data.nodes[node].parent;
    if (!parent || *parent >= data.nodes.size())
        return glm::quat(1, 0, 0, 0);
    return retarget::rotation_part(data.nodes[*parent].world);
}

struct Voice {
    bool talking = false;
    float amplitude = 0.0f;
};

bool sounding(const pcm_stream::PcmStream& stream) {
    return stream.stats().played > 0 && stream.buffered_samples() > 0;
}

// The conversation's NPC talks while the loaded speech of the current conversation plays.
Voice npc_voice(const NpcUi& npc, std::uint32_t player) {
    Voice voice;
    if (npc.stream)
        voice.amplitude = npc.stream->amplitude();
    voice.talking = npc.speaking && npc.awaiting_speech && !npc.conversation.muted &&
                    npc.audio_generation == npc.conversation.generation && npc.stream &&
                    sounding(*npc.stream) && npc.conversation.target == player;
    return voice;
}

// A chat voice playing for the player, else the conversation's speech.
Voice voice_of(const std::optional<ecs::Res<Chat>>& chat, const std::optional<ecs::Res<NpcUi>>& npc,
               std::uint32_t player) {
    if (chat)
        if (const std::optional<float> level = (*chat)->speaking(player))
            return {true, *level};
    return npc ? npc_voice(**npc, player) : Voice{};
}

// The track's bone, with left and right swapped when mirrored.
std::string bone_name(std::string_view bone, bool mirror) {
    // `leftHand` becomes `rightHand` and the reverse; names without a side, such as `hips`, pass
    // through.
    if (mirror) {
        if (bone.starts_with("left"))
            return "right" + std::string(bone.substr(4));
        if (bone.starts_with("right"))
            return "left" + std::string(bone.substr(5));
    }
    return std::string(bone);
}

}  // namespace

void apply_speech_pose(const AvatarData& data, const Rig& rig, const LocalTransforms& transforms,
                       const speech::Pose& pose) {
    if (rig.bones.empty())
        return;
    for (const speech::PoseEntry& entry : pose) {
        if (entry.bone.empty())
            break;
        const auto bone = rig.bones.find(std::string(entry.bone));
        if (bone == rig.bones.end() || bone->second.node >= data.nodes.size())
            continue;
        auto local = transforms.get(bone->second.entity);
        if (!local)
            continue;
        // The bone's current rotation is the base here, where `pose_bones` passes the rest
        // rotation; that is what layers the gesture over the clip.
        local->rotation = retarget::raw_rotation(parent_rotation(data, bone->second.node),
                                                 local.read().rotation, entry.rotation);
    }
}

void pose_bones(const AvatarData& data, const Clip& clip, const Rig& rig,
                const LocalTransforms& transforms, float sample, bool mirror, bool timed,
                std::string_view state) {
    // Bones return to rest first, because a clip need not have a track for each one. A bone left
    // out would otherwise keep the last frame's rotation, and the layered poses would add to it
    // frame after frame.
    for (const auto& [name, bone] : rig.bones) {
        if (bone.node >= data.nodes.size())
            continue;
        if (auto local = transforms.get(bone.entity)) {
            local->rotation = data.nodes[bone.node].rotation;
            local->translation = data.nodes[bone.node].translation;
        }
    }
    for (const animation_data::Track& track : clip.tracks) {
        const auto bone = rig.bones.find(bone_name(track.bone, mirror));
        if (bone == rig.bones.end() || bone->second.node >= data.nodes.size())
            continue;
        auto local = transforms.get(bone->second.entity);
        if (!local)
            continue;
        const animation_data::Node& node = data.nodes[bone->second.node];
        auto [i0, i1, f] = animation_data::keyframe(track.times, sample);
        if (track.step)
            f = 0.0f;
        // A track may carry only rotations or only translations; the index checks fail on an empty
        // list and leave that part at rest.
        if (i0 < track.rotations.size() && i1 < track.rotations.size()) {
            glm::quat q = slerp(track.rotations[i0], track.rotations[i1], f);
            // Reflects the rotation across the plane x = 0: a turn about X stays, while turns
            // about Y and Z reverse, so 30 degrees of yaw becomes -30.
            if (mirror)
                q = glm::quat(q.w, q.x, -q.y, -q.z);
            local->rotation =
                retarget::raw_rotation(parent_rotation(data, bone->second.node), node.rotation, q);
        }
        if (i0 < track.translations.size() && i1 < track.translations.size()) {
            const glm::vec3 v = glm::mix(track.translations[i0], track.translations[i1], f);
            // Fits the clip's hip motion to this avatar: a hip height of 0.9 against 1.0 in the
            // clip scales the motion by 0.9.
            const float scale = data.hips_height / clip.hips_height;
            // Timed states keep only the vertical motion, as an offset from the rest translation.
            // Car clips measure it from the clip's `hips_height`, others from their first key:
            // with scale 0.9, a key at 0.6 and a base of 1.0 lower the bone by 0.36. `animate`
            // mirrors only `ExitCar`, a timed state, so no sideways translation needs flipping.
            if (timed) {
                const bool car = state == "EnterCar" || state == "ExitCar";
                const float base = car ? clip.hips_height : track.translations.front().y;
                const float factor =
                    state == "Mount" || state == "Dismount" ? mount_root_motion : 1.0f;
                local->translation =
                    node.translation + glm::vec3(0.0f, (v.y - base) * scale * factor, 0.0f);
            } else {
                local->translation = v * scale;
            }
        }
    }
}

void animate(ecs::Res<engine::time::Time> time, ecs::Res<Library> library,
             std::optional<ecs::Res<NpcUi>> npc, std::optional<ecs::Res<Chat>> chat,
             ecs::Query<ecs::Entity, const Avatar&, const ecs::Parent&, Rig&> avatars,
             ecs::Query<const Player&, ecs::Maybe<const Fighter&>> players,
             ecs::Query<const Car&> cars, LocalTransforms transforms) {
    const float dt = time->delta_secs();
    for (auto [entity, avatar, parent, rig_mut] : avatars) {
        // The avatar must be a direct child of its player entity; one that is not is skipped and
        // keeps its pose.
        auto player_of = players.get(parent.get());
        if (!player_of)
            continue;
        const auto& [player, fighter] = *player_of;
        Rig& rig = *rig_mut;
        const std::string_view state = player.animation;

        // Clip choice: the wanted clip, else its substitute unchecked.
        const std::uint8_t weapon = fighter ? fighter->weapon : 0;
        const std::string_view wanted = clip_rules::clip_for_armed(state, weapon);
        std::string_view chosen = wanted;
        if (!library->clips.contains(std::string(wanted)))
            if (auto substitute = clip_rules::fallback_clip(wanted))
                chosen = *substitute;
        // The clock restarts only when the clip changes, so two states that share a clip run on
        // without a jump. The name is stored even if the library lacks the clip, which keeps the
        // log to one line per change.
        if (chosen != rig.clip) {
            rig.clip = std::string(chosen);
            rig.clip_time = 0.0f;
            fmt::print("ANIMATION_STATE player={} state={} clip={}\n", player.id, state, chosen);
            std::fflush(stdout);
        }
        ++rig.animated_frames;

        const Car* driven = nullptr;
        const Car* transition = nullptr;
        for (const Car& car : cars) {
            if (car.state.driver_id != player.id)
                continue;
            if (!driven)
                driven = &car;
            if (!transition && (car.state.phase == "Entering" || car.state.phase == "Exiting"))
                transition = &car;
        }
        const std::string_view motion = driven ? std::string_view("Driving") : state;
        const Voice voice = voice_of(chat, npc, player.id);
        // Runs before the clip check, so the speech motion keeps time even on frames that pose
        // nothing, and it gets the uncapped frame time.
        rig.speech.advance(dt, motion, voice.talking, voice.amplitude);

        const auto clip_it = library->clips.find(rig.clip);
        if (clip_it == library->clips.end() || avatar.variant >= library->avatars.size())
            continue;
        const Clip& clip = clip_it->second;
        const AvatarData& data = library->avatars[avatar.variant];
        rig.clip_time += std::min(dt, max_clip_step);
        const bool mirror = state == "ExitCar" && transition && transition->state.exit_side < 0;
        const bool loops = clip_rules::repeats(state);

        if (auto root = transforms.get(entity)) {
            const Lean lean = lean_of(state);
            const glm::quat target = glm::angleAxis(std::numbers::pi_v<float>, glm::vec3(0, 1, 0)) *
                                     glm::angleAxis(lean.pitch, glm::vec3(1, 0, 0));
            // Eases by a share of the remaining distance: at 1/60 s `k` is 0.23, so entering
            // `Swim` takes the root from -0.8 to about -0.99 on its way to -1.6. The cap at 1
            // stops a long frame from overshooting.
            const float k = std::min(root_rate * dt, 1.0f);
            root->rotation = slerp(root.read().rotation, target, k);
            root->translation.y += k * ((-root_depth - lean.depth) - root.read().translation.y);
        }

        const std::optional<float> timed = timed_length(state);
        const float duration = clip.duration;
        float start = 0.0f;
        float end = duration;
        // A clip may play only part of its length, with both ends cut to its duration. A span of
        // 1.0 to 2.5 in a 2.0 s clip gives start 1.0 and length 1.0, and a looping clip time of
        // 3.4 then samples at 1.4.
        if (auto span = clip_rules::clip_span(rig.clip)) {
            start = std::min(span->first, duration);
            end = std::min(span->second, duration);
        }
        const float length = std::max(end - start, shortest_stretch);
        float t = rig.clip_time;
        // Stretches the span over the state's own time: 1.5 s into a 3 s state, a 2 s span is at
        // 1.0 s.
        if (timed)
            t = t * length / *timed;
        float sample = loops ? start + std::fmod(t, length) : start + std::min(t, length);
        // The whole clip follows the car's door, not the clock.
        if (transition)
            sample = duration * std::clamp(transition->state.transition_progress, 0.0f, 1.0f);

        pose_bones(data, clip, rig, transforms, sample, mirror, timed.has_value(), state);
        apply_speech_pose(data, rig, transforms, rig.speech.pose(player.id));
        // Comes last, on top of the gestures, and grows with clip time: 0.1 s in, the value passed
        // is 0.4.
        if (state == "Driving" && driven && driven->spec.track < riding_track)
            apply_speech_pose(data, rig, transforms,
                              speech::SpeechMotion::riding_pose(rig.clip_time * riding_ramp));
    }
}

}  // namespace kovali::avatar
