// The per-kind arena rules the built-in table installs in its slots, and the small helpers they
// share: the climbs and crossings, the timed hazards, and the touch, hold and carry games.
#pragma once

#include <cstdint>
#include <string_view>

#include "kovali/gameplay/arena.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/session.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::arena::kinds {

// Where a player stands on top of an object: 0.85 m above its top face.
inline Vec3 standing(const ArenaObject& o) {
    return {o.center.x, o.center.y + o.half.y + 0.85f, o.center.z};
}

// Ends the contestant's play with a finish and its final score.
void finish(Contestant& contestant, std::int64_t score, Frame& frame);

// A fall or violation with the kind's recovery allowance.
void fall(Frame& frame, Turn& turn, std::string_view reason);

// Eliminates the contestant at once with the reason.
void out(Frame& frame, Turn& turn, std::string_view reason);

// Climbs and crossings.
void steps(Frame& frame, Turn& turn);  // Skyline Obby, Rising Tide, Vanishing Steps
void roofs(Frame& frame, Turn& turn);
void glass(Frame& frame, Turn& turn);
void rings(Frame& frame, Turn& turn);
void maze(Frame& frame, Turn& turn);

// Timed hazards.
void press_button(Frame& frame);
void button_lanes(Frame& frame, Turn& turn);
void lasers(Frame& frame, Turn& turn);
void aim_meteor(Frame& frame);
void meteors(Frame& frame, Turn& turn);
void red_light(Frame& frame, Turn& turn);
void sweeper(Frame& frame, Turn& turn);

// Touch, hold and carry.
void hold_item(Frame& frame);  // Neon Tag, Crown Chase, Hot Potato
void relic(Frame& frame, Turn& turn);
void lanterns(Frame& frame, Turn& turn);
void tag_practice(Frame& frame, Turn& turn);
void crown(Frame& frame, Turn& turn);
void charge(Frame& frame, Turn& turn);
void courier(Frame& frame, Turn& turn);
void king(Frame& frame, Turn& turn);
void beacons(Frame& frame, Turn& turn);

}  // namespace kovali_gameplay::arena::kinds
