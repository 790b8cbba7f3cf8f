/*
 * Answers questions about animation states and clips from constant tables, without keeping any
 * state between calls. A state name leads to a clip, to whether it loops and to how long it lasts;
 * a clip name leads to a substitute and to the stretch worth playing. States and clips are
 * separate sets of names, so a result of clip_for can go on to fallback_clip or clip_span, but a
 * state name should not. Looping and duration also draw on the arsenal's moves, so a change there
 * alters the answers here. Lookups are linear and the first matching row wins.
 */
#include "kovali/avatars/clip_rules.hpp"

#include <algorithm>
#include <array>

#include "kovali/gameplay/arsenal.hpp"

namespace kovali::clip_rules {
namespace {

// Both views point at string literals, so a clip taken from a row stays valid for the whole run of
// the program.
struct StateClip {
    std::string_view state;
    std::string_view clip;
};

// Several states may share a clip, as Climb and Mount do with "Jumping", but a state should appear
// once: a second row for it would never be reached.
constexpr std::array state_clips{
    // Movement and situations.
    StateClip{"Idle", "Idle2"},
    StateClip{"Walk", "Walking"},
    StateClip{"Run", "Slow Run"},
    StateClip{"Jump", "Jumping"},
    StateClip{"Climb", "Jumping"},
    StateClip{"Mount", "Jumping"},
    StateClip{"Dismount", "Jumping"},
    StateClip{"Fall", "Falling Idle"},
    StateClip{"Slide", "Falling Idle"},
    StateClip{"Tread", "Falling Idle"},
    StateClip{"Swim", "Flying"},
    StateClip{"Glide", "Flying"},
    StateClip{"Flying", "Flying"},
    StateClip{"Grapple", "Flying"},
    StateClip{"Roll", "Stand To Roll"},
    StateClip{"Vault", "Stand To Roll"},
    StateClip{"Down", "Dying"},
    StateClip{"Hit", "Receive Uppercut To The Face"},
    StateClip{"HitByCar", "Hit By Car"},
    StateClip{"Block", "Body Block"},
    StateClip{"EnterCar", "Entering Car"},
    StateClip{"ExitCar", "Exiting Car"},
    StateClip{"Interact", "Fireball"},
    // Fighting moves; the slashes are numbered apart from their clips.
    StateClip{"Punch_Right", "Punching"},
    StateClip{"Punch_Cross", "Cross Punch"},
    StateClip{"Punch_Finish", "Elbow Punch"},
    StateClip{"Punch_Flurry", "Quad Punch"},
    StateClip{"Punch_Headbutt", "Headbutt"},
    StateClip{"Kick_Right", "Mma Kick"},
    StateClip{"Kick_Front", "Kicking"},
    StateClip{"Kick_Round", "Martelo 2"},
    StateClip{"Kick_Spin", "Kicking 2"},
    StateClip{"Sword_Slash_1", "Great Sword Slash"},
    StateClip{"Sword_Slash_2", "Great Sword Slash 3"},
    StateClip{"Sword_Slash_3", "Great Sword Slash 4"},
    StateClip{"Sword_Slash_4", "Great Sword Slash 2"},
    StateClip{"Sword_Spin", "Great Sword High Spin Attack"},
    StateClip{"Sword_Kick", "Great Sword Kick"},
    StateClip{"Sword_Thrust", "Great Sword Attack"},
    StateClip{"Pistol_Fire", "Gunplay 2"},
    StateClip{"Rifle_Fire", "Gunplay"},
    StateClip{"Gun_Strike", "Standing Melee Attack Downward"},
    StateClip{"Baton_Down", "Standing Melee Attack Downward"},
    StateClip{"Baton_Swing", "Standing Melee Attack Horizontal"},
    // Gestures.
    StateClip{"Gesture_Wave_1", "Waving"},
    StateClip{"Gesture_Wave_2", "Waving 2"},
    StateClip{"Gesture_Wave_3", "Waving 3"},
    StateClip{"Gesture_Wave_4", "Waving Gesture"},
    StateClip{"Gesture_Greet", "Standing Greeting"},
    StateClip{"Gesture_Nod_1", "Head Nod Yes"},
    StateClip{"Gesture_Nod_2", "Hard Head Nod"},
    StateClip{"Gesture_Nod_3", "Lengthy Head Nod"},
    StateClip{"Gesture_Nod_4", "Thoughtful Head Nod"},
    StateClip{"Gesture_Nod_5", "Sarcastic Head Nod"},
    StateClip{"Gesture_No", "Shaking Head No"},
    StateClip{"Gesture_Shrug", "Shrugging"},
    StateClip{"Gesture_Argue_1", "Standing Arguing"},
    StateClip{"Gesture_Argue_2", "Standing Arguing 2"},
    StateClip{"Gesture_Yell", "Yelling"},
    StateClip{"Gesture_Talk_1", "Talking"},
    StateClip{"Gesture_Talk_2", "Talking 2"},
    StateClip{"Gesture_Talk_3", "Talking 3"},
    StateClip{"Gesture_Talk_4", "Talking 4"},
    StateClip{"Gesture_Talk_5", "Talking 5"},
    StateClip{"Gesture_Phone_1", "Talking On Phone"},
    StateClip{"Gesture_Phone_2", "Talking On A Cell Phone"},
    StateClip{"Gesture_Thank", "Thankful"},
    StateClip{"Gesture_Sigh", "Disappointed"},
    StateClip{"Gesture_Handshake_1", "Shaking Hands 1"},
    StateClip{"Gesture_Handshake_2", "Shaking Hands 2"},
};

// Where the gesture rows start in state_clips.
constexpr std::size_t first_gesture = 44;
// There are 23 movement rows and 21 fighting rows, so the first gesture sits at index 44. Adding
// or removing a row above it without adjusting the constant stops the build here. Gestures must
// also stay last, because fallback_clip treats everything from this index to the end as a gesture;
// a fighting row placed after them would fall back to "Idle2".
static_assert(state_clips[first_gesture].state == "Gesture_Wave_1");

struct Substitute {
    std::string_view wanted;
    std::string_view clip;
};

// No clip on the right also appears on the left, so one lookup is enough and a caller that repeats
// it cannot go round in circles. "Great Sword Kick" gives "Mma Kick", which has no substitute of
// its own.
constexpr std::array substitutes{
    Substitute{"Cross Punch", "Punching"},
    Substitute{"Elbow Punch", "Punching"},
    Substitute{"Fireball", "Punching"},
    Substitute{"Standing Melee Attack Horizontal", "Punching"},
    Substitute{"Headbutt", "Punching"},
    Substitute{"Quad Punch", "Punching"},
    Substitute{"Standing Melee Attack Downward", "Punching"},
    Substitute{"Gunplay", "Punching"},
    Substitute{"Gunplay 2", "Punching"},
    Substitute{"Great Sword Slash", "Punching"},
    Substitute{"Great Sword Slash 2", "Punching"},
    Substitute{"Great Sword Slash 3", "Punching"},
    Substitute{"Great Sword Slash 4", "Punching"},
    Substitute{"Great Sword High Spin Attack", "Punching"},
    Substitute{"Great Sword Attack", "Punching"},
    Substitute{"Kicking", "Mma Kick"},
    Substitute{"Kicking 2", "Mma Kick"},
    Substitute{"Martelo 2", "Mma Kick"},
    Substitute{"Great Sword Kick", "Mma Kick"},
    Substitute{"Body Block", "Idle2"},
    Substitute{"Great Sword Idle", "Idle2"},
    Substitute{"Pistol Idle", "Idle2"},
    Substitute{"Rifle Idle", "Idle2"},
    Substitute{"Receive Uppercut To The Face", "Falling Idle"},
    Substitute{"Great Sword Impact", "Falling Idle"},
    Substitute{"Dying", "Hit By Car"},
};

struct Span {
    std::string_view clip;
    float start;
    float end;
};

// Times are seconds within the clip, with start before end. They are independent of how long the
// state lasts: "Body Block" covers 0.75 to 1.15, a stretch of 0.4 seconds, while the Block state
// lasts 0.25.
constexpr std::array spans{
    Span{"Cross Punch", 0.65f, 1.55f},
    Span{"Elbow Punch", 0.25f, 1.15f},
    Span{"Fireball", 1.6f, 2.9f},
    Span{"Headbutt", 0.4f, 1.2f},
    Span{"Quad Punch", 0.35f, 1.4f},
    Span{"Body Block", 0.75f, 1.15f},
    Span{"Kicking", 0.75f, 1.6f},
    Span{"Kicking 2", 0.35f, 1.3f},
    Span{"Martelo 2", 0.15f, 0.95f},
    Span{"Gunplay 2", 0.4f, 1.0f},
    Span{"Great Sword Slash", 0.35f, 1.3f},
    Span{"Great Sword Slash 2", 0.5f, 1.8f},
    Span{"Great Sword Slash 3", 0.3f, 1.4f},
    Span{"Great Sword Slash 4", 0.2f, 1.0f},
    Span{"Great Sword High Spin Attack", 0.3f, 1.45f},
    Span{"Great Sword Attack", 0.15f, 0.95f},
    Span{"Great Sword Kick", 0.35f, 1.25f},
    Span{"Great Sword Impact", 0.1f, 0.9f},
    Span{"Receive Uppercut To The Face", 0.3f, 1.1f},
    Span{"Standing Melee Attack Downward", 0.35f, 1.3f},
    Span{"Standing Melee Attack Horizontal", 0.35f, 1.45f},
};

struct Timed {
    std::string_view state;
    float seconds;
};

// Only states that are not arsenal moves belong here, since action_seconds asks the arsenal first
// and would never reach a row that repeats one of its moves.
constexpr std::array timed_situations{
    Timed{"Hit", 0.45f},  Timed{"Roll", 0.65f},    Timed{"Block", 0.25f},
    Timed{"Mount", 0.8f}, Timed{"Dismount", 0.6f},
};

// The size must match the number of names. A larger size would fill the rest with empty views, and
// repeats would then return true for an empty state.
constexpr std::array<std::string_view, 8> looping{"Idle",  "Walk",  "Run",    "Fall",
                                                  "Glide", "Slide", "Flying", "Grapple"};

}  // namespace

std::string_view clip_for(std::string_view state) {
    const auto* row = std::ranges::find(state_clips, state, &StateClip::state);
    return row == state_clips.end() ? std::string_view{"Idle2"} : row->clip;
}

// Only the exceptions are decided here; the rest goes to clip_for. Idle with weapon 4 leaves the
// switch by the default and ends as "Idle2", and Hit with weapon 2 gets the ordinary hit clip.
std::string_view clip_for_armed(std::string_view state, std::uint8_t weapon) {
    if (state == "Idle") {
        switch (weapon) {
            case 1:
                return "Great Sword Idle";
            case 2:
                return "Pistol Idle";
            case 3:
                return "Rifle Idle";
            default:
                break;
        }
    }
    if (state == "Hit" && weapon == 1)
        return "Great Sword Impact";
    return clip_for(state);
}

std::optional<std::string_view> fallback_clip(std::string_view clip) {
    if (const auto* row = std::ranges::find(substitutes, clip, &Substitute::wanted);
        row != substitutes.end())
        return row->clip;
    // Gestures are matched by their clip, not their state, so "Waving" is found here and
    // "Gesture_Wave_1" is not. Taking only the tail of the table keeps clips such as "Walking"
    // without a substitute.
    const auto gestures = std::span(state_clips).subspan(first_gesture);
    if (std::ranges::find(gestures, clip, &StateClip::clip) != gestures.end())
        return "Idle2";
    return std::nullopt;
}

// The answer follows the state, not the clip it plays: Glide and Swim both play "Flying", yet only
// Glide is listed as looping.
bool repeats(std::string_view state) {
    if (std::ranges::find(looping, state) != looping.end())
        return true;
    // The prefix is enough, so a gesture missing from state_clips, such as "Gesture_Wave_5", still
    // loops while clip_for gives it "Idle2".
    if (state.size() >= 8 && state.starts_with("Gesture_"))
        return true;
    return kovali_gameplay::arsenal::by_state(state).has_value();
}

std::optional<float> action_seconds(std::string_view state) {
    // This has to come before the arsenal lookup, which would otherwise supply a duration for
    // rifle fire. The state thus counts as repeating in repeats but has no fixed length.
    if (state == "Rifle_Fire")
        return std::nullopt;
    if (const auto move = kovali_gameplay::arsenal::by_state(state))
        return move->duration;
    const auto* row = std::ranges::find(timed_situations, state, &Timed::state);
    if (row == timed_situations.end())
        return std::nullopt;
    return row->seconds;
}

// An empty result covers both a known clip without a row, such as "Punching", and a name that is
// not known at all.
std::optional<std::pair<float, float>> clip_span(std::string_view clip) {
    const auto* row = std::ranges::find(spans, clip, &Span::clip);
    if (row == spans.end())
        return std::nullopt;
    return std::pair{row->start, row->end};
}

}  // namespace kovali::clip_rules
