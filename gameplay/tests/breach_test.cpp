/*
 * Tests the door-breaching race by laying out a state by hand, running a tick or a query at a
 * chosen time, and comparing the outcome with worked values. The draw tests rebuild doors and
 * sweeps from a seed with their own copy of the mixing; later ones take charges, clues, sweeps,
 * texts, falls and the guide one rule at a time, and the last two cover saved states and a whole
 * simulated show. A tick sees the pawns through a World built by the Stand and leaves pushes,
 * effects and respawns in the Stand's commands, so results are read from the Stand after the tick.
 */
#include "kovali/gameplay/show/breach.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <variant>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::breach {
namespace {

using testing::Stand;

// In milliseconds, like the times given to the Stand; the finish test's 45000 is therefore exactly
// half way.
constexpr std::uint64_t kDuration = 90000;

// The seeded fraction written out independently (SplitMix64's mixing, top 24 bits).
float fraction(std::uint64_t seed, std::uint64_t salt) {
    // The salt alone tells one draw from another under the same seed, so a value does not depend
    // on how many draws came before it.
    std::uint64_t z = seed ^ (salt * 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // 24 bits fit a float exactly, so the largest result is 16777215/16777216, just under 1. Times
    // 5 that still rounds below 5, and the floor is at most column 4.
    return static_cast<float>(z >> 40) / 16777216.0f;
}

using testing::find;

// A state whose row 0 has the given breakable columns and no sweeps.
State with_row0(std::initializer_list<std::uint64_t> breakable) {
    // The seed only decides the rows a test does not touch. Clearing the sweeps keeps a front from
    // pushing the runner in the middle of a door test.
    State s = State::make(1);
    s.sweeps.clear();
    for (std::uint64_t c = 0; c < kDoors; ++c)
        s.doors[c] = 1;
    // Doors hold 1 for solid and 0 for breakable, so the row starts all solid and the listed
    // columns are opened up: {1, 3} gives 1 0 1 0 1.
    for (std::uint64_t c : breakable)
        s.doors[c] = 0;
    return s;
}

// A runner 1 m before row 0 (band 0 runs toward -z), in front of door c, at the z speed.
Pawn& before_row0(Stand& stand, std::uint64_t c, float vz) {
    // The first body added gets id 1, which is why the tests look up maps with key 1 but the pawn
    // list with index 0.
    return stand.add({door_x(0, c), 0.0f, row_z(0) + 1.0f}, {0.0f, 0.0f, vz});
}

// Rebuilds the rejection draw: columns are drawn until the row has its number of distinct
// breakable doors.
TEST(BreachDraw, DoorSetsFromTheAttemptCounter) {
    for (std::uint64_t seed : {3ull, 0x5eed5eedull}) {
        SCOPED_TRACE(seed);
        const auto doors = draw_doors(seed);
        std::uint64_t total = 0;
        for (std::uint64_t q = 0; q < kRows; ++q) {
            std::array<int, 5> expect = {1, 1, 1, 1, 1};
            // The attempt number a rises on repeated columns too, while n falls only for a new
            // one. Row 2 reads salts 207, 208, 209 and so on; counting only successes would draw
            // the same repeated column forever.
            for (std::uint64_t a = 0, n = kBreakable[q]; n > 0; ++a) {
                const auto c =
                    static_cast<std::size_t>(std::floor(fraction(seed, 7 + 100 * q + a) * 5.0f));
                if (expect[c] == 1) {
                    expect[c] = 0;
                    --n;
                }
            }
            std::uint64_t breaks = 0;
            for (std::uint64_t c = 0; c < kDoors; ++c) {
                EXPECT_EQ(doors[kDoors * q + c], expect[c]) << q << " " << c;
                breaks += doors[kDoors * q + c] == 0 ? 1 : 0;
            }
            // Counted from the drawn doors and not from the expectation, so a row with too many or
            // too few breakable doors shows up by itself.
            EXPECT_EQ(breaks, kBreakable[q]);
            total += breaks;
        }
        EXPECT_EQ(total, 39u);
        EXPECT_EQ(State::make(seed).doors, doors);
    }
    EXPECT_NE(draw_doors(3), draw_doors(0x5eed5eedull));
    // Pinned: the first six rows of two seeds (1 solid, 0 breaks).
    struct Case {
        std::uint64_t seed;
        const char* rows;
    };
    // The rows are written as text in column order: "10100" means columns 1, 3 and 4 break. Fixed
    // strings catch a change made to both copies of the mixing, which the comparison above would
    // let through.
    for (const Case& c : {Case{7, "10100 01001 00110 11100 11010 10101"},
                          Case{0x5eed5eedull, "00101 01100 00011 10110 01110 10101"}}) {
        const auto doors = draw_doors(c.seed);
        std::string rows;
        for (std::uint64_t q = 0; q < 6; ++q) {
            if (q > 0)
                rows += ' ';
            for (std::uint64_t col = 0; col < kDoors; ++col)
                rows += static_cast<char>('0' + doors[kDoors * q + col]);
        }
        EXPECT_EQ(rows, c.rows) << c.seed;
    }
}

// Later sweeps come faster and closer together. h grows from 0 to 1 over the first 70 seconds,
// taking the speed from 13 to 21 m/s and the mean gap from 7000 to 4200 ms.
TEST(BreachDraw, SweepTimetable) {
    for (std::uint64_t seed : {3ull, 0x5eed5eedull}) {
        SCOPED_TRACE(seed);
        std::vector<Sweep> expect;
        float t = 5000.0f;
        for (std::uint64_t i = 0; t < 130000.0f; ++i) {
            const float h = std::min(1.0f, std::floor(t) / 70000.0f);
            // Only the stored start is floored; t keeps its fraction for the next step. Flooring t
            // itself would let the timetable drift from the drawn one.
            expect.emplace_back(static_cast<std::uint32_t>(std::floor(t)), 13.0f + 8.0f * h);
            // The jitter is 600 ms either way. After the sweep at 5000, h is 1/14, so the mean gap
            // is 6800 and the next start falls between 11200 and 12400; seed 7 gives 12210.
            t += 1200.0f * fraction(seed, 901 + i) - 600.0f + 7000.0f - 2800.0f * h;
        }
        const auto sweeps = draw_sweeps(seed);
        EXPECT_EQ(sweeps, expect);
        ASSERT_GE(sweeps.size(), 2u);
        EXPECT_EQ(sweeps[0], (Sweep{5000, 13.0f + 8.0f * (5000.0f / 70000.0f)}));
        EXPECT_LT(sweeps.back().first, 130000u);
        for (std::size_t i = 1; i < sweeps.size(); ++i) {
            const std::uint32_t gap = sweeps[i].first - sweeps[i - 1].first;
            if (sweeps[i - 1].first >= 70000) {
                // The extra millisecond over the 600 ms jitter is for the flooring of both starts,
                // which can shift their difference by just under one.
                EXPECT_NEAR(gap, 4200.0, 601.0);
                EXPECT_EQ(sweeps[i].second, 21.0f);
            } else {
                EXPECT_GE(gap, 4200u - 600u);
                EXPECT_LE(gap, 7600u);
            }
        }
        EXPECT_EQ(State::make(seed).sweeps, sweeps);
    }
    const auto pinned = draw_sweeps(7);
    ASSERT_EQ(pinned.size(), 27u);
    EXPECT_EQ(pinned[1].first, 12210u);
    EXPECT_EQ(pinned[2].first, 18384u);
    EXPECT_EQ(pinned.back().first, 126862u);
}

// A charge needs at least 6 m/s toward the row or a sprint no more than 180 ms old, both limits
// included. Column 2 is breakable, so a charge that counts shows as an open door.
TEST(BreachCharge, OnlyAtASprint) {
    struct Case {
        const char* what;
        float vz;
        std::optional<std::uint64_t> sprinted;  // ms before now
        bool charges;
    };
    const Case cases[] = {
        {"running at 8 m/s", -8.0f, std::nullopt, true},
        {"exactly 6 m/s", -6.0f, std::nullopt, true},
        {"under 6 m/s", -5.9f, std::nullopt, false},
        {"sprinted 180 ms ago", -2.0f, 180, true},
        {"sprinted 181 ms ago", -2.0f, 181, false},
        {"running the wrong way", 8.0f, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = with_row0({2});
        Stand stand;
        before_row0(stand, 2, c.vz);
        // With vz at -2 the speed rule cannot be met, so the age of the sprint alone decides. The
        // moment is stored as a time: 180 ms before 10000 is 9820.
        if (c.sprinted)
            s.sprint_at[1] = 10000 - *c.sprinted;
        World w = stand.at(10000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.open_bits(0), c.charges ? 0b100 : 0);
        if (c.charges) {
            // Breaking through blocks the runner for 300 ms, against 750 ms for a solid door.
            EXPECT_EQ(s.blocked_until[1], 10300u);
            ASSERT_EQ(stand.cmds.fx.size(), 2u);
            EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::blast);
            EXPECT_EQ(stand.cmds.fx[1].kind, FxKind::spark);
            EXPECT_EQ(stand.pawns[0].hint, "");  // blocked: no text this tick
        }
    }
}

// The second charge comes at 11000, after the block from the first ended at 10750. It is punished
// in full again, but adds no second clue for the same door.
TEST(BreachCharge, ASolidDoorHitTwiceGivesOneClue) {
    State s = with_row0({0});
    Stand stand;
    before_row0(stand, 3, -8.0f);
    for (std::uint64_t now : {10000u, 11000u}) {
        World w = stand.at(now, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.blocked_until[1], now + 750);
        EXPECT_FALSE(s.sprint_at.contains(1));
        EXPECT_EQ(stand.pawns[0].frozen_until, now + 750);
        // The two escaped bytes are the UTF-8 middle dot. The space after them matters: a hex
        // escape swallows every hex digit that follows it.
        EXPECT_EQ(stand.pawns[0].hint, "Row 1/18 \xc2\xb7 solid \xc2\xb7 count the arrows");
        // Emptied so that the second pass proves the text is written anew and not left over from
        // the first hit.
        stand.pawns[0].hint.clear();
    }
    EXPECT_EQ(stand.pushes(1), (std::vector<Vec3>{{0.0f, 6.0f, 15.0f}, {0.0f, 6.0f, 15.0f}}));
    // Bit c stands for column c, so 0b1000 marks door 3 as tested. It stays out of the open bits,
    // because the door did not break.
    EXPECT_EQ(s.tested_bits(0), 0b1000);
    EXPECT_EQ(s.open_bits(0), 0);
    ASSERT_EQ(s.clues.size(), 1u);
    // A clue reads row, door hit, direction, distance. From door 3, direction -1 and distance 3
    // lead to door 0, the breakable one.
    EXPECT_EQ(s.clues[0], (Clue{0, 3, -1, 3}));
}

// Direction 0 means two breakable doors lie equally near on both sides, as with {1, 3} hit at 2.
// With {0, 3} hit at 1 there is no tie: one door to the left beats two to the right.
TEST(BreachCharge, CluesPointToTheNearestBreakableDoor) {
    struct Case {
        std::initializer_list<std::uint64_t> breakable;
        std::uint64_t hit;
        Clue clue;
    };
    const Case cases[] = {
        {{0}, 3, {0, 3, -1, 3}},    {{1, 3}, 2, {0, 2, 0, 1}}, {{4}, 0, {0, 0, 1, 4}},
        {{0, 3}, 1, {0, 1, -1, 1}}, {{0, 4}, 2, {0, 2, 0, 2}},
    };
    for (const Case& c : cases) {
        State s = with_row0(c.breakable);
        Stand stand;
        before_row0(stand, c.hit, -8.0f);
        World w = stand.at(10000, 50, kDuration);
        s.tick(w);
        ASSERT_EQ(s.clues.size(), 1u);
        EXPECT_EQ(s.clues[0], c.clue) << c.hit;
    }

    // Direction 0: one set of arrows each way, as many arrows as doors (at most four).
    State s = with_row0({1, 3});
    // Each clue takes eight prop ids from 0x80000, and a clue with direction 0 uses the first four
    // for left and the last four for right. The distance 6 is more than five doors allow and is
    // there to reach the limit of four arrows.
    s.clues = {{0, 2, 0, 1}, {0, 0, 1, 6}};
    Scene scene;
    s.scene(0, std::nullopt, scene);
    const Prop* left = find(scene, 0x80000);
    const Prop* right = find(scene, 0x80004);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(find(scene, 0x80001), nullptr);
    EXPECT_EQ(find(scene, 0x80005), nullptr);
    EXPECT_FLOAT_EQ(left->center.x, door_x(0, 2) - 0.45f);
    EXPECT_FLOAT_EQ(right->center.x, door_x(0, 2) + 0.45f);
    EXPECT_FLOAT_EQ(left->center.z, row_z(0) + 0.85f);
    EXPECT_FLOAT_EQ(left->yaw, -kPi / 2.0f);
    EXPECT_FLOAT_EQ(right->yaw, kPi / 2.0f);
    EXPECT_EQ(left->shape, shape::streak);
    for (std::uint32_t l = 0; l < 4; ++l)
        EXPECT_NE(find(scene, 0x80008 + l), nullptr) << l;
    EXPECT_EQ(find(scene, 0x8000c), nullptr);
    // The door found solid is drawn red, the others alike whether they break or not.
    s.tested[0] = 0b100;
    Scene marked;
    s.scene(0, std::nullopt, marked);
    EXPECT_EQ(find(marked, 0x70002)->color, 0xff2d43u);
    // Door 1 breaks and door 0 is solid, so a difference in colour here would give the answer away
    // to anyone looking at the row.
    EXPECT_EQ(find(marked, 0x70001)->color, find(marked, 0x70000)->color);
}

// The front moves 1 m in this 50 ms tick, from -4 to -3. The hit range covers that whole step plus
// a margin behind it, so a runner at -4.4 is hit and one at -4.6 is not; testing only the end
// point would let a fast front skip over people.
TEST(BreachSweeps, HitWindowsAndNoReHits) {
    struct Case {
        const char* what;
        float z;
        float y;
        bool hit;
    };
    // A 20 m/s sweep started at 1000 ms has run 20 m at 2000 ms: 3 m short of the middle of lane 0.
    const Case cases[] = {
        {"on the front", -3.0f, 0.0f, true},
        {"the front crossed it this tick", -4.4f, 0.0f, true},
        {"behind the front", -4.6f, 0.0f, false},
        {"ahead of the front", -2.5f, 0.0f, false},
        {"jumping over", -3.0f, 1.3f, false},
        {"below the deck", -3.0f, -0.6f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = State::make(1);
        s.sweeps = {{1000, 20.0f}};
        Stand stand;
        stand.add({-20.0f, c.y, c.z});
        World w = stand.at(2000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pushes(1).size(), c.hit ? 1u : 0u);
        if (!c.hit)
            continue;
        EXPECT_EQ(stand.pushes(1)[0], (Vec3{0.0f, 5.0f, 14.0f}));
        // With a single sweep in the list, 1 stands for that first sweep; a runner with no entry
        // has not been hit yet.
        EXPECT_EQ(s.swept[1], 1u);
        EXPECT_EQ(stand.pawns[0].hint, "");
        // No guide for 500 ms; the same sweep never hits again.
        EXPECT_FALSE(s.hint(2499, stand.pawns[0], {}).goal);
        // A pawn in the air, low and slow, gets no guide either, so it has to stand on the ground
        // for the 500 ms rule to be the one tested.
        stand.pawns[0].grounded = true;
        EXPECT_TRUE(s.hint(2500, stand.pawns[0], {}).goal);
        // At 2050 ms the front has run 21 m and is at -2. The place would be a hit, so only the
        // remembered sweep prevents a second push.
        stand.pawns[0].pos.z = -2.0f;  // on the front again 50 ms later
        World again = stand.at(2050, 50, kDuration);
        s.tick(again);
        EXPECT_EQ(stand.pushes(1).size(), 1u);
    }
}

// The warning runs from 1300 ms before the start up to, but not including, the start: for 5000
// that is 3700 to 4999. lead counts the rows passed, so the text shows the row after it, and at 18
// no row is left to name.
TEST(BreachBanner, WarnsAheadOfASweep) {
    State s = State::make(1);
    s.sweeps = {{5000, 13.0f}};
    const std::string rows = "Row 1/18: 3 of 5 doors break. Arrows count the doors to the nearest.";
    EXPECT_EQ(s.banner(3699), rows);
    EXPECT_EQ(s.banner(3700), "Sweep incoming. Jump it.");
    EXPECT_EQ(s.banner(4999), "Sweep incoming. Jump it.");
    EXPECT_EQ(s.banner(5000), rows);
    s.lead = 11;
    EXPECT_EQ(s.banner(0), "Row 12/18: 1 of 5 doors break. Arrows count the doors to the nearest.");
    s.lead = 18;
    EXPECT_EQ(s.banner(0), "Course breached. Run for the pad.");
}

// There are 19 steps: 18 rows and the pad. Passing the first row pays 40 plus 200 / 19 rounded
// down, which is 10.
TEST(BreachTick, RowsPassedTextsAndTheFinish) {
    State s = with_row0({2});
    s.open[0] = 0b100;
    Stand stand;
    stand.add({door_x(0, 2), 0.0f, row_z(0) - 0.6f});
    World w = stand.at(4000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.rows[1], 1u);
    EXPECT_EQ(s.lead, 1);
    EXPECT_EQ(stand.pawns[0].score, 50);  // 40 + floor(200 / 19)
    EXPECT_EQ(stand.pawns[0].step, 1u);
    EXPECT_EQ(stand.pawns[0].target, 19u);
    EXPECT_EQ(stand.pawns[0].hint, "Row 2/18 \xc2\xb7 3 of 5 break");
    // Bits 0, 1 and 4 are open doors in row 1. Once a row has open doors the text counts those and
    // no longer the breakable ones.
    s.open[1] = 0b10011;
    World next = stand.at(4050, 50, kDuration);
    s.tick(next);
    EXPECT_EQ(s.rows[1], 1u);  // one row per tick, and row 1 lies 7 m on
    EXPECT_EQ(stand.pawns[0].hint, "Row 2/18 \xc2\xb7 3 open");

    // Starts with every row already passed, because the pad finishes a runner only as the
    // nineteenth step.
    State done = State::make(1);
    done.rows[1] = 18;
    Stand pad;
    pad.add({20.0f, 0.1f, -25.0f});
    World at_pad = pad.at(45000, 50, kDuration);
    done.tick(at_pad);
    EXPECT_EQ(pad.pawns[0].out, 1);
    EXPECT_EQ(pad.pawns[0].score, 450);
    EXPECT_EQ(pad.pawns[0].step, 19u);
    EXPECT_EQ(pad.pawns[0].hint, "Through");
}

// Rows passed decide the place: 0.9 m beyond the last one in the running direction. Six rows end
// the first band, which runs toward -z, so -17.5 becomes -18.4; the seventh row lies in the next
// band, which runs the other way, so 0.9 is added. Pawn 2 has no entry and goes back to the start.
TEST(BreachFell, BackPastTheLastRowPassed) {
    State s = State::make(1);
    s.rows[1] = 6;
    s.rows[3] = 7;
    s.blocked_until[1] = 99999;
    Stand stand;
    stand.add({}).frozen_until = 99999;
    stand.add({});
    stand.add({});
    World w = stand.at(1000, 50, kDuration);
    for (std::uint32_t id = 1; id <= 3; ++id)
        s.fell(w, id);
    ASSERT_EQ(stand.cmds.respawn.size(), 3u);
    EXPECT_EQ(stand.cmds.respawn[0].second, (Vec3{-20.0f, 0.1f, -18.4f}));
    EXPECT_EQ(stand.cmds.respawn[1].second, (Vec3{-20.0f, 0.1f, 25.5f}));
    EXPECT_EQ(stand.cmds.respawn[2].second, (Vec3{0.0f, 0.1f, -17.5f + 0.9f}));
    // Both times were set to 99999, far after this moment, so only the fall itself can have
    // cleared them.
    EXPECT_FALSE(s.blocked_until.contains(1));
    EXPECT_EQ(stand.pawns[0].frozen_until, 0u);
}

// Door 4 is solid here, yet the first guide leads straight to it. The guide uses only what the
// runners have found out, never the drawn doors.
TEST(BreachGuide, AimsAtOpenThenClueThenUntestedDoors) {
    State s = with_row0({1, 3});
    Pawn p;
    p.id = 1;
    p.present = true;
    p.grounded = true;
    p.pos = {door_x(0, 4), 0.0f, row_z(0) + 1.0f};
    // Nothing known: the untested door nearest to x; lined up, so straight through with a jump.
    Guide g = s.hint(0, p, {});
    EXPECT_EQ(g.goal, (Vec3{door_x(0, 4), 0.0f, row_z(0) - 1.0f}));
    EXPECT_TRUE(g.jump);
    // A clue for the row: its column plus distance in its direction (0 counting as +1).
    s.tested[0] = 0b10100;
    // Both clues name door 3: 4 - 1 from the first, 2 + 1 from the second. Door 4 is marked as
    // tested, so standing in front of it no longer makes it the goal.
    s.clues = {{0, 4, -1, 1}, {0, 2, 0, 1}};
    g = s.hint(0, p, {});
    EXPECT_EQ(g.goal, (Vec3{door_x(0, 3), 0.0f, row_z(0) + 1.0f}));  // holds 1 m short, lines up
    EXPECT_FALSE(g.jump);
    // An open door beats every clue.
    s.open[0] = 0b10;
    g = s.hint(0, p, {});
    EXPECT_EQ(g.goal->x, door_x(0, 1));
    // Far back from the row, not lined up: back past the previous row to line up.
    s.rows[1] = 1;
    s.open[1] = 0b100;
    // Rows are 7 m apart, so 5 m before row 1 is 2 m past row 0. The goal lies behind the runner,
    // which leaves a full run-up after changing columns.
    p.pos = {door_x(0, 0), 0.0f, row_z(1) + 5.0f};
    g = s.hint(0, p, {});
    EXPECT_EQ(g.goal, (Vec3{door_x(0, 2), 0.0f, row_z(0) - 0.9f}));
    // All rows passed: to the pad.
    s.rows[1] = 18;
    p.pos = {5.0f, 0.0f, -20.0f};
    g = s.hint(0, p, {});
    EXPECT_EQ(g.goal, (Vec3{11.0f, 0.0f, -26.0f}));
    // In the air low and slow: no guide.
    p.grounded = false;
    p.pos.y = 0.2f;
    EXPECT_FALSE(s.hint(0, p, {}).goal);
}

// A save may be an object with its keys in any order and unknown ones added, or a plain list of
// the five values. A missing value, a number too large for its field or a negative sweep speed
// refuses the whole save.
TEST(BreachState, ReadsAnyLengthOfRowsAndAllFiveKeys) {
    struct Case {
        const char* text;
        bool reads;
    };
    const Case cases[] = {
        {R"({"open":[1],"tested":[],"clues":[[1,2,-1,4]],"sweeps":[[5000,13]],"lead":0})", true},
        {R"({"lead":2,"sweeps":[],"clues":[],"tested":[0,0,0],"open":[],"x":{}})", true},
        {R"([[],[],[],[],0])", true},
        {R"({"open":[],"tested":[],"clues":[],"sweeps":[]})", false},
        {R"({"open":[],"tested":[],"clues":[[1,2,255,4]],"sweeps":[],"lead":0})", false},
        {R"({"open":[256],"tested":[],"clues":[],"sweeps":[],"lead":0})", false},
        {R"({"open":[],"tested":[],"clues":[],"sweeps":[[5000,-13]],"lead":0})", false},
        {R"([[],[],[],[]])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto mode = games::registry().restore(Kind::Breach, std::string_view(c.text));
        ASSERT_EQ(mode != nullptr, c.reads);
        if (!mode)
            continue;
        const State* s = state_of<State>(*mode);
        // The lists may be shorter than the course, so reading the last row has to give 0 and not
        // run past the end.
        EXPECT_EQ(s->open_bits(17), 0);
        EXPECT_TRUE(s->rows.empty());
        const std::string saved = mode->save().dump();
        // Saving, restoring and saving again must give the same text, whatever order or form the
        // first input had.
        EXPECT_EQ(games::registry().restore(Kind::Breach, std::string_view(saved))->save().dump(),
                  saved);
        // Short lists and huge times still draw.
        Scene scene;
        s->scene(std::numeric_limits<std::uint64_t>::max(), std::nullopt, scene);
        EXPECT_EQ(s->banner(std::numeric_limits<std::uint64_t>::max()).empty(), false);
    }
    // Runners far off the course.
    for (const Vec3 far : {Vec3{1e30f, 0.0f, 20.0f}, Vec3{-1e30f, 0.0f, -1e30f}}) {
        State live = State::make(3);
        Stand stand;
        stand.add(far, {0.0f, 0.0f, -9.0f}).grounded = true;
        World w = stand.at(1000, 50, kDuration);
        live.tick(w);
        (void)live.hint(1000, stand.pawns[0], {});
    }
    const auto fresh = games::create(Kind::Breach, 3);
    // The keys are written in alphabetical order, and a fresh state already writes its open rows
    // as zeros, unlike the empty lists above.
    EXPECT_EQ(fresh->save().dump().substr(0, 45),
              R"({"clues":[],"lead":0,"open":[0,0,0,0,0,0,0,0,)");
}

// The events are compared in order with ids and scores, so a run that ends alike but gets there
// differently still fails. Three runners must give three events, one each.
TEST(BreachSim, RunsToItsEndTheSameWayTwice) {
    auto run = [](std::uint64_t seed) {
        sim::Sim s(Kind::Breach, seed, 3);
        s.run([](std::uint32_t) { return sim::Steer::Auto(); });
        std::vector<std::string> events;
        for (const Event& e : s.events) {
            if (const auto* f = std::get_if<Finished>(&e)) {
                events.push_back("finished " + std::to_string(f->id) + " " +
                                 std::to_string(f->score));
            } else {
                // std::get throws when the event is of another kind, so an unexpected event fails
                // the test instead of being counted as an elimination.
                events.push_back("out " + std::to_string(std::get<Eliminated>(e).id));
            }
        }
        EXPECT_EQ(s.playing(), 0u);
        return events;
    };
    const auto first = run(0x5eed5eedull);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(run(0x5eed5eedull), first);
}

}  // namespace
}  // namespace kovali_gameplay::show::breach
