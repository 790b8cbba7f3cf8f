// The mission harness on a small indoor test mission: bodies stand on and bump into the run's
// collision boxes, actions reach the pawns, and the run's pushes and respawns move the bodies.
#include "kovali/gameplay/mission/sim.hpp"

#include <gtest/gtest.h>

#include "kovali/gameplay/mission/kit.hpp"

namespace kovali_gameplay::mission {

// A workshop: a floor, a 1 m block east of the start, a node to hack at (0, 1.2, 8). Hacking the
// node finishes the hacker; the first tick throws player 3 up; falling below -5 respawns.
struct Workshop {
    std::vector<kit::Link> links;
    std::uint32_t ticks;

    static Workshop make(std::uint64_t) { return Workshop{}; }
    Stage stage() const { return Stage{20.0f, -10.0f, false, false, false, false, true}; }
    Vec3 spawn(std::uint64_t index) const {
        return {-2.0f * static_cast<float>(index), 0.0f, 0.0f};
    }
    void tick(World& w) {
        if (++ticks == 1)
            w.push(3, {0.0f, 8.0f, 0.0f});
        const std::vector<std::pair<std::uint32_t, Vec3>> node{{9, {0.0f, 1.2f, 8.0f}}};
        for (const auto& [id, target] : kit::hack(w, links, node, 10.0f, 200))
            w.finish(id);
        for (const auto& [id, pos] : w.bodies()) {
            if (pos.y < -5.0f)
                w.respawn(id, {-8.0f, 0.0f, 0.0f});
        }
    }
    void scene(std::uint64_t, std::optional<std::uint32_t>, Scene& props) const {
        kit::floor(props, 1, {0.0f, 0.0f, 0.0f}, 10.0f, 10.0f, 0x19d3ff);
        kit::block(props, 2, {5.0f, 1.0f, 0.0f}, 1.0f, 1.0f, 1.0f);
        kit::draw_links(props, 0x30000, links, 200);
    }
    show::Guide hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
        return {Vec3{12.0f, 0.0f, 0.0f}, false};
    }
    std::string banner(std::uint64_t) const { return "workshop"; }
};

}  // namespace kovali_gameplay::mission

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::Workshop> {
    static constexpr std::string_view name = "Workshop";
    static constexpr auto fields =
        std::make_tuple(field("links", &kovali_gameplay::mission::Workshop::links));
};

namespace kovali_gameplay::mission {
namespace {

using show::sim::Steer;

const Registry& workshop_registry() {
    static const Registry r = registry().with("drone_nest", show::games::entry<Workshop>());
    return r;
}

TEST(MissionSim, SolidsActsPushesAndRespawns) {
    Sim sim("drone_nest", 5, 3, workshop_registry());
    EXPECT_NEAR(sim.body(1).pos.y, 0.05f, 1e-5f);
    EXPECT_NEAR(sim.body(3).pos.x, -4.0f, 1e-5f);
    ASSERT_EQ(sim.solids().size(), 2u);
    EXPECT_EQ(sim.solids()[1].center, (Vec3{5.0f, 0.5f, 0.0f}));

    // Player 1 holds the hack on the node; player 2 walks east into the block; player 3 stays.
    const Sim::Policy policy = [](std::uint32_t id) {
        return id == 2 ? Steer::Move(1.0f, 0.0f) : Steer::Hold();
    };
    const Sim::Acts acts = [](std::uint32_t id) {
        Act a;
        a.hack = id == 1;
        a.aim = {0.0f, 0.0f, 1.0f};
        return a;
    };
    sim.step(policy, acts);
    EXPECT_EQ(sim.body(3).vy, 8.0f);  // the push of the first tick
    EXPECT_FALSE(sim.body(3).grounded);
    EXPECT_TRUE(sim.pawn(1).act.hack);
    EXPECT_FALSE(sim.pawn(2).act.hack);
    for (int i = 0; i < 3; ++i)
        sim.step(policy, acts);
    EXPECT_EQ(sim.pawn(1).out, 1);  // 4 ticks of 50 ms on the node
    ASSERT_EQ(sim.events.size(), 1u);
    for (int i = 0; i < 40; ++i)
        sim.step(policy, acts);
    EXPECT_LT(sim.body(2).pos.x, 3.8f);  // the block stops it
    EXPECT_GT(sim.body(2).pos.x, 3.2f);
    EXPECT_TRUE(sim.body(2).grounded);
    EXPECT_NEAR(sim.body(2).pos.y, 0.0f, 1e-5f);
    EXPECT_NEAR(sim.body(3).pos.y, 0.0f, 1e-5f);  // landed again

    // Off the floor, player 2 falls and is put back by the run's respawn order.
    sim.body(2).pos = {15.0f, 0.0f, 0.0f};
    for (int i = 0; i < 30 && sim.body(2).pos.x > 0.0f; ++i)
        sim.step(kovali_gameplay::show::sim::Policy([](std::uint32_t) { return Steer::Hold(); }));
    EXPECT_NEAR(sim.body(2).pos.x, -8.0f, 1e-5f);
    EXPECT_NEAR(sim.body(2).pos.y, 0.05f, 1e-4f);
    EXPECT_EQ(sim.playing(), 2u);
}

}  // namespace
}  // namespace kovali_gameplay::mission
