/*
 * Fixes at compile time which shared clips exist, the order they stand in and the group each
 * belongs to, along with the names of the default avatars. Each row pairs a clip name with a
 * group, so code can walk the table for names or pick rows by group. A row's position is its
 * index, so inserting or moving a row shifts those after it. The tables are constexpr and hold
 * views of string literals, so nothing is allocated or has to be set up before use.
 */
#pragma once
// The shared animation clips every avatar plays, in their fixed order, grouped by how start-up
// treats a missing file.

#include <array>
#include <cstddef>
#include <string_view>

namespace kovali::animation_data {

// Gesture has the value zero, so a value-initialised entry lands in that group.
enum class ClipGroup : unsigned char { Gesture, Weapon, Reaction, Movement, Vehicle };

struct ClipEntry {
    // Views a string literal in the table below, which lives as long as the program; text built at
    // run time would have to outlive its entry.
    std::string_view name;
    ClipGroup group;
};

// Each group forms one unbroken run: gestures at 0 to 25, weapons 26 to 44, reactions 45 to 51,
// movement 52 to 60, vehicles 61 to 63. The size is written out, so a 65th row does not compile,
// while removing a row without lowering 64 leaves a last entry with an empty name in the Gesture
// group.
inline constexpr std::array<ClipEntry, 64> clip_table{{
    {"Waving", ClipGroup::Gesture},
    {"Waving 2", ClipGroup::Gesture},
    {"Waving 3", ClipGroup::Gesture},
    {"Waving Gesture", ClipGroup::Gesture},
    {"Standing Greeting", ClipGroup::Gesture},
    {"Head Nod Yes", ClipGroup::Gesture},
    {"Hard Head Nod", ClipGroup::Gesture},
    {"Lengthy Head Nod", ClipGroup::Gesture},
    {"Thoughtful Head Nod", ClipGroup::Gesture},
    {"Sarcastic Head Nod", ClipGroup::Gesture},
    {"Shaking Head No", ClipGroup::Gesture},
    {"Shrugging", ClipGroup::Gesture},
    {"Standing Arguing", ClipGroup::Gesture},
    {"Standing Arguing 2", ClipGroup::Gesture},
    {"Yelling", ClipGroup::Gesture},
    {"Talking", ClipGroup::Gesture},
    {"Talking 2", ClipGroup::Gesture},
    {"Talking 3", ClipGroup::Gesture},
    {"Talking 4", ClipGroup::Gesture},
    {"Talking 5", ClipGroup::Gesture},
    {"Talking On Phone", ClipGroup::Gesture},
    {"Talking On A Cell Phone", ClipGroup::Gesture},
    {"Thankful", ClipGroup::Gesture},
    {"Disappointed", ClipGroup::Gesture},
    {"Shaking Hands 1", ClipGroup::Gesture},
    {"Shaking Hands 2", ClipGroup::Gesture},
    {"Great Sword Slash", ClipGroup::Weapon},
    {"Great Sword Slash 2", ClipGroup::Weapon},
    {"Great Sword Slash 3", ClipGroup::Weapon},
    {"Great Sword Slash 4", ClipGroup::Weapon},
    {"Great Sword Attack", ClipGroup::Weapon},
    {"Great Sword High Spin Attack", ClipGroup::Weapon},
    {"Great Sword Idle", ClipGroup::Weapon},
    {"Great Sword Impact", ClipGroup::Weapon},
    {"Great Sword Kick", ClipGroup::Weapon},
    {"Gunplay", ClipGroup::Weapon},
    {"Gunplay 2", ClipGroup::Weapon},
    {"Pistol Idle", ClipGroup::Weapon},
    {"Rifle Idle", ClipGroup::Weapon},
    {"Headbutt", ClipGroup::Weapon},
    {"Quad Punch", ClipGroup::Weapon},
    {"Kicking", ClipGroup::Weapon},
    {"Kicking 2", ClipGroup::Weapon},
    {"Martelo 2", ClipGroup::Weapon},
    {"Standing Melee Attack Downward", ClipGroup::Weapon},
    {"Cross Punch", ClipGroup::Reaction},
    {"Elbow Punch", ClipGroup::Reaction},
    {"Fireball", ClipGroup::Reaction},
    {"Body Block", ClipGroup::Reaction},
    {"Receive Uppercut To The Face", ClipGroup::Reaction},
    {"Dying", ClipGroup::Reaction},
    {"Standing Melee Attack Horizontal", ClipGroup::Reaction},
    {"Idle2", ClipGroup::Movement},
    {"Walking", ClipGroup::Movement},
    {"Slow Run", ClipGroup::Movement},
    {"Jumping", ClipGroup::Movement},
    {"Stand To Roll", ClipGroup::Movement},
    {"Punching", ClipGroup::Movement},
    {"Mma Kick", ClipGroup::Movement},
    {"Falling Idle", ClipGroup::Movement},
    {"Flying", ClipGroup::Movement},
    {"Entering Car", ClipGroup::Vehicle},
    {"Exiting Car", ClipGroup::Vehicle},
    {"Hit By Car", ClipGroup::Vehicle},
}};

// The two default avatars, in library order.
inline constexpr std::array<std::string_view, 2> default_avatars{"default_female",
                                                                 "default_female1"};

}  // namespace kovali::animation_data
