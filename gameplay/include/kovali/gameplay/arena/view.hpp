// What every client is sent of a running arena game: the progress copies with the kind's target
// and the bonus-orb hints, the course, one guidance entry per player still in play, and the
// kind's banner. Pure functions of the session and its arena state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovali/gameplay/arena.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/kind.hpp"

namespace kovali_gameplay::arena {

// The count each progress copy shows progress against: the kind's goal; 1 outside the arena.
std::uint32_t target(Kind kind);

// The held item's holder as the guidance and the tag banner see it: the state's holder, or in
// Neon Tag and Hot Potato without one the first unfinished contestant.
std::optional<std::uint32_t> fallback_holder(const Session& session);

// What one view's guidance entries share, fixed once per view.
struct Guidance {
    std::optional<std::uint32_t> holder;  // the fallback holder
    std::vector<std::uint32_t> live;
    std::vector<ArenaObject> objects;
};

Guidance guidance(const Session& session);

// The guidance entry of one unfinished contestant: role, carried item, next goal (always set)
// and the jump cue.
ArenaAgent agent(const Session& session, std::uint32_t id, const Guidance& guidance);

// The status line of the kind now.
std::string banner(const Session& session, std::optional<std::uint32_t> holder);

// The arena game view, built on the session's kind-independent view.
GameView view(const Session& session, GameView base);

}  // namespace kovali_gameplay::arena
