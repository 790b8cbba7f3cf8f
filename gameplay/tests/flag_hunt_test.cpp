/*
 * Checks the flag hunt show, in which players fetch a flag, carry it to an extraction point and
 * steal it from each other while drones chase them in small shows. State::start places the flag
 * first and the extraction relative to it, then adds the drones. After that tick moves the flag
 * with its carrier, settles extraction, catches, steals and pick-ups, and writes scores, hints and
 * events to the Stand. carrier, locked_until and carried are the shared state behind this, so
 * cases set them by hand to begin mid-game. Distances and locks are tested on both sides of their
 * limits.
 */
#include "kovali/gameplay/show/flag_hunt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::flag_hunt {
namespace {

using testing::Stand;

// Show length in milliseconds handed to the worlds here. The cases end far earlier, so the time
// limit plays no part in them.
constexpr std::uint64_t kDuration = 180000;

// A started show with the flag at `flag`, the extraction far away and no drones.
State placed(Vec3 flag = {50.0f, 0.0f, 0.0f}) {
    // The seed has no effect on what these cases look at, since the places are set by hand. ready
    // marks the start as done; the extraction lies 350 m from the default flag, so a carrier
    // standing there cannot end the show by accident.
    State s = State::make(7);
    s.ready = true;
    s.flag = flag;
    s.extract = {-300.0f, 0.0f, 0.0f};
    return s;
}

Stand players(std::uint32_t n) {
    // Pawns get the ids 1, 2, 3 in the order they are added, so pawns[0] is id 1. They stand 30 m
    // apart.
    Stand stand;
    for (std::uint32_t i = 0; i < n; ++i)
        stand.add({-100.0f - 30.0f * static_cast<float>(i), 0.1f, 80.0f});
    return stand;
}

// Ids in the order the events were sent, which lets a case check who finished first. Other kinds
// of event are skipped.
std::vector<std::uint32_t> finished(const Stand& stand) {
    std::vector<std::uint32_t> out;
    for (const Event& e : stand.cmds.events) {
        if (const auto* f = std::get_if<Finished>(&e))
            out.push_back(f->id);
    }
    return out;
}

TEST(FlagHuntStart, PlacesFlagAndExtractionInTheirBandsOfTheDistrict) {
    for (std::uint64_t seed : {1ull, 42ull, 0x8000000000000005ull}) {
        sim::Sim run(Kind::FlagHunt, seed, 3);
        // Placing happens in the first step, so one is enough for the state to be ready.
        run.step([](std::uint32_t) { return sim::Steer::Auto(); });
        const auto* s = state_of<State>(run.session.live->mode());
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->ready);
        const std::vector<Vec3>& sites = run.session.live->sites;
        // The expected places are worked out again with the same site list and seed. The last
        // argument tells the two draws apart, and the extraction is sought around the flag, so the
        // flag must be known first.
        const Vec3 flag = kit::site_near(sites, {}, 140.0f, 300.0f, 520.0f, seed, 1);
        EXPECT_EQ(s->flag, flag) << seed;
        EXPECT_EQ(s->extract, kit::site_near(sites, flag, 220.0f, 380.0f, 520.0f, seed, 2));
        EXPECT_NE(std::find(sites.begin(), sites.end(), s->flag), sites.end()) << seed;
        // These bounds do not rest on site_near agreeing with itself: 140 to 300 m from the origin
        // for the flag, 220 to 380 m from the flag for the extraction, and at most 520 m from the
        // origin.
        const float from_origin = ground_distance(s->flag, {});
        EXPECT_GE(from_origin, 140.0f);
        EXPECT_LE(from_origin, 300.0f);
        const float apart = ground_distance(s->extract, s->flag);
        EXPECT_GE(apart, 220.0f);
        EXPECT_LE(apart, 380.0f);
        EXPECT_LE(ground_distance(s->extract, {}), 520.0f);
    }
}

TEST(FlagHuntStart, WithoutSitesFallsBackToTheRing) {
    for (std::uint64_t seed : {1ull, 42ull, 99ull}) {
        State s = State::make(seed);
        Stand stand = players(3);
        World w = stand.at(0, 50, kDuration);
        s.start(w);
        // With no sites the flag is put on a circle of 220 m. An extraction 300 m further out in
        // the same direction lies at exactly 520, so the tolerances only cover float rounding.
        EXPECT_NEAR(ground_distance(s.flag, {}), 220.0f, 1e-3f) << seed;
        EXPECT_EQ(s.flag.y, 0.0f);
        EXPECT_LE(ground_distance(s.extract, {}), 520.0f + 1e-3f);
        const float apart = ground_distance(s.extract, s.flag);
        EXPECT_TRUE(std::fabs(apart - 300.0f) < 1e-2f || std::fabs(apart - 220.0f) < 1e-2f)
            << apart;
    }
}

struct DroneCase {
    std::uint32_t players;
    std::size_t drones;
};

TEST(FlagHuntStart, SendsDronesIntoShowsOfOneOrTwo) {
    // Fewer players meet more drones: three for one player, two for two, none from three on.
    for (const DroneCase c : {DroneCase{1, 3}, DroneCase{2, 2}, DroneCase{3, 0}}) {
        State s = State::make(5);
        Stand stand = players(c.players);
        World w = stand.at(0, 50, kDuration);
        s.start(w);
        ASSERT_EQ(s.drones.size(), c.drones) << c.players;
        // The drones start in a row beside the extraction, 30 m apart along x and 18 m off in z,
        // so the third is at x + 60.
        for (std::size_t i = 0; i < s.drones.size(); ++i) {
            EXPECT_EQ(s.drones[i], (Vec3{s.extract.x + 30.0f * static_cast<float>(i), 0.0f,
                                         s.extract.z + 18.0f}));
        }
    }
}

struct ReachCase {
    float d;
    bool takes;
};

TEST(FlagHuntTick, PicksTheFlagUpOnlyCloserThan2_6Metres) {
    // The limit itself is out of reach: 2.59 m takes the flag and 2.6 m does not. The lock is
    // counted from the tick's time, 1000 + 1500 = 2500.
    for (const ReachCase c : {ReachCase{2.59f, true}, ReachCase{2.6f, false}}) {
        State s = placed({0.0f, 0.0f, 0.0f});
        Stand stand;
        stand.add({c.d, 0.1f, 0.0f});
        World w = stand.at(1000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.carrier.has_value(), c.takes) << c.d;
        if (c.takes) {
            EXPECT_EQ(s.locked_until, 2500u);
            EXPECT_EQ(stand.cmds.fx.size(), 1u);
        }
    }
}

TEST(FlagHuntTick, StealsOnlyCloserThan2Metres) {
    for (const ReachCase c : {ReachCase{1.99f, true}, ReachCase{2.0f, false}}) {
        State s = placed();
        // Naming the carrier directly leaves locked_until at 0, so the steal is open at once. A
        // success locks until 1000 + 2000 = 3000, and a miss leaves the 0 untouched.
        s.carrier = 1;
        Stand stand;
        stand.add({50.0f, 0.1f, 0.0f});
        stand.add({50.0f, 0.1f, c.d});
        World w = stand.at(1000, 50, kDuration);
        s.tick(w);
        ASSERT_TRUE(s.carrier);
        EXPECT_EQ(*s.carrier, c.takes ? 2u : 1u) << c.d;
        EXPECT_EQ(s.locked_until, c.takes ? 3000u : 0u);
    }
}

TEST(FlagHuntTick, ExtractionUnder7MetresEndsTheShowWithTheCarrierFirst) {
    for (const ReachCase c : {ReachCase{6.99f, true}, ReachCase{7.0f, false}}) {
        State s = placed();
        s.extract = {0.0f, 0.0f, 0.0f};
        s.carrier = 1;
        // Carried time per pawn id, in milliseconds. It pays 60 + 8 · 10 = 140 for pawn 2, while
        // pawn 3's 40 s would give 380 and is held at 300.
        s.carried = {{2, 10000}, {3, 40000}};
        Stand stand;
        stand.add({c.d, 0.1f, 0.0f});
        stand.add({100.0f, 0.1f, 0.0f});
        stand.add({200.0f, 0.1f, 0.0f});
        stand.add({300.0f, 0.1f, 0.0f}).present = false;
        World w = stand.at(5000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.over, c.takes) << c.d;
        if (!c.takes) {
            EXPECT_TRUE(finished(stand).empty());
            continue;
        }
        // The carrier finishes first, with 500 points and place 1. The others follow in pawn order
        // and not by score: pawn 2 with 140 comes before pawn 3 with 300.
        EXPECT_EQ(finished(stand), (std::vector<std::uint32_t>{1, 2, 3}));
        EXPECT_EQ(stand.pawns[0].score, 500);
        EXPECT_EQ(stand.pawns[0].place, 1u);
        EXPECT_EQ(stand.pawns[1].score, 140);
        EXPECT_EQ(stand.pawns[2].score, 300);
        EXPECT_EQ(stand.pawns[3].out, 0);  // absent: not finished
        // Nothing happens afterwards.
        World later = stand.at(5050, 50, kDuration);
        // Comparing the whole state catches any field a tick might still change once over is set,
        // such as the carried time.
        const State before = s;
        s.tick(later);
        EXPECT_EQ(s, before);
    }
}

TEST(FlagHuntTick, ExtractionComesBeforeASteal) {
    // Both rules apply in the same tick: the carrier is 3 m from the extraction, under 7, and the
    // rival 0.5 m from the carrier, under 2, with no lock. If the steal were settled first, pawn 2
    // would hold the flag at the end.
    State s = placed();
    s.extract = {0.0f, 0.0f, 0.0f};
    s.carrier = 1;
    Stand stand;
    stand.add({3.0f, 0.1f, 0.0f});
    stand.add({3.5f, 0.1f, 0.0f});
    World w = stand.at(5000, 50, kDuration);
    s.tick(w);
    EXPECT_TRUE(s.over);
    EXPECT_EQ(*s.carrier, 1u);
    EXPECT_EQ(stand.pawns[0].score, 500);
    EXPECT_EQ(stand.pawns[1].score, 60);
}

struct LockCase {
    const char* what;
    std::uint64_t lock;
};

// After each way the flag changes hands it is locked for a while; the tick at the end of the
// lock frees it and the tick before does not.
TEST(FlagHuntTick, LocksTheFlagAfterEachChange) {
    // Pick-up: 1500 ms before a rival may steal.
    {
        State s = placed();
        Stand stand;
        stand.add({50.0f, 0.1f, 0.0f});
        stand.add({51.0f, 0.1f, 0.0f});
        World w = stand.at(1000, 50, kDuration);
        s.tick(w);
        ASSERT_EQ(*s.carrier, 1u);
        EXPECT_EQ(s.locked_until, 2500u);
        // Ticks are 50 ms apart, so 2450 is the last one under the lock. At 2500 the lock is over,
        // as the end time itself counts as free. The pawns never move, so the steal goes back and
        // forth by the lock alone.
        World before = stand.at(2450, 50, kDuration);
        s.tick(before);
        EXPECT_EQ(*s.carrier, 1u);
        World at = stand.at(2500, 50, kDuration);
        s.tick(at);
        EXPECT_EQ(*s.carrier, 2u);  // steal: 2000 ms
        EXPECT_EQ(s.locked_until, 4500u);
        World steal_before = stand.at(4450, 50, kDuration);
        s.tick(steal_before);
        EXPECT_EQ(*s.carrier, 2u);
        World steal_at = stand.at(4500, 50, kDuration);
        s.tick(steal_at);
        EXPECT_EQ(*s.carrier, 1u);
    }
    // A drone catch: 2500 ms; a vanished carrier: 1000 ms.
    for (const LockCase c : {LockCase{"catch", 2500}, LockCase{"gone", 1000}}) {
        // Both ways of losing the flag share one path here. The pawn stands where the flag drops,
        // so only the lock keeps it from picking the flag up again.
        State s = placed();
        s.carrier = 1;
        Stand stand;
        stand.add({50.0f, 0.1f, 0.0f});
        if (std::string(c.what) == "catch")
            s.drones = {{50.5f, 0.0f, 0.0f}};
        else
            stand.pawns[0].present = false;
        World w = stand.at(3000, 50, kDuration);
        s.tick(w);
        EXPECT_FALSE(s.carrier) << c.what;
        EXPECT_EQ(s.locked_until, 3000 + c.lock) << c.what;
        // The cause of the loss has to be removed, or the drone or the absence would prevent the
        // pick-up even after the lock. A catch at 3000 stays locked at 5450 and frees at 5500; a
        // vanished carrier frees at 4000.
        stand.pawns[0].present = true;
        s.drones.clear();
        World before = stand.at(3000 + c.lock - 50, 50, kDuration);
        s.tick(before);
        EXPECT_FALSE(s.carrier) << c.what;
        World at = stand.at(3000 + c.lock, 50, kDuration);
        s.tick(at);
        EXPECT_TRUE(s.carrier) << c.what;
    }
}

TEST(FlagHuntTick, ADroneCatchKnocksTheFlagLooseAndThrowsTheDrones) {
    State s = placed();
    s.carrier = 1;
    s.drones = {{50.5f, 0.0f, 0.0f}, {500.0f, 0.0f, 0.0f}};
    Stand stand;
    stand.add({50.0f, 0.1f, 0.0f});
    World w = stand.at(3000, 50, kDuration);
    s.tick(w);
    EXPECT_FALSE(s.carrier);
    // The push is straight up, so the carrier is thrown but not moved sideways.
    EXPECT_EQ(stand.pushes(1), (std::vector<Vec3>{{0.0f, 5.0f, 0.0f}}));
    // One catch moves both drones, even the one 500 m away, onto a circle of 45 m around the spot.
    // The step of 2.4 radians spreads them: drone 0 at angle 3.0 lands near x = 5.4, drone 1 at
    // 5.4 near x = 78.6.
    for (std::size_t k = 0; k < 2; ++k) {
        const float a = 2.4f * static_cast<float>(k) + 3.0f;
        EXPECT_NEAR(s.drones[k].x, 50.0f + 45.0f * std::cos(a), 1e-3f);
        EXPECT_NEAR(s.drones[k].z, 45.0f * std::sin(a), 1e-3f);
    }
}

struct CarryCase {
    std::uint64_t ms;
    std::int64_t score;
};

TEST(FlagHuntScore, EightPointsASecondOfCarryingUpTo300) {
    for (const CarryCase c :
         {CarryCase{0, 60}, CarryCase{10000, 140}, CarryCase{30000, 300}, CarryCase{40000, 300}}) {
        State s = placed();
        s.carrier = 1;
        Stand stand;
        stand.add({50.0f, 0.1f, 0.0f});
        // The carried time adds up tick by tick: 10000 ms are 200 ticks of 50 and give 60 + 80 =
        // 140. The cap of 300 is reached at 30 s and further carrying pays nothing.
        for (std::uint64_t t = 50; t <= c.ms; t += 50) {
            World w = stand.at(t, 50, kDuration);
            s.tick(w);
        }
        // The loop does not run for 0 ms, so a tick of no length is needed to have the score of 60
        // written.
        if (c.ms == 0) {
            World w = stand.at(0, 0, kDuration);
            s.tick(w);
        }
        EXPECT_EQ(stand.pawns[0].score, c.score) << c.ms;
        EXPECT_EQ(s.carry_score(1), c.score);
    }
}

TEST(FlagHuntTick, TheFlagKeepsTheSiteHeightUntilFirstCarried) {
    State s = placed({50.0f, 4.5f, 0.0f});
    Stand stand;
    stand.add({80.0f, 0.1f, 0.0f});
    World w = stand.at(100, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.flag.y, 4.5f);
    // The pawn is 1 m away and therefore within reach. A tick moves a carried flag before it looks
    // for pick-ups, so the height changes one tick later, to the ground and not to the pawn's 4.6.
    stand.pawns[0].pos = {51.0f, 4.6f, 0.0f};
    World take = stand.at(150, 50, kDuration);
    s.tick(take);
    ASSERT_TRUE(s.carrier);
    EXPECT_EQ(s.flag.y, 4.5f);  // taken this tick, carried from the next
    World carry = stand.at(200, 50, kDuration);
    s.tick(carry);
    EXPECT_EQ(s.flag, (Vec3{51.0f, 0.0f, 0.0f}));
}

TEST(FlagHuntTick, GuidesAndTellsEveryoneTheWay) {
    State s = placed();
    s.carrier = 1;
    s.locked_until = 10000;
    Stand stand;
    stand.add({50.0f, 0.1f, 0.0f});
    stand.add({50.0f, 0.1f, 10.4f});
    World w = stand.at(3000, 50, kDuration);
    s.tick(w);
    // The carrier is led to the extraction, 50 + 300 = 350 m away, and the rival to the flag.
    // Distances are shown in whole metres, so 10.4 reads 10, and State::hint has to name the same
    // goals as the tick.
    EXPECT_EQ(stand.pawns[0].goal, s.extract);
    EXPECT_EQ(stand.pawns[0].hint, "You have the flag · extraction 350 m");
    EXPECT_EQ(stand.pawns[1].goal, s.flag);
    EXPECT_EQ(stand.pawns[1].hint, "Carrier 10 m · touch to take the flag");
    EXPECT_EQ(s.banner(3000), "Flag is moving · green beacon is the extraction point");
    EXPECT_EQ(s.hint(3000, stand.pawns[0], stand.pawns).goal, s.extract);
    EXPECT_EQ(s.hint(3000, stand.pawns[1], stand.pawns).goal, s.flag);
    s.carrier.reset();
    EXPECT_EQ(s.banner(3000), "Flag is down · amber beacon");
}

TEST(FlagHuntScene, DrawsNothingBeforeTheStart) {
    const State s = State::make(3);
    Scene props;
    s.scene(1000, std::nullopt, props);
    EXPECT_TRUE(props.props.empty());
}

TEST(FlagHuntScene, BeaconsForTheFlagDownOrCarriedAndTheDrones) {
    State s = placed({50.0f, 2.0f, 0.0f});
    s.drones = {{50.0f, 0.0f, 10.0f}};
    Scene down;
    s.scene(0, std::nullopt, down);
    // The indices follow the order of drawing: two props for the extraction, three for the flag,
    // two for the drone.
    ASSERT_EQ(down.props.size(), 7u);
    EXPECT_EQ(down.props[0].id, 0x10000u);
    EXPECT_EQ(down.props[2].id, 0x20000u);
    EXPECT_EQ(down.props[2].center, (Vec3{50.0f, 2.0f, 0.0f}));
    EXPECT_EQ(down.props[3].half.x, 3.0f);
    EXPECT_FLOAT_EQ(down.props[3].alpha, 0.375f);
    EXPECT_EQ(down.props[4].id, 0x20002u);
    EXPECT_EQ(down.props[5].id, 0x30000u);
    // The drone stands 10 m from the flag along z and is turned towards it, so the yaw is pi.
    EXPECT_NEAR(down.props[5].yaw, std::atan2(0.0f, -10.0f), 1e-5f);
    EXPECT_EQ(down.props[6].id, 0x40000u);

    s.carrier = 4;
    Scene carried;
    s.scene(0, std::nullopt, carried);
    // A carried flag has one prop less. The flag is anchored to pawn 4, and its beacon shrinks
    // from 3.0 to 0.8 and starts 3 m up.
    ASSERT_EQ(carried.props.size(), 6u);
    EXPECT_EQ(carried.props[2].anchor, 4u);
    EXPECT_EQ(carried.props[3].half.x, 0.8f);
    EXPECT_EQ(carried.props[3].center.y - carried.props[3].half.y, 3.0f);
}

}  // namespace
}  // namespace kovali_gameplay::show::flag_hunt
