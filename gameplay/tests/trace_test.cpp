/*
 * Checks the trace show, in which players memorise a lit path over a 9 by 9 grid and then walk it
 * unlit, a wrong tile burning and sending them back. Tests put pawns on a Stand, build a World for
 * one moment, tick the State and read the result from its runners, from the pawns and from the
 * stand's commands. Many begin with walking(), which replaces the drawn route with a straight one
 * so that positions are known. Path drawing, guides and saving are also called directly.
 */
#include "kovali/gameplay/show/trace.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"
#include "support/twin_live.hpp"

namespace kovali_gameplay::show::trace {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 100000;

using testing::find;

// Neighbours share an edge; tiles that touch at a corner do not count.
bool adjacent(std::uint8_t a, std::uint8_t b) {
    const auto n = neighbours(a);
    return std::find(n.begin(), n.end(), b) != n.end();
}

// A state in the walking part of round 0 with a hand-made path down column 4.
State walking(std::uint8_t round = 0) {
    // The route runs from tile 76 in row 8, on the start side, to tile 4 in row 0: nine tiles, all
    // at x = 0. In round 0 the gate opens 5000 ms after t0, so with t0 at 0 the walking part
    // starts at 5000.
    State s = State::make(1);
    s.round = round;
    s.route.clear();
    for (int row = 8; row >= 0; --row)
        s.route.push_back(static_cast<std::uint8_t>(row * 9 + 4));
    s.t0 = 0;  // the gate opened long ago
    return s;
}

TEST(TracePath, KeepsItsShapeOverManySeedsAndRounds) {
    struct Range {
        std::size_t min, max;
    };
    // Lengths wanted for rounds 0, 1 and 2. They are a goal rather than a guarantee, which is why
    // they are counted here and not asserted for each path.
    const Range ranges[] = {{16, 20}, {22, 27}, {28, 34}};
    std::size_t in_range = 0;
    std::size_t paths = 0;
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        for (std::uint8_t r = 0; r < 3; ++r) {
            // The product wraps in 64 bits, which is well defined for unsigned numbers, and
            // spreads the small loop values over the whole range.
            const auto p = path(seed * 0x9e3779b97f4a7c15ull, r);
            ++paths;
            ASSERT_FALSE(p.empty());
            EXPECT_EQ(p, path(seed * 0x9e3779b97f4a7c15ull, r));
            EXPECT_EQ(p.front() / 9, 8) << seed;
            if (p.size() <= 80) {
                EXPECT_EQ(p.back() / 9, 0) << seed;
            }
            for (std::size_t i = 0; i < p.size(); ++i) {
                ASSERT_LT(p[i], kTiles);
                if (i > 0) {
                    EXPECT_TRUE(adjacent(p[i - 1], p[i])) << seed << " " << i;
                }
                // The bound leaves out the tile just before, which has to be adjacent. All earlier
                // tiles must be neither equal nor adjacent, so the path never runs alongside
                // itself and a walker cannot cut from one part to a later one.
                for (std::size_t j = 0; j + 1 < i; ++j) {
                    EXPECT_NE(p[i], p[j]) << seed;
                    EXPECT_FALSE(adjacent(p[i], p[j])) << seed << " " << int(r) << " " << i;
                }
            }
            in_range += p.size() >= ranges[r].min && p.size() <= ranges[r].max;
        }
    }
    // Nearly every show finds a path of its round's length within the 80 attempts.
    EXPECT_GT(in_range * 10, paths * 9);
    // The order is fixed: row before, row after, left, right, leaving out those off the grid. The
    // guide test relies on it when it takes the last neighbour.
    EXPECT_EQ(neighbours(0), (std::vector<std::uint8_t>{9, 1}));
    EXPECT_EQ(neighbours(40), (std::vector<std::uint8_t>{31, 49, 39, 41}));
    EXPECT_EQ(neighbours(80), (std::vector<std::uint8_t>{71, 79}));
}

TEST(TraceRounds, RoundZeroLightsBlinksAndGoesDark) {
    State s = State::make(5);
    Stand stand;
    stand.add({0.0f, 0.0f, 25.0f});
    World w0 = stand.at(0, 0, kDuration);
    s.start(w0);
    EXPECT_EQ(s.t0, 1500u);
    // A round opens with 1500 ms of lead-in, then shows its path, in round 0 for 5000 ms: 1500 +
    // 5000 = 6500.
    EXPECT_EQ(s.gate(), 6500u);
    EXPECT_EQ(s.banner(1499), "Round 1/3 \xc2\xb7 watch the grid");
    EXPECT_EQ(s.banner(1500), "Round 1/3 \xc2\xb7 memorise the path");
    EXPECT_EQ(s.banner(6500), "Round 1/3 \xc2\xb7 walk it from memory");
    s.tick(w0);
    EXPECT_EQ(stand.pawns[0].hint, "Round 1/3 \xc2\xb7 path incoming");
    EXPECT_TRUE(s.shown.empty());
    World w1 = stand.at(1500, 50, kDuration);
    s.tick(w1);
    EXPECT_EQ(s.shown, s.route);
    EXPECT_EQ(stand.pawns[0].hint, "Memorise the path \xc2\xb7 5 s");

    // Tile props have the id 0x30000 plus the tile. The second tile of the path lights 70 ms after
    // the first, so it is still plain at 1569 and lit at 1570.
    const std::uint32_t second = 0x30000 + s.route[1];
    struct Frame {
        std::uint64_t t;
        std::optional<float> emissive;  // none: not lit
    };
    // The blink in the last 1200 ms: dim when floor(t / 150) is even.
    for (const Frame& f :
         {Frame{1569, std::nullopt}, Frame{1570, 2.2f}, Frame{5100, 2.2f}, Frame{5299, 2.2f},
          Frame{5400, 0.6f}, Frame{5550, 2.2f}, Frame{6499, 2.2f}, Frame{6500, std::nullopt}}) {
        Scene scene;
        s.scene(f.t, std::nullopt, scene);
        const Prop* tile = find(scene, second);
        ASSERT_TRUE(tile);
        if (f.emissive) {
            EXPECT_EQ(tile->color, 0xffb02eu) << f.t;
            EXPECT_EQ(tile->emissive, *f.emissive) << f.t;
        } else {
            EXPECT_EQ(tile->color, 0x2f6bffu) << f.t;
        }
        EXPECT_EQ(find(scene, 0x10002) != nullptr, f.t < 6500) << f.t;  // the gate
    }

    World dark = stand.at(6500, 50, kDuration);
    s.tick(dark);
    // The tick at the gate empties shown, so from here on the state no longer offers the path for
    // drawing.
    EXPECT_TRUE(s.shown.empty());
    ASSERT_FALSE(stand.cmds.fx.empty());
    EXPECT_EQ(stand.cmds.fx[0].pos, (Vec3{0.0f, 1.0f, 22.5f}));
}

TEST(TraceTiles, GraceBeforeABurnAndAJumpBurnsAtOnce) {
    // Column 4 is the path; tile 3 of row 7 (63 + 3 = 66) lies beside it.
    const Vec3 path_tile = tile_center(7 * 9 + 4);
    const Vec3 wrong = tile_center(7 * 9 + 3);
    struct Case {
        const char* name;
        bool from_path;      // stepped over from the path tile rather than landing from a jump
        std::uint64_t back;  // ms later it is back on the path
        bool burnt;
    };
    for (const Case& c :
         {Case{"step and back within 100 ms", true, 99, false},
          Case{"step and stay 100 ms", true, 100, true}, Case{"jump onto it", false, 0, true}}) {
        State s = walking();
        s.runners[1] = Runner{};
        Stand stand;
        stand.add(path_tile);
        std::uint64_t t = 10000;
        if (c.from_path) {
            // This tick records the pawn on the path. Without it the next one finds a pawn that
            // arrived from nowhere, which is judged as a jump and gets no grace.
            World on = stand.at(t, 50, kDuration);
            s.tick(on);
        }
        stand.pawns[0].pos = wrong;
        World off = stand.at(t + 1, 1, kDuration);
        s.tick(off);
        if (c.back > 0) {
            // The pawn has been on the wrong tile since t + 1, so exactly c.back ms have passed:
            // 99 is still forgiven, 100 burns.
            World still = stand.at(t + 1 + c.back, 1, kDuration);
            s.tick(still);
            if (!s.runners[1].back_at) {
                stand.pawns[0].pos = path_tile;
                // This tick is 100 ms after the step off, yet nothing may burn, because by now the
                // pawn is back on the path.
                World back = stand.at(t + 2 + c.back, 1, kDuration);
                s.tick(back);
            }
        }
        EXPECT_EQ(has(s.burnt[1], 7 * 9 + 3), c.burnt) << c.name;
        EXPECT_EQ(s.runners[1].back_at != 0, c.burnt) << c.name;
        if (c.burnt) {
            EXPECT_EQ(stand.pawns[0].hint, "Wrong tile \xc2\xb7 back to the start") << c.name;
            ASSERT_EQ(s.open.size(), 1u);
            EXPECT_EQ(s.open[0].first, 7 * 9 + 3);
        }
    }
}

TEST(TraceTiles, BurntTileDropsAndThePlayerIsSentBack) {
    State s = walking();
    Stand stand;
    stand.add(tile_center(8 * 9 + 0));
    // The pawn has no earlier tile, so this first tick burns the tile at once, and the way back is
    // due 700 ms later.
    World burn = stand.at(10000, 50, kDuration);
    s.tick(burn);
    ASSERT_EQ(s.runners[1].back_at, 10700u);
    Scene scene;
    s.scene(10450, 1u, scene);
    const Prop* tile = find(scene, 0x30000 + 72);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->solid);
    // 450 ms into an opening that lasts 900 ms the tile has fallen 9 × 0.5² = 2.25. It is no
    // longer solid, so it cannot hold the pawn up.
    EXPECT_FLOAT_EQ(tile->center.y, -0.2f - 9.0f * 0.25f);
    World wait = stand.at(10650, 50, kDuration);
    s.tick(wait);
    EXPECT_TRUE(stand.cmds.respawn.empty());
    World back = stand.at(10700, 50, kDuration);
    s.tick(back);
    // The respawn comes on the tick that reaches 10700, not on the one at 10650. Each entry is a
    // pawn id with the point it goes to.
    ASSERT_EQ(stand.cmds.respawn.size(), 1u);
    EXPECT_EQ(stand.cmds.respawn[0].second, start_point(1));
    World gone = stand.at(10900, 50, kDuration);
    s.tick(gone);
    // The opening ends 900 ms after the burn, and the entry must go then or the tile would stay a
    // hole for everybody.
    EXPECT_TRUE(s.open.empty());
    // The burnt tile stays red in its own view only.
    Scene own;
    s.scene(11000, 1u, own);
    EXPECT_EQ(find(own, 0x30000 + 72)->color, 0xff2d43u);
    Scene other;
    s.scene(11000, 2u, other);
    EXPECT_EQ(find(other, 0x30000 + 72)->color, 0x2f6bffu);
}

TEST(TraceGuide, NeverSlipsBesideABurntTile) {
    // Over many players and steps some guides slip; none beside a tile it has burnt.
    State s = walking();
    std::size_t slips = 0;
    for (std::uint32_t id = 1; id < 400; ++id) {
        for (std::uint64_t k = 1; k < 9; ++k) {
            // Step k leads from route[k - 1] to route[k]. The route has nine tiles, so k stops at
            // 8.
            const std::uint8_t here = s.route[k - 1];
            const auto slip = s.slip(id, k, Slip::around, here);
            if (!slip)
                continue;
            ++slips;
            EXPECT_TRUE(adjacent(here, *slip));
            EXPECT_EQ(std::find(s.route.begin(), s.route.end(), *slip), s.route.end());
            State burnt = s;
            // On this straight route the last neighbour is the one to the right, off the path. The
            // same id and step slipped a moment ago, so a refusal now can only come from the burnt
            // tile.
            insert(burnt.burnt[id], neighbours(here).back());
            EXPECT_FALSE(burnt.slip(id, k, Slip::around, here)) << id << " " << k;
        }
    }
    // Without a single slip the checks in the loop would pass without having tested anything.
    EXPECT_GT(slips, 0u);
}

TEST(TraceGuide, LinesUpOnThePadThenWalksThePath) {
    State s = walking();
    // Pawn ids whose guide does not slip at the first steps.
    std::uint32_t id = 1;
    // Whether a guide slips depends on the id and the step, so this looks for an id that goes
    // straight at the two steps used below.
    while (s.slip(id, 0, Slip::start, 0) || s.slip(id, 1, Slip::around, s.route[0]))
        ++id;
    Pawn p;
    p.id = id;
    p.pos = {10.0f, 0.0f, 25.0f};
    // At x = 10 the guide first leads along the pad to the column of the first tile, x = 0. At 0.5
    // that is close enough, and the goal becomes the tile itself.
    EXPECT_EQ(s.hint(5000, p, {}).goal, (Vec3{0.0f, 0.0f, 25.0f}));
    p.pos = {0.5f, 0.0f, 24.0f};
    EXPECT_EQ(s.hint(5000, p, {}).goal, tile_center(s.route[0]));
    p.pos = tile_center(s.route[0]);
    EXPECT_EQ(s.hint(5000, p, {}).goal, tile_center(s.route[1]));
    p.pos = tile_center(4);
    // After the last tile the goal lies beyond the grid, so that the player walks on across the
    // finish.
    EXPECT_EQ(s.hint(5000, p, {}).goal, (Vec3{0.0f, 0.0f, -25.0f}));
    p.pos = tile_center(3);  // off the path: no guide
    EXPECT_FALSE(s.hint(5000, p, {}).goal);
    State closed = State::make(1);
    EXPECT_FALSE(closed.hint(6499, p, {}).goal);
}

TEST(TraceRounds, FirstAcrossStartsTheClosingAndScores) {
    State s = walking();
    Stand stand;
    stand.add({0.0f, 0.0f, -23.0f});
    stand.add({0.0f, 0.0f, 25.0f});
    World across = stand.at(20000, 50, kDuration);
    s.tick(across);
    EXPECT_TRUE(s.runners[1].done);
    // The first runner across leaves the others 10 s: 20000 + 10000. Pawn 2 is still on the pad,
    // so the round does not end at once.
    EXPECT_EQ(s.closing, 30000u);
    EXPECT_EQ(s.banner(20000), "Round 1/3 closes in 10 s");
    EXPECT_EQ(stand.pawns[0].score, 40 + 65);
    // A finished round counts 100 steps, so the whole show comes to 300.
    EXPECT_EQ(stand.pawns[0].step, 100u);
    World later = stand.at(20050, 50, kDuration);
    s.tick(later);
    EXPECT_EQ(stand.pawns[0].hint, "Across \xc2\xb7 next path soon");
    // The round ends at the closing time, the runner credited with a round.
    World close = stand.at(30000, 50, kDuration);
    s.tick(close);
    EXPECT_EQ(s.round, 1);
    // The new round counts its lead-in from the tick that closed the old one: 30000 + 1500.
    EXPECT_EQ(s.t0, 31500u);
    EXPECT_EQ(s.runners[1].rounds, 1u);
    EXPECT_EQ(s.runners[2].rounds, 0u);
    EXPECT_FALSE(s.runners[1].done);
    EXPECT_EQ(s.route, path(1, 1));
}

TEST(TraceRounds, ScoresOfTheFinalRound) {
    State s = walking(2);
    // In the order of the fields: two rounds finished, best 10, not on the way back and not
    // across.
    s.runners[1] = Runner{std::nullopt, 2, 10, 0, false};
    Stand stand;
    stand.add({20.0f, 0.0f, 25.0f});
    // A 9-tile path: at best 10 the runner is counted fully walked, 40 + 65 × (2 + 10 / 10).
    World w = stand.at(50000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].score, 40 + 195);
    // The full-size case: best 10 of a 30-tile path after two rounds.
    s.route.assign(30, 0);
    s.runners[1].best = 10;
    // Cleared so that the 190 has to come from the next tick.
    stand.pawns[0].score = 0;
    World again = stand.at(50050, 50, kDuration);
    s.tick(again);
    EXPECT_EQ(stand.pawns[0].score, 190);

    State final_round = walking(2);
    Stand racers;
    racers.add({0.0f, 0.0f, -23.0f});
    racers.add({5.0f, 0.0f, -23.0f});
    World at70 = racers.at(70000, 50, kDuration);
    // Both racers cross in the same tick, and the first in the list wins: it gets 60 more than the
    // second. The 30 matches the seconds left, 100 - 70.
    final_round.tick(at70);
    EXPECT_EQ(racers.pawns[0].out, 1);
    EXPECT_EQ(racers.pawns[0].score, 430);
    EXPECT_EQ(racers.pawns[0].step, 300u);
    EXPECT_EQ(racers.pawns[1].score, 340 + 30);
    EXPECT_EQ(final_round.banner(70000), "Final round \xc2\xb7 first across wins");
}

TEST(TraceRounds, AStaleRunnerIsResetAtTheRoundChange) {
    // Pawn 2 has been without input for a second at the change: it keeps playing, so its runner
    // starts the new round afresh, though it is not put back on the pad.
    State s = walking();
    Stand stand;
    stand.add({0.0f, 0.0f, 25.0f});
    stand.add({0.0f, 0.0f, -23.0f});
    World across = stand.at(20000, 50, kDuration);
    s.tick(across);
    ASSERT_TRUE(s.runners[2].done);
    stand.pawns[1].present = false;
    // Cleared so that the list below holds just the respawns of the round change.
    stand.cmds = {};
    World change = stand.at(30000, 50, kDuration);
    s.tick(change);
    ASSERT_EQ(s.round, 1);
    EXPECT_FALSE(s.runners[2].done);
    EXPECT_EQ(s.runners[2].best, 0u);
    ASSERT_EQ(stand.cmds.respawn.size(), 1u);
    EXPECT_EQ(stand.cmds.respawn[0].first, 1u);
    // Back in the next round, it walks like everybody else.
    stand.pawns[1].present = true;
    // The route is now that of round 1, drawn at the change, so the position has to be read from
    // the state and not from the straight path. Standing on its first tile makes best 1.
    stand.pawns[1].pos = tile_center(s.route[0]);
    World walk = stand.at(s.gate() + 100, 50, kDuration);
    s.tick(walk);
    EXPECT_EQ(s.runners[2].best, 1u);
    EXPECT_NE(stand.pawns[1].hint, "Across \xc2\xb7 next path soon");
}

TEST(TraceRounds, ALonePlayerAcrossStartsTheNextRoundAtOnce) {
    State s = walking();
    Stand stand;
    stand.add({0.0f, 0.0f, -23.0f});
    World across = stand.at(12000, 50, kDuration);
    s.tick(across);
    World next = stand.at(12050, 50, kDuration);
    // Nobody is left to wait for, so this tick changes the round instead of waiting for 22000, and
    // the new t0 is 12050 + 1500 = 13550.
    s.tick(next);
    EXPECT_EQ(s.round, 1);
    EXPECT_EQ(s.t0, 13550u);
}

TEST(TraceState, SavesRestoresAndDrawsHostileTilesSafely) {
    State s = State::make(2);
    // The ids become text keys and are sorted as text, so "10" comes before "9" in the saved
    // string.
    s.known[10] = {1, 0};
    s.known[9] = {0, 1};
    s.open = {{5, 100}};
    const std::string saved = json::write(s).value().dump();
    EXPECT_EQ(saved, R"({"burnt":{},"closing":0,"known":{"10":[1,0],"9":[0,1]},"open":[[5,100]],)"
                     R"("round":0,"seed":2,"shown":[],"t0":1500})");
    const auto mode = games::registry().restore(Kind::Trace, std::string_view(saved));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->save().dump(), saved);
    // The route is not part of the save, so a restored state starts with an empty one.
    EXPECT_TRUE(state_of<State>(*mode)->route.empty());
    // A save may also be an array with the values in a fixed order and no names.
    EXPECT_NE(games::registry().restore(Kind::Trace,
                                        std::string_view(R"([2,1,0,[3],{},{"4":[1,2]},[],9])")),
              nullptr);

    // Tiles 200 and 255 lie past the grid, and the times sit at the top of 64 bits, where adding a
    // duration would wrap to a small number.
    const std::string hostile =
        R"({"seed":1,"round":200,"t0":18446744073709551615,"shown":[200,255,3],)"
        R"("known":{"7":[18446744073709551615,18446744073709551615]},"burnt":{},)"
        R"("open":[[200,18446744073709551615],[3,18446744073709551000]],)"
        R"("closing":18446744073709551615})";
    const auto odd = games::registry().restore(Kind::Trace, std::string_view(hostile));
    ASSERT_NE(odd, nullptr);
    for (std::uint64_t t : {std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max() - 500,
                            std::numeric_limits<std::uint64_t>::max()}) {
        Scene scene;
        odd->d_scene(t, 7u, scene);
        // The gate time, t0 plus a duration, has to stop at the largest value. Then the gate
        // stands at the first two times and is gone at the last, while a wrapped sum would open it
        // early.
        const std::size_t gate = t < std::numeric_limits<std::uint64_t>::max() ? 1 : 0;
        // The 81 tiles are drawn as usual, and the stray ones add no prop.
        EXPECT_EQ(scene.props.size(), 2u + 3u + gate + 81u);
        for (const Prop& p : scene.props)
            EXPECT_TRUE(std::isfinite(p.alpha) && std::isfinite(p.emissive)) << p.id;
        (void)odd->d_banner(t);
    }
}

TEST(TraceSim, ABotGetsAcrossARoundOnItsGuide) {
    sim::Sim s(Kind::Trace, 3, 1);
    const sim::Policy automatic = [](std::uint32_t) { return sim::Steer::Auto(); };
    // The limit of 30000 ms ends the loop if the bot gets stuck, so the test fails instead of
    // hanging.
    while (s.t < 30000 && s.pawn(1).step < 100)
        s.step(automatic);
    EXPECT_GE(s.pawn(1).step, 100u) << "t " << s.t;
}

TEST(TraceState, ACopyMidShowTicksAsTheOriginal) {
    testing::expect_copy_ticks_as_original(Kind::Trace, 11, 40000);
}

}  // namespace
}  // namespace kovali_gameplay::show::trace
