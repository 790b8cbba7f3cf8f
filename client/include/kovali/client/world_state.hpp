#pragma once
// What the game knows of its connection to the world, written only by `world::receive`. The
// mirror of the world's entities joins this record with the world's replication.

#include <cstdint>
#include <optional>

#include "kovali/client/arcade.hpp"
#include "kovali/client/mission_state.hpp"

namespace kovali {

// Resource, one per game process; starts empty.
struct WorldState {
    // Set by the first world update after the server acknowledged the connection and the local
    // player id is known; cleared by a new acknowledgement and by a disconnect.
    bool in_world = false;
    std::uint64_t update_counter = 0;              // one per received world update
    std::uint64_t server_tick = 0;                 // of the last world update
    std::optional<std::uint32_t> local_player_id;  // from the connection acknowledgement
    ArcadeState arcade;                            // the mirrored city game round
    MissionState missions;                         // the mirrored mission feed
};

}  // namespace kovali
