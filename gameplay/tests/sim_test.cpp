/*
 * Drives the show simulator through a small artificial course and a probe show, checking setup,
 * body physics and whole runs. Course turns bits of the seed into a ledge height, a jump request,
 * a freeze or a flood of effects, so a test picks its situation by picking a seed. standing()
 * steps a course sim until its body rests on the floor; a physics test then steers, pushes or
 * lifts that body and reads it back after further steps of 50 ms. Steering comes from a policy, a
 * callback that is handed a player's id.
 */
#include "kovali/gameplay/show/sim.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/probe_game.hpp"

namespace kovali_gameplay::show::sim {
namespace {

// A test course: a wide floor with its top at 0, a ledge east of the start whose height in
// centimetres is the seed's low byte, and a wall west of it. Its guide asks for a jump when the
// seed's bit 8 is set, and it freezes player 1 for a second when bit 9 is set. With bit 10 set
// every tick asks for 100 effects, more than one tick may queue.
struct Course {
    std::uint64_t seed;

    static Course make(std::uint64_t seed) { return Course{seed}; }
    // Seed 40 gives 0.4 m and seed 50 gives 0.5 m. A seed with a zero low byte, such as 0x100,
    // leaves the ledge level with the floor.
    float ledge() const { return static_cast<float>(seed & 0xff) / 100.0f; }

    Stage stage() const { return Stage{20.0f, -10.0f, false, false, false, false, false}; }
    Vec3 spawn(std::uint64_t) const { return {}; }
    void start(World& w) {
        if (seed & 0x200)
            w.freeze(1, 1000);
    }
    void tick(World& w) {
        if (seed & 0x400) {
            // The index goes in as the effect's colour, which lets the last test tell which of the
            // 100 requests survived.
            for (std::uint32_t i = 0; i < 100; ++i)
                w.fx(FxKind::zap, {}, 1.0f, i);
        }
    }
    void scene(std::uint64_t, std::optional<std::uint32_t>, Scene& props) const {
        props.platform(1, {0.0f, 0.0f, 0.0f}, 20.0f, 20.0f, 1.0f);
        // The point is the centre of the top face, so the ledge's top lies at y = ledge().
        props.platform(2, {5.0f, ledge(), 0.0f}, 1.0f, 1.0f, ledge());
        props.wall(3, -5.0f, 0.0f, 0.0f, 0.5f, 5.0f, 3.0f);
    }
    // The goal is the pawn's own position, so following this guide causes no sideways movement and
    // leaves the jump flag as its one effect.
    Guide hint(std::uint64_t, const Pawn& p, std::span<const Pawn>) const {
        return {p.pos, (seed & 0x100) != 0};
    }
    std::string banner(std::uint64_t) const { return "course"; }
};

}  // namespace
}  // namespace kovali_gameplay::show::sim

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::sim::Course> {
    static constexpr std::string_view name = "Course";
    // The seed is the course's whole state; the rest is computed from it.
    static constexpr auto fields =
        std::make_tuple(field("seed", &kovali_gameplay::show::sim::Course::seed));
};

namespace kovali_gameplay::show::sim {
namespace {

// Puts Course in the Vertigo slot on top of the regular games. The static is built on the first
// call and lives to the end of the program, so the returned reference stays valid. Rules that hang
// on the kind, such as the show's duration, are still Vertigo's.
const games::Registry& course_registry() {
    static const games::Registry registry =
        games::registry().with(Kind::Vertigo, games::entry<Course>());
    return registry;
}

const Policy kHold = [](std::uint32_t) { return Steer::Hold(); };
const Policy kAuto = [](std::uint32_t) { return Steer::Auto(); };

Policy move(float x, float z) {
    return [x, z](std::uint32_t) { return Steer::Move(x, z); };
}

// A course body standing still on the floor at (x, z).
Sim standing(std::uint64_t seed, float x, float z) {
    // Gravity adds 0.4905 m/s per step, so three steps are enough for the 0.05 m drop.
    Sim sim(Kind::Vertigo, seed, 1, course_registry());
    for (int i = 0; i < 3; ++i)
        sim.step(kHold);  // drops the 0.05 m onto the floor
    Body& b = sim.body(1);
    // EXPECT is needed here, since the ASSERT macros return without a value and do not compile in
    // a function that returns a Sim.
    EXPECT_TRUE(b.grounded);
    EXPECT_EQ(b.pos.y, 0.0f);
    // The body keeps its grounded flag while it is moved. The height is set to the floor even at
    // the ledge, so a test that starts over the ledge must set y itself.
    b.pos = {x, 0.0f, z};
    return sim;
}

TEST(SimSetup, BodiesStartAtTheirSpawnPoints) {
    Sim sim(Kind::MeteorStorm, 5, 4, testing::probe_registry());
    EXPECT_EQ(sim.t, 0u);
    EXPECT_EQ(sim.origin, (Vec3{100.0f, 60.0f, -40.0f}));
    ASSERT_EQ(sim.bodies.size(), 4u);
    for (std::uint32_t id = 1; id <= 4; ++id) {
        const Body& b = sim.body(id);
        const Vec3 p = *sim.session.spawn_point(id);
        // Spawn points are in world coordinates. A body's position is relative to the origin and a
        // further 0.85 m lower.
        EXPECT_EQ(b.pos, (Vec3{p.x - 100.0f, p.y - 60.0f - 0.85f, p.z + 40.0f}));
        // The tolerance covers the rounding left by subtracting heights of about 60 m in floats.
        EXPECT_NEAR(b.pos.y, 0.1f + 0.05f, 1e-4f);
        EXPECT_FALSE(b.grounded);
        EXPECT_EQ(b.vy, 0.0f);
    }
    const auto& live = *sim.session.live;
    EXPECT_EQ(live.ground, 1.0f);
    ASSERT_EQ(live.sites.size(), 96u);
    // Compares neighbours by squared horizontal distance, which orders them as the distance itself
    // would. Sites run from the nearest outwards and ties are allowed.
    for (std::size_t i = 1; i < live.sites.size(); ++i) {
        const auto d = [](Vec3 s) { return s.x * s.x + s.z * s.z; };
        EXPECT_LE(d(live.sites[i - 1]), d(live.sites[i]));
        EXPECT_EQ(live.sites[i].y, 0.0f);
    }
    EXPECT_EQ(sim.playing(), 4u);
    EXPECT_EQ(sim.pawn(3).id, 3u);
}

TEST(SimSetup, AHostsOwnIdsArePlayedInTheirOrder) {
    // The ids are neither sorted nor consecutive, so sorting them or numbering players from 1
    // would show up below.
    const std::vector<std::uint32_t> ids{7, 2, 40};
    Sim sim(Kind::MeteorStorm, 5, ids, testing::probe_registry());
    ASSERT_EQ(sim.bodies.size(), 3u);
    const auto& pawns = sim.session.live->pawns;
    ASSERT_EQ(pawns.size(), 3u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(sim.bodies[i].id, ids[i]);
        EXPECT_EQ(pawns[i].id, ids[i]) << "enrolled in the order given";
        const Vec3 p = *sim.session.spawn_point(ids[i]);
        EXPECT_EQ(sim.body(ids[i]).pos, (Vec3{p.x - 100.0f, p.y - 60.0f - 0.85f, p.z + 40.0f}));
    }
    EXPECT_EQ(sim.playing(), 3u);
}

TEST(SimSetupDeath, BrokenSetupsStop) {
    EXPECT_NO_FATAL_FAILURE(Sim(Kind::CheckpointSprint, 1, 0));
    // A death test runs its statement in a child process, so the sim declared below is unchanged
    // by each of the calls that stop.
    EXPECT_DEATH(Sim(Kind::CheckpointSprint, 1, 1), "show game");
    EXPECT_DEATH(Sim(Kind::MeteorStorm, 1, 17, testing::probe_registry()),
                 "assertion failed: session\\.enrol\\(id\\)");
    Sim sim(Kind::MeteorStorm, 1, 2, testing::probe_registry());
    EXPECT_DEATH(sim.body(3), "no body");
    EXPECT_DEATH(sim.pawn(3), "no pawn");
    // A push for an id without a body is not noticed when it is queued, but when the step applies
    // it.
    sim.session.live->cmds.push = {{9, {1, 0, 0}}};
    EXPECT_DEATH(sim.step(kHold), "no body");
}

TEST(SimPhysics, JumpRisesHalfAMetreInItsStep) {
    Sim sim = standing(0x100, 0.0f, 3.0f);
    sim.step(kAuto);
    const Body& b = sim.body(1);
    // The step that starts the jump takes no gravity off: 10 m/s for 0.05 s gives the 0.5 m. The
    // next step is the first to subtract 9.81 × 0.05 = 0.4905.
    EXPECT_EQ(b.vy, 10.0f);
    EXPECT_FLOAT_EQ(b.pos.y, 0.5f);
    EXPECT_FALSE(b.grounded);
    sim.step(kHold);
    EXPECT_FLOAT_EQ(b.vy, 10.0f - 0.4905f);
}

TEST(SimPhysics, StandingStillStaysGrounded) {
    Sim sim = standing(0, 0.0f, 3.0f);
    for (int i = 0; i < 5; ++i) {
        sim.step(kHold);
        EXPECT_TRUE(sim.body(1).grounded);
        EXPECT_EQ(sim.body(1).pos.y, 0.0f);
        EXPECT_EQ(sim.body(1).vy, 0.0f);
    }
    sim.step(kAuto);  // the guide's goal is where the body stands: no move
    EXPECT_EQ(sim.body(1).pos.x, 0.0f);
}

TEST(SimPhysics, LedgeOf40cmIsSteppedOnto) {
    Sim sim = standing(40, 3.5f, 0.0f);
    sim.step(move(1.0f, 0.0f));
    const Body& b = sim.body(1);
    // One step of full steering covers 0.6 m, from 3.5 to 4.1, and the body is raised to the
    // ledge's top in the same step.
    EXPECT_FLOAT_EQ(b.pos.x, 4.1f);
    EXPECT_FLOAT_EQ(b.pos.y, 0.4f);
    EXPECT_TRUE(b.grounded);
}

TEST(SimPhysics, LedgeOf50cmBlocks) {
    Sim sim = standing(50, 3.5f, 0.0f);
    sim.step(move(1.0f, 0.0f));
    const Body& b = sim.body(1);
    // A blocked move is dropped whole rather than shortened, so x is exactly the starting value.
    // Together with the 40 cm case this puts the step limit somewhere from 0.4 m up to 0.5 m.
    EXPECT_EQ(b.pos.x, 3.5f);
    EXPECT_EQ(b.pos.y, 0.0f);
}

TEST(SimPhysics, FallingBodyLandsOnALedgeWithinAStep) {
    Sim sim = standing(40, 5.0f, 0.0f);
    Body& b = sim.body(1);
    // The gap is 0.02 m, while the 0.4905 m/s gained in one step covers about 0.025 m in 50 ms.
    b.pos.y = 0.42f;
    b.grounded = false;
    sim.step(kHold);
    EXPECT_TRUE(b.grounded);
    EXPECT_FLOAT_EQ(b.pos.y, 0.4f);
}

TEST(SimPhysics, WallSlide) {
    Sim sim = standing(0, -4.2f, 0.0f);
    // The axes are resolved separately and the diagonal is not scaled down: z still gets the full
    // 0.6 m of a straight step.
    sim.step(move(-1.0f, 1.0f));
    const Body& b = sim.body(1);
    EXPECT_EQ(b.pos.x, -4.2f) << "the wall blocks x";
    EXPECT_FLOAT_EQ(b.pos.z, 0.6f) << "z still moves";
}

TEST(SimPhysics, PushLiftsAndDecays) {
    Sim sim = standing(0, 0.0f, 3.0f);
    sim.session.live->cmds.push = {{1, {5.0f, 8.0f, 0.0f}}};
    sim.step(kHold);
    Body& b = sim.body(1);
    // A push takes effect after the step's movement. It sets the speeds and lifts the body by a
    // fixed 0.05 m to clear the floor; moving at 8 m/s would already have given 0.4 m.
    EXPECT_EQ(b.vx, 5.0f);
    EXPECT_EQ(b.vy, 8.0f);
    EXPECT_FLOAT_EQ(b.pos.y, 0.05f);
    EXPECT_FALSE(b.grounded);
    EXPECT_TRUE(sim.session.live->cmds.push.empty());
    float vx = 5.0f;
    float x = 0.0f;
    for (int i = 0; i < 4; ++i) {
        sim.step(kHold);
        // Position advances with the old speed before the speed decays, so the first step gives 5
        // × 0.05 = 0.25 m. Decaying first would give 0.20625 m.
        x += vx * 0.05f;
        vx *= 0.825f;
        EXPECT_FLOAT_EQ(b.pos.x, x);
        EXPECT_FLOAT_EQ(b.vx, vx);
    }
}

TEST(SimPhysics, FrozenPlayerIgnoresThePolicyButFalls) {
    Sim sim(Kind::Vertigo, 0x200, 1, course_registry());
    sim.step(kHold);  // the course freezes player 1 when it starts
    ASSERT_TRUE(sim.session.is_frozen(1));
    Body& b = sim.body(1);
    // High above the floor and away from the ledge, so one step of falling cannot end in a
    // landing.
    b.pos = {0.0f, 2.0f, 3.0f};
    b.grounded = false;
    int asked = 0;
    sim.step([&](std::uint32_t) {
        ++asked;
        return Steer::Move(1.0f, 0.0f);
    });
    // The policy is not even called for a frozen player, rather than called and ignored.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(b.pos.x, 0.0f);
    EXPECT_LT(b.pos.y, 2.0f);
}

TEST(SimRun, ProbeShowRunsToItsEnd) {
    Sim sim(Kind::MeteorStorm, 21, 6, testing::probe_registry());
    sim.run(kAuto);
    EXPECT_EQ(sim.t, sim.session.elapsed);
    const bool over = sim.playing() == 0;
    EXPECT_TRUE(over || sim.t >= Kind(Kind::MeteorStorm).spec().duration_ms + 1000);
    EXPECT_EQ(sim.playing(), 0u) << "the show ends every player";
    EXPECT_EQ(sim.events.size(), 6u) << "one end per player";
    const std::uint64_t t = sim.t;
    sim.run(kAuto);
    EXPECT_EQ(sim.t, t) << "a finished show is not stepped again";
}

TEST(SimRun, SameSeedSameEnd) {
    Sim a(Kind::MeteorStorm, 77, 8, testing::probe_registry());
    Sim b(Kind::MeteorStorm, 77, 8, testing::probe_registry());
    a.run(kAuto);
    b.run(kAuto);
    // Comparing the end time, events, bodies and pawns catches a difference that leaves the winner
    // unchanged but moves a body slightly.
    EXPECT_EQ(a.t, b.t);
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.bodies, b.bodies);
    for (std::uint32_t id = 1; id <= 8; ++id)
        EXPECT_EQ(a.pawn(id), b.pawn(id));
}

TEST(SimRun, TimesOutWhenNobodyLeaves) {
    // With seed 0 the course neither freezes, jumps nor queues effects, and nothing in it puts a
    // player out, so the clock is what ends the show.
    Sim sim(Kind::Vertigo, 0, 2, course_registry());
    sim.run(kHold);
    EXPECT_EQ(sim.t, Kind(Kind::Vertigo).spec().duration_ms);
    EXPECT_EQ(sim.playing(), 0u) << "time expired for both";
    ASSERT_EQ(sim.events.size(), 2u);
    EXPECT_EQ(std::get<Eliminated>(sim.events[0]).reason, "TIME_EXPIRED");
}

TEST(SimRun, ATickQueuesAtMostSixtyFourEffects) {
    Sim sim(Kind::Vertigo, 0x400, 1, course_registry());
    sim.step(kHold);
    // Of the 100 asked for, the tick queues the first 64; the runner keeps the newest 48 of them.
    const std::vector<Fx>& fx = sim.session.live->fx;
    ASSERT_EQ(fx.size(), Live::kMaxFx);
    // Colours are the request indices 0 to 99. The queue keeps 0 to 63, and the newest 48 of those
    // are 16 to 63.
    EXPECT_EQ(fx.front().color, Cmds::kMaxFx - Live::kMaxFx);
    EXPECT_EQ(fx.back().color, Cmds::kMaxFx - 1);
    for (const Fx& f : fx)
        EXPECT_EQ(f.t, sim.t);
}

}  // namespace
}  // namespace kovali_gameplay::show::sim
