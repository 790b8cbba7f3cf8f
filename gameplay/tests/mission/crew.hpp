// A hand-built tick for mission rules tests: pawns in play and present at given positions, and
// the world of one tick over them.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::mission::testing {

struct Crew {
    std::vector<Pawn> pawns;
    Cmds cmds;

    explicit Crew(std::vector<std::pair<std::uint32_t, Vec3>> at) {
        for (const auto& [id, pos] : at) {
            Pawn p;
            p.id = id;
            p.pos = pos;
            p.present = true;
            pawns.push_back(p);
        }
    }

    Pawn& pawn(std::uint32_t id) {
        for (Pawn& p : pawns) {
            if (p.id == id)
                return p;
        }
        return pawns.front();
    }

    // A fresh tick at show time t: the queues of the last one are dropped.
    World at(std::uint64_t t, std::uint64_t duration, std::uint64_t dt = 50) {
        cmds = Cmds{};
        return World({}, t, dt, 1, duration, pawns, cmds, Stage{});
    }

    // Runs one tick of a mission's rules at show time t.
    template <class State>
    void tick(State& state, std::uint64_t t, std::uint64_t duration, std::uint64_t dt = 50) {
        World w = at(t, duration, dt);
        state.tick(w);
    }

    bool eliminated(std::uint32_t id, std::string_view reason) const {
        for (const Event& e : cmds.events) {
            const auto* out = std::get_if<Eliminated>(&e);
            if (out && out->id == id && out->reason == reason)
                return true;
        }
        return false;
    }
    bool finished(std::uint32_t id) const {
        for (const Event& e : cmds.events) {
            const auto* f = std::get_if<Finished>(&e);
            if (f && f->id == id)
                return true;
        }
        return false;
    }
    bool pushed(std::uint32_t id) const {
        for (const auto& [who, v] : cmds.push) {
            if (who == id)
                return true;
        }
        return false;
    }
};

}  // namespace kovali_gameplay::mission::testing
