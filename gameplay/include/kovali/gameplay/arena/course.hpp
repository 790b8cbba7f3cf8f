// The course of an arena kind: the object builder, the layout of every kind at the session's
// current time, and the lookup of an object by id. The tick tests players against the same list
// that the view sends to the clients.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/arena.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::arena {

// One course object: the offset's x and z are taken from the session's origin, its y is an
// absolute height; yaw 0, active, emissive 0.15 when solid and 1.0 otherwise, and the role with
// every "_" turned into a space as the label.
ArenaObject obj(const Session& session, std::string id, std::string_view shape, Vec3 offset,
                Vec3 half, std::string_view role, bool solid, std::uint32_t color);

// The objects of the session's arena kind at its elapsed time, in course order, then the bonus
// orbs; only the orbs (none) for a kind outside the arena kinds. A pure function of the session
// and the state.
std::vector<ArenaObject> layout(const Session& session, const ArenaState& state);

// The first object with this id. An id that the course does not carry is a broken contract
// between the layouts and the rules: it stops the program with "arena object contract".
const ArenaObject& find(const std::vector<ArenaObject>& objects, std::string_view id);

}  // namespace kovali_gameplay::arena
