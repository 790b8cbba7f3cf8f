/*
 * Maps a weapon, an input and a combo step to the move that is played, with its hit times and
 * values from one constant table. attack first turns the three numbers into a state name and then
 * looks that name up through by_state, so names and table have to agree letter for letter.
 * Everything is fixed at compile time and nothing is changed later, so calls need no order.
 */
#include "kovali/gameplay/arsenal.hpp"

#include <algorithm>
#include <array>

namespace kovali_gameplay::arsenal {
namespace {

constexpr float kFlurryHits[] = {0.14f, 0.29f, 0.59f, 0.74f};
// A single hit time has to be listed here before a row of kMoves can use it.
constexpr float kHits[] = {0.2f,  0.22f, 0.3f, 0.27f, 0.48f, 0.47f, 0.23f,
                           0.25f, 0.32f, 0.4f, 0.31f, 0.12f, 0.1f,  0.41f};

// Gives a span over one element of kHits. A move only refers to its hit times, so they must live
// in a static table; a span over the argument would dangle. Exact float comparison works because
// both sides are written as the same literal.
constexpr std::span<const float> hit(float at) {
    for (const float& h : kHits) {
        if (h == at)
            return {&h, 1};
    }
    return {};  // every single hit time of the table is listed above
}

// The size is part of the type: with too few rows the rest would be empty moves, which the
// assertion below refuses. State names must stay unique, as by_state returns the first match.
constexpr std::array<Move, 22> kMoves = {{
    {"Punch_Right", hit(0.2f), 0.42f, 8, 2.0f, 0.35f, 2.5f, 0.2f, 0},
    {"Punch_Cross", hit(0.2f), 0.42f, 8, 2.0f, 0.35f, 2.5f, 0.2f, 0},
    {"Punch_Finish", hit(0.22f), 0.6f, 14, 2.0f, 0.35f, 5.0f, 0.2f, 0},
    {"Punch_Headbutt", hit(0.3f), 0.6f, 14, 1.7f, 0.35f, 4.0f, 0.2f, 0},
    {"Punch_Flurry", kFlurryHits, 0.95f, 6, 2.0f, 0.35f, 1.6f, 0.2f, 0},
    {"Kick_Right", hit(0.22f), 0.55f, 14, 2.4f, 0.35f, 5.0f, 0.2f, 0},
    {"Kick_Front", hit(0.27f), 0.55f, 14, 2.4f, 0.35f, 5.0f, 0.2f, 0},
    {"Kick_Round", hit(0.27f), 0.55f, 16, 2.4f, 0.35f, 5.0f, 0.2f, 0},
    {"Kick_Spin", hit(0.48f), 0.7f, 22, 2.6f, 0.35f, 7.0f, 0.2f, 0},
    {"Interact", hit(0.47f), 0.9f, 10, 14.0f, 0.94f, 3.0f, 0.2f, 2},
    {"Sword_Slash_1", hit(0.23f), 0.55f, 16, 2.8f, 0.35f, 3.0f, 0.2f, 0},
    {"Sword_Slash_2", hit(0.3f), 0.55f, 16, 2.8f, 0.35f, 3.0f, 0.2f, 0},
    {"Sword_Slash_3", hit(0.25f), 0.5f, 18, 2.8f, 0.35f, 3.5f, 0.2f, 0},
    {"Sword_Slash_4", hit(0.32f), 0.7f, 20, 3.0f, 0.35f, 4.0f, 0.2f, 0},
    {"Sword_Spin", hit(0.4f), 0.8f, 26, 3.0f, 0.35f, 6.0f, 0.2f, 1},
    {"Sword_Kick", hit(0.3f), 0.6f, 12, 2.4f, 0.35f, 7.0f, 0.2f, 0},
    {"Sword_Thrust", hit(0.31f), 0.7f, 24, 3.4f, 0.7f, 5.0f, 0.5f, 0},
    {"Pistol_Fire", hit(0.12f), 0.45f, 9, 30.0f, 0.985f, 3.0f, 0.2f, 2},
    {"Rifle_Fire", hit(0.1f), 0.6f, 16, 55.0f, 0.99f, 3.0f, 0.2f, 2},
    {"Gun_Strike", hit(0.41f), 0.65f, 12, 2.0f, 0.35f, 4.0f, 0.2f, 0},
    {"Baton_Swing", hit(0.2f), 0.45f, 8, 2.0f, 0.35f, 2.5f, 0.2f, 0},
    {"Baton_Down", hit(0.27f), 0.5f, 8, 2.0f, 0.35f, 2.5f, 0.2f, 0},
}};

// Catches a hit time missing from kHits at compile time, since hit then returns an empty span.
static_assert(std::all_of(kMoves.begin(), kMoves.end(),
                          [](const Move& m) { return !m.hits.empty(); }),
              "every move lands at least once");

// An empty name means that the weapon has no move for this input; unknown weapons and inputs end
// there too.
std::string_view move_name(std::uint8_t weapon, std::uint8_t input, std::uint8_t combo) {
    static constexpr std::string_view kFists[] = {"Punch_Right", "Punch_Cross", "Punch_Finish",
                                                  "Punch_Headbutt", "Punch_Flurry"};
    // The last kick is listed twice, so the fifth combo step repeats the fourth.
    static constexpr std::string_view kKicks[] = {"Kick_Right", "Kick_Front", "Kick_Round",
                                                  "Kick_Spin", "Kick_Spin"};
    static constexpr std::string_view kSword[] = {"Sword_Slash_1", "Sword_Slash_2", "Sword_Slash_3",
                                                  "Sword_Slash_4", "Sword_Spin"};
    // Keeps the index inside the five-entry tables: combo 0 acts as 1, and 9 acts as 5.
    const std::size_t step = std::clamp<std::uint8_t>(combo, 1, 5) - 1u;
    switch (weapon) {
        case 0:
            return input == 1   ? kFists[step]
                   : input == 2 ? kKicks[step]
                   : input == 3 ? "Interact"
                                : "";
        case 1:
            return input == 1   ? kSword[step]
                   : input == 2 ? "Sword_Kick"
                   : input == 3 ? "Sword_Thrust"
                                : "";
        case 2:
            return input == 1 ? "Pistol_Fire" : input == 2 ? "Gun_Strike" : "";
        case 3:
            return input == 1 ? "Rifle_Fire" : input == 2 ? "Gun_Strike" : "";
        case 4:
            // The combo step as read: odd steps swing, even ones strike down.
            return input == 1   ? ((step + 1) % 2 == 1 ? "Baton_Swing" : "Baton_Down")
                   : input == 2 ? "Kick_Right"
                                : "";
        default:
            return "";
    }
}

}  // namespace

// The span covers static data and stays valid for the whole run.
std::span<const Move> moves() {
    return kMoves;
}

// Weapon 0, input 1 and combo 3 give Punch_Finish, whose row has its hit at 0.22.
std::optional<Move> attack(std::uint8_t weapon, std::uint8_t input, std::uint8_t combo) {
    const std::string_view name = move_name(weapon, input, combo);
    if (name.empty())
        return std::nullopt;
    return by_state(name);
}

// Returns a copy of the row, but its hits still refer to the static tables.
std::optional<Move> by_state(std::string_view state) {
    for (const Move& m : kMoves) {
        if (m.state == state)
            return m;
    }
    return std::nullopt;
}

}  // namespace kovali_gameplay::arsenal
