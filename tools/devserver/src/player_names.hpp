#pragma once

// The names players go by in the world: the first player is "Player", every later one "Player"
// and its id, so that two players in one round or one chat can be told apart.

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace devserver {

inline std::string player_name(std::uint32_t id) {
    return id == 1 ? std::string("Player") : fmt::format("Player {}", id);
}

}  // namespace devserver
