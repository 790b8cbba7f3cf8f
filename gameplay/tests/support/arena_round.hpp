// A driver for scripted arena rounds on the built-in rules: one session at a fixed origin,
// ticks to absolute times with chosen reported positions, and positions given as offsets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/session.hpp"
#include "session_driver.hpp"

namespace kovali_gameplay::testing {

class ArenaRound {
  public:
    static constexpr Vec3 kOrigin{10.0f, 5.0f, -20.0f};

    explicit ArenaRound(Kind kind, std::uint64_t seed = 7) : session(kind, "test", kOrigin, seed) {}

    ArenaRound& with(std::initializer_list<std::uint32_t> ids) {
        for (std::uint32_t id : ids)
            session.enrol(id);
        return *this;
    }

    // Ticks to the absolute time `t` with these reports.
    std::vector<Event> at(std::uint64_t t, const Positions& reports) {
        return session.tick(t - session.elapsed, reports);
    }

    // A world position from an x and z offset; the height is absolute.
    static Vec3 spot(float x, float y, float z) { return {kOrigin.x + x, y, kOrigin.z + z}; }

    Contestant& contestant(std::uint32_t id) { return session.contestants.at(id); }
    Progress& progress(std::uint32_t id) { return contestant(id).progress; }
    arena::Player& player(std::uint32_t id) { return session.arena.players[id]; }
    ArenaState& state() { return session.arena; }

    Session session;
};

}  // namespace kovali_gameplay::testing
