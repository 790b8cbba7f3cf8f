#pragma once
// The city games as other features read them: the mirrored round and the games panel.

#include <cstdint>
#include <optional>
#include <string>

namespace kovali {

// One mirrored city game round.
struct ArcadeRound {
    // 0 idle, 1 announced, 2 enrolment, 3 countdown, 4 active, 5 resolution, 6 results,
    // 7 reset, 8 cancelled.
    std::uint8_t phase = 0;
    std::string game_id;  // the catalogue id of the round's kind; empty when none
};

// Held inside WorldState; starts with no round.
struct ArcadeState {
    std::optional<ArcadeRound> round{};
    // The local player joined the current round; cleared with the round and on disconnect.
    bool joined = false;
};

// Resource of the city games panel.
struct GamesUi {
    bool open = false;
};

}  // namespace kovali
