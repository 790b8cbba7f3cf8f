/*
 * Checks the falling-floors show: layouts over many seeds, scores and pushes through tick,
 * guidance through hint, and drawn props through scene. A State is made from a seed, and layout
 * called with the same seed tells the test where that State's holes are, so expected positions are
 * derived rather than written out. The Stand keeps pawns and recorded commands across ticks, while
 * a World is built anew for one step. Pawn ids start at 1, so pawns[0] is key 1 in depth.
 */
#include "kovali/gameplay/show/drop_shaft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "kovali/gameplay/numeric.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::drop_shaft {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 90000;

using testing::find;

// Cells are 8 m wide and six make a row, so cell 0 centres on -20, cell 5 on 20, and a floor spans
// -24 to 24. Columns (x) and rows (z) both use it.
float centre(std::uint64_t cell) {
    return 8.0f * static_cast<float>(cell) - 20.0f;
}

// The floor, offset by 10, sits above the low 16 bits and the index within them, so id >> 16 tells
// floors apart from groups such as 0x10000. Floor 3, index 110 is (13 << 16) + 110.
std::uint32_t id_of(std::uint64_t floor, std::uint32_t index) {
    return static_cast<std::uint32_t>(((10 + floor) << 16) + index);
}

void tick_at(State& s, Stand& stand, std::uint64_t t, std::uint64_t dt = 50) {
    World w = stand.at(t, dt, kDuration);
    s.tick(w);
}

// True for the same cell and its neighbours, diagonals included. The lambda subtracts the smaller
// from the larger because the indices are unsigned and 2 - 3 would wrap to a huge value.
bool touching(const Hole& a, std::uint64_t col, std::uint64_t row) {
    const auto apart = [](std::uint64_t x, std::uint64_t y) { return x > y ? x - y : y - x; };
    return apart(a.col, col) <= 1 && apart(a.row, row) <= 1;
}

TEST(DropShaftLayout, HolesKeepTheirDistanceOnEverySeed) {
    // Upper limits for floors 0 to 6. The first gaps[l] entries of a floor are plain gaps and the
    // rest hatches, so floor 0 has gaps alone and floors 3 and 6 hatches alone.
    const std::size_t holes[] = {3, 2, 2, 3, 2, 3, 2};
    const std::size_t gaps[] = {3, 2, 2, 0, 2, 1, 0};
    std::size_t short_floors = 0;
    for (std::uint64_t seed = 0; seed < 500; ++seed) {
        const Layout floors = layout(seed);
        ASSERT_EQ(floors, layout(seed)) << seed;
        for (std::size_t l = 0; l < kFloors; ++l) {
            const auto& list = floors[l];
            ASSERT_LE(list.size(), holes[l]) << seed << " floor " << l;
            short_floors += list.size() < holes[l] ? 1 : 0;
            for (std::size_t j = 0; j < list.size(); ++j) {
                const Hole& h = list[j];
                ASSERT_LT(h.col, 6u);
                ASSERT_LT(h.row, 6u);
                ASSERT_LT(h.delay, 4600u);
                EXPECT_EQ(h.hatch, j >= gaps[l]) << seed << " floor " << l << " hole " << j;
                // Columns and rows 2 and 3 cover -8 to 8 m, where players spawn, for example at
                // (-0.8, 42.1, -0.8) for spawn 5. A hole there could drop them at once.
                if (l == 0) {
                    EXPECT_FALSE((h.col == 2 || h.col == 3) && (h.row == 2 || h.row == 3)) << seed;
                }
                for (std::size_t k = 0; k < j; ++k) {
                    EXPECT_FALSE(touching(list[k], h.col, h.row)) << seed << " floor " << l;
                }
                // Holes also keep clear of those one floor up, so a straight fall through one does
                // not continue through the next. Floor 0 is left out because l - 1 would wrap.
                if (l > 0) {
                    for (const Hole& above : floors[l - 1]) {
                        EXPECT_FALSE(touching(above, h.col, h.row)) << seed << " floor " << l;
                    }
                }
            }
        }
    }
    RecordProperty("short_floors", std::to_string(short_floors));
    EXPECT_NE(layout(1), layout(2));
}

TEST(DropShaftFloors, HeightsAndTheFloorOfAHeight) {
    EXPECT_EQ(floor_top(0), 42.0f);
    EXPECT_EQ(floor_top(6), 6.0f);
    EXPECT_EQ(floor_top(7), 0.0f);
    struct Case {
        float y;
        std::uint64_t floor;
    };
    // A floor's range reaches down to just above the next floor's top: 36.4 is still floor 0, 36.0
    // is floor 1. Heights beyond either end clamp to 0 and 7, and NaN gives 0.
    for (const Case& c : {Case{42.1f, 0}, Case{60.0f, 0}, Case{36.4f, 0}, Case{36.0f, 1},
                          Case{6.0f, 6}, Case{0.2f, 7}, Case{-30.0f, 7}, Case{NAN, 0}}) {
        EXPECT_EQ(floor_at(c.y), c.floor) << c.y;
    }
}

TEST(DropShaftTick, NewFloorsScoreAndSpark) {
    State s = State::make(4);
    Stand stand;
    stand.add(s.spawn(0));
    {
        World w = stand.at(0, 0, kDuration);
        s.start(w);
    }
    // start pays 40 and records depth 0, so the tick at 50 ms finds no new floor and emits no
    // effect.
    EXPECT_EQ(stand.pawns[0].score, 40);
    EXPECT_EQ(s.depth.at(1), 0);
    tick_at(s, stand, 50);
    EXPECT_TRUE(stand.cmds.fx.empty());
    EXPECT_EQ(stand.pawns[0].hint, "Floor 1 of 7 \xc2\xb7 7 to go");
    EXPECT_EQ(stand.pawns[0].target, 7u);
    stand.pawns[0].pos = {12.0f, 36.0f, 12.0f};
    tick_at(s, stand, 100);
    EXPECT_EQ(stand.pawns[0].score, 77);
    EXPECT_EQ(s.depth.at(1), 1);
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::spark);
    EXPECT_EQ(stand.cmds.fx[0].pos, (Vec3{12.0f, 37.0f, 12.0f}));
    EXPECT_EQ(stand.pawns[0].hint, "Floor 2 of 7 \xc2\xb7 6 to go");
    // Climbing back keeps the depth.
    stand.pawns[0].pos = {12.0f, 42.1f, 12.0f};
    tick_at(s, stand, 150);
    EXPECT_EQ(s.depth.at(1), 1);
    EXPECT_EQ(stand.pawns[0].step, 1u);
    stand.pawns[0].pos = {12.0f, 6.0f, 12.0f};
    tick_at(s, stand, 200);
    // Skipped floors are paid too, at 37 each: going from depth 1 to 6 adds 5 × 37 = 185, and 77 +
    // 185 = 262.
    EXPECT_EQ(stand.pawns[0].score, 262);
    EXPECT_EQ(stand.pawns[0].hint, "Last floor \xc2\xb7 the deck is next");
}

TEST(DropShaftTick, FinishersScoreByPlaceAndTime) {
    State s = State::make(4);
    Stand stand;
    for (int i = 0; i < 5; ++i)
        stand.add({0.0f, 0.0f, 0.0f});
    tick_at(s, stand, 60000);  // 30 s of 90 left: 33
    // Taking off the 33 for time leaves 400, 340, 300, 270 and 250 for places one to five. The
    // pawns arrive in the same tick, so their order in the list settles the places.
    const std::int64_t expected[] = {433, 373, 333, 303, 283};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(stand.pawns[i].score, expected[i]) << i;
        EXPECT_EQ(stand.pawns[i].out, 1) << i;
        EXPECT_EQ(stand.pawns[i].step, 7u) << i;
    }
    EXPECT_EQ(s.depth.at(5), 7);
}

// The arm of floor 2 points at 0.9 t / 1000 + 3.4; a player just behind it is swept over.
Vec3 behind_arm(std::uint64_t t) {
    // At a radius of 10 m the lag of 0.01 rad is about 0.1 m. For 1000 ms the angle is 0.9 + 3.4 -
    // 0.01 = 4.29 rad.
    const float a = 0.9f * static_cast<float>(t) / 1000.0f + 3.4f - 0.01f;
    return {10.0f * std::cos(a), 30.0f, 10.0f * std::sin(a)};
}

TEST(DropShaftHazards, OneHitInEightHundredMilliseconds) {
    State s = State::make(4);
    s.depth[1] = 2;
    Stand stand;
    stand.add(behind_arm(1000));
    tick_at(s, stand, 1000);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    const Vec3 v = stand.pushes(1)[0];
    EXPECT_NEAR(std::hypot(v.x, v.z), 13.0f, 1e-4f);
    EXPECT_EQ(v.y, 2.5f);
    EXPECT_EQ(stand.cmds.fx.back().kind, FxKind::zap);
    // The cooldown runs from the hit at 1000 ms, so 1799 is still covered and 1800 can hit again.
    // The pawn is put back behind the arm each time, so the missing push is due to the cooldown
    // alone.
    for (const std::uint64_t t : {1400ull, 1799ull}) {
        stand.pawns[0].pos = behind_arm(t);
        tick_at(s, stand, t);
        EXPECT_EQ(stand.pushes(1).size(), 1u) << t;
    }
    stand.pawns[0].pos = behind_arm(1800);
    tick_at(s, stand, 1800);
    EXPECT_EQ(stand.pushes(1).size(), 2u);
    // Well clear of the arm's path, or above the floor's hazard band: nothing.
    State calm = State::make(4);
    calm.depth[1] = 2;
    Stand far;
    const Vec3 p = behind_arm(1000);
    far.add({-p.x, 30.0f, -p.z});
    far.add({p.x, 31.5f, p.z});
    calm.depth[2] = 2;
    tick_at(calm, far, 1000);
    EXPECT_TRUE(far.cmds.push.empty());
}

TEST(DropShaftHazards, SweepBeamHitsAlongItsMotion) {
    // Floor 4's beam moves along z: at 1500 ms it is at -23.5 + 94 × 0.25 = 0, moving +z.
    State s = State::make(4);
    Stand stand;
    stand.add({5.0f, 18.0f, 0.1f});
    tick_at(s, stand, 1500);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    // The push has no x part although the pawn stands at x = 5: its direction is the beam's
    // travel, not away from the centre.
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{0.0f, 2.5f, 13.0f}));
}

TEST(DropShaftGuide, TheCheapestHoleAndAJumpWithinFourTenths) {
    // A seed whose floor 5 holds its gap and a hatch; the player stands on the line between them.
    for (std::uint64_t seed = 1; seed < 200; ++seed) {
        const Layout floors = layout(seed);
        const auto& f5 = floors[5];
        if (f5.size() != 3)
            continue;
        const Hole& gap = f5[0];
        const Vec3 g{centre(gap.col), 12.0f, centre(gap.row)};
        State s = State::make(seed);
        // Depth set by hand makes floor 5 the one guided, though the pawns are placed at 14 m, 2 m
        // above its top.
        s.depth[1] = 5;
        for (const Hole* hatch : {&f5[1], &f5[2]}) {
            const Vec3 h{centre(hatch->col), 12.0f, centre(hatch->row)};
            // Holes of a floor do not touch, so their centres are at least two cells, 16 m, apart
            // and the distances below stay positive. At 16 m, p is 5.5 m from the hatch and 10.5 m
            // from the gap; q is 4.5 m and 11.5 m away.
            const float len = ground_distance(g, h);
            const auto at = [&](float from_hatch) {
                const float f = from_hatch / len;
                return Vec3{h.x + (g.x - h.x) * f, 14.0f, h.z + (g.z - h.z) * f};
            };
            const Hole& other = hatch == &f5[1] ? f5[2] : f5[1];
            const Vec3 o{centre(other.col), 0.0f, centre(other.row)};
            Pawn p;
            p.id = 1;
            p.pos = at((len - 5.0f) / 2.0f);  // the hatch 5 m nearer: the gap still wins
            Pawn q = p;
            q.pos = at((len - 7.0f) / 2.0f);  // 7 m nearer: the hatch
            if (ground_distance(p.pos, o) < ground_distance(p.pos, h) ||
                ground_distance(q.pos, o) < ground_distance(q.pos, h))
                continue;  // the other hatch would be nearer still
            // Together the two results put the extra cost of a hatch between 5 and 7 m.
            EXPECT_EQ(s.hint(0, p, {}).goal, g) << seed;
            EXPECT_EQ(s.hint(0, q, {}).goal, h) << seed;
            return;
        }
    }
    FAIL() << "no seed with a usable floor 5";
}

TEST(DropShaftGuide, JumpsWhenABeamArrivesWithinFourTenthsOfASecond) {
    // At 1500 ms floor 4's beam is at z 0 moving +z at 94 / 6 m/s: 0.4 s is 6.27 m.
    const State s = State::make(4);
    struct Case {
        float z;
        float y;
        bool jump;
    };
    // A pawn at 6 m is inside the 6.27 m reach and one at 6.5 m outside; at -1 the beam has
    // already passed. At 17.5 the pawn is below the floor's top, so no jump is advised, yet the
    // goal stays on floor 4.
    for (const Case& c : {Case{6.0f, 18.0f, true}, Case{6.5f, 18.0f, false},
                          Case{-1.0f, 18.0f, false}, Case{6.0f, 17.5f, false}}) {
        Pawn p;
        p.id = 1;
        p.pos = {3.0f, c.y, c.z};
        const Guide g = s.hint(1500, p, {});
        ASSERT_TRUE(g.goal) << c.z;
        EXPECT_EQ(g.goal->y, 18.0f);
        EXPECT_EQ(g.jump, c.jump) << c.z << " " << c.y;
    }
    Pawn deck;
    deck.pos = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(s.hint(1500, deck, {}).goal);
}

// The first hatch of the floor and the show time at which its phase is `phase`.
std::pair<std::uint32_t, std::uint64_t> hatch_phase(const Layout& floors, std::uint64_t l,
                                                    std::uint64_t phase) {
    for (std::uint32_t j = 0; j < floors[l].size(); ++j) {
        const Hole& h = floors[l][j];
        // Phase is (time + delay) mod 4600, solved here for time. Adding 4600 before subtracting
        // keeps the unsigned value from wrapping; adding it afterwards keeps the result above 0,
        // so time 0 can mean that no hatch was found. Phase 2600 with delay 3000 gives 4200 + 4600
        // = 8800, and 11800 mod 4600 is 2600.
        if (h.hatch)
            return {j, (phase + 4600 - h.delay) % 4600 + 4600};
    }
    return {0, 0};
}

TEST(DropShaftScene, HatchesWarnThenOpen) {
    const State s = State::make(8);
    const Layout floors = layout(8);
    struct Case {
        std::uint64_t floor;
        std::uint64_t phase;
        bool solid;
        std::uint32_t colour;
    };
    // A hatch is violet up to phase 2600, then amber but still solid, then open and violet again.
    // Floor 5 opens at 3400 and floor 6 at 3700, so the last floor's hatches hold 300 ms longer.
    for (const Case& c : {Case{5, 2600, true, 0x8a5cff}, Case{5, 2601, true, 0xffb02e},
                          Case{5, 3399, true, 0xffb02e}, Case{5, 3400, false, 0x8a5cff},
                          Case{5, 4599, false, 0x8a5cff}, Case{6, 3400, true, 0xffb02e},
                          Case{6, 3699, true, 0xffb02e}, Case{6, 3700, false, 0x8a5cff}}) {
        const auto [j, t] = hatch_phase(floors, c.floor, c.phase);
        ASSERT_NE(t, 0u);
        Scene scene;
        s.scene(t, std::nullopt, scene);
        const Prop* hatch = find(scene, id_of(c.floor, 100 + j));
        ASSERT_NE(hatch, nullptr);
        EXPECT_EQ(hatch->shape, shape::bar);
        EXPECT_EQ(hatch->solid, c.solid) << c.floor << " " << c.phase;
        EXPECT_EQ(hatch->color, c.colour) << c.floor << " " << c.phase;
        EXPECT_EQ(hatch->alpha, c.solid ? 0.6f : 0.1f);
    }
}

TEST(DropShaftScene, WarningBlinksEveryHundredTenMilliseconds) {
    // A hatch that is warning at show time 0 and still at 219.
    for (std::uint64_t seed = 1; seed < 500; ++seed) {
        const State s = State::make(seed);
        const Layout floors = layout(seed);
        for (std::uint32_t j = 0; j < floors[3].size(); ++j) {
            const std::uint64_t d = floors[3][j].delay;
            // At show time 0 the phase equals the delay, so the delay must lie past 2600 and, 219
            // ms later, still short of 3400. Floor 3 suits the search because its holes are
            // hatches without exception.
            if (d <= 2600 || d + 219 >= 3400)
                continue;
            for (const auto& [t, glow] : {std::pair{0ull, 2.5f}, std::pair{109ull, 2.5f},
                                          std::pair{110ull, 0.8f}, std::pair{219ull, 0.8f}}) {
                Scene scene;
                s.scene(t, std::nullopt, scene);
                const Prop* hatch = find(scene, id_of(3, 100 + j));
                ASSERT_NE(hatch, nullptr);
                EXPECT_EQ(hatch->color, 0xffb02eu);
                EXPECT_EQ(hatch->emissive, glow) << t;
            }
            return;
        }
    }
    FAIL() << "no warning hatch found";
}

TEST(DropShaftScene, TileRunsSkipTheHoles) {
    // Each floor row is covered by runs of tiles that leave out exactly its hole cells.
    const State s = State::make(21);
    const Layout floors = layout(21);
    Scene scene;
    s.scene(0, std::nullopt, scene);
    bool row_without_holes = false;
    bool hole_in_column_0 = false;
    for (std::uint64_t l = 0; l < kFloors; ++l) {
        for (std::uint64_t o = 0; o < 6; ++o) {
            std::set<std::uint64_t> holes;
            for (const Hole& h : floors[l]) {
                if (h.row == o)
                    holes.insert(h.col);
            }
            std::set<std::uint64_t> covered;
            for (std::uint32_t u = 0; u < 6; ++u) {
                // A run's id uses its first column. With a hole at column 2 a row has tiles at u =
                // 0, spanning -24 to -8, and at u = 3, spanning 0 to 24; other values of u find
                // nothing.
                const Prop* tile = find(scene, id_of(l, static_cast<std::uint32_t>(8 * o + u)));
                if (!tile)
                    continue;
                EXPECT_TRUE(tile->solid);
                EXPECT_EQ(tile->center.y, floor_top(l) - 0.25f);
                EXPECT_EQ(tile->center.z, centre(o));
                const float left = tile->center.x - tile->half.x;
                const float right = tile->center.x + tile->half.x;
                for (std::uint64_t col = 0; col < 6; ++col) {
                    const float x = centre(col);
                    if (left < x && x < right)
                        covered.insert(col);
                }
                EXPECT_EQ(left, centre(u) - 4.0f);
            }
            for (std::uint64_t col = 0; col < 6; ++col) {
                // Both counts are 0 or 1, so unequal means exactly one of tile and hole is
                // present: no cell has both and none has neither.
                EXPECT_NE(covered.count(col), holes.count(col)) << l << " " << o << " " << col;
            }
            if (holes.empty()) {
                row_without_holes = true;
                const Prop* whole = find(scene, id_of(l, static_cast<std::uint32_t>(8 * o)));
                ASSERT_NE(whole, nullptr);
                EXPECT_EQ(whole->half.x, 24.0f);
                EXPECT_EQ(whole->center.x, 0.0f);
            }
            if (holes.count(0)) {
                hole_in_column_0 = true;
                EXPECT_EQ(find(scene, id_of(l, static_cast<std::uint32_t>(8 * o))), nullptr);
            }
        }
    }
    // The whole-row and column 0 checks run only when the layout has such rows; these flags fail
    // the test if seed 21 does not supply them.
    EXPECT_TRUE(row_without_holes);
    EXPECT_TRUE(hole_in_column_0);
}

TEST(DropShaftScene, OnlyTheViewersFloorIsMarked) {
    State s = State::make(8);
    s.depth[1] = 3;
    s.depth[2] = 7;
    const Layout floors = layout(8);
    const auto marks = [&](std::optional<std::uint32_t> viewer) {
        Scene scene;
        s.scene(500, viewer, scene);
        std::vector<std::uint32_t> out;
        for (const Prop& p : scene.props) {
            if ((p.shape == shape::column || p.shape == shape::ring) && (p.id >> 16) >= 10)
                out.push_back(p.id);
        }
        return out;
    };
    EXPECT_TRUE(marks(std::nullopt).empty());
    EXPECT_TRUE(marks(9u).empty());
    // Player 2 is at depth 7, the deck, which has no holes to mark; id 9 has no recorded depth.
    EXPECT_TRUE(marks(2u).empty());
    const auto mine = marks(1u);
    ASSERT_EQ(mine.size(), 2 * floors[3].size());
    EXPECT_EQ(mine[0], id_of(3, 110));
    EXPECT_EQ(mine[1], id_of(3, 120));
    Scene scene;
    s.scene(500, 1u, scene);
    const Prop* column = find(scene, id_of(3, 110));
    EXPECT_EQ(column->color, floors[3][0].hatch ? 0x8a5cffu : 0x35f2a0u);
    EXPECT_EQ(column->center.y, 24.0f - 1.75f);
}

TEST(DropShaftScene, WallsHazardsAndTheGoal) {
    const State s = State::make(8);
    Scene scene;
    s.scene(500, std::nullopt, scene);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const Prop* wall = find(scene, 0x10000 + i);
        ASSERT_NE(wall, nullptr);
        EXPECT_TRUE(wall->solid);
        EXPECT_EQ(wall->shape, shape::bar);
        EXPECT_EQ(wall->alpha, 0.1f);
    }
    const Prop* hub = find(scene, id_of(2, 130));
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->center, (Vec3{0.0f, 31.0f, 0.0f}));
    EXPECT_NE(find(scene, id_of(2, 131)), nullptr);
    EXPECT_EQ(find(scene, id_of(2, 132)), nullptr);
    EXPECT_NE(find(scene, id_of(5, 132)), nullptr);
    const Prop* sweep = find(scene, id_of(6, 141));  // along x, 3700 ms ahead
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(sweep->color, 0xff3d9au);
    EXPECT_EQ(sweep->center.z, -24.0f);
    EXPECT_EQ(sweep->to.z, 24.0f);
    const Prop* disc = find(scene, 0x20001);
    ASSERT_NE(disc, nullptr);
    // The fill climbs over 2000 ms and starts again: 500 / 2000 = 0.25 here, and 3999 below gives
    // 1999 / 2000 = 0.9995.
    EXPECT_EQ(disc->fill, 0.25f);
    Scene late;
    s.scene(3999, std::nullopt, late);
    EXPECT_NEAR(find(late, 0x20001)->fill, 0.9995f, 1e-6f);
}

TEST(DropShaftBanner, ChangesAfterEightSeconds) {
    const State s = State::make(1);
    EXPECT_EQ(s.banner(7999), "First to the deck wins \xc2\xb7 find a gap and drop");
    EXPECT_EQ(s.banner(8000),
              "Violet hatches open on a cycle \xc2\xb7 jump the beams \xc2\xb7 green light marks "
              "the gaps of your floor");
    // Spawns form a 4 by 4 grid in 1.6 m steps from -2.4, so index 5 is column 1, row 1. Index 16
    // starts the grid over, and players from there on share spots.
    EXPECT_EQ(s.spawn(5), (Vec3{1.6f - 2.4f, 42.1f, 1.6f - 2.4f}));
    EXPECT_EQ(s.spawn(16), s.spawn(0));
}

}  // namespace
}  // namespace kovali_gameplay::show::drop_shaft
