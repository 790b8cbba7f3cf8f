// The shared clips: each clip name chooses one simple motion, sampled at 15 keys a second on
// the humanoid's skeleton under "mixamorig:" names.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "kovali/assetgen/humanoid.hpp"

namespace kovali::assetgen {

namespace {

// pose() has a case for each value and no default, so a value added here without a case there
// would yield just the pose with hanging arms.
enum class Motion {
    Idle,
    Walk,
    Run,
    Jump,
    Roll,
    Fall,
    Fly,
    Wave,
    Nod,
    Shake,
    Shrug,
    Talk,
    Argue,
    Phone,
    Bow,
    Handshake,
    Slash,
    Hold,
    Punch,
    Kick,
    Headbutt,
    Hit,
    Dying,
    Sit,
    Stand,
    Knocked,
    Cast,
};

// word is matched as a case-sensitive substring of the clip name, and duration is in seconds. In
// choose()'s fallbacks word views the caller's clip name instead of a literal, so such a Choice
// must not outlive that name.
struct Choice {
    std::string_view word;
    Motion motion;
    float duration;
};

// The first entry whose word the clip name contains decides the motion.
constexpr Choice choices[] = {
    {"Walking", Motion::Walk, 1.0f},
    {"Slow Run", Motion::Run, 0.7f},
    {"Jumping", Motion::Jump, 1.2f},
    {"Roll", Motion::Roll, 1.2f},
    {"Falling", Motion::Fall, 1.0f},
    {"Flying", Motion::Fly, 1.6f},
    {"Wav", Motion::Wave, 2.0f},
    {"Greeting", Motion::Wave, 1.6f},
    {"Nod", Motion::Nod, 1.2f},
    {"Shaking Head", Motion::Shake, 1.2f},
    {"Shrug", Motion::Shrug, 1.5f},
    {"Phone", Motion::Phone, 2.4f},
    {"Talking", Motion::Talk, 2.0f},
    {"Arguing", Motion::Argue, 1.6f},
    {"Yelling", Motion::Argue, 1.4f},
    {"Thankful", Motion::Bow, 1.6f},
    {"Disappointed", Motion::Bow, 2.0f},
    {"Shaking Hands", Motion::Handshake, 1.6f},
    {"Idle", Motion::Hold, 2.0f},
    {"Slash", Motion::Slash, 1.0f},
    {"Attack", Motion::Slash, 1.2f},
    {"Impact", Motion::Hit, 1.0f},
    {"Gunplay", Motion::Hold, 1.6f},
    {"Headbutt", Motion::Headbutt, 0.8f},
    {"Kick", Motion::Kick, 1.0f},
    {"Martelo", Motion::Kick, 1.2f},
    {"Punch", Motion::Punch, 0.8f},
    {"Melee", Motion::Slash, 1.0f},
    {"Fireball", Motion::Cast, 1.2f},
    {"Body Block", Motion::Hit, 1.0f},
    {"Uppercut", Motion::Hit, 1.2f},
    {"Dying", Motion::Dying, 2.0f},
    {"Entering Car", Motion::Sit, 2.0f},
    {"Exiting Car", Motion::Stand, 2.0f},
    {"Hit By Car", Motion::Knocked, 1.6f},
};

// "Idle2" is tested before the table because the "Idle" entry would otherwise claim it and give
// Hold. Table order matters in the same way: a name with both "Phone" and "Talking" becomes Phone,
// whose entry stands first. A name that matches nothing gets a two-second Idle.
Choice choose(std::string_view name) {
    if (name == "Idle2")
        return {name, Motion::Idle, 2.0f};
    for (const Choice& choice : choices) {
        if (name.find(choice.word) != std::string_view::npos)
            return choice;
    }
    return {name, Motion::Idle, 2.0f};
}

// The values index skeleton and, because clip_builder() writes one node per bone in that order,
// they are also the glTF node numbers. Reordering the skeleton means renumbering these. Gaps such
// as 3 and 9 are bones that get no channel.
enum Joint : std::size_t {
    Hips = 0,
    Spine = 1,
    Chest = 2,
    Neck = 4,
    Head = 5,
    LShoulder = 6,
    LArm = 7,
    LForeArm = 8,
    RShoulder = 10,
    RArm = 11,
    RForeArm = 12,
    LUpLeg = 14,
    LLeg = 15,
    RUpLeg = 18,
    RLeg = 19,
};
constexpr Joint animated[] = {Hips,      Spine, Chest,    Neck,   Head, LShoulder, LArm, LForeArm,
                              RShoulder, RArm,  RForeArm, LUpLeg, LLeg, RUpLeg,    RLeg};

// Angles are radians, one set per skeleton index, with zero meaning no turn. hips is an offset
// from the rest position and is added to the bone's own offset when translations are written.
struct Pose {
    glm::vec3 euler[skeleton.size()] = {};
    glm::vec3 hips{0.0f};
};

// Phase s runs from 0 to 1 over the clip.
Pose pose(Motion motion, float s) {
    constexpr float tau = 2.0f * std::numbers::pi_v<float>;
    // w makes one full turn over the clip, so a sine of a whole multiple of w ends where it began
    // and the clip can repeat without a jump. arc also returns to its start value, after peaking
    // at mid-clip.
    const float w = tau * s;
    const float arc = std::sin(std::numbers::pi_v<float> * s);  // 0 -> 1 -> 0
    Pose p;
    // Arms hang at the sides unless the motion lifts them.
    p.euler[LArm].z = -1.2f;
    p.euler[RArm].z = 1.2f;
    switch (motion) {
        case Motion::Idle:
            p.euler[Spine].z = 0.04f * std::sin(w);
            p.euler[Head].x = 0.03f * std::sin(2.0f * w);
            p.euler[LArm].z += 0.03f * std::sin(w);
            p.euler[RArm].z -= 0.03f * std::sin(w);
            break;
        case Motion::Walk:
        case Motion::Run: {
            const float k = motion == Motion::Run ? 1.6f : 1.0f;
            p.euler[LUpLeg].x = 0.45f * k * std::sin(w);
            p.euler[RUpLeg].x = -0.45f * k * std::sin(w);
            // max() lets a knee bend one way only, and the opposite sign on the other leg makes
            // the two take turns. The 1.2 radians shift the bend against the thigh's swing.
            p.euler[LLeg].x = 0.5f * k * std::max(0.0f, std::sin(w + 1.2f));
            p.euler[RLeg].x = 0.5f * k * std::max(0.0f, -std::sin(w + 1.2f));
            // The arms mirror each other, so the same angle about y swings one forward while the
            // other goes back.
            p.euler[LArm].y = 0.3f * k * std::sin(w);
            p.euler[RArm].y = 0.3f * k * std::sin(w);
            p.euler[Spine].x = motion == Motion::Run ? 0.2f : 0.03f;
            p.hips.y = 0.025f * k * std::abs(std::sin(w));
            break;
        }
        case Motion::Jump:
            // max() keeps the lift at zero until s = 0.2 and again after s = 0.9, where the sine's
            // half wave ends. At s = 0 only the crouch term is left, -0.1; near s = 0.55 the
            // height is about 0.45. The legs fold by the same 1 - arc, so the clip starts and ends
            // crouched.
            p.hips.y =
                0.45f * std::max(0.0f, std::sin(tau * (s - 0.2f) / 1.4f)) - 0.1f * (1.0f - arc);
            p.euler[LUpLeg].x = p.euler[RUpLeg].x = -0.6f * (1.0f - arc);
            p.euler[LLeg].x = p.euler[RLeg].x = 0.9f * (1.0f - arc);
            p.euler[LArm].z = -1.2f + 2.2f * arc;
            p.euler[RArm].z = 1.2f - 2.2f * arc;
            break;
        case Motion::Roll:
            // A whole turn over 19 keys is 20 degrees a step, small enough for interpolation to
            // take the intended way round. The last quaternion is the negative of the first, which
            // is the same rotation.
            p.euler[Hips].x = tau * s;
            p.hips.y = -0.5f * arc;
            p.euler[LUpLeg].x = p.euler[RUpLeg].x = -1.4f * arc;
            p.euler[LLeg].x = p.euler[RLeg].x = 1.8f * arc;
            break;
        case Motion::Fall:
            p.euler[LArm].z = 0.6f + 0.2f * std::sin(w);
            p.euler[RArm].z = -0.6f - 0.2f * std::sin(w);
            p.euler[LUpLeg].x = 0.3f * std::sin(w);
            p.euler[RUpLeg].x = -0.3f * std::sin(w);
            break;
        case Motion::Fly:
            p.euler[Spine].x = 1.1f;
            p.euler[Head].x = -0.8f;
            p.euler[LArm].z = -0.1f + 0.1f * std::sin(w);
            p.euler[RArm].z = 0.1f - 0.1f * std::sin(w);
            p.euler[LUpLeg].x = 0.1f * std::sin(w);
            p.euler[RUpLeg].x = -0.1f * std::sin(w);
            break;
        case Motion::Wave:
            p.euler[RArm].z = -1.0f;
            p.euler[RForeArm].z = -0.5f + 0.45f * std::sin(3.0f * w);
            break;
        case Motion::Nod:
            p.euler[Head].x = 0.3f * std::sin(2.0f * w);
            p.euler[Neck].x = 0.1f * std::sin(2.0f * w);
            break;
        case Motion::Shake:
            p.euler[Head].y = 0.5f * std::sin(2.0f * w);
            break;
        case Motion::Shrug:
            p.euler[LShoulder].z = 0.3f * arc;
            p.euler[RShoulder].z = -0.3f * arc;
            p.euler[LForeArm].y = -0.9f * arc;
            p.euler[RForeArm].y = 0.9f * arc;
            p.euler[Head].z = 0.15f * arc;
            break;
        case Motion::Talk:
            p.euler[LForeArm].y = -0.8f - 0.3f * std::sin(2.0f * w);
            p.euler[RForeArm].y = 0.8f + 0.3f * std::sin(2.0f * w + 1.0f);
            p.euler[Head].y = 0.12f * std::sin(w);
            p.euler[Head].x = 0.06f * std::sin(3.0f * w);
            break;
        case Motion::Argue:
            p.euler[LArm].z = -0.6f + 0.4f * std::sin(2.0f * w);
            p.euler[RArm].z = 0.6f + 0.4f * std::sin(2.0f * w + 2.0f);
            p.euler[LForeArm].y = -1.0f;
            p.euler[RForeArm].y = 1.0f;
            p.euler[Spine].x = 0.15f + 0.1f * std::sin(2.0f * w);
            p.euler[Head].x = 0.1f * std::sin(4.0f * w);
            break;
        case Motion::Phone:
            p.euler[RArm].z = 0.9f;
            p.euler[RArm].y = -0.4f;
            p.euler[RForeArm].y = 2.3f;
            p.euler[Head].z = -0.15f;
            p.euler[Head].y = 0.1f * std::sin(w);
            break;
        case Motion::Bow:
            p.euler[Spine].x = 0.35f * arc;
            p.euler[Chest].x = 0.25f * arc;
            p.euler[Head].x = 0.2f * arc;
            break;
        case Motion::Handshake:
            p.euler[RArm].z = 0.9f;
            p.euler[RArm].y = -0.8f;
            p.euler[RForeArm].z = 0.15f * std::sin(3.0f * w);
            break;
        case Motion::Slash:
            // Driven by s rather than arc: the arm sweeps once from -1.3 to 1.2 while the spine
            // twists from 0.5 to -0.5, so the clip ends in a different pose from its start.
            p.euler[RArm].z = -1.3f + 2.5f * s;
            p.euler[RArm].y = -0.6f;
            p.euler[LArm].z = -0.9f;
            p.euler[Spine].y = 0.5f - 1.0f * s;
            break;
        case Motion::Hold:
            p.euler[LArm].z = -0.8f;
            p.euler[LArm].y = -0.9f;
            p.euler[RArm].z = 0.8f;
            p.euler[RArm].y = 0.9f;
            p.euler[Spine].z = 0.03f * std::sin(w);
            break;
        case Motion::Punch:
            p.euler[RArm].z = 0.3f;
            p.euler[RArm].y = 1.4f * arc;
            p.euler[LArm].y = -0.8f;
            p.euler[LForeArm].y = -1.6f;
            p.euler[Spine].y = -0.4f * arc;
            break;
        case Motion::Kick:
            p.euler[RUpLeg].x = -1.4f * arc;
            // The bend is zero at arc = 0 and arc = 1 and peaks at 0.2 when arc = 0.5, so the knee
            // is straight at the height of the kick.
            p.euler[RLeg].x = 0.8f * arc * (1.0f - arc);
            p.euler[Spine].x = -0.2f * arc;
            p.euler[LArm].z = -0.6f;
            p.euler[RArm].z = 0.6f;
            break;
        case Motion::Headbutt:
            p.euler[Spine].x = 0.5f * arc;
            p.euler[Head].x = 0.4f * arc;
            break;
        case Motion::Hit:
            p.euler[Spine].x = -0.4f * arc;
            p.euler[Head].x = -0.5f * arc;
            p.euler[LArm].z = -1.2f + 0.8f * arc;
            p.euler[RArm].z = 1.2f - 0.8f * arc;
            break;
        case Motion::Dying: {
            // The fall is complete at s = 2/3 and the pose then holds; in the two-second clip the
            // body lies still from about 1.33 s.
            const float fall = std::min(1.0f, 1.5f * s);
            p.euler[Hips].x = -1.5f * fall;
            p.hips.y = -0.75f * fall;
            p.euler[LArm].z = -1.2f + 1.0f * fall;
            p.euler[RArm].z = 1.2f - 1.0f * fall;
            break;
        }
        case Motion::Sit:
        case Motion::Stand: {
            // seat runs from 0 to 1 for Sit and from 1 to 0 for Stand, finishing at s = 1 / 1.4,
            // about 0.71, and then holding. Stand therefore starts in the pose that Sit ends on,
            // and the two clips can follow each other.
            const float seat =
                motion == Motion::Sit ? std::min(1.0f, 1.4f * s) : std::max(0.0f, 1.0f - 1.4f * s);
            p.euler[LUpLeg].x = p.euler[RUpLeg].x = -1.4f * seat;
            p.euler[LLeg].x = p.euler[RLeg].x = 1.4f * seat;
            p.hips.y = -0.4f * seat;
            p.euler[Hips].y = 0.8f * seat;
            break;
        }
        case Motion::Knocked:
            p.euler[Hips].z = 1.2f * arc;
            p.hips.y = 0.6f * arc;
            p.euler[LArm].z = 0.4f * arc;
            p.euler[RArm].z = -0.4f * arc;
            break;
        case Motion::Cast:
            p.euler[LArm].y = -1.3f * arc;
            p.euler[RArm].y = 1.3f * arc;
            p.euler[LArm].z = -1.2f + 1.2f * arc;
            p.euler[RArm].z = 1.2f - 1.2f * arc;
            break;
    }
    return p;
}

}  // namespace

// Writes each bone as a node, then one animation whose channels point at those nodes by index. An
// unknown clip name still gets an animation, the fallback Idle, under the name that was passed in.
GlbBuilder clip_builder(std::string_view clip_name) {
    GlbBuilder b;
    Json& doc = b.document;
    Json nodes = Json::array();
    for (std::size_t i = 0; i < skeleton.size(); ++i) {
        const Bone& bone = skeleton[i];
        Json node = {{"name", "mixamorig:" + std::string(bone.mixamo)},
                     {"translation", {bone.offset.x, bone.offset.y, bone.offset.z}}};
        Json children = Json::array();
        // The skeleton stores parents while glTF stores children, so each bone searches for those
        // that name it as parent.
        for (std::size_t c = 0; c < skeleton.size(); ++c) {
            if (skeleton[c].parent == static_cast<int>(i))
                children.push_back(c);
        }
        // glTF does not allow an empty children array, so a leaf bone goes without the key.
        if (!children.empty())
            node["children"] = children;
        nodes.push_back(std::move(node));
    }
    doc["nodes"] = nodes;
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"nodes", {0}}}});

    const Choice choice = choose(clip_name);
    constexpr float rate = 15.0f;
    // One key more than there are intervals, so both ends are sampled. A 1.5 s clip gives 22.5,
    // rounded to 23, hence 24 keys; the last would fall at 1.533 s and is clamped to 1.5 below,
    // which also stops the phase from passing 1.
    const auto keys = static_cast<std::size_t>(std::lround(choice.duration * rate)) + 1;
    std::vector<float> times(keys);
    std::vector<Pose> poses(keys);
    for (std::size_t k = 0; k < keys; ++k) {
        times[k] = std::min(static_cast<float>(k) / rate, choice.duration);
        poses[k] = pose(choice.motion, times[k] / choice.duration);
    }
    // The channels all share this time accessor. Bounds are requested because glTF requires min
    // and max on animation input.
    const std::size_t input = b.add_floats(times, "SCALAR", true);
    Json samplers = Json::array();
    Json channels = Json::array();
    for (const Joint joint : animated) {
        std::vector<float> rotations;
        for (const Pose& p : poses) {
            const glm::quat q(p.euler[joint]);
            rotations.insert(rotations.end(), {q.x, q.y, q.z, q.w});
        }
        samplers.push_back({{"input", input},
                            {"output", b.add_floats(rotations, "VEC4")},
                            {"interpolation", "LINEAR"}});
        // The sampler was pushed just above, so its index is size() - 1. Joints that the motion
        // leaves alone get a channel too.
        channels.push_back({{"sampler", samplers.size() - 1},
                            {"target", {{"node", joint}, {"path", "rotation"}}}});
    }
    std::vector<float> translations;
    for (const Pose& p : poses) {
        // An animated translation replaces the node's own, so the rest offset has to be included
        // or the hips would drop to the origin.
        const glm::vec3 t = skeleton[Hips].offset + p.hips;
        translations.insert(translations.end(), {t.x, t.y, t.z});
    }
    samplers.push_back({{"input", input},
                        {"output", b.add_floats(translations, "VEC3")},
                        {"interpolation", "LINEAR"}});
    channels.push_back(
        {{"sampler", samplers.size() - 1}, {"target", {{"node", Hips}, {"path", "translation"}}}});
    doc["animations"] = Json::array(
        {{{"name", std::string(clip_name)}, {"samplers", samplers}, {"channels", channels}}});
    return b;
}

}  // namespace kovali::assetgen
