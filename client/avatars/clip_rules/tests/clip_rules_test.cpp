/*
 * Pins the clip rules down as literal tables, checked through the public functions only. The
 * expected rows are written out again because the tables behind the functions are private to their
 * source file, so a deliberate change to a rule has to be made in both places. The state table
 * serves twice, once for the state-to-clip lookup and once to derive which clips must fall back as
 * gestures. Besides the rows, each group of rules is tried with names that should not match,
 * mostly near misses in case or spelling and the empty string.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "kovali/avatars/clip_rules.hpp"

namespace {

using namespace kovali::clip_rules;
using Pair = std::pair<std::string_view, std::string_view>;

// Holds 70 pairs of state and clip. A row added only to the implementation goes unnoticed here, so
// new states need a row in this table as well.
constexpr Pair state_rows[] = {
    {"Idle", "Idle2"},
    {"Walk", "Walking"},
    {"Run", "Slow Run"},
    {"Jump", "Jumping"},
    {"Climb", "Jumping"},
    {"Mount", "Jumping"},
    {"Dismount", "Jumping"},
    {"Fall", "Falling Idle"},
    {"Slide", "Falling Idle"},
    {"Tread", "Falling Idle"},
    {"Swim", "Flying"},
    {"Glide", "Flying"},
    {"Flying", "Flying"},
    {"Grapple", "Flying"},
    {"Roll", "Stand To Roll"},
    {"Vault", "Stand To Roll"},
    {"Down", "Dying"},
    {"Hit", "Receive Uppercut To The Face"},
    {"HitByCar", "Hit By Car"},
    {"Block", "Body Block"},
    {"EnterCar", "Entering Car"},
    {"ExitCar", "Exiting Car"},
    {"Interact", "Fireball"},
    {"Punch_Right", "Punching"},
    {"Punch_Cross", "Cross Punch"},
    {"Punch_Finish", "Elbow Punch"},
    {"Punch_Flurry", "Quad Punch"},
    {"Punch_Headbutt", "Headbutt"},
    {"Kick_Right", "Mma Kick"},
    {"Kick_Front", "Kicking"},
    {"Kick_Round", "Martelo 2"},
    {"Kick_Spin", "Kicking 2"},
    {"Sword_Slash_1", "Great Sword Slash"},
    {"Sword_Slash_2", "Great Sword Slash 3"},
    {"Sword_Slash_3", "Great Sword Slash 4"},
    {"Sword_Slash_4", "Great Sword Slash 2"},
    {"Sword_Spin", "Great Sword High Spin Attack"},
    {"Sword_Kick", "Great Sword Kick"},
    {"Sword_Thrust", "Great Sword Attack"},
    {"Pistol_Fire", "Gunplay 2"},
    {"Rifle_Fire", "Gunplay"},
    {"Gun_Strike", "Standing Melee Attack Downward"},
    {"Baton_Down", "Standing Melee Attack Downward"},
    {"Baton_Swing", "Standing Melee Attack Horizontal"},
    {"Gesture_Wave_1", "Waving"},
    {"Gesture_Wave_2", "Waving 2"},
    {"Gesture_Wave_3", "Waving 3"},
    {"Gesture_Wave_4", "Waving Gesture"},
    {"Gesture_Greet", "Standing Greeting"},
    {"Gesture_Nod_1", "Head Nod Yes"},
    {"Gesture_Nod_2", "Hard Head Nod"},
    {"Gesture_Nod_3", "Lengthy Head Nod"},
    {"Gesture_Nod_4", "Thoughtful Head Nod"},
    {"Gesture_Nod_5", "Sarcastic Head Nod"},
    {"Gesture_No", "Shaking Head No"},
    {"Gesture_Shrug", "Shrugging"},
    {"Gesture_Argue_1", "Standing Arguing"},
    {"Gesture_Argue_2", "Standing Arguing 2"},
    {"Gesture_Yell", "Yelling"},
    {"Gesture_Talk_1", "Talking"},
    {"Gesture_Talk_2", "Talking 2"},
    {"Gesture_Talk_3", "Talking 3"},
    {"Gesture_Talk_4", "Talking 4"},
    {"Gesture_Talk_5", "Talking 5"},
    {"Gesture_Phone_1", "Talking On Phone"},
    {"Gesture_Phone_2", "Talking On A Cell Phone"},
    {"Gesture_Thank", "Thankful"},
    {"Gesture_Sigh", "Disappointed"},
    {"Gesture_Handshake_1", "Shaking Hands 1"},
    {"Gesture_Handshake_2", "Shaking Hands 2"},
};

// The state is streamed into the failure message because the loop would otherwise not show which
// row went wrong.
TEST(ClipRules, EveryStateOfTheTablePlaysItsClip) {
    for (const auto& [state, clip] : state_rows)
        EXPECT_EQ(clip_for(state), clip) << state;
}

// "idle" and "IDLE" show that case matters, though the outcome is the same clip that "Idle" gets.
// "Gesture_Wave_5" has the shape of a gesture but no row, and the prefix earns it nothing in this
// lookup.
TEST(ClipRules, UnknownStatesAndOtherCasesPlayIdle) {
    for (std::string_view state : {"idle", "", "Driving", "Gesture_Wave_5", "IDLE"})
        EXPECT_EQ(clip_for(state), "Idle2") << state;
}

// Weapon 4 stands for ids outside the known range and 0 for a hand without one of the three
// weapons; both must give the plain clips. The Walk and Pistol_Fire rows show that holding a
// weapon leaves other states alone, even a state that belongs to that weapon.
TEST(ClipRules, TheWeaponInHandChangesOnlyIdleAndTheSwordHit) {
    struct Row {
        std::string_view state;
        std::uint8_t weapon;
        std::string_view clip;
    };
    const Row rows[] = {
        {"Idle", 0, "Idle2"},
        {"Idle", 1, "Great Sword Idle"},
        {"Idle", 2, "Pistol Idle"},
        {"Idle", 3, "Rifle Idle"},
        {"Idle", 4, "Idle2"},
        {"Hit", 1, "Great Sword Impact"},
        {"Hit", 2, "Receive Uppercut To The Face"},
        {"Hit", 0, "Receive Uppercut To The Face"},
        {"Walk", 1, "Walking"},
        {"Pistol_Fire", 2, "Gunplay 2"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(clip_for_armed(r.state, r.weapon), r.clip) << r.state;
}

// The function returns an optional, and comparing it with a plain view fails when it is empty, so
// a missing substitute shows up as a mismatch and needs no separate check.
TEST(ClipRules, MissingClipsHaveTheirSubstitutes) {
    constexpr Pair rows[] = {
        {"Cross Punch", "Punching"},
        {"Elbow Punch", "Punching"},
        {"Fireball", "Punching"},
        {"Standing Melee Attack Horizontal", "Punching"},
        {"Headbutt", "Punching"},
        {"Quad Punch", "Punching"},
        {"Standing Melee Attack Downward", "Punching"},
        {"Gunplay", "Punching"},
        {"Gunplay 2", "Punching"},
        {"Great Sword Slash", "Punching"},
        {"Great Sword Slash 2", "Punching"},
        {"Great Sword Slash 3", "Punching"},
        {"Great Sword Slash 4", "Punching"},
        {"Great Sword High Spin Attack", "Punching"},
        {"Great Sword Attack", "Punching"},
        {"Kicking", "Mma Kick"},
        {"Kicking 2", "Mma Kick"},
        {"Martelo 2", "Mma Kick"},
        {"Great Sword Kick", "Mma Kick"},
        {"Body Block", "Idle2"},
        {"Great Sword Idle", "Idle2"},
        {"Pistol Idle", "Idle2"},
        {"Rifle Idle", "Idle2"},
        {"Receive Uppercut To The Face", "Falling Idle"},
        {"Great Sword Impact", "Falling Idle"},
        {"Dying", "Hit By Car"},
    };
    for (const auto& [wanted, clip] : rows)
        EXPECT_EQ(fallback_clip(wanted), clip) << wanted;
    // Every gesture clip falls back to standing idle.
    for (const auto& [state, clip] : state_rows) {
        // The filter works on the state's prefix while the lookup takes the clip, so the pair
        // Gesture_Sigh and "Disappointed" checks that "Disappointed" gives "Idle2". A new gesture
        // row is covered without further work.
        if (state.starts_with("Gesture_")) {
            EXPECT_EQ(fallback_clip(clip), "Idle2") << clip;
        }
    }
    // "Idle2", "Punching", "Mma Kick" and "Hit By Car" are themselves substitutes, so an empty
    // answer for them proves that the chain ends there. "idle2" differs from a real clip only in
    // case and must not match either.
    for (std::string_view basic : {"Idle2", "Walking", "Slow Run", "Punching", "Mma Kick", "Flying",
                                   "Hit By Car", "Jumping", "idle2", ""})
        EXPECT_EQ(fallback_clip(basic), std::nullopt) << basic;
}

// The three ways to loop are all present: listed states, the gesture prefix, and moves known to
// the arsenal such as Punch_Right and Interact. The bare "Gesture_" is the shortest text the
// prefix rule accepts.
TEST(ClipRules, LoopingStates) {
    for (std::string_view state :
         {"Idle", "Walk", "Run", "Fall", "Glide", "Slide", "Flying", "Grapple", "Gesture_",
          "Gesture_Wave_5", "Gesture_Nod_1", "Punch_Right", "Rifle_Fire", "Interact", "Baton_Down"})
        EXPECT_TRUE(repeats(state)) << state;
    // "Gesture" lacks the underscore and so falls just short of the prefix. Swim and Tread are
    // here although they share their clips with the looping Glide and Fall. The empty string
    // guards against an unfilled slot in the list of looping states.
    for (std::string_view state : {"Gesture", "Jump", "Roll", "Down", "Hit", "Swim", "Tread",
                                   "Block", "EnterCar", "ExitCar", "HitByCar", "", "idle"})
        EXPECT_FALSE(repeats(state)) << state;
}

// The last five rows come from the table of timed situations and the ones before them from the
// arsenal, so retuning a move's duration there requires an update here. Exact comparison of floats
// is fine because the values are stored and returned without arithmetic.
TEST(ClipRules, TimedStatesLastTheirMovesOrSituations) {
    struct Row {
        std::string_view state;
        float seconds;
    };
    const Row rows[] = {
        {"Punch_Right", 0.42f},   {"Punch_Cross", 0.42f},   {"Punch_Finish", 0.6f},
        {"Punch_Headbutt", 0.6f}, {"Punch_Flurry", 0.95f},  {"Kick_Right", 0.55f},
        {"Kick_Front", 0.55f},    {"Kick_Round", 0.55f},    {"Kick_Spin", 0.7f},
        {"Interact", 0.9f},       {"Sword_Slash_1", 0.55f}, {"Sword_Slash_2", 0.55f},
        {"Sword_Slash_3", 0.5f},  {"Sword_Slash_4", 0.7f},  {"Sword_Spin", 0.8f},
        {"Sword_Kick", 0.6f},     {"Sword_Thrust", 0.7f},   {"Pistol_Fire", 0.45f},
        {"Gun_Strike", 0.65f},    {"Baton_Swing", 0.45f},   {"Baton_Down", 0.5f},
        {"Hit", 0.45f},           {"Roll", 0.65f},          {"Block", 0.25f},
        {"Mount", 0.8f},          {"Dismount", 0.6f},
    };
    for (const auto& r : rows)
        EXPECT_EQ(action_seconds(r.state), r.seconds) << r.state;
    // Rifle_Fire is the special case: it counts as a repeating move in the looping test above, yet
    // must report no length. EnterCar plays a clip of its own but is not timed by these rules.
    for (std::string_view state : {"Rifle_Fire", "Idle", "Walk", "Jump", "EnterCar", "", "hit"})
        EXPECT_EQ(action_seconds(state), std::nullopt) << state;
}

// Start and end are compared together as one pair, so swapped or shifted bounds fail just as a
// missing span does.
TEST(ClipRules, SpansOfClipsWithRunUpsOrSettles) {
    struct Row {
        std::string_view clip;
        float start;
        float end;
    };
    const Row rows[] = {
        {"Cross Punch", 0.65f, 1.55f},
        {"Elbow Punch", 0.25f, 1.15f},
        {"Fireball", 1.6f, 2.9f},
        {"Headbutt", 0.4f, 1.2f},
        {"Quad Punch", 0.35f, 1.4f},
        {"Body Block", 0.75f, 1.15f},
        {"Kicking", 0.75f, 1.6f},
        {"Kicking 2", 0.35f, 1.3f},
        {"Martelo 2", 0.15f, 0.95f},
        {"Gunplay 2", 0.4f, 1.0f},
        {"Great Sword Slash", 0.35f, 1.3f},
        {"Great Sword Slash 2", 0.5f, 1.8f},
        {"Great Sword Slash 3", 0.3f, 1.4f},
        {"Great Sword Slash 4", 0.2f, 1.0f},
        {"Great Sword High Spin Attack", 0.3f, 1.45f},
        {"Great Sword Attack", 0.15f, 0.95f},
        {"Great Sword Kick", 0.35f, 1.25f},
        {"Great Sword Impact", 0.1f, 0.9f},
        {"Receive Uppercut To The Face", 0.3f, 1.1f},
        {"Standing Melee Attack Downward", 0.35f, 1.3f},
        {"Standing Melee Attack Horizontal", 0.35f, 1.45f},
    };
    for (const auto& r : rows)
        EXPECT_EQ(clip_span(r.clip), std::pair(r.start, r.end)) << r.clip;
    for (std::string_view clip : {"Gunplay", "Punching", "Mma Kick", "Walking", "Waving", ""})
        EXPECT_EQ(clip_span(clip), std::nullopt) << clip;
}

}  // namespace
