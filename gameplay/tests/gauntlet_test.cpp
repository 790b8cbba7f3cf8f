#include "kovali/gameplay/show/gauntlet.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "kovali/gameplay/show/sim.hpp"

namespace kovali_gameplay::show::gauntlet {
namespace {

TEST(GauntletSim, Probe) {
    sim::Sim s(Kind::Gauntlet, 1, 1);
    const sim::Policy autop = [](std::uint32_t) { return sim::Steer::Auto(); };
    int n = 0;
    while (s.t < 111000 && s.playing() > 0) {
        s.step(autop);
        if (++n % 10 == 0) {
            const Pawn p = s.pawn(1);
            const auto& b = s.body(1);
            fmt::print("t {} body {} {} {} pawn {} {} {} out {} step {} hint {}\n", s.t, b.pos.x, b.pos.y, b.pos.z, p.pos.x, p.pos.y, p.pos.z, p.out, p.step, p.hint);
        }
    }
    for (const Event& e : s.events) {
        if (const auto* f = std::get_if<Finished>(&e)) fmt::print("finished {} {}\n", f->id, f->score);
        else fmt::print("elim {} {}\n", std::get<Eliminated>(e).id, std::get<Eliminated>(e).reason);
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::gauntlet
