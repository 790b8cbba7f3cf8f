// Fixed routes and points of the arena courses: where the bonus orbs float, the waypoints through
// the maze and along the courier route, and the next point on the way around a solid wall. All
// positions are world positions (the origin's x and z added, heights absolute).
#pragma once

#include <string>
#include <vector>

#include "kovali/gameplay/arena.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::arena {

// One bonus orb: "lantern-" + the row's letter + the index, and where it floats.
struct OrbSpot {
    std::string id;
    Vec3 pos;
    friend bool operator==(const OrbSpot&, const OrbSpot&) = default;
};

// The bonus orbs of the session's kind in course order; none for kinds without orbs.
std::vector<OrbSpot> orb_spots(const Session& session);

// The eleven maze waypoints; the last is the exit.
std::vector<Vec3> maze_path(const Session& session);

// The ten courier waypoints: 0 the crystal, 5 the deposit, out through the wall gaps and back.
std::vector<Vec3> courier_path(const Session& session);

// The point to head for next from `from` towards `to`: `to` itself unless a solid wall lies
// between them along z, else a point in line with the wall's gap, before or beyond the wall.
Vec3 nav_walls(const Session& session, Vec3 from, Vec3 to, const std::vector<ArenaObject>& objects);

}  // namespace kovali_gameplay::arena
