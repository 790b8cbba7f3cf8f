#pragma once
// The city games as other features read them: the round mirror (`ArcadeState`, held in
// `WorldState`), the invitation and code models, and the games panel's resource.

#include <cstdint>
#include <optional>
#include <string>

#include "kovali/games/arcade_state.hpp"
#include "kovali/games/game_invitation.hpp"

namespace kovali {

// Resource of the city games' input side.
struct GamesUi {
    // The games panel is open; also opened by the HUD's games control and the diagnostic panel
    // option, closed by the one-panel rule.
    bool open = false;
    std::optional<std::uint64_t> city_generation{};  // the city install seen last frame
    Invitation invitation{};
    PuzzleInput puzzle{};
    std::string round_id{};  // the round the panel's inputs belong to
    std::uint64_t request_counter = 0;
    bool blocked = false;     // the keyboard is not the games' this frame
    bool was_joined = false;  // `ArcadeState::joined` as of the previous frame
};

}  // namespace kovali
