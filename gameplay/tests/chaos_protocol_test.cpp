/*
 * Pins down the chaos protocol show to the millisecond: its seeded plan of threats, the timeline
 * of single threats, the damage rule, the drawn scene, the texts and the saved form. Many tests
 * put chosen threats into one phase through with_phase, then query the state directly or let a
 * Stand supply the world for a tick and record the pushes and effects. Phases last 12000 ms from
 * 1000 on and their threats start 3000 ms in, so those of phase g start at 12000 * g + 4000. Case
 * times often sit on both sides of a limit, so a changed duration or comparison fails a case.
 */
#include "kovali/gameplay/show/chaos_protocol.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::chaos_protocol {
namespace {

using testing::Stand;

// Length in ms handed to stand.at. It ends 3000 ms after the last phase, which closes at 97000.
constexpr std::uint64_t kDuration = 100000;
constexpr std::uint8_t kNone = kNoThreat;

// A state whose phase g holds exactly the given threats and every other phase none.
State with_phase(std::uint64_t g, std::uint8_t a, std::uint8_t b = kNone) {
    State s = State::make(42);
    // Overwriting the seeded plan keeps the other threats out, so a hit, push or prop in a test
    // comes from the named one. The plan keeps kPhases entries because g indexes it unchecked on
    // the next line.
    s.plan.assign(kPhases, {kNone, kNone});
    s.plan[g] = {a, b};
    return s;
}

using testing::find;

// Draws without a viewer and without a tick, so the result depends on the state and t alone.
Scene draw(const State& s, std::uint64_t t) {
    Scene scene;
    s.scene(t, std::nullopt, scene);
    return scene;
}

// A plan opens with five single threats, no two alike, and goes on with pairs. A pair differs
// within itself and from the phase before, so no threat runs in two neighbouring phases.
TEST(ChaosPlan, InvariantsOverManySeeds) {
    for (std::uint64_t seed = 0; seed < 3000; ++seed) {
        // Unsigned arithmetic wraps, so the product spreads the 3000 seeds over the 64-bit range
        // instead of testing small numbers alone.
        const auto p = plan(seed * 0x9e3779b97f4a7c15ull + seed);
        // A wrong size has to stop the test here, since the loops below index p up to kPhases - 1.
        ASSERT_EQ(p.size(), kPhases);
        std::set<std::uint8_t> early;
        for (std::size_t g = 0; g < 5; ++g) {
            ASSERT_LT(p[g].first, kThreats);
            EXPECT_EQ(p[g].second, kNone);
            early.insert(p[g].first);
        }
        EXPECT_EQ(early.size(), 5u) << seed;
        for (std::size_t g = 5; g < kPhases; ++g) {
            const auto [a, b] = p[g];
            ASSERT_LT(a, kThreats);
            ASSERT_LT(b, kThreats);
            EXPECT_NE(a, b);
            // The first threat of a pair comes from these four; the second has no such limit.
            EXPECT_TRUE(a == 0 || a == 3 || a == 5 || a == 6) << int(a);
            // Before phase 5 stands a single threat, so one of its two entries is kNone. That
            // comparison holds trivially, as a and b were just checked to be below kThreats.
            for (std::uint8_t before : {p[g - 1].first, p[g - 1].second}) {
                EXPECT_NE(a, before) << seed << " phase " << g;
                EXPECT_NE(b, before) << seed << " phase " << g;
            }
        }
        // The same seed has to give the same plan again.
        EXPECT_EQ(plan(seed * 0x9e3779b97f4a7c15ull + seed), p);
    }
}

// A phase includes its first millisecond and excludes its end: (13000 - 1000) / 12000 = 1, while
// 12999 still gives 0. EXPECT_FALSE asks for an empty optional, which is not the same as phase 0.
TEST(ChaosPhases, Boundaries) {
    EXPECT_FALSE(phase_at(999));
    EXPECT_EQ(phase_at(1000), 0u);
    EXPECT_EQ(phase_at(12999), 0u);
    EXPECT_EQ(phase_at(13000), 1u);
    EXPECT_EQ(phase_at(96999), 7u);
    EXPECT_FALSE(phase_at(97000));
}

// The countdown rounds up to whole seconds: at 1000 there are 3000 ms left and it shows 3, at 3001
// there are 999 ms left and it still shows 1. From 4000 the number is gone.
TEST(ChaosBanner, CountsDownThenNamesTheThreats) {
    State s = with_phase(0, 0);
    // The banner names a pair in stored order, here 3 before 1. Phase 5 has its threats from 5 *
    // 12000 + 4000 = 64000, the time used below.
    s.plan[5] = {3, 1};
    struct Case {
        std::uint64_t t;
        std::string text;
    };
    for (const Case& c : {
             Case{999, "CHAOS PROTOCOL \xc2\xb7 adapt and survive"},
             Case{1000, "INCOMING 3 \xc2\xb7 METEOR STRIKE \xc2\xb7 leave the red discs"},
             Case{3001, "INCOMING 1 \xc2\xb7 METEOR STRIKE \xc2\xb7 leave the red discs"},
             Case{4000, "METEOR STRIKE \xc2\xb7 leave the red discs"},
             Case{64000,
                  "FLOOR FAILURE + LASER SWEEP \xc2\xb7 get off the amber tiles \xc2\xb7 jump red, "
                  "run the door in magenta"},
             Case{30000, "Clear \xc2\xb7 stand by"},  // a phase without threats
             Case{97000, "Clear \xc2\xb7 stand by"},
         }) {
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
    }
    // A short plan: the phases past its end have no threats.
    s.plan.resize(2);
    // 40000 lies in phase 3, as (40000 - 1000) / 12000 = 3, while the plan now has two entries.
    // The lookup has to respect the plan's size, not just the phase number.
    EXPECT_EQ(s.banner(40000), "Clear \xc2\xb7 stand by");
    EXPECT_FALSE(s.has(3, Threat::Meteors));
}

// After a counted hit a player is spared for 1200 ms. Of the 3 points the first hit at 1000 takes
// one; a hit at 2199 is ignored and one at 2200 takes the next.
TEST(ChaosIntegrity, GuardWindowAndTheLastPoint) {
    struct Case {
        std::uint64_t second;
        std::uint8_t points;
    };
    for (const Case& c : {Case{2199, 2}, Case{2200, 1}}) {
        State s = State::make(1);
        Stand stand;
        stand.add({3.0f, 0.0f, 4.0f});
        World first = stand.at(1000, 50, kDuration);
        s.hurt(first, 1, {1.0f, 2.0f, 3.0f}, "LASER");
        World second = stand.at(c.second, 50, kDuration);
        s.hurt(second, 1, {1.0f, 2.0f, 3.0f}, "LASER");
        EXPECT_EQ(s.integrity.at(1).first, c.points) << c.second;
        // A push goes out for each point lost, so 2 points left mean 1 push and 1 point left means
        // 2. An ignored hit must not push either.
        EXPECT_EQ(stand.pushes(1).size(), 3u - c.points);
        // The effect appears 1 m above the player's position, not at the push vector.
        EXPECT_EQ(stand.cmds.fx.front().pos, (Vec3{3.0f, 1.0f, 4.0f}));
    }
    State s = State::make(1);
    Stand stand;
    stand.add({});
    // The hits are exactly 1200 ms apart, so none falls into the guard time and the third takes
    // the last point. Its label becomes the reason for the elimination.
    for (std::uint64_t t : {1000u, 2200u, 3400u}) {
        World w = stand.at(t, 50, kDuration);
        s.hurt(w, 1, {1.0f, 0.0f, 0.0f}, "SHOCK RING");
    }
    EXPECT_EQ(stand.eliminated(1), "SHOCK RING");
    EXPECT_EQ(stand.pushes(1).size(), 2u);  // the third hit ends the show, no push
}

// The hint counts phases from 1, so phase 2 reads as threat 3 of 8 and sets step 3. Outside the
// phases the step falls back to 0 and the threat part is left out.
TEST(ChaosIntegrity, HintsTellPointsAndPhase) {
    State s = State::make(1);
    s.plan.assign(kPhases, {kNone, kNone});
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    // The first member holds the points left. The plan is empty of threats, so the ticks below
    // leave it at 2.
    s.integrity[1] = {2, 0};
    struct Case {
        std::uint64_t t;
        std::string hint;
        std::uint32_t step;
    };
    // Phase 2 runs from 25000 and its threats start at 28000, so 26000 reads as incoming and 28100
    // does not.
    for (const Case& c : {
             Case{500, "Integrity 2/3", 0},
             Case{26000, "Integrity 2/3 \xc2\xb7 threat 3 of 8 incoming", 3},
             Case{28100, "Integrity 2/3 \xc2\xb7 threat 3 of 8", 3},
             Case{97000, "Integrity 2/3", 0},
         }) {
        World w = stand.at(c.t, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pawns[0].hint, c.hint) << c.t;
        EXPECT_EQ(stand.pawns[0].step, c.step) << c.t;
        EXPECT_EQ(stand.pawns[0].target, 8u);
    }
}

// A volley aims 1 + bodies / 6 meteors, and meteor j goes for body 6 * j modulo the number of
// bodies. With 12 bodies these are 0, 6 and 12 % 12 = 0; with 6 bodies the second wraps to 0 at
// once.
TEST(ChaosMeteors, AimedMeteorsStepThroughTheBodiesBySix) {
    struct Case {
        std::size_t bodies;
        std::vector<std::size_t> targets;
    };
    for (const Case& c : {Case{5, {0}}, Case{6, {0, 0}}, Case{12, {0, 6, 0}}}) {
        State s = with_phase(0, static_cast<std::uint8_t>(Threat::Meteors));
        Stand stand;
        // Every body gets its own x and z, so a meteor aimed at the wrong one cannot match by
        // chance.
        for (std::size_t i = 0; i < c.bodies; ++i)
            stand.add({static_cast<float>(i) - 6.0f, 0.0f, 2.0f * static_cast<float>(i) - 12.0f});
        // The first volley: its impact 1500 ms later opens the phase's threats at 4000.
        World w = stand.at(2500, 50, kDuration);
        s.tick(w);
        // Must hold before strikes[j] is read. The aimed meteors come first and the random one
        // last, so the loop can compare by index.
        ASSERT_EQ(s.strikes.size(), c.targets.size() + 1) << c.bodies;  // plus one random
        for (std::size_t j = 0; j < c.targets.size(); ++j) {
            const Vec3 target = stand.pawns[c.targets[j]].pos;
            EXPECT_EQ(s.strikes[j].at[0], target.x) << c.bodies << " meteor " << j;
            EXPECT_EQ(s.strikes[j].at[1], target.z) << c.bodies << " meteor " << j;
            EXPECT_EQ(s.strikes[j].hit, 4000u);
            EXPECT_EQ(s.strikes[j].n, j + 1);
        }
        // The next volley is scheduled 1300 ms after this one, sooner than this one's impact at
        // 4000.
        EXPECT_EQ(s.next, 2500u + 1300u);
    }
}

TEST(ChaosMeteors, StrikesExpireFourHundredMillisecondsAfterImpact) {
    // No threat in the phase, so the ticks add no new strikes and the size shows the removal
    // alone.
    State s = with_phase(0, kNone);
    // Impact is at 2000, so the strike is still kept at 2399 and dropped at 2400.
    s.strikes.push_back(Strike{1, {0.0f, 0.0f}, 1000, 2000, 3.4f});
    Stand stand;
    World at399 = stand.at(2399, 50, kDuration);
    s.tick(at399);
    EXPECT_EQ(s.strikes.size(), 1u);
    World at400 = stand.at(2400, 1, kDuration);
    s.tick(at400);
    EXPECT_TRUE(s.strikes.empty());
}

TEST(ChaosFloor, StageTwoTileTimeline) {
    const State s = with_phase(0, static_cast<std::uint8_t>(Threat::FloorFailure));
    // Tiles fall in stages and which tile gets which stage depends on the seed, so the test looks
    // for the first stage 2 tile among the 144 instead of fixing an index.
    std::optional<std::uint64_t> late;
    for (std::uint64_t i = 0; i < 144 && !late; ++i) {
        if (s.drop_stage(0, i) == 2)
            late = i;
    }
    ASSERT_TRUE(late);
    // Phase 0: warning of 2200 ms before the drop at 7000, back from 10700, solid at 11600.
    struct Case {
        std::uint64_t t;
        FloorTile::Kind kind;
        bool solid_prop;
        bool drawn;
    };
    for (const Case& c : {
             Case{4799, FloorTile::Solid, true, true},
             Case{4800, FloorTile::Warning, true, true},
             Case{6999, FloorTile::Warning, true, true},
             Case{7000, FloorTile::Gone, false, true},
             Case{7599, FloorTile::Gone, false, true},
             Case{7600, FloorTile::Gone, false, false},
             Case{10699, FloorTile::Gone, false, false},
             Case{10700, FloorTile::Restoring, false, true},
             Case{11599, FloorTile::Restoring, false, true},
             Case{11600, FloorTile::Solid, true, true},
         }) {
        const FloorTile tile = s.floor(*late, c.t);
        EXPECT_EQ(tile.kind, c.kind) << c.t;
        // A tile picked to drop counts as unstable from the start of the phase at 1000, long
        // before its warning at 4800, and until it is solid again at 11600. A Solid kind alone
        // therefore does not mean stable.
        EXPECT_EQ(s.stable(*late, c.t), c.t >= 11600 || c.t < 1000) << c.t;
        const Scene scene = draw(s, c.t);
        // Tile i is drawn under the id 0x10000 + i. A dropped tile stays visible for 600 ms
        // without being solid, then has no prop until it starts to return.
        const Prop* p = find(scene, static_cast<std::uint32_t>(0x10000 + *late));
        EXPECT_EQ(p != nullptr, c.drawn) << c.t;
        if (p) {
            EXPECT_EQ(p->solid, c.solid_prop) << c.t;
        }
    }
    EXPECT_FLOAT_EQ(s.floor(*late, 4800).fraction, 0.0f);
    // For a dropped tile since counts from the drop: 7250 - 7000 = 250.
    EXPECT_EQ(s.floor(*late, 7250).since, 250u);
    // The warning changes colour as the drop comes near, so 1 ms before it the tile differs from
    // 100 ms into the warning.
    EXPECT_EQ(find(draw(s, 6999), static_cast<std::uint32_t>(0x10000 + *late))->color, 0xff2d43u);
    EXPECT_EQ(find(draw(s, 4900), static_cast<std::uint32_t>(0x10000 + *late))->color, 0xffb02eu);
}

// Phase 0 sends 4 single rings 2000 ms apart; phase 7 sends 4 pairs 1700 ms apart, the second ring
// of a pair 450 ms behind the first. Threats of phase 7 start at 84000 + 4000 = 88000.
TEST(ChaosRings, CountsInTheFirstAndLastPhases) {
    const State s = State::make(3);
    const auto first = s.rings(0);
    ASSERT_EQ(first.size(), 4u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Ring i of a phase without pairs takes the even id 2 * i, leaving the odd ids to the
        // second rings of pairs.
        EXPECT_EQ(first[i].id, 2 * i);
        EXPECT_EQ(first[i].start, 4000 + 2000 * i);
    }
    const auto last = s.rings(7);
    ASSERT_EQ(last.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(last[2 * i].start, 84000 + 4000 + 1700 * i);
        EXPECT_EQ(last[2 * i + 1].start, last[2 * i].start + 450);
        EXPECT_EQ(last[2 * i + 1].id, 2 * i + 1);
    }
}

TEST(ChaosRings, FadeOutBetween32And38Metres) {
    const State s = with_phase(0, static_cast<std::uint8_t>(Threat::ShockRings));
    // Ring 0 starts at 4000 and grows at 13 m/s.
    struct Case {
        std::uint64_t since;
        std::optional<float> alpha;
    };
    // The fade works on whole centimetres from 3230 to 3800: 35.1 m gives 1 - (3510 - 3230) / 570,
    // about 0.51. Below 3230 alpha stays at 1, and past 38 m the ring has no prop at all.
    for (const Case& c : {
             Case{2484, 1.0f},                                                    // 32.29 m
             Case{2700, 1.0f - (std::floor(100.0f * 35.1f) - 3230.0f) / 570.0f},  // 35.1 m
             Case{2923, 1.0f - 569.0f / 570.0f},                                  // 37.999 m
             Case{2924, std::nullopt},                                            // 38.012 m
         }) {
        const Scene scene = draw(s, 4000 + c.since);
        const Prop* ring = find(scene, 0x150000);
        // An assertion rather than an expectation, so that the alpha of a case without a ring is
        // not read below.
        ASSERT_EQ(ring != nullptr, c.alpha.has_value()) << c.since;
        if (ring) {
            EXPECT_NEAR(ring->alpha, *c.alpha, 1e-4f) << c.since;
        }
    }
}

TEST(ChaosGuide, JumpsForARingDueWithinPointFourTwoSeconds) {
    const State s = with_phase(0, static_cast<std::uint8_t>(Threat::ShockRings));
    Pawn p;
    p.id = 1;
    // The limit is exclusive: with 410 ms to go the guide jumps, with exactly 420 ms it does not
    // yet.
    EXPECT_TRUE(s.hint(4000 - 410, p, {}).jump);
    EXPECT_FALSE(s.hint(4000 - 420, p, {}).jump);
    EXPECT_TRUE(s.hint(4000 - 410, p, {}).goal);
}

// The gap reaches just under 4 m to either side of its centre: 3.99 m off passes, exactly 4 m off
// is hit on both sides.
TEST(ChaosSweeps, LowBeamMissesOnlyInsideItsGap) {
    State s = with_phase(0, static_cast<std::uint8_t>(Threat::LaserSweep));
    const auto sweeps = s.sweeps(0);
    ASSERT_EQ(sweeps.size(), 3u);
    EXPECT_TRUE(sweeps[2].door);
    const Sweep low = sweeps[0];
    ASSERT_FALSE(low.door);
    EXPECT_EQ(low.t0, 4000u);
    struct Case {
        float lateral;
        bool hit;
    };
    for (const Case& c : {Case{4.0f, true}, Case{3.99f, false}, Case{-4.0f, true}}) {
        // A fresh copy per case, so that a hit in one case leaves no lost point or guard time for
        // the next.
        State run = s;
        Stand stand;
        const std::uint64_t t = low.t0 + 1000;
        // The player is put right on the beam, where it stands 1000 ms after its start, so the
        // sideways offset alone decides.
        const float m = low.position(1000);
        const float l = low.gaps[0] + c.lateral;
        // An odd dir moves the beam along x with its gap placed on z; an even dir swaps the two
        // axes.
        stand.add(low.dir % 2 == 1 ? Vec3{m, 0.0f, l} : Vec3{l, 0.0f, m});
        World w = stand.at(t, 50, kDuration);
        run.tick(w);
        // A player who was not hit has no entry in integrity, so the presence of one tells of a
        // hit.
        EXPECT_EQ(run.integrity.contains(1), c.hit) << c.lateral;
    }
}

// The first two drones split up between the two players and the third takes the nearer one.
TEST(ChaosDrones, ThreeDronesTwoPlayers) {
    State s = with_phase(5, static_cast<std::uint8_t>(Threat::Hunters));
    const std::uint64_t p = 60000;
    Stand stand;
    stand.add({-10.0f, 0.0f, 0.0f});
    stand.add({10.0f, 0.0f, 5.0f});
    // Three steps in order: at p + 1800 the drones appear, at p + 4000 they wake, and 50 ms later
    // their velocity shows whom they chase. Leaving out the middle tick would change what the
    // third one sees.
    World place = stand.at(p + 1800, 50, kDuration);
    s.hunters(place);
    ASSERT_EQ(s.drones.size(), 3u);
    for (const Drone& d : s.drones) {
        EXPECT_EQ(d.mode, Drone::Arriving);
        EXPECT_LE(std::fabs(d.pos[0]), 27.0f);
        EXPECT_LE(std::fabs(d.pos[1]), 27.0f);
    }
    World wake = stand.at(p + 4000, 50, kDuration);
    s.hunters(wake);
    // Copied before the last tick, because the new velocities have to be judged from the positions
    // the drones had when they chose a direction.
    const auto before = s.drones;
    World chase = stand.at(p + 4050, 50, kDuration);
    s.hunters(chase);
    // Which player each drone heads for.
    const auto target = [&](std::size_t j) {
        const Drone& d = before[j];
        const float vx = s.drones[j].vel[0];
        const float vz = s.drones[j].vel[1];
        std::size_t best = 0;
        // Below the smallest possible cosine, -1, so the first player is taken as a candidate. A
        // drone at rest gives NaN, which fails the comparison, leaves -2 here and fails the check
        // on best_dot.
        float best_dot = -2.0f;
        for (std::size_t i = 0; i < 2; ++i) {
            const float dx = stand.pawns[i].pos.x - d.pos[0];
            const float dz = stand.pawns[i].pos.z - d.pos[1];
            const float dot =
                (dx * vx + dz * vz) / std::sqrt(dx * dx + dz * dz) / std::sqrt(vx * vx + vz * vz);
            if (dot > best_dot) {
                best = i;
                best_dot = dot;
            }
        }
        // A cosine above 0.999 means less than about 2.6 degrees off the straight line to the
        // player.
        EXPECT_GT(best_dot, 0.999f) << j;
        return best;
    };
    for (const Drone& d : s.drones)
        EXPECT_EQ(d.mode, Drone::Hunting);
    EXPECT_NE(target(0), target(1));
    const Drone& third = before[2];
    const float d0 =
        std::hypot(stand.pawns[0].pos.x - third.pos[0], stand.pawns[0].pos.z - third.pos[1]);
    const float d1 =
        std::hypot(stand.pawns[1].pos.x - third.pos[0], stand.pawns[1].pos.z - third.pos[1]);
    // On equal distances the player with the lower index wins.
    EXPECT_EQ(target(2), d0 <= d1 ? 0u : 1u);
}

// The range is exclusive: at exactly 24 m the drone keeps hunting, at 23.9 m it starts to lock.
TEST(ChaosDrones, LocksOnlyWithin24Metres) {
    struct Case {
        float distance;
        std::uint8_t mode;
    };
    for (const Case& c : {Case{24.0f, Drone::Hunting}, Case{23.9f, Drone::Locking}}) {
        State s = with_phase(0, static_cast<std::uint8_t>(Threat::Hunters));
        s.drones.push_back(
            Drone{0, {-12.0f, 0.0f}, {0.0f, 0.0f}, 6000, Drone::Hunting, 0, {1.0f, 0.0f}, 0});
        Stand stand;
        // A drone at x = -12 puts the player at x = 12 or just short of it, so both stay on the
        // deck.
        stand.add({-12.0f + c.distance, 0.0f, 0.0f});
        World w = stand.at(6050, 50, kDuration);
        s.hunters(w);
        EXPECT_EQ(s.drones[0].mode, c.mode) << c.distance;
    }
    // With nobody left, a hunting drone stops and keeps hunting.
    State s = with_phase(0, static_cast<std::uint8_t>(Threat::Hunters));
    s.drones.push_back(
        Drone{0, {0.0f, 0.0f}, {5.0f, 0.0f}, 6000, Drone::Hunting, 0, {1.0f, 0.0f}, 0});
    Stand empty;
    World w = empty.at(6050, 50, kDuration);
    s.hunters(w);
    EXPECT_EQ(s.drones[0].mode, Drone::Hunting);
    EXPECT_EQ(s.drones[0].vel, (std::array{0.0f, 0.0f}));
}

// A drone's position belongs to the time in its at field, here 6000, and drawing moves it on from
// there without a tick. After 100 ms at 10 m/s it is at 1 + 1 = 2; after 250 ms it reaches 3.5 and
// stays there, even at 9000.
TEST(ChaosDrones, DrawnAheadAlongTheirVelocityAtMost250ms) {
    State s = with_phase(0, static_cast<std::uint8_t>(Threat::Hunters));
    s.drones.push_back(
        Drone{3, {1.0f, 2.0f}, {10.0f, 0.0f}, 6000, Drone::Hunting, 0, {1.0f, 0.0f}, 0});
    for (const auto& [t, x] : {std::pair{6000u, 1.0f}, std::pair{6100u, 2.0f},
                               std::pair{6250u, 3.5f}, std::pair{9000u, 3.5f}}) {
        const Scene scene = draw(s, t);
        const Prop* body = find(scene, 0x320000 + 3);
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->center.x, x) << t;
        EXPECT_EQ(body->shape, shape::drone);
        EXPECT_NE(find(scene, 0x330000 + 3), nullptr);
    }
}

TEST(ChaosCost, OffTheDeckCostsTheMost) {
    State s = with_phase(0, static_cast<std::uint8_t>(Threat::Meteors));
    // This meteor is still to land at 5000 and lies 0.1 m from the point at 27.5 checked below.
    // Standing under it must still cost less than leaving the deck, whose edge at 27.5 counts as
    // inside.
    s.strikes.push_back(Strike{1, {27.6f, 0.0f}, 1000, 9000, 3.4f});
    EXPECT_EQ(s.cost(5000, 27.6f, 0.0f), 100000.0f);
    EXPECT_EQ(s.cost(5000, 0.0f, -27.6f), 100000.0f);
    EXPECT_LT(s.cost(5000, 27.5f, 0.0f), 100000.0f);
}

// The upper 16 bits of a prop id name its family and the lower 16 the part, so the shift counts
// what belongs to one threat.
std::size_t family_props(const Scene& scene, std::uint32_t family) {
    return static_cast<std::size_t>(
        std::count_if(scene.props.begin(), scene.props.end(),
                      [&](const Prop& p) { return p.id >> 16 == family; }));
}

TEST(ChaosSweeps, DrawnAsSegmentsAroundTheirOpenings) {
    const State s = with_phase(0, static_cast<std::uint8_t>(Threat::LaserSweep));
    const auto sweeps = s.sweeps(0);
    const Sweep& low = sweeps[0];
    const Sweep& door = sweeps[2];
    const Scene running = draw(s, door.t0 + 500);
    // A door: three segments of four lines, four posts and two lanes.
    EXPECT_EQ(family_props(running, 10 + door.index), 18u);
    const Prop* lane = find(running, (10 + door.index) * 65536 + 60);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->color, 0x35f2a0u);
    // A low beam: two segments of one line, split at its gap.
    const Scene early = draw(s, low.t0 + 500);
    ASSERT_EQ(family_props(early, 10), 2u);
    const Prop* left = find(early, 10 * 65536);
    ASSERT_NE(left, nullptr);
    // The beam lies across its direction of travel, so its ends are read on z for an odd dir and
    // on x for an even one.
    const float a = low.dir % 2 == 1 ? left->center.z : left->center.x;
    const float b = low.dir % 2 == 1 ? left->to.z : left->to.x;
    // The left segment runs from -30 to the edge of the gap, 4 m before its centre, matching the
    // width that spares a player.
    EXPECT_EQ(a, -30.0f);
    EXPECT_FLOAT_EQ(b, low.gaps[0] - 4.0f);
    EXPECT_EQ(left->center.y, 0.9f);
    // 1.5 s before its start a door already stands dim at its edge; a low beam does not yet.
    const Scene waiting = draw(s, door.t0 - 1500);
    EXPECT_EQ(family_props(waiting, 10 + door.index), 18u);
    // Dim means an alpha of 0.3 while the door waits.
    EXPECT_FLOAT_EQ(find(waiting, (10 + door.index) * 65536)->alpha, 0.3f);
    EXPECT_EQ(family_props(draw(s, low.t0 - 1500), 10), 0u);
    EXPECT_EQ(family_props(draw(s, low.t0 - 1100), 10), 2u);
}

// A gust is shown from p + 2000 but blows from p + 4000. It needs 300 ms to reach full strength
// and 300 ms to die away, so the ramp is 0.5 at p + 4150 and p + 5950, and the next gust takes
// over at p + 6100.
TEST(ChaosWind, GustsTurnAndRamp) {
    const State s = with_phase(2, static_cast<std::uint8_t>(Threat::WindShear));
    const std::uint64_t p = 24000;
    EXPECT_FALSE(s.wind(p + 1999));
    const auto shown = s.wind(p + 2000);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->ramp, 0.0f);
    EXPECT_EQ(shown->elapsed, 0u);
    EXPECT_FLOAT_EQ(s.wind(p + 4150)->ramp, 0.5f);
    EXPECT_FLOAT_EQ(s.wind(p + 5000)->ramp, 1.0f);
    EXPECT_FLOAT_EQ(s.wind(p + 5950)->ramp, 0.5f);
    EXPECT_NEAR(s.wind(p + 6099)->ramp, 1.0f / 300.0f, 1e-5f);
    // The angle differs from the last one by a quarter, half or three quarters of a turn; a gust
    // that keeps its direction fails here.
    const float turn = wrap_two_pi(s.wind(p + 6100)->theta - shown->theta);
    EXPECT_TRUE(std::fabs(turn - kPi / 2) < 1e-4f || std::fabs(turn - kPi) < 1e-4f ||
                std::fabs(turn - 3 * kPi / 2) < 1e-4f)
        << turn;
    EXPECT_FALSE(s.wind(p + 12100));
    // Nothing is pushed while the ramp is 0; a blowing gust pushes downwind.
    State run = s;
    Stand stand;
    stand.add({});
    World calm = stand.at(p + 3000, 50, kDuration);
    run.tick(calm);
    EXPECT_TRUE(stand.pushes(1).empty());
    World blowing = stand.at(p + 5000, 50, kDuration);
    run.tick(blowing);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    // Speed gained in one tick of 50 ms at full ramp in phase 2: (7.5 + 0.857) * 3.5 * 0.05, about
    // 1.46.
    const float q = (7.5f + 3.0f * 2.0f / 7.0f) * 3.5f * 50.0f / 1000.0f;
    EXPECT_NEAR(stand.pushes(1)[0].x, std::cos(shown->theta) * q, 1e-5f);
    EXPECT_NEAR(stand.pushes(1)[0].z, std::sin(shown->theta) * q, 1e-5f);
}

TEST(ChaosBlade, HarmlessUntilTheThreatsStartThenTheHubHurtsOncePerGuard) {
    const State s = with_phase(0, static_cast<std::uint8_t>(Threat::Blade));
    EXPECT_FALSE(s.blade(1999));
    ASSERT_TRUE(s.blade(2000));
    EXPECT_FALSE(s.blade(2000)->active);
    EXPECT_TRUE(s.blade(4000)->active);
    EXPECT_FALSE(s.blade(12400)->active);
    State run = s;
    Stand stand;
    stand.add({0.5f, 0.0f, 0.0f});
    // The hub hurts from 4000 on, not at 3950. At 4050 the guard still holds, and 5200 is exactly
    // 1200 ms after the hit, so the second point goes.
    for (const auto& [t, points] :
         {std::pair{3950u, 3}, std::pair{4000u, 2}, std::pair{4050u, 2}, std::pair{5200u, 1}}) {
        World w = stand.at(t, 50, kDuration);
        run.tick(w);
        const auto entry = run.integrity.find(1);
        // No entry yet stands for the full 3 points.
        EXPECT_EQ(entry == run.integrity.end() ? 3 : entry->second.first, points) << t;
    }
    ASSERT_FALSE(stand.pushes(1).empty());
    // The push points away from the hub, here along +x because the player stands at x = 0.5, with
    // 5 upwards.
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{10.0f, 5.0f, 0.0f}));
    // Drawn from 2000 on: hub, plate and two arms, dim while harmless.
    const Scene idle = draw(s, 3000);
    ASSERT_NE(find(idle, 0x1f0001), nullptr);
    EXPECT_FLOAT_EQ(find(idle, 0x1f0000)->alpha, 0.3f);
    EXPECT_FLOAT_EQ(find(draw(s, 5000), 0x1f0000)->alpha, 1.0f);
    EXPECT_EQ(find(draw(s, 1999), 0x1e0000), nullptr);
}

TEST(ChaosScene, OutsideEveryPhaseOnlyTheFloorMeteorsAndDrones) {
    State s = State::make(77);
    // Both outlive the last phase, which ends at 97000: the strike lands at 99000 and the drone
    // leaves until 98000, so both are still there at 97500.
    s.strikes.push_back(Strike{5, {3.0f, 4.0f}, 97000, 99000, 3.4f});
    s.drones.push_back(
        Drone{1, {0.0f, 0.0f}, {0.0f, 0.0f}, 97000, Drone::Leaving, 98000, {1.0f, 0.0f}, 0});
    const Scene scene = draw(s, 97500);
    // 144 solid tiles, disc + rock + trail, drone body + light column.
    ASSERT_EQ(scene.props.size(), 144u + 3u + 2u);
    // The floor is drawn first, so the tiles take the first 144 places.
    for (std::size_t i = 0; i < 144; ++i)
        EXPECT_TRUE(scene.props[i].solid);
    EXPECT_NE(find(scene, 0x340001), nullptr);
}

TEST(ChaosState, SavesTheFourKeysAndRefusesOutOfTableValues) {
    const State fresh = State::make(9);
    const std::string saved = json::write(fresh).value().dump();
    // rfind with position 0 matches at the start of the text alone, so this tests a prefix. The
    // keys come out in alphabetical order, drones first.
    EXPECT_EQ(saved.rfind(R"({"drones":[],"plan":[[)", 0), 0u) << saved;
    const auto restored = games::registry().restore(Kind::ChaosProtocol, std::string_view(saved));
    ASSERT_NE(restored, nullptr);
    // Saving the restored state again must give the same text, so nothing saved is lost or altered
    // on the way.
    EXPECT_EQ(restored->save().dump(), saved);

    // Left open after the comma so that each case can add its own mode and close the object.
    const std::string drone = R"({"n":0,"pos":[0,0],"vel":[0,0],"at":0,"until":0,"aim":[1,0],)";
    struct Case {
        const char* name;
        std::string state;
        bool reads;
    };
    // A short or empty plan reads, as the phases past its end simply have no threats. Mode 256
    // checks that the range is tested before the value is narrowed: cut down to a byte it would
    // turn into 0, which is a valid mode.
    for (const Case& c : {
             Case{"short_plan", R"({"seed":1,"plan":[[0,255]],"strikes":[],"drones":[]})", true},
             Case{"empty_plan", R"({"seed":1,"plan":[],"strikes":[],"drones":[]})", true},
             Case{"plan_byte_9", R"({"seed":1,"plan":[[9,255]],"strikes":[],"drones":[]})", false},
             Case{"plan_byte_254", R"({"seed":1,"plan":[[0,254]],"strikes":[],"drones":[]})",
                  false},
             Case{"plan_triple", R"({"seed":1,"plan":[[0,1,2]],"strikes":[],"drones":[]})", false},
             Case{"drone_mode_5",
                  R"({"seed":1,"plan":[],"strikes":[],"drones":[)" + drone + R"("mode":5}]})",
                  true},
             Case{"drone_mode_7",
                  R"({"seed":1,"plan":[],"strikes":[],"drones":[)" + drone + R"("mode":7}]})",
                  false},
             Case{"drone_mode_256",
                  R"({"seed":1,"plan":[],"strikes":[],"drones":[)" + drone + R"("mode":256}]})",
                  false},
         }) {
        const auto mode = games::registry().restore(Kind::ChaosProtocol, std::string_view(c.state));
        EXPECT_EQ(mode != nullptr, c.reads) << c.name;
    }
}

TEST(ChaosState, HostileTimesAreDrawnSafely) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Extreme values that still read. A hit at the largest 64-bit number makes hit + 400 wrap to
    // 399, a velocity of 1e30 overflows a float when squared, and an aim of zero length has no
    // direction. The plan also has pairs in early phases, which plan() does not produce.
    const std::string hostile =
        R"({"seed":5,"plan":[[0,3],[1,2],[4,5],[6,255],[0,1],[2,3],[4,6],[5,0]],)"
        R"("strikes":[{"n":1,"at":[0,0],"t0":18446744073709551614,"hit":18446744073709551615,)"
        R"("r":3.4},{"n":2,"at":[1e30,-1e30],"t0":0,"hit":18446744073709551615,"r":8}],)"
        R"("drones":[{"n":4294967295,"pos":[0,0],"vel":[1e30,1e30],"at":18446744073709551615,)"
        R"("mode":0,"until":18446744073709551615,"aim":[0,0]},{"n":1,"pos":[0,0],"vel":[0,0],)"
        R"("at":0,"mode":5,"until":0,"aim":[0,0]}]})";
    const auto mode = games::registry().restore(Kind::ChaosProtocol, std::string_view(hostile));
    ASSERT_NE(mode, nullptr);
    // Times before, inside and far beyond the phases: 5000 is in phase 0 and 64000 in phase 5,
    // both with failing floors in this plan. The last two test sums that come close to the 64-bit
    // limit.
    for (std::uint64_t t :
         {std::uint64_t{0}, std::uint64_t{5000}, std::uint64_t{64000}, kMax - 1, kMax}) {
        Scene scene;
        mode->d_scene(t, std::nullopt, scene);
        EXPECT_GE(scene.props.size(), 100u);  // the floor, less what a failing floor dropped
        (void)mode->d_banner(t);
        Pawn p;
        (void)mode->d_hint(t, p, {});
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::chaos_protocol
