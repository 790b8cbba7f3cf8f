/*
 * Drives a show in which the tiles of three stacked floors drop out, and checks every rule that
 * decides when. The whole arena is one list of marks: 0 is an intact tile, any other value is
 * twice the time its warning began, plus one if it is failing by itself instead of touched. Ticks
 * turn touches, fault lines and random failures into marks, while banner, hint and scene read the
 * marks against the time they are given. The tests therefore often write marks by hand and ask for
 * one moment. Indices 0 to 99 are the top floor at height 16, followed by the floors at 8 and 0.
 */
#include "kovali/gameplay/show/collapse.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kovali/gameplay/show/games.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::collapse {
namespace {

using testing::Stand;

// The show's length in milliseconds, and also the time at which the warnings reach their shortest.
constexpr std::uint64_t kDuration = 90000;

using testing::find;

// The tiles whose marks differ from intact, by index.
std::vector<std::size_t> marked(const State& s) {
    // Indices come out in ascending order, which the fault line tests need to follow the stagger
    // along a line.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.marks.size(); ++i) {
        if (s.marks[i] != 0)
            out.push_back(i);
    }
    return out;
}

// A touched tile's warning shrinks evenly from 1200 to 700 ms over the show and then stays there;
// a failing tile gets twice as long. At 3000 ms that is 1200 - 16.7, truncated to 1183. Each delay
// is truncated by itself: at 2000 ms the failing one is 2377, not twice 1188.
TEST(CollapseWarnings, DelaysShortenTowardsTheEnd) {
    struct Case {
        std::uint64_t time, touched, failing;
    };
    for (const Case& c :
         {Case{0, 1200, 2400}, Case{3000, 1183, 2366}, Case{18000, 1100, 2200},
          Case{45000, 950, 1900}, Case{90000, 700, 1400}, Case{5000000, 700, 1400}}) {
        EXPECT_EQ(touch_delay(c.time), c.touched) << c.time;
        EXPECT_EQ(failing_delay(c.time), c.failing) << c.time;
    }
    // 4001 halves to the time 2000, and the odd bit marks the tile as failing.
    const Mark m = Mark::of(4001);
    EXPECT_EQ(m.time, 2000u);
    EXPECT_TRUE(m.failing);
    EXPECT_EQ(m.fall(), 2000u + 2377u);
}

// Tiles are 5 m wide on a grid from -25 to 25, and the index is 100 × floor + 10 × row + column.
// For x -7.5 and z -2.5, 17.5 / 5 gives column 3 and 22.5 / 5 gives row 4, so tile 43. Near a
// corner both side neighbours are marked but not the diagonal tile 32. A pawn moving up or down
// faster than 3 touches nothing.
TEST(CollapseTouches, ProbesMarkTheNeighboursWithinAnEdgeOrACorner) {
    struct Case {
        const char* name;
        Vec3 at;
        Vec3 vel;
        std::vector<std::size_t> tiles;
    };
    // x -9.8 lies 0.2 m inside column 3, z -2.5 mid row 4, z -4.8 0.2 m inside row 4.
    for (const Case& c : {
             Case{"middle", {-7.5f, 16.0f, -2.5f}, {}, {43}},
             Case{"edge", {-9.8f, 16.0f, -2.5f}, {}, {42, 43}},
             Case{"corner", {-9.8f, 16.0f, -4.8f}, {}, {33, 42, 43}},
             Case{"middle floor", {-9.8f, 8.5f, -2.5f}, {}, {142, 143}},
             Case{"between floors", {-9.8f, 12.0f, -2.5f}, {}, {}},
             Case{"grid edge", {-24.9f, 0.0f, 24.9f}, {}, {290}},
             Case{"off the grid", {-25.5f, 0.0f, 0.0f}, {}, {}},
             Case{"rising at 3.01", {-7.5f, 16.0f, -2.5f}, {0.0f, 3.01f, 0.0f}, {}},
             Case{"falling at 3.01", {-7.5f, 16.0f, -2.5f}, {0.0f, -3.01f, 0.0f}, {}},
             Case{"rising at 3", {-7.5f, 16.0f, -2.5f}, {0.0f, 3.0f, 0.0f}, {43}},
         }) {
        State s = State::make(3);
        Stand stand;
        stand.add(c.at, c.vel);
        World w = stand.at(3000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(marked(s), c.tiles) << c.name;
        // A touch at 3000 is stored as 3000 × 2, with the failing bit clear.
        for (std::size_t i : c.tiles)
            EXPECT_EQ(s.marks[i], 6000u) << c.name;
    }
}

// 1999 is the last millisecond of the grace period that the banner announces.
TEST(CollapseTouches, NothingIsMarkedBeforeTheFloorGoesLive) {
    State s = State::make(3);
    Stand stand;
    stand.add({-7.5f, 16.0f, -2.5f});
    World w = stand.at(1999, 50, kDuration);
    s.tick(w);
    EXPECT_TRUE(marked(s).empty());
}

// When a failing tile is touched, the two fall times are compared and the earlier one wins.
// Without that a player could step on a failing tile to make it last longer.
TEST(CollapseTouches, ATouchOnAFailingTileOnlyEverHastensItsFall) {
    struct Case {
        const char* name;
        std::uint32_t failing;  // failing mark of tile 43
        std::uint64_t now;
        std::uint32_t after;
    };
    for (const Case& c : {
             // Falls at 4377; the touch at 3000 falls at 4183: earlier, so it takes over.
             Case{"earlier", 2000 * 2 + 1, 3000, 6000},
             // Falls at 4872; the touch at 4000 falls at 5177: the failing mark stays.
             Case{"later", 2500 * 2 + 1, 4000, 2500 * 2 + 1},
             // A first touch is never replaced by a second one.
             Case{"touched", 2500 * 2, 3000, 2500 * 2},
         }) {
        State s = State::make(3);
        s.marks[43] = c.failing;
        Stand stand;
        stand.add({-7.5f, 16.0f, -2.5f});
        World w = stand.at(c.now, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.marks[43], c.after) << c.name;
    }
}

// The alarm ends when the line's first tile falls: 18000 plus the failing delay of 2200. The rest
// of the line follows in steps of 70 ms, so its last tile, marked at 18630, falls only at 20823.
TEST(CollapseFaults, TheFirstFaultLineRaisesTheAlarmUntil20200) {
    State s = State::make(11);
    Stand stand;
    World w = stand.at(18000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.alarm, 20200u);
    EXPECT_EQ(s.next_fault, 18000u + 12500u);
    EXPECT_EQ(s.draws, 2u);
    // Nobody on any floor: ten staggered failing tiles of one inner line of the top floor.
    const auto line = marked(s);
    ASSERT_EQ(line.size(), 10u);
    // Neighbouring indices one apart mean a row, ten apart a column. The seed decides which, so
    // the test has to accept both.
    const bool rows = line[1] - line[0] == 1;
    for (std::size_t n = 0; n < 10; ++n) {
        const std::size_t i = line[n];
        EXPECT_LT(i, 100u);
        EXPECT_EQ(s.marks[i], (18000u + 70u * n) * 2u + 1u) << n;
        const std::size_t along = rows ? i % 10 : i / 10;
        const std::size_t across = rows ? i / 10 : i % 10;
        EXPECT_EQ(along, n);
        // The outermost rows and columns are never chosen.
        EXPECT_GE(across, 1u);
        EXPECT_LE(across, 8u);
    }
    // The budget is the number of random failures owed. It grows by 0.6 to 5.7 tiles a second
    // between 10000 and 90000, and 18000 is a tenth of the way. The line then costs 6, which
    // leaves about -5.94 and holds back random failures for a while.
    EXPECT_FLOAT_EQ(s.budget, (0.6f + 5.1f * 0.1f) * 50.0f / 1000.0f - 6.0f);

    EXPECT_EQ(s.banner(20000), "FAULT LINE \xc2\xb7 clear the marked row");
    EXPECT_EQ(s.banner(20199), "FAULT LINE \xc2\xb7 clear the marked row");
    EXPECT_EQ(s.banner(20200), "Structure failing \xc2\xb7 floor 1 is going");
}

// A line that finds no intact tile raises no alarm and costs nothing, but it still uses its two
// draws and sets the next time. A delta of 0 keeps the budget's normal growth out of the result.
TEST(CollapseFaults, ALineOverMarkedTilesChangesNeitherAlarmNorBudget) {
    State s = State::make(11);
    for (std::size_t i = 0; i < 100; ++i)
        s.marks[i] = 1000 * 2;
    Stand stand;
    World w = stand.at(18000, 0, kDuration);
    s.tick(w);
    EXPECT_EQ(s.alarm, 0u);
    EXPECT_EQ(s.budget, 0.0f);
    EXPECT_EQ(s.draws, 2u);
    EXPECT_EQ(s.next_fault, 30500u);
    EXPECT_EQ(marked(s).size(), 100u);
}

// Only pawns level with a floor are counted for it, so the one at -5 counts nowhere and the line
// falls back to the top floor. With one pawn each on the middle and lowest floors, the higher one
// is taken.
TEST(CollapseFaults, TheBusiestFloorTakesTheLineAndTiesGoUp) {
    struct Case {
        std::vector<float> heights;
        std::size_t floor;
    };
    for (const Case& c :
         {Case{{}, 0}, Case{{8.0f}, 1}, Case{{0.0f}, 2}, Case{{0.0f, 8.0f}, 1},
          Case{{0.0f, 16.0f}, 0}, Case{{0.0f, 0.0f, 8.0f, 16.0f}, 2}, Case{{-5.0f}, 0}}) {
        State s = State::make(5);
        Stand stand;
        // Far off the grid so that nobody touches a tile.
        for (float y : c.heights)
            stand.add({40.0f, y, 40.0f});
        World w = stand.at(18000, 50, kDuration);
        s.tick(w);
        const auto line = marked(s);
        ASSERT_EQ(line.size(), 10u);
        EXPECT_EQ(line.front() / 100, c.floor) << c.heights.size();
    }
}

// Growth starts at 10000. Solving 0.6t + 0.032t² = 1 gives about 1.54 s, hence the narrow range
// around 11500. The second tile is not yet owed at 12000, so exactly one may be marked.
TEST(CollapseFailures, RandomFailuresBeginOnceTheBudgetReachesATile) {
    State s = State::make(21);
    Stand stand;
    std::uint64_t first = 0;
    for (std::uint64_t now = 10000; now <= 12000; now += 50) {
        World w = stand.at(now, 50, kDuration);
        s.tick(w);
        if (!first && !marked(s).empty())
            first = now;
    }
    // 0.6 tiles a second and growing: the first whole tile is owed after about 1.5 s.
    EXPECT_GE(first, 11450u);
    EXPECT_LE(first, 11550u);
    const auto gone = marked(s);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(s.marks[gone[0]], first * 2 + 1);
    EXPECT_LT(s.budget, 1.0f);
}

TEST(CollapseTexts, FloorStatusEvery400Ms) {
    State s = State::make(3);
    // This tile was touched at 1 ms and has not fallen by 400, but it no longer counts as intact,
    // which leaves 99.
    s.marks[5] = 2;
    Stand stand;
    stand.add({40.0f, 16.0f, 40.0f});
    stand.add({40.0f, 0.0f, 40.0f});
    stand.add({40.0f, -3.0f, 40.0f});
    stand.pawns[2].hint = "kept";
    World w = stand.at(400, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].hint, "Floor 1 of 3 \xc2\xb7 99 tiles intact");
    EXPECT_EQ(stand.pawns[1].hint, "Last floor \xc2\xb7 100 tiles intact");
    EXPECT_EQ(stand.pawns[2].hint, "kept");
    // The hint is cleared so that a rewrite at 450 would show. Outside the 400 ms beat the tick
    // must leave hints alone, as it does for a pawn below the last floor.
    stand.pawns[0].hint.clear();
    World between = stand.at(450, 50, kDuration);
    s.tick(between);
    EXPECT_EQ(stand.pawns[0].hint, "");
}

// The banner names the highest floor that still has tiles. A mark of 3 is a failure that began at
// 1 ms, so by 10000 those tiles are long gone.
TEST(CollapseTexts, BannerByTimeAndFloor) {
    State s = State::make(3);
    EXPECT_EQ(s.banner(1999), "Floor goes live \xc2\xb7 keep moving once it does");
    EXPECT_EQ(s.banner(2000), "Every tile you touch drops out \xc2\xb7 keep moving");
    EXPECT_EQ(s.banner(10000), "Structure failing \xc2\xb7 floor 1 is going");
    for (std::size_t i = 0; i < 100; ++i)
        s.marks[i] = 3;
    EXPECT_EQ(s.banner(10000), "Structure failing \xc2\xb7 floor 2 is going");
    for (std::size_t i = 100; i < 200; ++i)
        s.marks[i] = 3;
    EXPECT_EQ(s.banner(10000), "Last floor \xc2\xb7 there is nothing below");
    for (std::size_t i = 200; i < 300; ++i)
        s.marks[i] = 3;
    EXPECT_EQ(s.banner(10000), "No floor left");
}

TEST(CollapseGuide, StaysOnItsTileUntil45PercentOfTheWarning) {
    // Tile 43's touched warning began at 5000 and lasts 1172 ms: 45 % is reached at 5527.4.
    State s = State::make(9);
    s.marks[43] = 5000 * 2;
    Pawn p;
    p.id = 4;
    p.pos = {-7.5f, 16.0f, -2.5f};
    // At 5527 the pawn is still sent to the centre of its own tile, and one millisecond later to
    // another one on the same floor.
    const Guide stay = s.hint(5527, p, {});
    ASSERT_TRUE(stay.goal);
    EXPECT_EQ(*stay.goal, (Vec3{-7.5f, 16.0f, -2.5f}));
    EXPECT_FALSE(stay.jump);
    const Guide leave = s.hint(5528, p, {});
    ASSERT_TRUE(leave.goal);
    EXPECT_NE(*leave.goal, (Vec3{-7.5f, 16.0f, -2.5f}));
    EXPECT_EQ(leave.goal->y, 16.0f);
    // The goal is a neighbour-rich intact tile near by.
    EXPECT_LE(std::fabs(leave.goal->x + 7.5f) + std::fabs(leave.goal->z + 2.5f), 10.0f);
}

TEST(CollapseGuide, JumpsOverAFallenTileOnTheWayAndGivesNoneOnAnEmptyFloor) {
    State s = State::make(9);
    // Only tile 45 of the top floor is intact; 44 between the pawn and it has fallen.
    for (std::size_t i = 0; i < 100; ++i)
        s.marks[i] = i == 45 ? 0 : 100 * 2;
    Pawn p;
    p.id = 4;
    p.pos = {-7.5f, 16.0f, -2.5f};
    const Guide g = s.hint(5000, p, {});
    ASSERT_TRUE(g.goal);
    EXPECT_EQ(*g.goal, (Vec3{2.5f, 16.0f, -2.5f}));
    EXPECT_TRUE(g.jump);
    s.marks[45] = 2;
    EXPECT_FALSE(s.hint(5000, p, {}).goal);
    // The lower floors are still intact, but a pawn below all of them gets no goal.
    p.pos.y = -4.0f;
    EXPECT_FALSE(s.hint(5000, p, {}).goal);
}

TEST(CollapseScene, TilesWarnFallAndVanish) {
    State s = State::make(3);
    // Prop ids are 0x10000 × (floor + 1) plus the tile's index within its floor, so these three
    // marks appear as 0x10000, 0x20001 and 0x30002.
    s.marks[0] = 5000 * 2;         // touched at 5000: falls at 6172
    s.marks[101] = 5000 * 2 + 1;   // failing at 5000: falls at 7344
    s.marks[202] = 90000 * 2 + 1;  // a staggered mark still in the future
    struct Case {
        std::uint64_t t;
        std::uint32_t id;
        bool drawn, solid;
        std::uint32_t color;
        float emissive;
    };
    // A warned tile stays solid until it falls and is then drawn for another 650 ms without being
    // solid: 6172 + 650 = 6822 is the first moment it is gone. A mark in the future still looks
    // intact.
    for (const Case& c : {
             Case{4999, 0x10000, true, true, 0x19d3ff, 0.3f},
             Case{5000, 0x10000, true, true, 0xffb02e, 1.2f},
             Case{5240, 0x10000, true, true, 0xffb02e, 0.5f},  // phase 1 of a 216 ms blink
             Case{6100, 0x10000, true, true, 0xff2d43, 0.0f},
             Case{6172, 0x10000, true, false, 0xff2d43, 1.4f},
             Case{6821, 0x10000, true, false, 0xff2d43, 0.0f},
             Case{6822, 0x10000, false, false, 0, 0.0f},
             Case{5000, 0x20001, true, true, 0xff3d9a, 1.2f},
             Case{5360, 0x20001, true, true, 0xff3d9a, 0.5f},
             Case{6000, 0x30002, true, true, 0x8a5cff, 0.3f},
         }) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* p = find(scene, c.id);
        ASSERT_EQ(p != nullptr, c.drawn) << c.t << " " << c.id;
        if (!p)
            continue;
        EXPECT_EQ(p->color, c.color) << c.t << " " << c.id;
        // An emissive of 0 in the table means that the value is not checked.
        if (c.emissive > 0.0f) {
            EXPECT_FLOAT_EQ(p->emissive, c.emissive) << c.t << " " << c.id;
        }
        EXPECT_EQ(p->solid, c.solid) << c.t << " " << c.id;
    }
    Scene scene;
    s.scene(6497, std::nullopt, scene);
    const Prop* falling = find(scene, 0x10000);
    ASSERT_NE(falling, nullptr);
    // 6497 is 325 ms into the fall, half of the 650. The drop grows with the square of that share,
    // 12 × 0.25 = 3 m, while the alpha fades evenly. The 0.2 puts the tile's centre just below
    // floor level.
    EXPECT_FLOAT_EQ(falling->center.y, 16.0f - 0.2f - 12.0f * 0.25f);
    EXPECT_FLOAT_EQ(falling->alpha, 0.5f);
    const Prop& slab = scene.props.front();
    EXPECT_EQ(slab.id, 0x90000u);
    EXPECT_EQ(slab.shape, shape::glow_box);
    EXPECT_FALSE(slab.solid);
    // The slab comes first, followed by all 300 tiles, since the falling one is still drawn.
    EXPECT_EQ(scene.props.size(), 301u);
}

// A saved state may hold fewer marks than tiles, and marks up to the largest 32-bit value. That
// value stands for a start at 2147483647 ms, so times on both sides of it and the largest clock
// value are drawn to catch overflow.
TEST(CollapseState, ShortAndHostileMarksDrawWithoutFault) {
    const std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
    const auto restored = show::games::registry().restore(
        Kind::Collapse, std::string_view(R"([5, [)" + std::to_string(kTop) + "," +
                                         std::to_string(kTop - 1) + R"(, 1, 2], 7])"));
    ASSERT_NE(restored, nullptr);
    for (std::uint64_t t : {std::uint64_t{0}, std::uint64_t{2147483647}, std::uint64_t{2147484000},
                            ~std::uint64_t{0}}) {
        Scene scene;
        restored->d_scene(t, std::nullopt, scene);
        // Tiles beyond the short list are intact and drawn solid.
        ASSERT_GE(scene.props.size(), 297u);
        const Prop* last = find(scene, 0x30000 + 99);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->solid);
        (void)restored->d_banner(t);
    }
    // Saving writes the marks back unchanged and does not pad the short list to 300.
    EXPECT_EQ(restored->save().dump(),
              R"({"alarm":7,"marks":[4294967295,4294967294,1,2],"seed":5})");
    EXPECT_NE(show::games::registry().restore(
                  Kind::Collapse, std::string_view(R"({"seed":1,"marks":[],"alarm":0})")),
              nullptr);
    // An array must match the fields in number, so a fourth element is refused, as is a negative
    // mark.
    EXPECT_EQ(show::games::registry().restore(Kind::Collapse, std::string_view("[1, [], 0, 4]")),
              nullptr);
    EXPECT_EQ(show::games::registry().restore(
                  Kind::Collapse, std::string_view(R"({"seed":1,"marks":[-1],"alarm":0})")),
              nullptr);
}

TEST(CollapseSpawns, OnTheTopFloorRoundA13MetreCircle) {
    const State s = State::make(1);
    // The first spawn lies at angle zero, so the whole radius falls on x. The height is 0.1 m
    // above the top floor.
    const Vec3 p = s.spawn(0);
    EXPECT_FLOAT_EQ(p.x, 13.0f);
    EXPECT_FLOAT_EQ(p.y, 16.1f);
    EXPECT_EQ(s.stage(), (Stage{30.0f, -10.0f, false, false, false, false, false}));
}

}  // namespace
}  // namespace kovali_gameplay::show::collapse
