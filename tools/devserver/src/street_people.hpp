#pragma once

// The people of the street as its simulations see them: where each stands, what the player's
// latest input asks for, and the presses (a button going down) not yet acted on.

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kovali/protocol/velthorium.hpp"

namespace devserver {

// Buttons that act once when they go down, latched between ticks.
struct Presses {
    bool interact = false;
    bool punch = false;
    bool kick = false;
    bool hack = false;
    bool grapple = false;
};

// A player's input with every number made finite and in range: a non-finite or out-of-range
// value counts as zero, so nonsense moves nothing.
protocol::ClientInput sane_input(const protocol::ClientInput& input);
// The buttons of `now` that were up in `before`, added to `latched`.
void latch_presses(const protocol::ClientInput& before, const protocol::ClientInput& now,
                   Presses& latched);

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline float ground_distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

inline float distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// A player's credits: adds `delta` (a negative one is a charge) and says whether it was done; a
// charge beyond the balance is refused and changes nothing.
using Wallet = std::function<bool(std::uint32_t player, std::int64_t delta)>;

// Sends a reply code (a sentence of the client's mission feed) to a player.
using Reply = std::function<void(std::uint32_t player, std::string code)>;

// One person in the street: a player of the session or a resident of the simulation.
struct Person {
    std::uint32_t id = 0;
    Point at;          // the body's centre, 0.8 m above the street when standing
    float yaw = 0.0f;  // radians about +Y; 0 faces +z
    bool player = false;
    // Residents are the street's own people, shown by it under this name and role.
    bool resident = false;
    std::string name;
    std::string role;             // "" or "police"
    protocol::ClientInput input;  // players only: the latest sane input
    Presses presses;              // players only: presses since the last tick
    // An animation state the street imposes ("EnterCar", "Hit", "Down", ...) and its seconds.
    std::string action;
    float action_left = 0.0f;

    void act(std::string state, float seconds) {
        action = std::move(state);
        action_left = seconds;
    }
    bool acting(std::string_view state) const { return action_left > 0.0f && action == state; }
};

// A pose at `at` turned by `yaw` about +Y, at unit scale.
inline protocol::entity_state::Transform pose(Point at, float yaw) {
    return protocol::entity_state::Transform{
        at.x, at.y, at.z, 0, std::sin(yaw / 2), 0, std::cos(yaw / 2), 1, 1, 1};
}

// The direction a player aims along, from its input's yaw and pitch.
inline Point aim_direction(const protocol::ClientInput& input) {
    return {std::sin(input.aim_yaw) * std::cos(input.aim_pitch), std::sin(input.aim_pitch),
            std::cos(input.aim_yaw) * std::cos(input.aim_pitch)};
}

}  // namespace devserver
