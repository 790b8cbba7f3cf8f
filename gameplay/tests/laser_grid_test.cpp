/*
 * Drives the laser game's State directly through tick, fell, timeout, hint, banner and scene, with
 * no server around it. A Stand supplies pawns and a World for a chosen clock, and afterwards holds
 * the pushes, effects and eliminations that the call produced. Hit, scene and text cases start
 * from quiet(), so the walls are exactly those placed by hand, while the pattern cases start from
 * State::make and let the seed decide. Times are in milliseconds and positions in metres.
 */
#include "kovali/gameplay/show/laser_grid.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::laser_grid {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 75000;
// As a launch time this lies beyond every clock used here, so tick finds no launch due.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// A state that launches nothing by itself: the cases place their walls by hand.
State quiet(std::vector<Wall> walls = {}) {
    // The seed is arbitrary, since with launches held off the cases do not depend on what it would
    // draw.
    State s = State::make(3);
    s.next = kNever;
    s.walls = std::move(walls);
    return s;
}

// A wall moving along +x at 10 m/s from clock 0: its line crosses x = 0 at 3100 ms.
Wall across(std::uint8_t kind, std::array<float, 2> gaps = {kNoGap, kNoGap}, float half = 3.0f) {
    // Direction 0 with both times at 0 puts the wall 31 m before the centre at the start: -31 + 10
    // * 3.1 = 0. A low beam gets a gap half-width of 0 because it spans the deck with no opening.
    return Wall{1, kind, 0, 0, 0, 10.0f, gaps, kind == kLowBeam ? 0.0f : half};
}

using testing::find;

// Equality covers the whole State, so a source of randomness other than the seed would show up as
// a difference. The 1400 ticks at 50 ms run long enough for well over ten launches.
TEST(LaserGridPatterns, OneSeedOneSequence) {
    State a = State::make(42);
    State b = State::make(42);
    Stand stand;
    for (std::uint64_t clock = 0; clock < 70000; clock += 50) {
        // Each state gets its own World for the same clock, so nothing the first tick leaves in it
        // can reach the second.
        World wa = stand.at(clock, 50, kDuration);
        a.tick(wa);
        World wb = stand.at(clock, 50, kDuration);
        b.tick(wb);
    }
    EXPECT_EQ(a, b);
    EXPECT_GT(a.count, 10u);
    // 255 is what make() stores before a pattern has been drawn, so this proves that one was.
    EXPECT_NE(a.last, 255);
}

// The clock steps from 1499 to 1500 to pin the exact millisecond. V is the elapsed share of the
// show, 1500 / 75000 = 0.02, and both the wait for the next launch and the warning shrink as it
// grows.
TEST(LaserGridPatterns, FirstLaunchAtOneAndAHalfSeconds) {
    State s = State::make(9);
    Stand stand;
    World early = stand.at(1499, 50, kDuration);
    s.tick(early);
    EXPECT_EQ(s.count, 0u);
    World first = stand.at(1500, 50, kDuration);
    s.tick(first);
    EXPECT_GE(s.count, 1u);
    // V = 0.02: next = 1500 + trunc(4600 - 42), warning trunc(1700 - 14).
    EXPECT_EQ(s.next, 1500u + 4558u);
    // A wall is announced at t0 and starts moving at go, here 3186, so the difference is the
    // warning players get.
    EXPECT_EQ(s.walls[0].t0, 1500u);
    EXPECT_EQ(s.walls[0].go, 1500u + 1686u);
}

TEST(LaserGridPatterns, NoLaunchInTheLastThreeAndAHalfSeconds) {
    State s = State::make(9);
    // An overdue launch time leaves the closing cut-off as the one thing that can hold the launch
    // back. The tested clock, 71500, is the first millisecond of that cut-off.
    s.next = 0;
    Stand stand;
    World late = stand.at(kDuration - 3500, 50, kDuration);
    s.tick(late);
    EXPECT_EQ(s.count, 0u);
}

// At 1500 ms two patterns are available, 0 and 1. Draw 1 is made to match the previous pattern, so
// draw 2 must decide, and it stands even when it repeats the pattern again.
TEST(LaserGridPatterns, AnEqualPatternIsRedrawnOnce) {
    const std::uint8_t early[] = {0, 1};
    for (std::uint64_t seed : {1ull, 2ull, 3ull, 4ull, 5ull, 6ull, 7ull, 8ull}) {
        State s = State::make(seed);
        const std::uint8_t first = early[kit::pick(seed, 1, 2)];
        s.last = first;  // the first draw now repeats the previous pattern
        Stand stand;
        World w = stand.at(1500, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.last, early[kit::pick(seed, 2, 2)]) << seed;
        // Two draws went on choosing the pattern. The pattern then uses its own: pattern 1 takes
        // five more, ending at 7, and pattern 0 takes three, ending at 5.
        const std::uint64_t c = 2;
        EXPECT_EQ(s.draws, s.last == 1 ? c + 5 : c + 3) << seed;
    }
}

// Gaps are centre positions along the wall, measured on the same axis as v, and y is the height of
// the pawn.
struct HitCase {
    const char* name;
    std::uint8_t kind;
    std::array<float, 2> gaps;
    float y;
    float v;  // lateral offset from the centre line
    bool hit;
};

TEST(LaserGridHits, GapsJumpsAndGates) {
    // The usable half of a gap is 0.3 m less than the drawn 3 m. A pawn 2.69 m from the gap centre
    // passes and one at exactly 2.7 m is hit, so the limit itself counts as a hit.
    const float edge = 3.0f - 0.3f;
    const HitCase cases[] = {
        {"low beam on the ground", kLowBeam, {kNoGap, kNoGap}, 0.0f, 0.0f, true},
        {"low beam just under the jump", kLowBeam, {kNoGap, kNoGap}, 1.09f, 0.0f, true},
        {"low beam cleared at 1.1", kLowBeam, {kNoGap, kNoGap}, 1.1f, 0.0f, false},
        {"curtain gap centre", kCurtain, {0.0f, kNoGap}, 0.0f, 0.0f, false},
        {"curtain gap high up", kCurtain, {0.0f, kNoGap}, 5.0f, 0.0f, false},
        {"curtain just inside the edge", kCurtain, {0.0f, kNoGap}, 0.0f, 2.69f, false},
        {"curtain exactly at the edge", kCurtain, {0.0f, kNoGap}, 0.0f, edge, true},
        {"curtain second slot", kCurtain, {kNoGap, 10.0f}, 0.0f, 10.5f, false},
        {"curtain without gaps", kCurtain, {kNoGap, 98.0f}, 0.0f, 0.0f, true},
        {"gated gap on the ground", kGated, {0.0f, kNoGap}, 0.0f, 0.0f, true},
        {"gated gap and jump", kGated, {0.0f, kNoGap}, 1.1f, 0.0f, false},
        {"gated jump beside the gap", kGated, {0.0f, kNoGap}, 2.0f, 5.0f, true},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        State s = quiet({across(c.kind, c.gaps)});
        Stand stand;
        stand.add({0.0f, c.y, c.v});
        // At this clock the wall stands on x = 0, where the pawn was placed, so only height and
        // lateral offset decide the outcome.
        World w = stand.at(3100, 50, kDuration);
        s.tick(w);
        // The lives map gains an entry when a life is lost; a player without one still has all
        // three.
        EXPECT_EQ(s.lives.contains(1), c.hit);
        if (c.hit) {
            ASSERT_EQ(stand.pushes(1).size(), 1u);
            // The push follows the wall's travel along +x and adds lift, so the sign of x would
            // change with the wall's direction.
            EXPECT_EQ(stand.pushes(1)[0], (Vec3{7.0f, 8.5f, 0.0f}));
            EXPECT_EQ(s.shield_until[1], 3100u + 1200u);
        }
    }
}

// Both walls reach the pawn in the same tick. The first hit raises the shield at once, and the
// second must already respect it, which leaves 3 - 1 = 2 lives, one push and one effect.
TEST(LaserGridHits, TwoWallsInOneTickCostOneLifeAndTheShieldHolds) {
    State s = quiet({across(kCurtain), across(kLowBeam)});
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    World w = stand.at(3100, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.lives[1], 2);
    EXPECT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_EQ(stand.cmds.fx.size(), 1u);

    World again = stand.at(3150, 50, kDuration);
    // The walls have moved 10 * 0.05 = 0.5 m since the last tick, so the pawn is put back in their
    // path. The shield from the first hit lasts until 4300 and must absorb this.
    stand.pawns[0].pos.x = 0.5f;
    s.tick(again);
    EXPECT_EQ(s.lives[1], 2);
}

TEST(LaserGridHits, ThirdHitEliminatesWithItsReason) {
    State s = quiet({across(kCurtain)});
    // With one life left, the next hit is the last. An eliminated player gets no push, which is
    // what separates this path from an ordinary hit.
    s.lives[1] = 1;
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    World w = stand.at(3100, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.eliminated(1), "LASERS");
    EXPECT_TRUE(stand.pushes(1).empty());
}

TEST(LaserGridHits, UndrawnDiagonalStillHits) {
    // Along (1, 1)/√2 from -30 at 10 m/s: at 7200 ms the line is at u = 42, half-length 0.43.
    const Wall diag{1, kLowBeam, 4, 0, 0, 10.0f, {kNoGap, kNoGap}, 0.0f};
    State s = quiet({diag});
    Scene scene;
    // A line this short yields no props, yet the hit below must still count, so hits cannot be
    // derived from what is drawn.
    s.scene(7200, std::nullopt, scene);
    EXPECT_TRUE(scene.props.empty());

    Stand stand;
    stand.add({42.0f * 0.70710677f, 0.0f, 42.0f * 0.70710677f});
    World w = stand.at(7200, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.lives[1], 2);
}

struct PerimeterCase {
    std::uint64_t clock;
    Vec3 pos;
    bool hit;
};

// The bound goes from 30 m at 40000 to 20 m at 62000, so at 51000 it is 25 m. It applies to each
// axis separately: (19.9, 19.9) is about 28 m from the centre and still inside. A height of 3 m
// clears it.
TEST(LaserGridHits, PerimeterFromFortySeconds) {
    const PerimeterCase cases[] = {
        {39999, {30.5f, 0.0f, 0.0f}, false}, {40000, {30.5f, 0.0f, 0.0f}, true},
        {40000, {30.5f, 3.0f, 0.0f}, false}, {40000, {0.0f, 0.0f, -29.9f}, false},
        {51000, {0.0f, 0.0f, -25.1f}, true},  // bound 25 m halfway through the shrink
        {62000, {20.1f, 0.0f, 0.0f}, true},  {70000, {19.9f, 2.9f, 19.9f}, false},
    };
    for (const PerimeterCase& c : cases) {
        SCOPED_TRACE(c.clock);
        State s = quiet();
        Stand stand;
        stand.add(c.pos);
        World w = stand.at(c.clock, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.lives.contains(1), c.hit);
    }
    // A shielded pawn is neither hit nor pushed.
    State s = quiet();
    // The shield ends one millisecond after the tick, the tightest case in which it still holds.
    s.shield_until[1] = 40001;
    Stand stand;
    stand.add({30.5f, 0.0f, 0.0f});
    World w = stand.at(40000, 50, kDuration);
    s.tick(w);
    EXPECT_TRUE(stand.pushes(1).empty());
    EXPECT_FALSE(s.lives.contains(1));
}

// All three falls happen at clock 5000, while the shield from the first runs to 6800. A shield
// therefore does not save a player from losing a life by falling.
TEST(LaserGridLives, FallsRespawnAtTheCentreThenEliminate) {
    State s = quiet();
    Stand stand;
    stand.add({40.0f, -11.0f, 0.0f});
    for (int fall = 1; fall <= 2; ++fall) {
        World w = stand.at(5000, 50, kDuration);
        s.fell(w, 1);
        // The shield after a fall lasts 1800 ms, longer than the 1200 ms after a laser hit.
        EXPECT_EQ(s.shield_until[1], 6800u);
        EXPECT_EQ(stand.pawns[0].pos, (Vec3{0.0f, 0.2f, 0.0f}));
    }
    World w = stand.at(5000, 50, kDuration);
    s.fell(w, 1);
    EXPECT_EQ(stand.eliminated(1), "FELL");
}

// Each life left is worth 50 points: 500 for three, 450 for two, 400 for one. The first pawn has
// no entry in lives and must score as having all three.
TEST(LaserGridLives, TimeoutScoresByLivesLeft) {
    State s = quiet();
    Stand stand;
    stand.add({});
    stand.add({});
    stand.add({});
    s.lives[2] = 2;
    s.lives[3] = 1;
    World w = stand.at(kDuration, 50, kDuration);
    s.timeout(w);
    EXPECT_EQ(stand.pawns[0].score, 500);
    EXPECT_EQ(stand.pawns[1].score, 450);
    EXPECT_EQ(stand.pawns[2].score, 400);
    for (const Pawn& p : stand.pawns)
        EXPECT_EQ(p.out, 1);
}

TEST(LaserGridLives, HintTextEveryTwoHundredMilliseconds) {
    State s = quiet();
    s.lives[1] = 2;
    s.shield_until[1] = 5000;
    Stand stand;
    stand.add({});
    // No multiple of 200 falls in the 50 ms ending at 4150, so the hint stays untouched; 4200 is
    // one. The shield runs to 5000, which adds the last word.
    World off = stand.at(4150, 50, kDuration);
    s.tick(off);
    EXPECT_EQ(stand.pawns[0].hint, "");
    World on = stand.at(4200, 50, kDuration);
    s.tick(on);
    EXPECT_EQ(stand.pawns[0].hint, "Lives 2/3 \xc2\xb7 shielded");
}

// The perimeter warning runs from 4 s before the line starts to hurt at 40000 until 2.5 s after,
// with the end excluded. Outside it, the text follows the walls present and falls back to the rim
// line when there are none.
TEST(LaserGridBanner, PerimeterWarningThenWalls) {
    const State s = quiet();
    EXPECT_EQ(s.banner(35999), "Watch the rim");
    EXPECT_EQ(s.banner(36000), "PERIMETER CLOSING \xc2\xb7 move inside the amber line");
    EXPECT_EQ(s.banner(42499), "PERIMETER CLOSING \xc2\xb7 move inside the amber line");
    EXPECT_EQ(s.banner(42500), "Watch the rim");
    EXPECT_EQ(quiet({across(kLowBeam), across(kLowBeam)}).banner(100),
              "2 low beams \xc2\xb7 time the jumps");
    EXPECT_EQ(quiet({across(kCurtain), across(kLowBeam)}).banner(100),
              "Curtain and low beam \xc2\xb7 reach the gap, then jump");
    EXPECT_EQ(quiet({across(kCurtain), across(kGated)}).banner(100),
              "Gated curtain \xc2\xb7 reach the gap and jump through");
}

TEST(LaserGridGuide, GapGoalAndJumpCue) {
    // A gated curtain 2 m away at 10 m/s arrives in 0.2 s: aim at its nearer gap and jump.
    Wall gated = across(kGated, {4.0f, -8.0f});
    State s = quiet({gated});
    Pawn p;
    p.pos = {2.0f, 0.0f, 1.0f};
    const Guide g = s.hint(3100, p, {});
    ASSERT_TRUE(g.goal);
    EXPECT_EQ(*g.goal, (Vec3{2.0f, 0.0f, 4.0f}));
    EXPECT_TRUE(g.jump);

    // Nothing coming and far from the centre: back to the middle.
    p.pos = {13.0f, 0.0f, 0.0f};
    EXPECT_EQ(quiet().hint(1000, p, {}).goal, Vec3{});
    p.pos = {3.0f, 0.0f, 0.0f};
    EXPECT_FALSE(quiet().hint(1000, p, {}).goal);
}

// Gaps at 10 and -10 with a half-width of 3 leave solid runs from -30 to -13, -7 to 7 and 13 to
// 30. The gaps are given in descending order, yet the first segment and ring belong to the lower
// one, so drawing goes by position.
TEST(LaserGridScene, CurtainSegmentsPostsAndRings) {
    State s = quiet({across(kCurtain, {10.0f, -10.0f})});
    Scene scene;
    s.scene(3100, std::nullopt, scene);
    // Three segments of six beams, two posts per gap, one ring per gap.
    ASSERT_EQ(scene.props.size(), 18u + 4u + 2u);
    // Ids are fixed offsets from a base belonging to the wall, with rings starting at 100, so
    // clients can follow a prop between scenes.
    const std::uint32_t base = 2 * 65536;
    const Prop* first = find(scene, base);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->center, (Vec3{0.0f, 0.6f, -30.0f}));
    EXPECT_EQ(first->to, (Vec3{0.0f, 0.6f, -13.0f}));
    EXPECT_EQ(first->color, 0xff3d9au);
    const Prop* ring = find(scene, base + 100);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->center.z, -10.0f);
    EXPECT_EQ(ring->alpha, 0.9f);
}

TEST(LaserGridScene, AnnouncedWallsAreDimAndBlink) {
    // The wall is announced at 1000 and moves from 3000.
    const Wall w{1, kLowBeam, 2, 1000, 3000, 10.0f, {kNoGap, kNoGap}, 0.0f};
    struct Case {
        // A negative alpha marks a clock at which nothing may be drawn. During the warning the
        // beam is dim at 0.28, flashes to 0.45 close to the start, and is at full strength once it
        // moves.
        std::uint64_t t;
        float alpha;
    } cases[] = {{999, -1.0f},  {1000, 0.28f}, {2560, 0.28f},
                 {2640, 0.28f}, {2720, 0.45f}, {3000, 1.0f}};
    for (const Case& c : cases) {
        Scene scene;
        quiet({w}).scene(c.t, std::nullopt, scene);
        if (c.alpha < 0.0f) {
            EXPECT_TRUE(scene.props.empty()) << c.t;
            continue;
        }
        ASSERT_EQ(scene.props.size(), 2u) << c.t;
        EXPECT_EQ(scene.props[0].alpha, c.alpha) << c.t;
    }
}

// The lines appear with the banner warning, 4 s before they can hit, and are faint at first. At
// 51000 they sit at 25 m, the same bound the hit test uses, so what players see matches what hurts
// them.
TEST(LaserGridScene, PerimeterLinesFromThirtySixSeconds) {
    Scene before;
    quiet().scene(35999, std::nullopt, before);
    EXPECT_TRUE(before.props.empty());
    Scene warned;
    quiet().scene(36000, std::nullopt, warned);
    ASSERT_EQ(warned.props.size(), 8u);
    EXPECT_EQ(warned.props[0].id, 0x3C0000u);
    EXPECT_EQ(warned.props[0].alpha, 0.3f);
    EXPECT_EQ(warned.props[7].id, 0x3C0007u);
    Scene closing;
    quiet().scene(51000, std::nullopt, closing);
    EXPECT_EQ(closing.props[0].center, (Vec3{-25.0f, 0.7f, -25.0f}));
    EXPECT_EQ(closing.props[0].emissive, 2.5f);
}

TEST(LaserGridSaved, RestoredWorkingFieldsStartAtZero) {
    State fresh = State::make(5);
    EXPECT_EQ(fresh.next, 1500u);
    EXPECT_EQ(fresh.last, 255);
    // The saved text leaves out next and last. They come back as plain zeros and not as the 1500
    // and 255 that make() sets, so code reading them has to cope with both.
    const auto restored = games::registry().restore(
        Kind::LaserGrid, std::string_view(R"({"seed":5,"walls":[],"count":0})"));
    ASSERT_NE(restored, nullptr);
    const State* s = state_of<State>(*restored);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->next, 0u);
    EXPECT_EQ(s->last, 0);
}

// The table holds directions 0 to 7, so 8 is the first that must be refused at load, before
// anything can index with it.
TEST(LaserGridSaved, RefusesDirectionsOutsideTheTable) {
    const std::string_view kWall =
        R"({"seed":1,"count":1,"walls":[{"n":1,"kind":1,"dir":%,"t0":0,"go":18446744073709551615,"speed":0,"gaps":[1,99],"gap_half":2}]})";
    for (const auto& [dir, reads] : {std::pair{"7", true}, {"8", false}, {"9", false}}) {
        std::string text(kWall);
        // The % is a placeholder for the direction digit, replaced before parsing.
        text.replace(text.find('%'), 1, dir);
        const auto mode = games::registry().restore(Kind::LaserGrid, std::string_view(text));
        EXPECT_EQ(mode != nullptr, reads) << dir;
        if (mode) {
            Scene scene;
            // The clock equals the wall's start time, both at the largest 64-bit value. No result
            // is checked; the calls just have to return with times at the limits of the type.
            mode->d_scene(std::numeric_limits<std::uint64_t>::max(), std::nullopt, scene);
            mode->d_banner(0);
        }
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::laser_grid
