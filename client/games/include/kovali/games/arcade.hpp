#pragma once
// The city games as other features read them: the round mirror (`ArcadeState`, a resource the
// games' plugin inserts and fills from the world's messages), the invitation and code models,
// and the games panel's resource.

#include <cstdint>
#include <optional>
#include <string>

#include "kovali/games/arcade_state.hpp"
#include "kovali/games/game_invitation.hpp"
#include "kovali/world/world.hpp"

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
    // A city install's reset wiped a mirror that already knew its player (the new session's
    // first world update came in before the install was seen), and with it perhaps the wallet
    // the server told unasked: the wallet is asked for once the mirror knows its player again,
    // unless it came in by then, and again while a request goes unanswered (a slow frame may
    // let the reply come after the request was given up), `wallet_reload_asks` times at most.
    bool reload_wallet = false;
    std::uint32_t wallet_asks = 0;  // the requests of the current reload
};

inline constexpr std::uint32_t wallet_reload_asks = 3;

// Resource the homes insert: the homes' replies and the games mirror share the confirmed
// wallet, so the homes' intake applies the games' messages itself, in one pass with its own in
// the order they came, and the games' intake stands aside.
struct ArcadeFedByHomes {};

namespace arcade {

// Applies one of the world's messages to the games mirror; those that are not the games' change
// nothing.
void apply(ArcadeState& arcade, const world::MirrorEvent& event, double now);

}  // namespace arcade

}  // namespace kovali
