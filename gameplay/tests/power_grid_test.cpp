#include "kovali/gameplay/show/power_grid.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/hostile_saves.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::power_grid {
namespace {

using testing::Stand;

// Milliseconds. The drain surge depends on this length: it starts at half of it, 60000, and peaks
// at 120000, so the drain table below must change with it.
constexpr std::uint64_t kDuration = 120000;

// Shared setup for the tests that tick. The seeded phase is overwritten with 0, which puts the
// first rings at 9000, 12000 and 15000; ticks below those times therefore see no ring pushes.
struct Show {
    State s = State::make(17);
    Stand stand;

    Show() { s.phase = 0; }
    Pawn& add(Vec3 pos, std::uint8_t team, Vec3 vel = {}) {
        Pawn& p = stand.add(pos, vel);
        p.team = team;
        return p;
    }
    // Ids count from 1, so id 1 is the first pawn added. Id 0 would wrap the unsigned index and
    // read out of bounds.
    Pawn& pawn(std::uint32_t id) { return stand.pawns[id - 1]; }
    void start() {
        World w = stand.at(0, 0, kDuration);
        s.start(w);
    }
    // `t` is the time at the end of the step and `dt` its length. The two are independent: going
    // from 1000 to 1100 with the default still simulates 50 ms.
    void tick(std::uint64_t t, std::uint64_t dt = 50) {
        World w = stand.at(t, dt, kDuration);
        s.tick(w);
    }
    // Counts over all commands gathered so far, not just those of the last tick.
    std::size_t fx(FxKind kind) const {
        return static_cast<std::size_t>(std::count_if(stand.cmds.fx.begin(), stand.cmds.fx.end(),
                                                      [&](const Fx& f) { return f.kind == kind; }));
    }
};

TEST(PowerGridState, ANewStateHasNeutralRelaysFullCountersAndAPhaseFromTheSeed) {
    for (std::uint64_t seed : {0ull, 1ull, 77ull, 0xffffffffffffffffull}) {
        const State s = State::make(seed);
        EXPECT_LE(s.phase, 2999u);
        // The cap keeps the phase inside 0 to 2999 even if the float product comes out at 3000, a
        // value the saved form refuses.
        EXPECT_EQ(s.phase, std::min<std::uint64_t>(
                               static_cast<std::uint64_t>(3000.0f * kit::unit(seed, 5)), 2999));
        for (const Relay& r : s.relays)
            EXPECT_EQ(r, (Relay{0.0f, -1}));
        EXPECT_EQ(s.power, (std::array<float, 2>{100.0f, 100.0f}));
        EXPECT_TRUE(s.drones.empty());
    }
    const State s = State::make(1);
    // Even slots start on the negative x side and odd ones on the positive. Slot 3 stands 2
    // further along z than slot 0; slot 8 is back at z -3 but 1.8 further out, in a second row.
    EXPECT_EQ(s.spawn(0), (Vec3{-24.5f, 0.1f, -3.0f}));
    EXPECT_EQ(s.spawn(3), (Vec3{24.5f, 0.1f, -1.0f}));
    EXPECT_EQ(s.spawn(8), (Vec3{-26.3f, 0.1f, -3.0f}));
}

TEST(PowerGridStart, DronesJoinTheSmallerTeam) {
    struct Split {
        std::uint32_t team0;
        std::uint32_t team1;
        std::size_t drones;
        std::uint8_t team;
    };
    // The drone count is the difference in team size, at most 4: 1:4 gives 3, while 5:0 gives 4.
    // With one pawn or none there are 2 drones, and at 0:0 they go to team 1.
    for (const Split c :
         {Split{3, 1, 2, 1}, Split{4, 0, 4, 1}, Split{5, 0, 4, 1}, Split{1, 0, 2, 1},
          Split{0, 0, 2, 1}, Split{2, 2, 0, 1}, Split{1, 4, 3, 0}}) {
        Show show;
        for (std::uint32_t i = 0; i < c.team0; ++i)
            show.add({}, 0);
        for (std::uint32_t i = 0; i < c.team1; ++i)
            show.add({}, 1);
        show.start();
        ASSERT_EQ(show.s.drones.size(), c.drones) << c.team0 << ":" << c.team1;
        for (std::size_t j = 0; j < c.drones; ++j) {
            const Drone& d = show.s.drones[j];
            EXPECT_EQ(d.team, c.team);
            EXPECT_EQ(d.n, j);
            // Drones line up along z at their team's side, 2.5 apart: the fourth, j = 3, stands at
            // 4 + 7.5 = 11.5.
            EXPECT_EQ(d.pos, (std::array<float, 2>{c.team == 0 ? -25.0f : 25.0f,
                                                   4.0f + 2.5f * static_cast<float>(j)}));
            EXPECT_GE(d.replan_at, 1500u);
            EXPECT_LE(d.replan_at, 2999u);
        }
        // Drones get no entry in `teams`; it holds the pawns alone.
        EXPECT_EQ(show.s.teams.size(), c.team0 + c.team1);
        for (const Pawn& p : show.stand.pawns)
            EXPECT_EQ(p.score, 60);
    }
}

// Ticks of 50 ms until relay 0 is owned; 0 when it never is within the limit.
std::uint64_t owned_after(Show& show, std::uint64_t limit) {
    // The first tick is at 50, so a returned 0 can't be mistaken for a capture time.
    for (std::uint64_t t = 50; t <= limit; t += 50) {
        show.tick(t);
        if (show.s.relays[0].owner != -1)
            return t;
    }
    return 0;
}

TEST(PowerGridRelays, OnePawnCapturesANeutralRelayInAboutThreeAndAThirdSeconds) {
    Show show;
    show.add({0.0f, 0.1f, -18.0f}, 1);
    const std::uint64_t t = owned_after(show, 5000);
    // At 0.3 per second a 50 ms tick adds 0.015, so 67 ticks, or 3350 ms, carry the value past 1.
    // The window leaves one tick on either side for float rounding.
    EXPECT_GE(t, 3300u);
    EXPECT_LE(t, 3400u);
    EXPECT_EQ(show.s.relays[0].owner, 1);
    // Exact equality holds because the value is clamped: 67 steps of 0.015 would otherwise give
    // 1.005.
    EXPECT_EQ(show.s.relays[0].cap, 1.0f);
    EXPECT_EQ(show.fx(FxKind::blast), 1u);
    EXPECT_EQ(show.pawn(1).hint, "Team MAGENTA · 1/3 relays · take two to drain them");
}

TEST(PowerGridRelays, CaptureRatesFollowThePresence) {
    struct Rate {
        const char* what;
        std::uint32_t team0;
        std::uint32_t team1;
        bool drone1;
        float per_second;  // toward team 1
    };
    // Opposing pawns cancel out, so two against one moves as fast as one alone. A second pawn adds
    // 0.09; at that step five would give 0.66, but the rate stops at 0.6. A drone is worth 0.6 of
    // a pawn: 0.18.
    for (const Rate r :
         {Rate{"a lone drone", 0, 0, true, 0.18f}, Rate{"one pawn", 0, 1, false, 0.3f},
          Rate{"two against one", 2, 1, false, -0.3f}, Rate{"two pawns", 0, 2, false, 0.39f},
          Rate{"five pawns", 0, 5, false, 0.6f}, Rate{"one against one", 1, 1, false, 0.0f}}) {
        Show show;
        for (std::uint32_t i = 0; i < r.team0; ++i)
            show.add({0.0f, 0.1f, -18.0f}, 0);
        for (std::uint32_t i = 0; i < r.team1; ++i)
            show.add({0.0f, 0.1f, -18.0f}, 1);
        if (r.drone1) {
            // This puts the drone 2.4 from the centre of relay 0 at (0, -18), near x 1.98 and z
            // -16.65, close enough to count as present.
            const float theta = 0.6f;
            show.s.drones.push_back(Drone{0,
                                          1,
                                          {2.4f * std::cos(theta), -18.0f + 2.4f * std::sin(theta)},
                                          {},
                                          0,
                                          0,
                                          0,
                                          0,
                                          9999999});
        }
        // One step of a full second from a value of 0 makes the resulting `cap` equal to the rate
        // per second.
        show.tick(1000, 1000);
        EXPECT_NEAR(show.s.relays[0].cap, r.per_second, 1e-5f) << r.what;
    }
    // Equal presence holds the value and credits both sides at half rate.
    Show even;
    even.add({0.0f, 0.1f, -18.0f}, 0);
    even.add({0.0f, 0.1f, -18.0f}, 1);
    // A nonzero start shows that a contested relay doesn't drift either; an empty neutral one
    // would fall back towards 0.
    even.s.relays[0].cap = 0.4f;
    even.tick(1000, 1000);
    EXPECT_EQ(even.s.relays[0].cap, 0.4f);
    EXPECT_EQ(even.s.points[1], 0.5f);
    EXPECT_EQ(even.s.points[2], 0.5f);
    // Two against one credits only the stronger side.
    Show two;
    two.add({0.0f, 0.1f, -18.0f}, 0);
    two.add({0.0f, 0.1f, -18.0f}, 0);
    two.add({0.0f, 0.1f, -18.0f}, 1);
    two.tick(1000, 1000);
    EXPECT_EQ(two.s.points[1], 1.0f);
    // `count` checks that the outnumbered pawn has no entry at all; indexing a map would create
    // one with value 0.
    EXPECT_EQ(two.s.points.count(3), 0u);
}

TEST(PowerGridRelays, ALeftRelayDriftsToItsOwnersEnd) {
    Show show;
    // With nobody near, the value moves 0.1 per second: towards 1 for a relay of team 1, towards 0
    // for a neutral one. The third relay, 0.05 from 0, must stop there and not swing over to 0.05.
    show.s.relays[0] = Relay{0.5f, 1};
    show.s.relays[1] = Relay{0.5f, -1};
    show.s.relays[2] = Relay{-0.05f, -1};
    show.tick(1000, 1000);
    EXPECT_NEAR(show.s.relays[0].cap, 0.6f, 1e-6f);
    EXPECT_NEAR(show.s.relays[1].cap, 0.4f, 1e-6f);
    EXPECT_EQ(show.s.relays[2].cap, 0.0f);
}

TEST(PowerGridRelays, AnOwnerIsLostPastZeroAndTheOtherTeamGainsAtItsEnd) {
    Show show;
    show.s.relays[0] = Relay{0.01f, 1};
    show.add({0.0f, 0.1f, -18.0f}, 0);
    // One tick takes 0.015 off, so 0.01 becomes -0.005 and crosses zero. The relay turns neutral
    // first; it doesn't pass straight to the other team.
    show.tick(100);
    EXPECT_EQ(show.s.relays[0].owner, -1);
    EXPECT_EQ(show.fx(FxKind::shock), 1u);
    // Skips the slow part of the capture: one more step of 0.015 from here reaches -1, where team
    // 0 becomes owner.
    show.s.relays[0].cap = -0.99f;
    show.tick(200);
    EXPECT_EQ(show.s.relays[0].owner, 0);
    EXPECT_EQ(show.fx(FxKind::blast), 1u);
}

TEST(PowerGridDrain, TwoRelaysDrainRisingWithTheSurgeAndThreeDoubleIt) {
    struct Drain {
        std::uint64_t t;
        std::size_t relays;
        float per_second;
    };
    // The base drain is 1.1 per second. The surge factor stays 1 up to 60000, then rises evenly to
    // 2.5 at 120000 and holds there: at 90000 it is 1.75, giving 1.925. The third relay doubles
    // the result, so 2.75 becomes 5.5.
    for (const Drain d : {Drain{1000, 2, 1.1f}, Drain{60000, 2, 1.1f}, Drain{90000, 2, 1.925f},
                          Drain{120000, 2, 2.75f}, Drain{150000, 2, 2.75f}, Drain{1000, 3, 2.2f},
                          Drain{120000, 3, 5.5f}}) {
        Show show;
        for (std::size_t k = 0; k < d.relays; ++k)
            show.s.relays[k] = Relay{-1.0f, 0};
        show.tick(d.t, 1000);
        EXPECT_NEAR(100.0f - show.s.power[1], d.per_second, 1e-4f) << d.t << " " << d.relays;
        EXPECT_EQ(show.s.power[0], 100.0f);
    }
}

TEST(PowerGridEnd, AnEmptyCounterSettlesTheShow) {
    Show show;
    show.add({20.0f, 0.1f, 0.0f}, 0);
    show.add({20.0f, 0.1f, 5.0f}, 1);
    show.s.points[1] = 10.0f;
    show.s.power = {0.0f, 0.0f};  // both empty: team 1 wins
    show.tick(5000);
    EXPECT_EQ(show.s.won, 1);
    // 60 is the base, 30 comes from 10 points at 3 each, and 40 goes to the losing side. The
    // winner without points gets 60 + 300 = 360.
    EXPECT_EQ(show.pawn(1).score, 60 + 30 + 40);
    EXPECT_EQ(show.pawn(2).score, 360);
    EXPECT_EQ(show.pawn(1).out, 1);
    EXPECT_EQ(show.s.banner(5000), "CYAN 0 · MAGENTA 0 · MAGENTA wins the grid");
}

TEST(PowerGridEnd, TheTimeoutNeedsHalfAPointToDecide) {
    struct Timeout {
        float p0;
        float p1;
        std::int64_t team0;
        std::int64_t team1;
    };
    // A lead of 0.2 is a draw and pays both sides 60 + 100 = 160. A lead of exactly 0.5 already
    // decides, with 360 for the winner and 60 + 40 = 100 for the loser.
    for (const Timeout c : {Timeout{50.2f, 50.0f, 160, 160}, Timeout{50.0f, 50.5f, 100, 360},
                            Timeout{80.0f, 20.0f, 360, 100}}) {
        Show show;
        show.add({}, 0);
        show.add({}, 1);
        show.s.power = {c.p0, c.p1};
        World w = show.stand.at(kDuration, 50, kDuration);
        show.s.timeout(w);
        EXPECT_EQ(show.pawn(1).score, c.team0) << c.p0 << " " << c.p1;
        EXPECT_EQ(show.pawn(2).score, c.team1) << c.p0 << " " << c.p1;
        // A timeout pays out the scores but leaves `won` unset, unlike an emptied counter.
        EXPECT_FALSE(show.s.won);
    }
    // The contribution counts in, up to 140.
    Show rich;
    rich.add({}, 0);
    rich.s.points[1] = 100.0f;
    rich.s.power = {50.0f, 10.0f};
    World w = rich.stand.at(kDuration, 50, kDuration);
    rich.s.timeout(w);
    // 100 points at 3 each would add 300; the limit of 140 makes it 360 + 140.
    EXPECT_EQ(rich.pawn(1).score, 500);
}

TEST(PowerGridPulses, RingsFollowTheTimetable) {
    // Relay k sends its first ring at 9000 + 3000 * k and repeats every 9000 ms. A ring is out
    // from its start through 1111 ms, both ends included. `ring_wait` looks to the next start even
    // while a ring is out, hence 8000 at 1000 ms after one.
    for (const auto& [k, first] :
         std::vector<std::pair<std::size_t, std::uint64_t>>{{0, 9000}, {1, 12000}, {2, 15000}}) {
        EXPECT_EQ(ring_start(0, k), first);
        EXPECT_FALSE(ring_out(0, k, first - 1));
        EXPECT_TRUE(ring_out(0, k, first));
        EXPECT_TRUE(ring_out(0, k, first + 1111));
        EXPECT_FALSE(ring_out(0, k, first + 1112));
        EXPECT_TRUE(ring_out(0, k, first + 9000));
        EXPECT_EQ(ring_wait(0, k, first - 200), 200u);
        EXPECT_EQ(ring_wait(0, k, first + 1000), 8000u);
    }
}

TEST(PowerGridPulses, ARingThrowsAPawnOnTheGroundWhenItsBandPasses) {
    // A pawn 5 m from relay 0: first caught in the tick whose band reaches past 5 m.
    Show show;
    show.add({5.0f, 0.1f, -18.0f}, 0);
    std::uint64_t hit = 0;
    // Stops at the first push, so `hit` is the earliest tick that caught the pawn.
    for (std::uint64_t t = 9000; t <= 10500 && hit == 0; t += 50) {
        show.tick(t);
        if (!show.stand.pushes(1).empty())
            hit = t;
    }
    EXPECT_EQ(hit - 9000, 500u);  // the band reaches 5.2 m at 500 ms, 4.75 m at 450
    // The throw points straight away from the relay, here along x, at 13 with a lift of 5.
    // `shocked` holds the time until which the pawn counts as shocked, 1000 ms after the hit.
    EXPECT_EQ(show.stand.pushes(1)[0], (Vec3{13.0f, 5.0f, 0.0f}));
    EXPECT_EQ(show.s.shocked[1], hit + 1000);

    // A band of one 478 ms tick: the first that reaches 5 m.
    Show exact;
    exact.add({5.0f, 0.1f, -18.0f}, 0);
    // The front of the band is 0.7 m ahead of a ring growing 9 m per second: 0.478 * 9 + 0.7 =
    // 5.002. One millisecond less, as in the next case, gives 4.993 and misses.
    exact.tick(9478, 478);
    EXPECT_EQ(exact.stand.pushes(1).size(), 1u);
    Show early;
    early.add({5.0f, 0.1f, -18.0f}, 0);
    early.tick(9477, 250);
    EXPECT_TRUE(early.stand.pushes(1).empty());
    // The same pawn jumping is missed; one 10 m away is never reached.
    Show jumper;
    jumper.add({5.0f, 1.0f, -18.0f}, 0);
    jumper.add({10.0f, 0.1f, -18.0f}, 1);
    // Runs past 10111, when the ring of relay 0 ends, and stops before relay 1 sends its own at
    // 12000.
    for (std::uint64_t t = 9000; t <= 11000; t += 50)
        jumper.tick(t);
    EXPECT_TRUE(jumper.stand.pushes(1).empty());
    EXPECT_TRUE(jumper.stand.pushes(2).empty());
}

TEST(PowerGridLinks, ALinkThrowsRivalsBackAgainstTheirRun) {
    struct LinkCase {
        std::uint8_t team;
        Vec3 vel;
        std::vector<Vec3> push;
    };
    // A pawn standing on the line is pushed along z; a running one is pushed against its velocity,
    // with the speed set to 12 whatever it ran at: 6 along x becomes -12. The owners pass freely.
    for (const LinkCase& c :
         {LinkCase{0, {}, {{0.0f, 4.0f, 12.0f}}},
          LinkCase{0, {6.0f, 0.0f, 0.0f}, {{-12.0f, 4.0f, 0.0f}}}, LinkCase{1, {}, {}}}) {
        Show show;
        show.s.relays[1] = Relay{1.0f, 1};
        show.s.relays[2] = Relay{1.0f, 1};
        show.add({0.0f, 0.1f, 12.0f}, c.team, c.vel);  // midway between relays 1 and 2
        show.tick(1000);
        EXPECT_EQ(show.stand.pushes(1), c.push) << int(c.team) << " " << c.vel.x;
    }
    // Shocked by a ring, the link leaves the pawn alone.
    Show guarded;
    guarded.s.relays[1] = Relay{1.0f, 1};
    guarded.s.relays[2] = Relay{1.0f, 1};
    guarded.add({0.0f, 0.1f, 12.0f}, 0);
    // The shock ends at 1001, so at 1000 it has one millisecond left and still protects the pawn.
    guarded.s.shocked[1] = 1001;
    guarded.tick(1000);
    EXPECT_TRUE(guarded.stand.pushes(1).empty());
}

TEST(PowerGridSlams, ALandingFromAHighJumpThrowsRivalsAndStunsDrones) {
    Show show;
    show.add({0.0f, 3.0f, 0.0f}, 0);
    show.add({3.0f, 0.1f, 0.0f}, 1);
    show.s.drones.push_back(Drone{0, 1, {-2.0f, 0.0f}, {}, 0, 0, 0, 0, 9999999});
    // A landing is found by comparing with the tick before, so this tick must see the pawn high
    // up; without it the drop to 0.2 wouldn't count as a slam.
    show.tick(1000);
    EXPECT_TRUE(show.stand.pushes(2).empty());
    show.pawn(1).pos.y = 0.2f;
    show.tick(1100);
    EXPECT_EQ(show.stand.pushes(2), (std::vector<Vec3>{{12.0f, 4.0f, 0.0f}}));
    EXPECT_EQ(show.s.points[1], 3.0f);
    // The stun is stored as its end time: 1100 + 4500. The slam cooldown in `airborne` is one too:
    // 1100 + 2500 = 3600, which is why the landing at 1600 has no effect.
    EXPECT_EQ(show.s.drones[0].stun, 5600u);
    EXPECT_EQ(show.s.airborne[1], (std::pair<bool, std::uint64_t>{false, 3600}));
    // A second landing within 2500 ms does nothing.
    show.pawn(1).pos.y = 3.0f;
    show.tick(1500);
    show.pawn(1).pos.y = 0.2f;
    show.tick(1600);
    EXPECT_EQ(show.stand.pushes(2).size(), 1u);
    // A pawn walking never slams.
    Show walk;
    // A height of 2.4 is too low to arm a slam, while 3.0 did above. The rival stands closer than
    // before, so distance can't be the reason it is spared.
    walk.add({0.0f, 2.4f, 0.0f}, 0);
    walk.add({1.0f, 0.1f, 0.0f}, 1);
    walk.tick(1000);
    walk.pawn(1).pos.y = 0.1f;
    walk.tick(1100);
    EXPECT_TRUE(walk.stand.pushes(2).empty());
}

TEST(PowerGridDrones, ATouchStunsADroneOnlyOnceItsImmunityIsOver) {
    // The stun from 1000 ends at 5500. At 6000 the drone is free again but still immune; by 8000 a
    // touch stuns it once more, until 12500.
    for (const auto& [again, stunned] :
         std::vector<std::pair<std::uint64_t, bool>>{{5000, false}, {7000, true}}) {
        Show show;
        show.s.drones.push_back(Drone{0, 1, {10.0f, 0.0f}, {}, 0, 0, 0, 0, 9999999});
        show.add({10.5f, 0.1f, 0.0f}, 0);
        show.tick(1000);
        EXPECT_EQ(show.s.drones[0].stun, 5500u);
        EXPECT_EQ(show.s.points[1], 2.0f);
        // Puts the drone back beside the pawn, so that only the timing differs between the two
        // cases.
        show.s.drones[0].pos = {10.0f, 0.0f};
        show.tick(1000 + again);
        EXPECT_EQ(show.s.drones[0].stun == 1000 + again + 4500, stunned) << again;
    }
}

TEST(PowerGridScene, AFreshStateDrawsWhiteRelaysAndFullMeters) {
    const State s = State::make(2);
    Scene scene;
    s.scene(0, std::nullopt, scene);
    // Three props for each of the three relays come first, then four more, so index 9 below is the
    // first meter. Drones, links and live rings would add to the 13.
    ASSERT_EQ(scene.props.size(), 3u * 3u + 4u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(scene.props[3 * k].color, 0xeaf6ffu);
        EXPECT_EQ(scene.props[3 * k].fill, 0.0f);
        EXPECT_EQ(scene.props[3 * k + 1].color, 0xeaf6ffu);
    }
    EXPECT_FLOAT_EQ(scene.props[9].half.y * 2.0f, 14.2f);
    EXPECT_EQ(scene.props[9].alpha, 0.6f);
}

TEST(PowerGridScene, DronesAreDrawnAtMostAQuarterSecondAhead) {
    State s = State::make(2);
    s.drones.push_back(Drone{3, 0, {1.0f, 2.0f}, {4.0f, 0.0f}, 1000, 0, 0, 0, 0});
    s.drones.push_back(Drone{4, 1, {1.0f, 2.0f}, {0.0f, 0.0f}, 1000, 5000, 0, 0, 0});
    // The position runs ahead by velocity times the age of the sample, capped at 250 ms. At 1100
    // that is 1 + 4 * 0.1 = 1.4; at 1400 the age of 400 is cut to 250, giving 2.0.
    for (const auto& [t, x] :
         std::vector<std::pair<std::uint64_t, float>>{{1100, 1.4f}, {1400, 2.0f}}) {
        Scene scene;
        s.scene(t, std::nullopt, scene);
        // Prop ids join a base for the kind with the drone's own number: 0x90000 for the body and
        // 0xa0000 for the stun mark.
        const auto body = std::find_if(scene.props.begin(), scene.props.end(),
                                       [](const Prop& p) { return p.id == 0x90003; });
        ASSERT_NE(body, scene.props.end());
        EXPECT_FLOAT_EQ(body->center.x, x);
        EXPECT_EQ(body->center.y, 1.3f);
        const auto stunned = std::find_if(scene.props.begin(), scene.props.end(),
                                          [](const Prop& p) { return p.id == 0xa0004; });
        ASSERT_NE(stunned, scene.props.end());
        // The stun ends at 5000 and lasts 4500, so it began at 500. The fill is the share still
        // left: 3900 / 4500 at 1100.
        EXPECT_FLOAT_EQ(stunned->fill, 1.0f - static_cast<float>(t - 500) / 4500.0f);
    }
}

TEST(PowerGridScene, LinksAndRingsAppearWhileTheyAreLive) {
    State s = State::make(2);
    // Needed for the ring check: with the phase from the seed, a ring of relay 0 might not be out
    // at exactly 9000.
    s.phase = 0;
    s.relays[0] = Relay{1.0f, 1};
    s.relays[2] = Relay{1.0f, 1};
    Scene scene;
    s.scene(9000, std::nullopt, scene);
    std::vector<std::uint32_t> ids;
    for (const Prop& p : scene.props)
        ids.push_back(p.id);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x60002u), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 0x60000u), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x40000u), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 0x40001u), ids.end());
    // The drained counter blinks: dim in odd 200 ms windows (9000 / 200 is odd).
    const auto meter = std::find_if(scene.props.begin(), scene.props.end(),
                                    [](const Prop& p) { return p.id == 0x70000; });
    // Team 1 holds two relays, so the meter of team 0 is the one that blinks. 9000 / 200 is 45,
    // and 9200 / 200 is 46, which shows the normal alpha.
    EXPECT_EQ(meter->alpha, 0.25f);
    Scene even;
    s.scene(9200, std::nullopt, even);
    EXPECT_EQ(std::find_if(even.props.begin(), even.props.end(),
                           [](const Prop& p) { return p.id == 0x70000; })
                  ->alpha,
              0.6f);
}

TEST(PowerGridHint, ABotSlamsNearbyRivalsAndOtherwiseHeadsForARelay) {
    State s = State::make(2);
    Pawn me;
    me.id = 1;
    me.team = 0;
    me.present = true;
    me.pos = {0.0f, 0.0f, 0.0f};
    Pawn rival = me;
    rival.id = 2;
    rival.team = 1;
    rival.pos = {5.0f, 0.0f, 0.0f};
    const std::vector<Pawn> both{me, rival};
    Guide g = s.hint(1000, me, both);
    EXPECT_EQ(g.goal, rival.pos);
    EXPECT_TRUE(g.jump);
    s.airborne[1] = {false, 5000};  // on cooldown, on the ground
    g = s.hint(1000, me, both);
    EXPECT_NE(g.goal, rival.pos);
    // In the air the hint keeps to the rival despite the cooldown. `both` still holds the earlier
    // copy of `me` on the ground, so the height has to come from the `me` argument.
    me.pos.y = 0.6f;
    EXPECT_EQ(s.hint(1000, me, both).goal, rival.pos);
}

TEST(PowerGridState, RefusesStatesThatBreakTheTables) {
    State s = State::make(3);
    // The highest phase allowed, so that the edit to 3000 steps just over the limit. The drone is
    // there to give the last edit a team to change.
    s.phase = 2999;
    s.drones.push_back(Drone{0, 1, {1.0f, 2.0f}, {0.0f, 0.0f}, 10, 0, 0, 0, 0});
    const std::string saved = json::write(s)->dump();
    testing::expect_edits_refused(
        Kind::PowerGrid, saved,
        {{"phase 3000", "\"phase\":2999", "\"phase\":3000"},
         {"two relays", "\"relays\":[{\"cap\":0.0,\"owner\":-1},", "\"relays\":["},
         {"owner 2", "\"owner\":-1", "\"owner\":2"},
         {"owner -2", "\"owner\":-1", "\"owner\":-2"},
         {"drone team 2", "\"team\":1", "\"team\":2"}});
    // A fatal failure inside the helper returns from the helper alone; this check ends the test as
    // well.
    if (HasFatalFailure())
        return;
    // Without `won` the state still reads, with no winner.
    std::string text = saved;
    // 11 is the length of the removed text. If it weren't found, `replace` would throw on the
    // position.
    text.replace(text.find(",\"won\":null"), 11, "");
    EXPECT_NE(games::registry().restore(Kind::PowerGrid, std::string_view(text)), nullptr);
}

TEST(PowerGridState, ArrayFormLengths) {
    struct Case {
        std::string_view what;
        std::string text;
        std::string_view at;  // where the refused array starts
        std::size_t length;
        std::string_view expected;
    };
    const std::string relay = R"({"cap":0,"owner":-1})";
    const std::string relays = "[" + relay + "," + relay + "," + relay + "]";
    const std::string tail = ",[100,100],[],{}";
    // Arrays must have the exact length. One that is too short is reported with the struct's full
    // count, one that is too long as "fewer elements in array". A drone has six saved elements,
    // although tests build it from nine values.
    const Case cases[] = {
        {"state of six", "[3,0," + relays + tail + "]", "[3", 6, "struct State with 7 elements"},
        {"state of eight", "[3,0," + relays + tail + ",null,1]", "[3", 8,
         "fewer elements in array"},
        {"relay of one", "[3,0,[[0]," + relay + "," + relay + "]" + tail + ",null]", "[0]", 1,
         "struct Relay with 2 elements"},
        {"relay of three", "[3,0,[[0,-1,0]," + relay + "," + relay + "]" + tail + ",null]",
         "[0,-1,0]", 3, "fewer elements in array"},
        {"drone of five", "[3,0," + relays + ",[100,100],[[0,1,[1,2],[0,0],0]],{},null]", "[0,1,",
         5, "struct Drone with 6 elements"},
        {"drone of seven", "[3,0," + relays + ",[100,100],[[0,1,[1,2],[0,0],0,0,9]],{},null]",
         "[0,1,", 7, "fewer elements in array"},
    };
    for (const Case& c : cases) {
        // The column is the 1-based place of the refused array's opening bracket, not of the
        // element in error: "[0]" sits at offset 6, so column 7. `at` must therefore first match
        // there.
        const auto read = kovali::json::read<State>(c.text);
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error().text(),
                  fmt::format("invalid length {}, expected {} at line 1 column {}", c.length,
                              c.expected, c.text.find(c.at) + 1))
            << c.what;
    }
    // The same pieces at the right length are accepted, so the refusals above come from the
    // lengths. The error text is evaluated only when the expectation fails.
    const auto whole = kovali::json::read<State>("[3,0," + relays + tail + ",null]");
    EXPECT_TRUE(whole) << whole.error().text();
}

}  // namespace
}  // namespace kovali_gameplay::show::power_grid
