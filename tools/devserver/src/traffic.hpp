#pragma once

// The devserver's street life: one car driven round a loop near the spawn and one air taxi
// parked beside it, with the landing pads the taxi can fly to.

#include <cstdint>
#include <vector>

#include "kovali/protocol/velthorium.hpp"

namespace devserver {

inline constexpr std::uint32_t kTrafficCarId = 3'000'000;
inline constexpr std::uint32_t kTrafficTaxiId = 3'500'000;
// The car's loop: a circle of this radius around (0, kTrafficCentreZ), driven at this speed.
inline constexpr float kTrafficRadius = 14.0f;
inline constexpr float kTrafficCentreZ = 6.0f;
inline constexpr float kTrafficSpeed = 8.0f;

class Traffic {
  public:
    // The car `step_seconds` further along its loop, and the parked taxi.
    std::vector<protocol::EntityState> step(float step_seconds);
    // The landing pads, as the mission update for this player that lists them.
    static protocol::MissionUpdate pads(std::uint32_t player_id);

  private:
    float angle_ = 0.0f;  // radians along the loop, counter-clockwise from above
    float wheels_ = 0.0f;
};

}  // namespace devserver
