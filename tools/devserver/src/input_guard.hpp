#pragma once

// The gate a client's movement input passes before the session, the street, the city games and
// the missions host read it: a value that is not finite or lies outside what a game sends counts
// as zero, so no client moves faster than the rules allow or feeds NaN into a simulation.

#include <cstdint>
#include <string>

#include "kovali/protocol/velthorium.hpp"

namespace devserver {

// The input with every movement value out of range set to zero, and the names of the values
// that were ("move", "vehicle", "aim"), separated by commas; empty when all were in range.
struct GuardedInput {
    protocol::ClientInput input;
    std::string refused;
};
GuardedInput guard_input(const protocol::ClientInput& input);

// One session's gate: the first refused input of the session is logged as
// "INPUT_REFUSED player=<id> fields=<names>", later ones silently.
class InputGuard {
  public:
    explicit InputGuard(std::uint32_t player_id) : player_id_(player_id) {}
    protocol::ClientInput admit(const protocol::ClientInput& input);

  private:
    std::uint32_t player_id_;
    bool logged_ = false;
};

}  // namespace devserver
