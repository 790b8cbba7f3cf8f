#pragma once
// The edge of an arena course as the client draws a course: four low glowing rails around the
// box a player must stay in, so that no one walks out of the game unawares.

#include <vector>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace devserver {

// The rails around the playable box of the arena course at `origin`.
std::vector<kovali_gameplay::ArenaObject> arena_edge(kovali_gameplay::Vec3 origin);

}  // namespace devserver
