/*
 * Checks the obstacle run from its seed up to whole simulated games. A State made from a seed
 * fixes the blades, crushers, lasers and tiles, and its timing queries take the time as an
 * argument, so tests can search for a moment and then ask about it. The tick tests place pawns in
 * a Stand, set progress in the State by pawn id before ticking, and read the result from the pawns
 * and the recorded commands. The guide tests skip the world and pass a bare pawn to hint. The last
 * tests cover saving, restoring and bots that follow the hints to the finish.
 */
#include "kovali/gameplay/show/gauntlet.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::gauntlet {
namespace {

using testing::Stand;

// In milliseconds. A finish at 55000 is exactly halfway, which the score tests use to get half of
// the 100 time points.
constexpr std::uint64_t kDuration = 110000;
constexpr std::uint64_t kSeeds[] = {7, 0x5eed5eedull};

// The seeded fraction written out independently: SplitMix64's mixing of seed ^ salt × golden
// ratio, top 24 bits over 2^24.
float fraction(std::uint64_t seed, std::uint64_t salt) {
    // The multiplication wraps modulo 2^64, which is well defined for unsigned values and part of
    // the mixing.
    std::uint64_t z = seed ^ (salt * 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // Shifting by 40 leaves 24 bits, which a float holds exactly, so the result is at least 0 and
    // stays below 1: the largest is 16777215 / 16777216.
    return static_cast<float>(z >> 40) / 16777216.0f;
}

std::uint64_t draw(std::uint64_t seed, std::uint64_t salt, std::uint64_t n) {
    return static_cast<std::uint64_t>(std::floor(fraction(seed, salt) * static_cast<float>(n)));
}

using testing::find;

// Builds a pawn for hint, which needs no world. It has no horizontal speed, so a test controls
// position, ground contact and vertical speed alone.
Pawn runner(Vec3 pos, bool grounded, float vy = 0.0f) {
    Pawn p;
    p.id = 1;
    p.pos = pos;
    p.vel = {0.0f, vy, 0.0f};
    p.present = true;
    p.grounded = grounded;
    return p;
}

// The first show time from `from` (in steps of 10 ms) at which the predicate holds.
template <class F>
std::uint64_t first_time(F holds, std::uint64_t from = 0) {
    // The search covers 60 s, many times the 3 to 4 s cycles of the obstacles. A window narrower
    // than 10 ms can fall between two samples, so predicates should hold for longer than that.
    for (std::uint64_t t = from; t < from + 60000; t += 10) {
        if (holds(t))
            return t;
    }
    // The failure does not stop the test: the caller goes on with a time at which the predicate
    // does not hold, so later failures in the same test may only follow from this one.
    ADD_FAILURE() << "no such time";
    return from;
}

// Recomputes the draws with the local fraction and draw, not with the code under test. Each
// obstacle has its own salt (20 for the coin, 21 and up for blade angles, 40 and up for crushers,
// 60 and up for missing tiles), so changing one salt moves one kind of obstacle.
TEST(GauntletSeeds, DrawnFromTheSeedWithTheirSalts) {
    for (std::uint64_t seed : kSeeds) {
        SCOPED_TRACE(seed);
        const State s = State::make(seed);
        const std::uint64_t coin = draw(seed, 20, 2);
        EXPECT_EQ(s.coin(), coin);
        for (std::uint64_t k = 0; k < 4; ++k) {
            const float w = 1.25f + 0.2f * static_cast<float>(k);
            // Neighbouring blades turn in opposite directions and the coin picks which way the
            // first one goes. With coin 0 the speeds are 1.25, -1.45, 1.65 and -1.85.
            EXPECT_EQ(s.blade_speed(k), (coin + k) % 2 == 1 ? -w : w) << k;
            EXPECT_FLOAT_EQ(s.blade_angle(k, 0), kPi * fraction(seed, 21 + k)) << k;
            // After 2000 ms the blade has turned by twice its speed, so the speed is in radians
            // per second while the clock is in milliseconds.
            EXPECT_FLOAT_EQ(s.blade_angle(k, 2000),
                            kPi * fraction(seed, 21 + k) + 2.0f * s.blade_speed(k));
        }
        // Extra milliseconds on top of a 3000 ms cycle, so the crushers run on cycles of 3000,
        // 3170, 3340, 3000 and 3170 ms. The phase is drawn from the crusher's whole cycle and is
        // therefore always shorter than it.
        const std::uint64_t offsets[] = {0, 170, 340, 0, 170};
        for (std::uint64_t k = 0; k < 5; ++k)
            EXPECT_EQ(s.crusher_phase(k), draw(seed, 40 + k, 3000 + offsets[k])) << k;
        // Tiles 3 and 7 are the ones that lose a side for good. The side comes from salts 63 and
        // 67.
        for (std::uint64_t k : {3u, 7u}) {
            const std::uint64_t gone = draw(seed, 60 + k, 2);
            EXPECT_EQ(s.missing_side(k), gone);
            // The samples span one full 4000 ms tile cycle, so a side that was merely in its
            // vanished part at the start would show up here.
            for (std::uint64_t t = 0; t < 4000; t += 100) {
                EXPECT_EQ(s.tile_left(k, gone, t), 0u);
                EXPECT_TRUE(s.tile_missing(k, gone));
                EXPECT_FALSE(s.tile_missing(k, 1 - gone));
            }
            // The same side is missing from the drawn course.
            Scene scene;
            s.scene(0, std::nullopt, scene);
            // Tile props are numbered in pairs, two per tile with the side added: tile 3 has
            // 0x1e0006 for side 0 and 0x1e0007 for side 1.
            EXPECT_EQ(find(scene, static_cast<std::uint32_t>(0x1e0000 + 2 * k + gone)), nullptr);
            EXPECT_NE(find(scene, static_cast<std::uint32_t>(0x1e0000 + 2 * k + 1 - gone)),
                      nullptr);
        }
    }
}

TEST(GauntletSeeds, TwoSeedsPinned) {
    // Fixed values, so that a change of the pick or of a salt shows.
    struct Case {
        std::uint64_t seed;
        std::uint64_t coin;
        std::array<std::uint64_t, 5> phases;
        std::uint64_t missing3;
        std::uint64_t missing7;
    };
    for (const Case& c : {Case{7, 0, {527, 1031, 1696, 2807, 2353}, 1, 1},
                          Case{0x5eed5eedull, 0, {746, 129, 485, 442, 1203}, 0, 1}}) {
        SCOPED_TRACE(c.seed);
        const State s = State::make(c.seed);
        EXPECT_EQ(s.coin(), c.coin);
        for (std::uint64_t k = 0; k < 5; ++k)
            EXPECT_EQ(s.crusher_phase(k), c.phases[k]) << k;
        EXPECT_EQ(s.missing_side(3), c.missing3);
        EXPECT_EQ(s.missing_side(7), c.missing7);
    }
}

TEST(GauntletTiming, ExactlyTwentyFourHundredIsDarkAndGone) {
    // Laser j is dark exactly when (t + seed mod 3500 - 750 j) mod 3500 reaches 2400.
    const State s = State::make(100);
    // The seed adds 100, so 2299 is local time 2399, the last lit millisecond, and 2300 is local
    // time 2400.
    EXPECT_TRUE(s.laser_on(0, 2299));
    EXPECT_FALSE(s.laser_on(0, 2300));
    // Dark lasts from 2400 to the end of the 3500 ms cycle, which leaves 1100 ms at its first
    // moment.
    EXPECT_EQ(s.laser_dark_left(0, 2300), 1100u);
    EXPECT_TRUE(s.laser_on(1, 3049));  // 3049 + 100 - 750 = 2399: still on
    EXPECT_FALSE(s.laser_on(1, 3050));
    // Tile k side 0: e = t + 550 k + seed mod 4000; present while e < 2400.
    EXPECT_EQ(s.tile_left(0, 0, 2299), 1u);
    EXPECT_EQ(s.tile_left(0, 0, 2300), 0u);
    // Tile 1 starts 550 ms further on than tile 0, and the seed adds another 100, so 650 ms of its
    // 2400 are already used.
    EXPECT_EQ(s.tile_left(1, 0, 0), 2400u - 650u);
    // Half of the 4000 ms cycle is 2000, so local time is 2100 and 300 ms remain.
    EXPECT_EQ(s.tile_left(0, 1, 0), 300u);  // the other side is half a cycle on
}

TEST(GauntletTiming, CrusherPhasesAndHugeTimes) {
    const State s = State::make(3);
    const std::uint64_t phase = s.crusher_phase(1);  // cycle 3170, offset 170
    // The phase is below 3170, so this unsigned subtraction cannot go below zero.
    const std::uint64_t t0 = 3170 - phase;           // local time 0
    struct Case {
        std::uint64_t u;
        Crush phase;
    };
    // Each pair is the first and last millisecond of a phase. For this crusher they last 1170,
    // 800, 950 and 250 ms, which add up to the 3170 ms cycle.
    for (const Case c :
         {Case{0, Crush::up}, Case{1169, Crush::up}, Case{1170, Crush::dropping},
          Case{1969, Crush::dropping}, Case{1970, Crush::down}, Case{2919, Crush::down},
          Case{2920, Crush::rising}, Case{3169, Crush::rising}}) {
        EXPECT_EQ(s.crusher_time(1, t0 + c.u), c.u);
        EXPECT_EQ(s.crusher(1, t0 + c.u), c.phase) << c.u;
    }
    // Near the top of the clock nothing wraps into a wrong phase.
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    EXPECT_LT(s.crusher_time(1, top), 3170u);
    EXPECT_LE(s.tile_left(4, 1, top), 2400u);
    Scene scene;
    s.scene(top, std::nullopt, scene);
    for (const Prop& p : scene.props)
        EXPECT_TRUE(p.center.finite() && p.to.finite()) << p.id;
    // Runners far off the course are ticked and guided like any other.
    for (const Vec3 far : {Vec3{1e30f, 1e30f, 1e30f}, Vec3{-1e30f, -1e30f, -1e30f}}) {
        State live = State::make(3);
        Stand stand;
        stand.add(far);
        World w = stand.at(1000, 50, kDuration);
        live.tick(w);
        EXPECT_TRUE(live.hint(1000, runner(far, true), {}).goal);
    }
}

// Being sent back has two separate causes: standing in a lane already finished, or dropping too
// far below the checkpoint. The paired cases sit just either side of each limit, so moving a limit
// breaks one of them.
TEST(GauntletTick, ReturnsToTheCheckpoint) {
    struct Case {
        const char* what;
        std::uint8_t reached;
        Vec3 pos;
        bool back;
    };
    // The drop is measured from the respawn point, which lies 0.1 above its floor. For checkpoint
    // 2 that is 6.6 - 5 = 1.6, between the 1.55 and 1.65 tried here; for the start it is 0.1 - 5 =
    // -4.9.
    const Case cases[] = {
        {"planted in a finished lane before L 43", 2, lane_point(1, 40.0f, 0.0f, 6.5f), true},
        {"planted in a finished lane beyond L 43", 2, lane_point(1, 43.5f, 0.0f, 6.5f), false},
        {"5 m below the checkpoint floor", 2, lane_point(1, 20.0f, 0.0f, 1.55f), true},
        {"just above that", 2, lane_point(1, 20.0f, 0.0f, 1.65f), false},
        {"below the start", 0, lane_point(0, 20.0f, 0.0f, -4.95f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = State::make(1);
        s.reached[1] = c.reached;
        Stand stand;
        stand.add(c.pos);
        World w = stand.at(60000, 50, kDuration);
        s.tick(w);
        if (c.back) {
            ASSERT_EQ(stand.cmds.respawn.size(), 1u);
            EXPECT_EQ(stand.cmds.respawn[0].second, checkpoint(c.reached));
        } else {
            EXPECT_TRUE(stand.cmds.respawn.empty());
        }
    }
    // After two sections the pawn returns to the end of lane 1, not to the start of lane 2, so the
    // height is that lane's 6.5 plus 0.1.
    EXPECT_EQ(checkpoint(2), (Vec3{-22.0f, 6.6f, -11.0f}));
    EXPECT_EQ(checkpoint(0), (Vec3{-27.5f, 0.1f, -22.0f}));
}

TEST(GauntletTick, NoCreditInALaneJumpedIntoTooEarly) {
    State s = State::make(1);
    // One section done means lane 1 is the current one. Standing at the end of lane 2 must change
    // neither the checkpoint count nor the best fraction.
    s.reached[1] = 1;
    s.best[1] = 0.3f;
    Stand stand;
    stand.add(lane_point(2, 46.0f, 0.0f, 13.0f));  // past section 2's checkpoint line
    World w = stand.at(60000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.reached[1], 1u);
    EXPECT_EQ(s.best[1], 0.3f);
    EXPECT_EQ(stand.pawns[0].score, 118);  // floor(260 × 0.3) + 40
    EXPECT_EQ(stand.pawns[0].step, 1u);
}

TEST(GauntletTick, CheckpointProgressAndText) {
    State s = State::make(1);
    Stand stand;
    stand.add(lane_point(0, 45.0f, 0.0f, 0.0f));
    World w = stand.at(250, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.reached[1], 1u);
    // One of five sections gives 1/5. The score follows from it: floor(260 × 0.2) + 40 for the
    // checkpoint = 92.
    EXPECT_EQ(s.best[1], 0.2f);  // no lane fraction in the tick of the checkpoint
    EXPECT_EQ(stand.pawns[0].score, 92);
    EXPECT_EQ(stand.pawns[0].step, 1u);
    EXPECT_EQ(stand.pawns[0].target, 5u);
    // The text counts sections from 1 while reached counts finished ones, so reached 1 reads as
    // section 2. The escaped bytes are the UTF-8 form of a middle dot.
    EXPECT_EQ(stand.pawns[0].hint,
              "Section 2/5 \xc2\xb7 Crushers \xc2\xb7 cross when the block lifts");
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].color, 0xffb02eu);

    // The text waits for the next multiple of 250 ms.
    stand.pawns[0].hint.clear();
    // The hint was cleared just before, so an empty text after this tick proves that nothing was
    // written at 300.
    World later = stand.at(300, 50, kDuration);
    s.tick(later);
    EXPECT_EQ(stand.pawns[0].hint, "");
}

TEST(GauntletTick, BladeHitGivesImmunityCrusherDoesNot) {
    State s = State::make(11);
    // A moment when blade 0's wing lies across the lane at the hub: stand on the wing's middle.
    Stand stand;
    // The pawn stays on the hub for all three ticks. The blade turns between them, yet both the
    // first and the last tick hit, so only immunity can explain the quiet one in between.
    stand.add(lane_point(0, kHubs[0], 0.0f, 0.0f));
    World w = stand.at(1000, 50, kDuration);
    s.tick(w);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{0.0f, 4.0f, 16.0f}));  // on the hub itself
    // Immunity lasts 700 ms from the hit at 1000. Its end is exclusive: 1650 is still protected,
    // while 1700 is hit again.
    EXPECT_EQ(s.immune_until[1], 1700u);
    World again = stand.at(1650, 50, kDuration);
    s.tick(again);
    EXPECT_EQ(stand.pushes(1).size(), 1u);
    World after = stand.at(1700, 50, kDuration);
    s.tick(after);
    EXPECT_EQ(stand.pushes(1).size(), 2u);

    // Under a crusher that is down: back to the checkpoint, no immunity.
    State c = State::make(11);
    c.reached[1] = 1;
    const std::uint64_t t =
        first_time([&](std::uint64_t at) { return c.crusher(2, at) == Crush::down; });
    Stand under;
    under.add(lane_point(1, kCrushers[2] + 2.0f, 0.0f, 6.5f));
    World crush = under.at(t, 50, kDuration);
    c.tick(crush);
    ASSERT_EQ(under.cmds.respawn.size(), 1u);
    EXPECT_EQ(under.cmds.respawn[0].second, checkpoint(1));
    // Asks with contains because indexing a standard map would create the entry that must not be
    // there.
    EXPECT_FALSE(c.immune_until.contains(1));
    EXPECT_EQ(under.cmds.fx.at(0).kind, FxKind::blast);
}

TEST(GauntletTick, RedAndVioletLasers) {
    State s = State::make(0);
    const std::uint64_t on = first_time([&](std::uint64_t t) { return s.laser_on(2, t); });
    Stand low;
    // Red beams are met at floor height, 19.5 in this lane; the violet case below stands 1 m
    // higher.
    low.add(lane_point(3, kReds[2], 0.0f, 19.5f));
    World w = low.at(on, 50, kDuration);
    s.tick(w);
    ASSERT_EQ(low.pushes(1).size(), 1u);
    EXPECT_EQ(low.pushes(1)[0], (Vec3{18.0f, 4.0f, 0.0f}));

    // A second State keeps any immunity from the red hit out of the violet one, since both ticks
    // use the same time.
    State v = State::make(0);
    Stand high;
    high.add(lane_point(3, kViolets[1], 0.0f, 20.5f));
    World hw = high.at(on, 50, kDuration);
    v.tick(hw);
    ASSERT_EQ(high.pushes(1).size(), 1u);
    EXPECT_EQ(high.pushes(1)[0], (Vec3{16.0f, 0.0f, 0.0f}));
    EXPECT_EQ(high.cmds.fx.at(0).color, 0x8a5cffu);
}

// Starts from one case that finishes and breaks a single condition in each of the others, so a
// failure points at the condition that was lost.
TEST(GauntletTick, FinishNeedsEveryCheckpointTheLandingAndStillness) {
    struct Case {
        const char* what;
        std::uint8_t reached;
        float l;
        float dz;
        float vy;
        bool finishes;
    };
    const Case cases[] = {
        {"all checkpoints, planted", 4, 35.0f, 0.0f, 0.0f, true},
        {"three checkpoints", 3, 35.0f, 0.0f, 0.0f, false},
        {"short of the line", 4, 30.2f, 0.0f, 0.0f, false},
        {"off the lane", 4, 35.0f, 3.4f, 0.0f, false},
        {"still bouncing", 4, 35.0f, 0.0f, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = State::make(1);
        s.reached[1] = c.reached;
        Stand stand;
        stand.add(lane_point(4, c.l, c.dz, 26.0f), {0.0f, c.vy, 0.0f});
        World w = stand.at(55000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pawns[0].out, c.finishes ? 1 : 0);
        if (c.finishes) {
            // This is the first pawn in, so it gets 400 for its place, plus 100 × 55000 / 110000 =
            // 50.
            EXPECT_EQ(stand.pawns[0].score, 450);  // 400 + half the time left
            EXPECT_EQ(stand.pawns[0].step, 5u);
        }
    }
}

TEST(GauntletTick, PlacePointsAndTheCap) {
    struct Case {
        std::uint32_t before;
        std::uint64_t now;
        std::int64_t score;
    };
    // The score is place points plus up to 100 for time left. The places tried here give 400, 340,
    // 270 and then 250 from fifth on: second at half time is 340 + 50 = 390. Past the end the time
    // part stays at 0 instead of going negative.
    for (const Case c :
         {Case{0, 0, 500}, Case{1, 55000, 390}, Case{3, 55000, 320}, Case{4, 55000, 300},
          Case{6, 55000, 300}, Case{4, kDuration, 250}, Case{4, kDuration + 5000, 250}}) {
        SCOPED_TRACE(c.before);
        State s = State::make(1);
        Stand stand;
        // Earlier finishers are recognised by out being 1, and their number sets the place of the
        // next one.
        for (std::uint32_t i = 0; i < c.before; ++i)
            stand.add({}).out = 1;
        Pawn& last = stand.add(lane_point(4, 40.0f, 0.0f, 26.0f));
        // Progress is keyed by pawn id, and the id here depends on how many pawns were added
        // before.
        s.reached[last.id] = 4;
        World w = stand.at(c.now, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pawns.back().out, 1);
        EXPECT_EQ(stand.pawns.back().score, c.score);
        EXPECT_EQ(stand.pawns.back().place, c.before + 1);
    }
}

// The leader is whoever has the highest reached value, whatever the pawn id or order of entry.
// With nobody recorded the banner names the first section.
TEST(GauntletBanner, NamesTheLeadersSection) {
    State s = State::make(1);
    EXPECT_EQ(s.banner(0), "First across wins \xc2\xb7 leader in section 1/5: Blades");
    s.reached[4] = 1;
    s.reached[9] = 3;
    EXPECT_EQ(s.banner(0), "First across wins \xc2\xb7 leader in section 4/5: Laser hops");
    s.reached[2] = 4;
    EXPECT_EQ(s.banner(0), "First across wins \xc2\xb7 leader in section 5/5: The leap");
}

TEST(GauntletFell, BackToTheLastCheckpoint) {
    State s = State::make(1);
    s.reached[2] = 3;
    Stand stand;
    stand.add({});
    stand.add({});
    World w = stand.at(1000, 50, kDuration);
    // Pawn 1 has no progress entry and must be treated as having reached nothing, so it goes to
    // the start.
    s.fell(w, 1);
    s.fell(w, 2);
    ASSERT_EQ(stand.cmds.respawn.size(), 2u);
    EXPECT_EQ(stand.cmds.respawn[0].second, checkpoint(0));
    EXPECT_EQ(stand.cmds.respawn[1].second, (Vec3{22.0f, 13.1f, 0.0f}));
}

TEST(GauntletGuide, DistanceToASegment) {
    EXPECT_FLOAT_EQ(dist2({0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}), 1.0f);
    // The result is the distance itself, not its square: 5 and not 25.
    EXPECT_FLOAT_EQ(dist2({3.0f, 4.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}), 5.0f);
    // The nearest point of the endless line would be at distance 0, so this shows that the segment
    // stops at its ends.
    EXPECT_FLOAT_EQ(dist2({4.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}), 3.0f);
    // Shorter than a millimetre: measured from the first end.
    EXPECT_FLOAT_EQ(dist2({3.0f, 4.0f}, {0.0f, 0.0f}, {0.0001f, 0.0f}), 5.0f);
}

TEST(GauntletGuide, DoorNotClearWhenTheWingMeetsTheRunnersStep) {
    // Seed 5: find when door 2's wing lies across the corridor (ends 3 m either side of the
    // centre line); a runner 3.6 m before the door at 1.9 m off the line reaches x = X six steps
    // (300 ms) later, right on the wing.
    const State s = State::make(5);
    // Starts at 300 so that subtracting the 300 ms of running below cannot wrap the unsigned time.
    std::uint64_t across = 300;
    // Stops when the wing's end is level with the hub, that is, when the wing lies straight
    // across. The step is 1 ms because the window is only 0.04 m wide; at 1.65 rad/s an end 3 m
    // out moves about 0.005 m per step and cannot jump over it.
    while (std::fabs(s.door_wing(2, across)->a.l - kHubs[2]) > 0.02f)
        ++across;
    const Wing w = *s.door_wing(2, across);
    EXPECT_LE(dist2({kHubs[2], 1.9f}, w.a, w.b), 1.1f);
    EXPECT_FALSE(s.door_clear(2, across - 300, kHubs[2] - 3.6f, 1.9f));
    // Once at X + 4.2 the runner is past, whatever the wing does.
    EXPECT_TRUE(s.door_clear(2, across - 300, kHubs[2] + 4.2f, 1.9f));
    EXPECT_TRUE(s.door_clear(2, across, kHubs[2] + 4.2f, 0.0f));
}

TEST(GauntletGuide, DoorClearance) {
    const State s = State::make(5);
    // Already past the blade: clear without looking at the wing.
    EXPECT_TRUE(s.door_clear(1, 0, kHubs[1] + 4.2f, 0.0f));
    // Blades are numbered 0 to 3. For number 4 there is no wing, and the door counts as not clear.
    EXPECT_FALSE(s.door_clear(4, 0, 0.0f, 0.0f));
    EXPECT_FALSE(s.door_wing(4, 0));
    // On the hub line the wing always passes within 1.1 m at some step.
    EXPECT_FALSE(s.door_clear(0, 0, kHubs[0] - 4.4f, 0.0f));
    // Against a hand-run check: the first blocked step of some start time.
    for (std::uint64_t t0 = 0; t0 < 6000; t0 += 250) {
        bool clear = true;
        // Repeats the look-ahead by hand: 0.6 m per 50 ms step, blocked when the wing comes within
        // 1.1 m. From 4.4 before the hub, step 14 is at +4.0 and step 15 at +4.6, so the run past
        // +4.2 ends well before the limit of 40.
        for (std::uint64_t c = 0; c < 40; ++c) {
            const float l = kHubs[0] - 4.4f + 0.6f * static_cast<float>(c);
            if (l >= kHubs[0] + 4.2f)
                break;
            const Wing w = *s.door_wing(0, t0 + 50 * c);
            if (dist2({l, -1.9f}, w.a, w.b) <= 1.1f) {
                clear = false;
                break;
            }
        }
        EXPECT_EQ(s.door_clear(0, t0, kHubs[0] - 4.4f, -1.9f), clear) << t0;
    }
}

TEST(GauntletGuide, StepBlockLeadsToTheNextLane) {
    const State s = State::make(1);
    // The block stands half a floor up, 3.25 of the 6.5 between lanes, and halfway across to the
    // next lane, so the climb takes two jumps: lane end to block, block to the next lane.
    const Guide on_step = s.hint(0, runner(lane_point(0, 47.0f, 5.5f, 3.25f), true), {});
    EXPECT_EQ(on_step.goal, lane_point(1, 3.0f, 0.0f, 6.5f));
    EXPECT_TRUE(on_step.jump);
    const Guide at_end = s.hint(0, runner(lane_point(2, 45.0f, 0.0f, 13.0f), true), {});
    EXPECT_EQ(at_end.goal, lane_point(2, 47.0f, 5.5f, 16.25f));
    EXPECT_TRUE(at_end.jump);
    // In the air at the lane's end the guide steers straight along the lane and asks for no jump;
    // the block becomes the goal once the pawn has landed.
    const Guide falling = s.hint(0, runner(lane_point(2, 45.0f, 0.0f, 13.3f), false, -3.0f), {});
    EXPECT_EQ(falling.goal, lane_point(2, 47.0f, 0.0f, 13.0f));
    EXPECT_FALSE(falling.jump);
}

TEST(GauntletGuide, BladesKeepTheSideThatMovesWithTheRunner) {
    for (std::uint64_t seed : kSeeds) {
        const State s = State::make(seed);
        // A positive speed selects the side at -1.9, a negative one the side at +1.9.
        const float side = s.blade_speed(0) > 0.0f ? -1.9f : 1.9f;
        const Vec3 waiting = lane_point(0, kHubs[0] - 4.4f, side, 0.0f);
        const std::uint64_t closed =
            first_time([&](std::uint64_t t) { return !s.door_clear(0, t, kHubs[0] - 4.4f, side); });
        const std::uint64_t open =
            first_time([&](std::uint64_t t) { return s.door_clear(0, t, kHubs[0] - 4.4f, side); });
        // A goal equal to the runner's own position means stand still.
        EXPECT_EQ(s.hint(closed, runner(waiting, true), {}).goal, waiting);
        EXPECT_EQ(s.hint(open, runner(waiting, true), {}).goal,
                  lane_point(0, kHubs[0] + 4.8f, side, 0.0f));
        // Off the chosen side it lines up first; past the wait line it runs on.
        EXPECT_EQ(s.hint(open, runner(lane_point(0, kHubs[0] - 4.4f, -side, 0.0f), true), {}).goal,
                  waiting);
        // At 3.8 before the hub the runner is already past the wait line at 4.4, so it carries on
        // even though the door is closed.
        EXPECT_EQ(s.hint(closed, runner(lane_point(0, kHubs[0] - 3.8f, side, 0.0f), true), {}).goal,
                  lane_point(0, kHubs[0] + 4.8f, side, 0.0f));
    }
}

TEST(GauntletGuide, BladeSideBySignOfTheSpeed) {
    struct Case {
        float speed;
        float side;
    };
    // A blade that does not turn is not one that turns with positive speed.
    for (const Case& c : {Case{1.25f, -1.9f}, Case{-1.25f, 1.9f}, Case{0.0f, 1.9f},
                          Case{-0.0f, 1.9f}, Case{1e-30f, -1.9f}})
        EXPECT_EQ(blade_side(c.speed), c.side) << c.speed;
}

TEST(GauntletGuide, CrushersWaitOrGo) {
    const State s = State::make(9);
    const float c = kCrushers[1];
    const std::uint64_t down =
        first_time([&](std::uint64_t t) { return s.crusher(1, t) == Crush::down; });
    const Vec3 go = lane_point(1, c + 3.3f, 0.0f, 6.5f);
    const Vec3 wait = lane_point(1, c - 3.1f, 0.0f, 6.5f);
    // The wait point is 3.1 m before the block. At 3.0 m the runner is still held back, while at
    // 2.4 m it is committed and keeps going under a block that is down.
    EXPECT_EQ(s.hint(down, runner(lane_point(1, c - 3.0f, 0.0f, 6.5f), true), {}).goal, wait);
    EXPECT_EQ(s.hint(down, runner(lane_point(1, c - 2.4f, 0.0f, 6.5f), true), {}).goal, go);
    // Just lifted: a whole cycle to the next crush, so it goes from 4 m short.
    const std::uint64_t lifted =
        first_time([&](std::uint64_t t) { return s.crusher(1, t) == Crush::up; }, down);
    EXPECT_EQ(s.hint(lifted, runner(lane_point(1, c - 4.0f, 0.0f, 6.5f), true), {}).goal, go);
    EXPECT_EQ(s.hint(lifted, runner(lane_point(1, c - 4.2f, 0.0f, 6.5f), true), {}).goal, wait);
    // Dropping with 0.2 s to go: too late from 4 m short.
    const std::uint64_t late = first_time([&](std::uint64_t t) {
        const std::uint64_t u = s.crusher_time(1, t);
        return u >= 170 + 1590 && u < 170 + 1610;
    });
    EXPECT_EQ(s.hint(late, runner(lane_point(1, c - 4.0f, 0.0f, 6.5f), true), {}).goal, wait);
}

TEST(GauntletGuide, VanishingFloor) {
    const State s = State::make(2);
    auto tile = [](std::uint64_t k, std::uint64_t side) {
        return lane_point(2, 7.0f + 4.0f * static_cast<float>(k), side ? 1.5f : -1.5f, 13.0f);
    };
    // A next tile is refused when it is gone for good or has at most 650 ms left. For the tile
    // being stood on the limit is lower, 500 ms.
    const auto bad = [&](std::uint64_t k, std::uint64_t side, std::uint64_t t) {
        return s.tile_missing(k, side) || s.tile_left(k, side, t) <= 650;
    };
    // Standing on tile 4 of side 1 (L 23).
    const Pawn on4 = runner(tile(4, 1), true);
    const std::uint64_t ahead = first_time([&](std::uint64_t t) { return !bad(5, 1, t); });
    EXPECT_EQ(s.hint(ahead, on4, {}).goal, tile(5, 1));
    const std::uint64_t cross =
        first_time([&](std::uint64_t t) { return bad(5, 1, t) && !bad(5, 0, t); });
    EXPECT_EQ(s.hint(cross, on4, {}).goal, tile(5, 0));
    // With nowhere to go ahead, the guide holds the current tile as long as it has more than 500
    // ms, and otherwise moves to the other side of the same row.
    const std::uint64_t stay = first_time([&](std::uint64_t t) {
        return bad(5, 1, t) && bad(5, 0, t) && s.tile_left(4, 1, t) > 500;
    });
    EXPECT_EQ(s.hint(stay, on4, {}).goal, tile(4, 1));
    const std::uint64_t step_across = first_time([&](std::uint64_t t) {
        return bad(5, 1, t) && bad(5, 0, t) && s.tile_left(4, 1, t) <= 500 &&
               s.tile_left(4, 0, t) > 500;
    });
    EXPECT_EQ(s.hint(step_across, on4, {}).goal, tile(4, 0));
    // Both next tiles bad and both current ones short-lived: only where a tile is missing for
    // good, so from tile 2 or 6, and the jump goes two tiles ahead.
    bool leapt = false;
    // The sides run 2000 ms apart, so both current tiles are short-lived only at local times 1900
    // to 1999 and 3900 to 3999. The next row is 550 ms further on, which puts one of its tiles at
    // 450 to 549 with over 1800 ms left. Both can be bad only if that tile is missing, as in rows
    // 3 and 7.
    for (std::uint64_t i : {2u, 6u}) {
        for (std::uint64_t mine = 0; mine < 2 && !leapt; ++mine) {
            for (std::uint64_t t = 0; t < 8000 && !leapt; t += 10) {
                if (bad(i + 1, mine, t) && bad(i + 1, 1 - mine, t) &&
                    s.tile_left(i, mine, t) <= 500 && s.tile_left(i, 1 - mine, t) <= 500) {
                    const Guide jump = s.hint(t, runner(tile(i, mine), true), {});
                    EXPECT_EQ(jump.goal, tile(i + 2, mine));
                    EXPECT_TRUE(jump.jump);
                    leapt = true;
                }
            }
        }
    }
    // Without this check the test would pass silently if the search never met such a moment.
    EXPECT_TRUE(leapt);
    // At the start of the lane: wait on the platform while both first tiles are short-lived.
    const Pawn start = runner(lane_point(2, 3.0f, 1.0f, 13.0f), true);
    // The first step off the platform needs more time than later ones: over 900 ms left on the
    // tile.
    const std::uint64_t hold = first_time([&](std::uint64_t t) {
        return s.tile_left(0, 0, t) <= 900 && s.tile_left(0, 1, t) <= 900;
    });
    EXPECT_EQ(s.hint(hold, start, {}).goal, lane_point(2, 3.6f, 1.0f, 13.0f));
    const std::uint64_t go =
        first_time([&](std::uint64_t t) { return s.tile_left(0, 1, t) > 900; });
    // The runner stands at +1.0, on the half of side 1, so that side's tile is taken as soon as it
    // lasts long enough.
    EXPECT_EQ(s.hint(go, start, {}).goal, tile(0, 1));
}

TEST(GauntletGuide, LaserJumpTiming) {
    const State s = State::make(4);
    const float red = kReds[1];
    const Pawn before = runner(lane_point(3, red - 2.0f, 0.0f, 19.5f), true);
    const std::uint64_t on = first_time([&](std::uint64_t t) { return s.laser_on(1, t); });
    const Guide hop = s.hint(on, before, {});
    EXPECT_EQ(hop.goal, lane_point(3, red + 2.3f, 0.0f, 19.5f));
    EXPECT_TRUE(hop.jump);
    // Dark with plenty of time: sprint through. Needed: (0.8 + 2) / 12 + 0.1 s = 333 ms.
    const std::uint64_t dark = first_time(
        [&](std::uint64_t t) { return !s.laser_on(1, t) && s.laser_dark_left(1, t) > 400; });
    EXPECT_FALSE(s.hint(dark, before, {}).jump);
    const std::uint64_t closing = first_time(
        [&](std::uint64_t t) { return !s.laser_on(1, t) && s.laser_dark_left(1, t) < 300; });
    EXPECT_TRUE(s.hint(closing, before, {}).jump);
    // Far short of it: walk up; in the air before a violet curtain: stop short of it.
    EXPECT_EQ(s.hint(on, runner(lane_point(3, red - 5.0f, 0.0f, 19.5f), true), {}).goal,
              lane_point(3, red - 2.0f, 0.0f, 19.5f));
    EXPECT_EQ(s.hint(on, runner(lane_point(3, 17.0f, 0.0f, 21.5f), false), {}).goal,
              lane_point(3, kViolets[1] - 2.2f, 0.0f, 19.5f));
}

TEST(GauntletGuide, TheLeap) {
    const State s = State::make(1);
    struct Case {
        float l;
        bool grounded;
        float to;
        bool jump;
    };
    // The edge is at 13.3 and the landing goal at 34. Near the edge the jump needs ground contact:
    // at 12.7 a grounded runner leaps, while an airborne one is steered to the edge first. At
    // 14.0, already over the gap, the jump stays held.
    for (const Case c : {Case{5.0f, true, 13.3f, false}, Case{12.7f, true, 34.0f, true},
                         Case{12.7f, false, 13.3f, false}, Case{14.0f, false, 34.0f, true},
                         Case{31.0f, true, 40.0f, false}}) {
        SCOPED_TRACE(c.l);
        const Guide g =
            s.hint(0, runner(lane_point(4, c.l, 0.0f, c.grounded ? 26.0f : 27.0f), c.grounded), {});
        EXPECT_EQ(g.goal, lane_point(4, c.to, 0.0f, 26.0f));
        EXPECT_EQ(g.jump, c.jump);
    }
}

TEST(GauntletScene, CrushersAreSolidOnlyWhileDown) {
    const State s = State::make(8);
    // Steps of 37 ms do not divide this crusher's 3000 ms cycle evenly, so the samples land at
    // varied points, and 4000 ms covers more than one cycle.
    for (std::uint64_t t = 0; t < 4000; t += 37) {
        Scene scene;
        s.scene(t, std::nullopt, scene);
        const Prop* block = find(scene, 0x150003);
        ASSERT_NE(block, nullptr);
        // The block is solid in the down phase alone; while dropping or rising it is drawn but not
        // solid.
        EXPECT_EQ(block->solid, s.crusher(3, t) == Crush::down) << t;
        if (s.crusher(3, t) == Crush::up) {
            EXPECT_EQ(block->center.y, 16.5f);
        }
        if (s.crusher(3, t) == Crush::down) {
            EXPECT_EQ(block->center.y, 9.5f);
        }
    }
}

TEST(GauntletState, ReadsTheSeedAlone) {
    struct Case {
        const char* text;
        bool reads;
    };
    // The seed may come as a named field or as a list of exactly one element. Extra fields are
    // ignored, but an extra list element, a negative number, a fraction or a bare number is
    // refused with a null result.
    for (const Case c :
         {Case{R"({"seed":7})", true}, Case{R"({"seed":7,"other":[1,2]})", true}, Case{"[7]", true},
          Case{"{}", false}, Case{"[7,1]", false}, Case{R"({"seed":-1})", false},
          Case{R"({"seed":1.5})", false}, Case{"7", false}}) {
        SCOPED_TRACE(c.text);
        const auto mode = games::registry().restore(Kind::Gauntlet, std::string_view(c.text));
        EXPECT_EQ(mode != nullptr, c.reads);
        if (mode) {
            // Whatever form was read, saving writes the named form and drops unknown fields.
            EXPECT_EQ(mode->save().dump(), R"({"seed":7})");
        }
    }
    // The seed uses all 64 bits.
    const auto big = games::registry().restore(
        Kind::Gauntlet, std::string_view(R"({"seed":18446744073709551615})"));
    ASSERT_NE(big, nullptr);
    // The largest 64-bit value has no exact double, so reading the seed through floating point
    // would change it.
    EXPECT_EQ(state_of<State>(*big)->seed, std::numeric_limits<std::uint64_t>::max());
}

TEST(GauntletSim, BotsOnTheGuideFinish) {
    for (std::uint64_t seed : {1ull, 2ull, 3ull, 0x5eed5eedull}) {
        SCOPED_TRACE(seed);
        sim::Sim s(Kind::Gauntlet, seed, 4);
        // Steers every pawn by the guide, so the hints are tried against the moving obstacles and
        // not just one position at a time.
        s.run([](std::uint32_t) { return sim::Steer::Auto(); });
        std::size_t finished = 0;
        for (const Event& e : s.events)
            finished += std::holds_alternative<Finished>(e) ? 1 : 0;
        // One finisher per seed is enough; the others may run out of time without failing the
        // test.
        EXPECT_GE(finished, 1u);
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::gauntlet
