// The arena tick and what every arena kind's rules share: the seeded mix, the arena box, the
// start spot, the recovery limit, the time credit, the players in play, fall recovery and the
// step counter.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kovali/gameplay/arena.hpp"
#include "kovali/gameplay/session.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay {

// The arena rules' seeded picks: the full SplitMix64 finaliser, applied directly to the seed
// combined with a salt and an index (no golden-ratio step).
constexpr std::uint64_t mix64(std::uint64_t x) {
    return mix(x);
}

namespace arena {

// Squared horizontal distance.
constexpr float dxz2(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Whether a world position lies inside the playable box around the session's origin: x within
// 6.8 m, z from 43.5 m down the course to 4.8 m behind the start, and an absolute height from
// 0.25 to 17 m.
bool in_box(const Session& session, Vec3 p);

// Where a player without a checkpoint starts and respawns: four lanes beside the origin.
Vec3 start_spot(const Session& session, std::uint32_t id);

// The falls and violations a player may make in the kind: 20 in Skyline Obby, 3 elsewhere.
std::uint32_t recovery_limit(Kind kind);

// Holding, control or survival time earned in a tick: at most 250 ms, and none for a tick
// longer than a second or a player without a position at the previous tick.
constexpr std::uint64_t time_credit(std::uint64_t dt, bool had_last_pos) {
    if (!had_last_pos || dt > 1000)
        return 0;
    return dt < 250 ? dt : 250;
}

// The ids, ascending, of the contestants in play whose position is inside the arena box.
std::vector<std::uint32_t> live(const Session& session);

// A fall or a rule violation: a respawn at the last checkpoint (or the start spot) while the
// allowance lasts, an elimination with the reason once it is used up. A player already waiting
// for a respawn cannot fall again.
void recover(Session& session, ArenaState& state, std::uint32_t id, Contestant& contestant,
             std::string_view reason, std::uint32_t allowance, std::vector<Event>& events);

// One step further; the kind's total finishes the contestant with 20 points a step.
void step(Contestant& contestant, std::uint32_t total, std::vector<Event>& events);

// One tick of an arena session, after the session clock and positions were updated: time-out,
// the kind's hooks, the course, respawn waits, the arena box, bonus orbs, the kind's rule for
// every contestant in play, the end-of-tick steps and the finish bonus. Gives the events.
std::vector<Event> tick(Session& session, std::uint64_t dt);

}  // namespace arena
}  // namespace kovali_gameplay
