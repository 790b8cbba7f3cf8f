/*
 * Checks the rules of the territory show by writing its State by hand, moving it to a chosen time
 * and comparing exact numbers. Show pairs that State with a Stand, which holds the pawns and
 * builds the World that start and tick receive, so effects on pawns are read back from the stand
 * and effects on the floor from the State. Times are absolute milliseconds, which lets a test jump
 * ahead without the ticks between. Rules of a single tile, the hints and the drawing are called on
 * a bare State.
 */
#include "kovali/gameplay/show/territory.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "support/hostile_saves.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::territory {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 80000;

struct Show {
    State s = State::make(5);
    Stand stand;

    Pawn& add(Vec3 pos, std::uint8_t team) {
        Pawn& p = stand.add(pos);
        p.team = team;
        return p;
    }
    // Pawn ids count from 1 in the order of adding, so id 1 is at index 0. The id must belong to
    // an added pawn: 0 would wrap around in the subtraction.
    Pawn& pawn(std::uint32_t id) { return stand.pawns[id - 1]; }
    void start() {
        World w = stand.at(0, 0, kDuration);
        s.start(w);
    }
    // t is the absolute time in the show and dt the length of the tick; both are passed to the
    // stand, which makes a fresh World for each call.
    void tick(std::uint64_t t, std::uint64_t dt = 50) {
        World w = stand.at(t, dt, kDuration);
        s.tick(w);
    }
};

// A pawn at 0.1 above the centre counts as standing on the tile. The repaint test uses 0.7 as a
// height that no longer does.
Vec3 on(std::uint64_t tile) {
    return centre(tile) + Vec3{0.0f, 0.1f, 0.0f};
}

TEST(TerritoryState, ANewStateHoldsNineKeysAndABareFloor) {
    const State s = State::make(5);
    const auto saved = json::write(s);
    ASSERT_TRUE(saved);
    std::vector<std::string> keys;
    for (const auto& [key, value] : saved->items())
        keys.push_back(key);
    // The expected names are in alphabetical order, the order in which the keys are collected, so
    // a newly saved field has to be added at its sorted place.
    EXPECT_EQ(keys, (std::vector<std::string>{"count", "drones", "fresh", "locks", "next_pulse",
                                              "own", "pulses", "seed", "sides"}));
    EXPECT_EQ(s.tiles(0) + s.tiles(1), 0u);
    EXPECT_EQ(s.next_pulse, 5000u);
    EXPECT_FALSE(s.stage().floor);
    EXPECT_EQ(s.spawn(0), (Vec3{-17.5f, 0.1f, -22.5f}));
    EXPECT_EQ(s.spawn(3), (Vec3{-12.5f, 0.1f, 22.5f}));
}

TEST(TerritoryTiles, TheGridMapsPointsAndRefusesPointsOffItOrNotANumber) {
    // The grid is 12 by 12 tiles of 5 m, from -30 to 30 on both axes, numbered along x first. Tile
    // 13 is row 1, column 1, so its centre is at -30 + 5 + 2.5 = -22.5.
    EXPECT_EQ(under(-29.9f, -29.9f), 0u);
    EXPECT_EQ(under(29.9f, 29.9f), 143u);
    EXPECT_EQ(under(-30.1f, 0.0f), std::nullopt);
    // The upper edge is exclusive: 30.0 would fall in a thirteenth column, whose index belongs to
    // the next row.
    EXPECT_EQ(under(30.0f, 0.0f), std::nullopt);
    // Comparisons with NaN are false, so a test for "too small or too large" would let it through,
    // and converting it to an integer is undefined.
    EXPECT_EQ(under(std::nanf(""), 0.0f), std::nullopt);
    EXPECT_EQ(centre(13), (Vec3{-22.5f, 0.0f, -22.5f}));
}

struct DroneCase {
    std::uint32_t team0;
    std::uint32_t team1;
    std::uint8_t team;
    std::vector<float> xs;
    float z;
};

TEST(TerritoryStart, DronesPaintForTheSmallerTeam) {
    // Drones number the gap between the teams (2 against 1 gives one, 1 against 5 gives four), but
    // two when a side is empty, even at 0 against 0, where they go to team 1. They stand 10 m
    // apart, centred on x = 0: four give -15, -5, 5 and 15.
    const DroneCase cases[] = {
        {1, 0, 1, {-5.0f, 5.0f}, 22.5f},
        {2, 1, 1, {0.0f}, 22.5f},
        {2, 2, 1, {}, 22.5f},
        {1, 5, 0, {-15.0f, -5.0f, 5.0f, 15.0f}, -22.5f},
        {0, 0, 1, {-5.0f, 5.0f}, 22.5f},
    };
    for (const DroneCase& c : cases) {
        Show show;
        for (std::uint32_t i = 0; i < c.team0; ++i)
            show.add({}, 0);
        for (std::uint32_t i = 0; i < c.team1; ++i)
            show.add({}, 1);
        show.start();
        std::vector<float> xs;
        for (const Drone& d : show.s.drones) {
            xs.push_back(d.from[0]);
            EXPECT_EQ(d.team, c.team);
            EXPECT_EQ(d.from[1], c.z);
            // 255 lies past the last tile, 143, so it cannot be mistaken for a tile number.
            EXPECT_EQ(d.on, 255);
        }
        EXPECT_EQ(xs, c.xs) << c.team0 << " against " << c.team1;
        EXPECT_EQ(show.s.sides.size(), c.team0 + c.team1);
    }
    Show one;
    one.add({}, 0);
    one.start();
    EXPECT_FLOAT_EQ(one.s.par, 330.0f);
}

TEST(TerritoryPaint, ATileTurnedBackWithinTwoSecondsEarnsNoCredit) {
    for (const auto& [gap, credited] :
         std::vector<std::pair<std::uint64_t, bool>>{{1999, false}, {2000, true}}) {
        State s = State::make(1);
        EXPECT_TRUE(s.paint(40, 0, 1000));
        EXPECT_FALSE(s.paint(40, 0, 1500));  // already its own
        EXPECT_TRUE(s.paint(40, 1, 5000));
        EXPECT_EQ(s.owner(40), 1);
        // The result of paint tells whether the change earns credit, not whether it happened. With
        // a gap of 1999 ms it is false, and yet the tile belongs to team 0 afterwards.
        EXPECT_EQ(s.paint(40, 0, 5000 + gap), credited) << gap;
        EXPECT_EQ(s.owner(40), 0);
    }
}

TEST(TerritoryPaint, ALockHoldsBackTheOtherTeamOnly) {
    Show show;
    // Tile 50 is row 4, column 2. With a reach of 1 the lock covers rows 3 to 5 and columns 1 to
    // 3, so 39, 51, 62 and 63 all lie inside it.
    show.s.locks.push_back(Lock{50, 1, 1, 9000});
    // A pawn of team 0 on a locked tile, a pawn of team 1 on another one of the block.
    show.add(on(51), 0);
    show.add(on(39), 1);
    show.tick(1000);
    EXPECT_EQ(show.s.owner(51), std::nullopt);
    EXPECT_EQ(show.s.owner(39), 1);
    // Pulse blocks of team 0 skip the locked tiles.
    show.s.pulses.push_back(Pulse{1, 52, false, 0});
    // Tile 52 is row 4, column 4, so its block spans columns 3 to 5. Column 3 (39, 51, 63)
    // overlaps the lock of team 1 and stays as it was, while 53 is painted.
    show.pawn(1).pos = on(52);
    show.tick(1100);
    EXPECT_EQ(show.s.owner(53), 0);
    EXPECT_EQ(show.s.owner(51), std::nullopt);
    EXPECT_EQ(show.s.owner(63), std::nullopt);
    EXPECT_EQ(show.s.owner(39), 1);
    // The pickup adds a lock of its own at the end of the list, lasting 5000 ms from the tick:
    // 1100 + 5000 = 6100.
    EXPECT_EQ(show.s.locks.back(), (Lock{52, 0, 1, 6100}));
    // A drone of team 0 cannot paint a tile of the block either, until the lock ends.
    State d = State::make(1);
    d.locks.push_back(Lock{50, 1, 1, 9000});
    EXPECT_FALSE(d.paint(62, 0, 8999));
    // The end time is exclusive: at 8999 the lock still holds, at 9000 the tile can be taken.
    EXPECT_TRUE(d.paint(62, 0, 9000));
    EXPECT_TRUE(d.paint(50, 1, 100));
}

TEST(TerritoryPulses, PickupNeedsToBeCloseAndLowAndTakesTheEarlierPulse) {
    struct Pick {
        Vec3 at;
        bool taken;
    };
    // The pickup radius is 1.8 m on the floor and the height has to stay under 3 m, so the four
    // cases sit just either side of each limit.
    const Vec3 c = centre(65);
    for (const Pick p :
         {Pick{c + Vec3{1.79f, 0.0f, 0.0f}, true}, Pick{c + Vec3{1.81f, 0.0f, 0.0f}, false},
          Pick{c + Vec3{0.0f, 2.99f, 0.0f}, true}, Pick{c + Vec3{0.0f, 3.0f, 0.0f}, false}}) {
        Show show;
        show.s.pulses.push_back(Pulse{1, 65, false, 0});
        show.add(p.at, 0);
        show.tick(1000);
        // The first pulse is placed at 5000, so at 1000 an empty list can only mean that the pulse
        // was picked up.
        EXPECT_EQ(show.s.pulses.empty(), p.taken) << p.at.x << " " << p.at.y;
    }
    Show two;
    two.s.pulses = {Pulse{1, 65, false, 0}, Pulse{2, 65, true, 0}};
    two.add(on(65), 1);
    two.tick(1000);
    // Both pulses are within reach, but one tick takes just the first in the list. The lock's
    // reach of 1 confirms it was the small one, as a big pulse reaches 2.
    ASSERT_EQ(two.s.pulses.size(), 1u);
    EXPECT_EQ(two.s.pulses[0].n, 2u);
    EXPECT_EQ(two.s.locks.back().reach, 1);
}

TEST(TerritoryPulses, BlocksAreClippedAtTheGridEdge) {
    Show big;
    big.s.pulses.push_back(Pulse{1, 5, true, 0});  // row 0, column 5
    big.add(on(5), 0);
    big.tick(1000);
    // Around row 0, column 5 a reach of 2 keeps columns 3 to 7 but only rows 0 to 2, hence 5 × 3 =
    // 15 tiles. Tile 27 is in row 2 and tile 39 already in row 3.
    EXPECT_EQ(big.s.tiles(0), 15u);
    EXPECT_EQ(big.s.owner(3 + 24), 0);
    EXPECT_EQ(big.s.owner(3 + 36), std::nullopt);
    EXPECT_EQ(big.s.painted[1], 15u);
    EXPECT_EQ(big.pawn(1).score, 300);  // no par before the start: every credit counts in full
    Show corner;
    corner.s.pulses.push_back(Pulse{1, 143, false, 0});
    corner.add(on(143), 1);
    corner.tick(1000);
    // Tile 143 is the last row and column, which leaves 2 × 2 tiles of the 3 × 3 block.
    EXPECT_EQ(corner.s.tiles(1), 4u);
}

TEST(TerritoryPulses, TheTwelfthCandidateServesWhenEveryOneIsRefused) {
    Show show;
    // Bodies everywhere: every candidate lies within 9 m of one.
    for (std::uint64_t t = 0; t < kTiles; t += 1)
        show.add(centre(t) + Vec3{0.0f, 5.0f, 0.0f}, 0);
    show.tick(5000);
    ASSERT_EQ(show.s.pulses.size(), 1u);
    // The salt of a candidate is 31 × count + 1 + 7 × try. No pulse has been placed, so count is
    // 0, and the twelfth try has index 11, which gives 78.
    const std::uint64_t salt = 31 * 0 + 1 + 7 * 11;
    EXPECT_EQ(show.s.pulses[0].tile,
              std::min<std::uint64_t>(
                  143, static_cast<std::uint64_t>(144.0f * kit::unit(show.s.seed, salt))));
    EXPECT_EQ(show.s.count, 1u);
    EXPECT_EQ(show.s.pulses[0].n, 1u);
}

TEST(TerritoryPulses, TheFirstAtFiveSecondsThenQuickerAndBigInTheSurge) {
    Show show;
    show.tick(4950);
    EXPECT_TRUE(show.s.pulses.empty());
    show.tick(5000);
    ASSERT_EQ(show.s.pulses.size(), 1u);
    // The wait shrinks with the time played: 6000 - 2200 × 5000 / 80000 = 5862.5, cut to 5862.
    EXPECT_EQ(show.s.next_pulse, 5000u + 5862u);
    EXPECT_FALSE(show.s.pulses[0].big);
    // With three waiting an attempt places nothing but still sets the next one.
    show.s.pulses.resize(3, show.s.pulses[0]);
    show.tick(11000);
    EXPECT_EQ(show.s.pulses.size(), 3u);
    EXPECT_EQ(show.s.next_pulse,
              11000u + static_cast<std::uint64_t>(6000.0f - 2200.0f * 11000.0f / 80000.0f));
    show.s.pulses.clear();
    show.s.next_pulse = 0;
    EXPECT_NE(show.s.banner(64999).find("take floor"), std::string::npos);
    show.tick(65000);
    // The next pulse counts from the tick that placed this one, not from the overdue time 0: 65000
    // + 2200. The surge thus starts 15 s before the end of the 80 s show.
    EXPECT_EQ(show.s.next_pulse, 67200u);
    ASSERT_EQ(show.s.pulses.size(), 1u);
    EXPECT_TRUE(show.s.pulses[0].big);
    EXPECT_EQ(show.s.banner(65000), "FINAL SURGE · 0 CYAN · 0 MAGENTA · pulses cover 5 x 5");
    EXPECT_EQ(State::make(1).banner(0), "0 CYAN · 0 MAGENTA · take floor, grab the pulses");
}

TEST(TerritoryFloor, APawnRepaintsItsTileOnlyAfterSteppingOff) {
    Show show;
    show.add(on(30), 0);
    show.tick(100);
    EXPECT_EQ(show.s.owner(30), 0);
    // A drone of team 1 takes the tile from under it.
    show.s.paint(30, 1, 3000);
    show.tick(3100);
    EXPECT_EQ(show.s.owner(30), 1);
    show.pawn(1).pos.y = 0.7f;  // a jump leaves the floor
    show.tick(3200);
    show.pawn(1).pos.y = 0.1f;
    show.tick(3300);
    EXPECT_EQ(show.s.owner(30), 0);
    EXPECT_EQ(show.s.painted[1], 1u);  // won back within 2 s of the drone's change
    EXPECT_EQ(show.pawn(1).hint, "CYAN · 1 to 0 · you painted 1 · paint 8 to share the win");
    EXPECT_EQ(show.pawn(1).step, 1u);
    EXPECT_EQ(show.pawn(1).target, 144u);
}

TEST(TerritoryDrones, AStunnedDroneStopsAndCannotBeStunnedAgainForEightSeconds) {
    Show show;
    show.s.drones.push_back(Drone{1, {0.0f, 0.0f}, {20.0f, 0.0f}, 1000, 7.5f, 0, 0, 255});
    show.add({7.0f, 0.1f, 0.5f}, 0);  // where the drone passes at 2000
    // The drone left x = 0 at 1000 with speed 7.5, so at 2000 it is at 7.5, about 0.7 m from the
    // pawn.
    show.tick(2000);
    const Drone& d = show.s.drones[0];
    EXPECT_EQ(d.stun, 4500u);
    EXPECT_EQ(d.safe, 10000u);
    // Equal ends keep the drone where it was hit, whatever time is asked for; the colour of the
    // body in the scene then matches an unowned tile.
    EXPECT_EQ(d.from, d.to);
    EXPECT_FLOAT_EQ(d.from[0], 7.5f);
    Scene scene;
    show.s.scene(3000, std::nullopt, scene);
    const auto body = std::find_if(scene.props.begin(), scene.props.end(),
                                   [](const Prop& p) { return p.id == 0x60000; });
    ASSERT_NE(body, scene.props.end());
    EXPECT_EQ(body->color, 0x2a3442u);
    EXPECT_EQ(body->yaw, 0.0f);
    // After the stun it picks a tile at once.
    show.pawn(1).pos = {-20.0f, 0.1f, -20.0f};
    // The stun ends exactly at 4500, so this tick already gives the drone a new way to go.
    show.tick(4500);
    EXPECT_NE(show.s.drones[0].from, show.s.drones[0].to);
}

TEST(TerritoryTimeout, TheBonusNeedsEightCreditedTiles) {
    struct Bonus {
        std::uint32_t painted;
        std::uint32_t own;
        std::uint32_t other;
        std::int64_t bonus;
    };
    // With 8 credited tiles a win pays 200, a draw 100 and a loss nothing. With 7 even a 10 to 5
    // win pays nothing.
    for (const Bonus b :
         {Bonus{7, 10, 5, 0}, Bonus{8, 10, 5, 200}, Bonus{8, 5, 5, 100}, Bonus{8, 4, 5, 0}}) {
        Show show;
        show.add({}, 0);
        // Starting from 100 shows that the bonus is added to the score rather than replacing it.
        show.pawn(1).score = 100;
        show.s.painted[1] = b.painted;
        for (std::uint64_t t = 0; t < b.own; ++t)
            show.s.paint(t, 0, 0);
        // Starting at 100 keeps these tiles apart from those of team 0, which end at 9; an overlap
        // would change the owner and spoil the counts.
        for (std::uint64_t t = 0; t < b.other; ++t)
            show.s.paint(100 + t, 1, 0);
        World w = show.stand.at(kDuration, 50, kDuration);
        show.s.timeout(w);
        EXPECT_EQ(show.pawn(1).score, 100 + b.bonus) << b.painted << " " << b.own;
        EXPECT_EQ(show.pawn(1).out, 1);
    }
}

TEST(TerritoryRules, AFallPutsThePawnBackOnItsSide) {
    Show show;
    show.add({0.0f, -11.0f, 0.0f}, 0);
    show.add({0.0f, -11.0f, 0.0f}, 1);
    World w = show.stand.at(3000, 50, kDuration);
    show.s.fell(w, 1);
    show.s.fell(w, 2);
    EXPECT_EQ(show.pawn(1).pos, (Vec3{0.0f, 0.1f, -22.5f}));
    EXPECT_EQ(show.pawn(2).pos, (Vec3{0.0f, 0.1f, 22.5f}));
    // The pawn is held for 1200 ms from the fall at 3000, but it is not out of the game.
    EXPECT_EQ(show.pawn(2).frozen_until, 4200u);
    EXPECT_EQ(show.pawn(2).out, 0);
}

std::vector<std::uint32_t> bar_ids(const State& s) {
    Scene scene;
    s.scene(1000, std::nullopt, scene);
    std::vector<std::uint32_t> ids;
    for (const Prop& p : scene.props) {
        // The score bars have the highest ids in the scene, so this bound drops tiles, beams,
        // rings and drones.
        if (p.id >= 0x80000)
            ids.push_back(p.id);
    }
    return ids;
}

TEST(TerritoryScene, ScoreBarsSplitByTheTileShares) {
    State s = State::make(1);
    EXPECT_EQ(bar_ids(s), (std::vector<std::uint32_t>{0x80000, 0x80001, 0x80002, 0x80003}));
    Scene fresh;
    s.scene(1000, std::nullopt, fresh);
    // The tiles come first and in order, so props[i] is tile i and the first bar is at 144. The
    // glow test below indexes the same way.
    EXPECT_EQ(fresh.props.size(), 144u + 4u);
    EXPECT_EQ(fresh.props[0].color, 0x2a3442u);
    EXPECT_EQ(fresh.props[0].emissive, 0.2f);
    EXPECT_TRUE(fresh.props[0].solid);
    EXPECT_EQ(fresh.props[144].to.x, 0.0f);
    s.paint(3, 0, 0);
    EXPECT_EQ(bar_ids(s), (std::vector<std::uint32_t>{0x80000, 0x80002}));  // q = 14
    s.paint(3, 1, 0);
    EXPECT_EQ(bar_ids(s), (std::vector<std::uint32_t>{0x80001, 0x80003}));  // q = -14
}

TEST(TerritoryScene, TilesGlowForLocksOfTheirTeamAndFlashAfterAChange) {
    State s = State::make(1);
    s.paint(20, 0, 1000);
    s.paint(21, 1, 1000);
    s.locks.push_back(Lock{20, 0, 1, 7000});
    auto glow = [&](std::uint64_t t, std::uint32_t tile) {
        Scene scene;
        s.scene(t, 2u, scene);
        return scene.props[tile].emissive;
    };
    // A change flashes at 2.5 for 350 ms. After that a tile shows 1.8 under its own team's lock
    // and 0.9 otherwise.
    EXPECT_EQ(glow(1000, 20), 2.5f);
    EXPECT_EQ(glow(1349, 20), 2.5f);
    EXPECT_EQ(glow(1350, 20), 1.8f);
    EXPECT_EQ(glow(1350, 21), 0.9f);  // the other team's lock does not light it
    EXPECT_EQ(glow(7000, 20), 0.9f);
    Scene outline;
    s.scene(2000, std::nullopt, outline);
    const auto beam = std::find_if(outline.props.begin(), outline.props.end(),
                                   [](const Prop& p) { return p.id == 0x20000 + 64 * 20; });
    ASSERT_NE(beam, outline.props.end());
    EXPECT_FLOAT_EQ(beam->alpha, 0.5f);
    // The outline surrounds a block of 3 tiles of 5 m, so its side is 7.5 m from the centre.
    EXPECT_EQ(beam->center.x, centre(20).x + 7.5f);
}

TEST(TerritoryScene, APulseRingOpensInFourHundredMilliseconds) {
    State s = State::make(1);
    s.pulses.push_back(Pulse{7, 60, false, 1000});
    for (const auto& [t, r] : std::vector<std::pair<std::uint64_t, float>>{
             {1000, 0.3f}, {1200, 1.05f}, {1400, 1.8f}, {9000, 1.8f}}) {
        Scene scene;
        s.scene(t, std::nullopt, scene);
        const auto ring = std::find_if(scene.props.begin(), scene.props.end(),
                                       [](const Prop& p) { return p.id == 0x40007; });
        ASSERT_NE(ring, scene.props.end());
        EXPECT_FLOAT_EQ(ring->half.x, r) << t;
    }
}

TEST(TerritoryHint, PulsesFirstThenEnemyDronesThenTiles) {
    State s = State::make(9);
    Pawn p;
    p.id = 3;
    p.team = 0;
    p.present = true;
    p.pos = centre(60) + Vec3{0.0f, 0.1f, 0.0f};
    const std::vector<Pawn> all{p};
    s.pulses.push_back(Pulse{1, 60 + 3, false, 0});  // 15 m along x
    EXPECT_EQ(s.hint(1000, p, all).goal, centre(63));
    // One row further makes the distance the root of 15² + 5², which still ranks before the
    // drones. At 20 m the drone 6 m away comes first.
    s.pulses[0].tile = 60 + 3 + 12;  // about 15.8 m
    EXPECT_EQ(s.hint(1000, p, all).goal, centre(75));
    s.pulses[0].tile = 64;  // 20 m
    s.drones.push_back(
        Drone{1, {p.pos.x + 6.0f, p.pos.z}, {p.pos.x + 6.0f, p.pos.z}, 0, 7.5f, 0, 0, 255});
    EXPECT_EQ(s.hint(1000, p, all).goal, (Vec3{p.pos.x + 6.0f, 0.0f, p.pos.z}));
    // A drone that cannot be stunned until 2000 is no use as a goal at 1000, so the hint falls
    // through to tiles.
    s.drones[0].safe = 2000;
    const Guide tile = s.hint(1000, p, all);
    ASSERT_TRUE(tile.goal);
    EXPECT_NE(under(tile.goal->x, tile.goal->z), 60u);
    EXPECT_FALSE(tile.jump);
    // Every tile but the one underfoot is its team's: no goal.
    s.pulses.clear();
    s.drones.clear();
    for (std::uint64_t t = 0; t < kTiles; ++t) {
        if (t != 60)
            s.paint(t, 0, 0);
    }
    EXPECT_FALSE(s.hint(1000, p, all).goal);
}

TEST(TerritoryState, RefusesTeamsAndTilesBeyondTheTables) {
    State s = State::make(3);
    // The lock, the pulse and the fresh entry get different tiles (10, 11, 12), so that each edit
    // below finds its own piece of the saved text. Teams end at 1 and tiles at 143, and a restored
    // number beyond that would index past the tables.
    s.sides = {{1, 0}};
    s.locks = {Lock{10, 0, 1, 5000}};
    s.drones = {Drone{0, {0, 0}, {0, 0}, 0, 7.5f, 0, 0, 255}};
    s.pulses = {Pulse{1, 11, false, 0}};
    s.fresh = {{12, 0}};
    const std::string saved = json::write(s)->dump();
    testing::expect_edits_refused(
        Kind::Territory, saved,
        {{"side team 2", "\"sides\":[[1,0]]", "\"sides\":[[1,2]]"},
         {"lock team 2", "\"team\":0,\"tile\":10", "\"team\":2,\"tile\":10"},
         {"drone team 2", "\"t0\":0,\"team\":0", "\"t0\":0,\"team\":2"},
         {"lock tile 144", "\"tile\":10", "\"tile\":144"},
         {"pulse tile 200", "\"tile\":11", "\"tile\":200"},
         {"fresh tile 144", "\"fresh\":[[12,", "\"fresh\":[[144,"}});
}

}  // namespace
}  // namespace kovali_gameplay::show::territory
