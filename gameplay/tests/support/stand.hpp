// A hand-built show world for the game tests: pawns placed where a case needs them, and the
// queues a tick fills.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "kovali/gameplay/show/world.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::testing {

struct Stand {
    std::vector<Pawn> pawns;
    Cmds cmds;

    // Adds a pawn in play and present at the position, with ids from 1 in join order.
    Pawn& add(Vec3 pos, Vec3 vel = {}) {
        Pawn p;
        p.id = static_cast<std::uint32_t>(pawns.size() + 1);
        p.pos = pos;
        p.vel = vel;
        p.present = true;
        p.team = static_cast<std::uint8_t>(pawns.size() & 1);
        pawns.push_back(p);
        return pawns.back();
    }

    World at(std::uint64_t t, std::uint64_t dt, std::uint64_t duration) {
        return World({}, t, dt, 0, duration, pawns, cmds, Stage{30.0f, -10.0f});
    }

    // The reason of the pawn's elimination among the queued events, or empty.
    std::string_view eliminated(std::uint32_t id) const {
        for (const Event& e : cmds.events) {
            if (const auto* x = std::get_if<Eliminated>(&e); x && x->id == id)
                return x->reason;
        }
        return {};
    }

    // The impulses queued for the pawn, in order.
    std::vector<Vec3> pushes(std::uint32_t id) const {
        std::vector<Vec3> out;
        for (const auto& [who, v] : cmds.push) {
            if (who == id)
                out.push_back(v);
        }
        return out;
    }
};

}  // namespace kovali_gameplay::testing
