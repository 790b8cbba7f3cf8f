#pragma once
// The arena round as the games panel reads it: the arena view while its gate is open and the
// local player's one-line objective. The arena's course and badges on screen build on it.

#include <cstddef>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/games/arcade_state.hpp"
#include "kovali/world/world.hpp"

namespace kovali::arena_visuals {

using kovali_gameplay::ArenaAgent;
using kovali_gameplay::ArenaView;

inline constexpr std::size_t max_agents = 64;

// The arena view while the gate is open: a game view with an arena view, the world ready and the
// round announced to its results (phases 1 to 6); else null.
const ArenaView* open_view(const WorldState& world, const ArcadeState& arcade);

// The local player's arena objective in one line, or none outside a joined arena round. Pure.
std::optional<std::string> objective_guidance(const WorldState& world, const ArcadeState& arcade,
                                              std::optional<glm::vec3> position);

}  // namespace kovali::arena_visuals
