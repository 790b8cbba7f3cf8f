#pragma once
// What the round mirror offers and tells the player: whether the announced game can still be
// joined, the invitation pop-up's memory, the one-line headline of the round, the direction to
// a point, and the digits typed for a code game. Pure: the games controls act on the answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "kovali/games/arcade_state.hpp"

namespace kovali {

// The invitation pop-up and the guidance to the venue, per round.
struct Invitation {
    std::string round_id;    // the round the flags belong to
    bool visible = false;    // the pop-up is shown
    bool tracking = false;   // accepted: guided to the venue, joining on arrival
    bool offered = false;    // shown once for this round
    bool join_sent = false;  // the guidance's join went out for this round

    void observe(const ArcadeState& arcade, bool world_ready, double now);
    void reset() { *this = Invitation{}; }
    friend bool operator==(const Invitation&, const Invitation&) = default;
};

// The code typed so far, digits 1 to 4.
struct PuzzleInput {
    static constexpr std::size_t max_digits = 5;
    std::vector<std::uint32_t> digits;

    // What a digit key sends now in this input mode: a code digit is only stored (the submit
    // control sends the code), a press or step game sends at once.
    std::optional<std::vector<std::uint32_t>> digit(InputMode mode, std::uint32_t value);
    friend bool operator==(const PuzzleInput&, const PuzzleInput&) = default;
};

namespace game_invitation {

// Data older than this pauses the invitation and the timing.
inline constexpr double stale_after_s = 1.5;
// Enrolment closes for new players with less than this left.
inline constexpr std::uint64_t closing_ms = 2000;

// The phase's time left: its remaining time less the mirror's age, never below 0.
std::uint64_t remaining_ms(const ArcadeState& arcade, double now);

// The announced game can still be joined by this player.
bool available(const ArcadeState& arcade, bool world_ready, double now);

// The headline of the round's state.
std::string status(const ArcadeState& arcade, bool world_ready, double now);

struct Waypoint {
    float distance = 0.0F;  // metres on the ground
    float bearing = 0.0F;   // radians in [-pi, pi], 0 straight ahead
    friend bool operator==(const Waypoint&, const Waypoint&) = default;
};

// Distance and turn from `from` towards `to` for a viewer looking along `forward`, heights
// ignored; none for non-finite values or a forward without horizontal length.
std::optional<Waypoint> waypoint(glm::vec3 from, glm::vec3 to, glm::vec3 forward);

}  // namespace game_invitation

}  // namespace kovali
