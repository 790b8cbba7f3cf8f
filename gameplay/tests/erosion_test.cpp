/*
 * Checks the erosion show, where a deck of 144 tiles falls away ring by ring from the rim inward
 * while single tiles fail and come back. The fall schedule comes from the seed alone through
 * band_drops, and State::floor combines it with the entries in singles to give a tile's condition
 * at a moment. Ticks change the State (singles, cells, collected) and write scores, hints and
 * effects into the Stand, while scene and banner only read the State. Times are exact
 * milliseconds, so a changed formula or rounding shows up here at once.
 */
#include "kovali/gameplay/show/erosion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::erosion {
namespace {

using testing::Stand;

// Show length in milliseconds. Expected values divide by it: 20000 is 0.25 of the show in the lead
// formula, and 10000 earns 37 of the 300 points paid over the full time.
constexpr std::uint64_t kDuration = 80000;
constexpr std::uint64_t kLater = std::numeric_limits<std::uint64_t>::max();

using testing::find;

// A state that runs neither singles rounds nor new cells unless a case asks for them.
State quiet(std::uint64_t seed) {
    // make sets the timers itself, so both must be overwritten after it; no tick in these cases
    // reaches kLater.
    State s = State::make(seed);
    s.next_single = kLater;
    s.next_cell = kLater;
    return s;
}

TEST(ErosionSchedule, SeededRingTimes) {
    struct Case {
        std::uint64_t seed;
        std::size_t kept;
        std::size_t tile;
        std::uint64_t drop;
    };
    for (const Case& c : {Case{0, 53, 0, 6272}, Case{0, 53, 1, 19000}, Case{0, 53, 12, 13909},
                          Case{0, 53, 135, 5318}, Case{1, 54, 0, 10090}}) {
        // The kept tile depends on the seed, 53 for seed 0 and 54 for seed 1, and its drop is
        // kNever, so no ring ever takes it.
        EXPECT_EQ(last_tile(c.seed), c.kept) << c.seed;
        const Drops d = band_drops(c.seed);
        EXPECT_EQ(d[c.tile], c.drop) << c.seed << " tile " << c.tile;
        EXPECT_EQ(d[c.kept], kNever);
    }
    // Seed 0: tile 135 is the first rim tile to go; rings keep to their windows.
    const Drops d = band_drops(0);
    // Starting at kNever lets the first rim tile with a real drop time replace it; the strict
    // comparison keeps the lower index on a tie.
    std::uint64_t first_rim = kNever;
    std::size_t first_tile = 0;
    for (std::size_t k = 0; k < kTiles; ++k) {
        const std::size_t b = band(k);
        // Ring 5 is the four centre tiles. Their drop time is 0, which makes them a hole from the
        // start.
        if (b == 5) {
            EXPECT_EQ(d[k], 0u);
            continue;
        }
        if (b == 0 && d[k] < first_rim) {
            first_rim = d[k];
            first_tile = k;
        }
        // Tile 53 lies on ring 4 but is kept, so its kNever would break the upper bound below.
        if (k == 53)
            continue;
        // Drop window of each ring, open at the start and closed at the end: a rim tile may fall
        // at 19000 but not at 5000. The last ring starts at 58000, two seconds after ring 3 ends.
        static constexpr std::uint64_t kEnds[5][2] = {
            {5000, 19000}, {19000, 32000}, {32000, 44000}, {44000, 56000}, {58000, 77000}};
        EXPECT_GT(d[k], kEnds[b][0]) << k;
        EXPECT_LE(d[k], kEnds[b][1]) << k;
    }
    EXPECT_EQ(first_tile, 135u);
    EXPECT_EQ(first_rim, 5318u);
}

// The deck is 12 by 12, so a ring whose side is n tiles has 4 · (n - 1) of them: 44 for the rim,
// then 8 fewer per ring. The sum is 144.
TEST(ErosionSchedule, RingSizes) {
    std::size_t sizes[6] = {};
    for (std::size_t k = 0; k < kTiles; ++k)
        ++sizes[band(k)];
    EXPECT_EQ(sizes[0], 44u);
    EXPECT_EQ(sizes[1], 36u);
    EXPECT_EQ(sizes[2], 28u);
    EXPECT_EQ(sizes[3], 20u);
    EXPECT_EQ(sizes[4], 12u);
    EXPECT_EQ(sizes[5], 4u);
}

TEST(ErosionFloor, ASinglesTimeline) {
    // Tile 39 (row 3, column 3) is on ring 3: its own drop lies after 44 s.
    State s = quiet(0);
    const Drops d = band_drops(0);
    // Were the ring to fall earlier, its own warning and drop would mix with the single's timeline
    // and the cases below would test both at once.
    ASSERT_GT(d[39], 44000u);
    s.singles.emplace_back(39, 20000);  // lead 1300 - 400 · 0.25 = 1200
    struct Case {
        std::uint64_t t;
        TileState::Kind kind;
        float fraction;
        std::uint64_t since;
    };
    // The entry stores the moment of failing, not of warning. With a 1200 ms lead the tile warns
    // from 18800, is gone from 20000 for 4200 ms, returns over 800 ms from 24200 and is solid
    // again at 25000. The fraction runs within a phase, so 19400 gives 600 / 1200 = 0.5, and since
    // counts from the failure.
    for (const Case& c :
         {Case{18799, TileState::solid, 0.0f, 0}, Case{18800, TileState::warning, 0.0f, 0},
          Case{19400, TileState::warning, 0.5f, 0}, Case{20000, TileState::gone, 0.0f, 0},
          Case{24199, TileState::gone, 0.0f, 4199}, Case{24200, TileState::returning, 0.0f, 0},
          Case{24600, TileState::returning, 0.5f, 0}, Case{25000, TileState::solid, 0.0f, 0}}) {
        const TileState st = s.floor(d, 39, c.t);
        EXPECT_EQ(st.kind, c.kind) << c.t;
        EXPECT_FLOAT_EQ(st.fraction, c.fraction) << c.t;
        EXPECT_EQ(st.since, c.since) << c.t;
    }
    // holds takes the time now and how far to look ahead. The tile must be solid now and not gone
    // at the later moment, so a warning is accepted ahead but refused at present.
    EXPECT_TRUE(s.holds(d, 39, 18000, 700));
    EXPECT_TRUE(s.holds(d, 39, 18000, 800));    // warning by then: still holds
    EXPECT_FALSE(s.holds(d, 39, 18000, 2000));  // gone by then
    EXPECT_FALSE(s.holds(d, 39, 18800, 0));     // warning now

    Scene scene;
    // Half-way through its return the tile is visible but carries nobody yet. Tile props have the
    // id 0x10000 plus the tile number.
    s.scene(24600, std::nullopt, scene);
    const Prop* back = find(scene, 0x10000 + 39);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->solid);
    EXPECT_FLOAT_EQ(back->alpha, 0.35f);
}

TEST(ErosionFloor, RingWarningsBlinkFasterTowardsTheFall) {
    const State s = quiet(0);
    const Drops d = band_drops(0);
    // Tile 135 falls at 5318 after a 2000 - 700 · 0.066475 = 1953 ms warning.
    EXPECT_EQ(s.floor(d, 135, 3364).kind, TileState::solid);
    EXPECT_EQ(s.floor(d, 135, 3365).kind, TileState::warning);
    Scene scene;
    // One millisecond before the fall the tile still carries a pawn, in the last warning colour.
    s.scene(5317, std::nullopt, scene);
    const Prop* p = find(scene, 0x10000 + 135);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->solid);
    EXPECT_EQ(p->color, 0xff2d43u);
    Scene falling;
    // The fall is drawn for 700 ms and grows with the square of its progress: at 350 ms that is
    // 0.5 · 0.5 = 0.25 of 14 m, below the resting height of -0.2. From 700 ms on the prop is left
    // out.
    s.scene(5318 + 350, std::nullopt, falling);
    p = find(falling, 0x10000 + 135);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->solid);
    EXPECT_FLOAT_EQ(p->center.y, -0.2f - 14.0f * 0.25f);
    Scene later;
    s.scene(5318 + 700, std::nullopt, later);
    EXPECT_EQ(find(later, 0x10000 + 135), nullptr);
    // The missing centre is never drawn.
    for (std::uint32_t k : {65u, 66u, 77u, 78u})
        EXPECT_EQ(find(scene, 0x10000 + k), nullptr);
}

TEST(ErosionSingles, TheKeptTileIsACandidateUntil65999) {
    // A pawn standing on the kept tile in an aimed round: the tile itself is the nearest pick.
    struct Case {
        std::uint64_t now;
        bool kept_single;
    };
    for (const Case& c : {Case{65999, true}, Case{66000, false}}) {
        State s = quiet(0);
        // A zero timer makes a round due at once, and one round already counted makes this the
        // aimed one.
        s.next_single = 0;
        s.rounds = 1;
        Stand stand;
        stand.add(tile_center(53));
        World w = stand.at(c.now, 50, kDuration);
        s.tick(w);
        const auto it = std::find_if(s.singles.begin(), s.singles.end(),
                                     [](const auto& e) { return e.first == 53; });
        // The lead at 65999 is 1300 - 400 · 0.825 = 970 ms, which gives the failure time 66969.
        // One millisecond later the kept tile is no longer eligible, so the guard below skips the
        // rest.
        ASSERT_EQ(it != s.singles.end(), c.kept_single) << c.now;
        if (it == s.singles.end())
            continue;
        // It fails at 66969 and is a hole (then returning) under the green shaft until 71969.
        EXPECT_EQ(it->second, 66969u);
        // band_drops leaves tile 53 standing for good, so the hole seen here comes from the single
        // alone: gone for 4200 ms up to 71169, then 800 ms of returning.
        const Drops d = band_drops(0);
        EXPECT_EQ(s.floor(d, 53, 70000).kind, TileState::gone);
        EXPECT_EQ(s.floor(d, 53, 71169).kind, TileState::returning);
        EXPECT_EQ(s.floor(d, 53, 71969).kind, TileState::solid);
        EXPECT_EQ(s.banner(70000), "LAST TILE MARKED \xc2\xb7 get to the green shaft");
        Scene scene;
        s.scene(70000, std::nullopt, scene);
        // At 70000 the tile has been gone for 3031 ms, well past the 700 ms in which a fall is
        // drawn. The shaft is a prop of its own and stays up over the hole.
        EXPECT_EQ(find(scene, 0x10000 + 53), nullptr);
        ASSERT_NE(find(scene, 0x40000), nullptr);
        EXPECT_EQ(find(scene, 0x40000)->center.x, tile_center(53).x);
    }
}

TEST(ErosionSingles, RoundsRunEvery1800MsAndStopBeforeTheEnd) {
    State s = State::make(4);
    Stand stand;
    World first = stand.at(7000, 50, kDuration);
    s.tick(first);
    EXPECT_EQ(s.rounds, 1u);
    EXPECT_EQ(s.next_single, 7000u + 1764u);  // q = 2000 / 65000
    EXPECT_FALSE(s.singles.empty());
    // The tiles chosen in one round share one failure time, here 8265, which comes before the next
    // round at 8764.
    for (const auto& [tile, at] : s.singles)
        EXPECT_EQ(at, 7000u + 1265u);  // lead 1300 - 400 · 0.0875

    State late = State::make(4);
    late.next_single = 0;
    // The cut-off is exact: 77500 starts no round and 77499 does. Ticking the later time first
    // also shows that a refused round stays due and is not counted.
    World end = stand.at(77500, 50, kDuration);
    late.tick(end);
    EXPECT_EQ(late.rounds, 0u);
    World before = stand.at(77499, 50, kDuration);
    late.tick(before);
    EXPECT_EQ(late.rounds, 1u);
}

TEST(ErosionCells, PickedUpBelow2Point5MetresWithin2Point2) {
    struct Case {
        const char* name;
        Vec3 offset;
        bool picked;
    };
    for (const Case& c :
         {Case{"on it", {0.0f, 0.0f, 0.0f}, true}, Case{"at 2.4 m up", {0.0f, 2.4f, 0.0f}, true},
          Case{"at 2.5 m up", {0.0f, 2.5f, 0.0f}, false},
          Case{"2.19 m away", {2.19f, 0.0f, 0.0f}, true},
          Case{"2.21 m away", {2.21f, 0.0f, 0.0f}, false}}) {
        State s = quiet(0);
        // A cell is a pair of serial number and tile. The quiet state adds no others, so an empty
        // list means this one was taken.
        s.cells.emplace_back(1, 39);
        Stand stand;
        const Vec3 c39 = tile_center(39);
        stand.add({c39.x + c.offset.x, c.offset.y, c39.z + c.offset.z});
        World w = stand.at(10000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.cells.empty(), c.picked) << c.name;
        EXPECT_EQ(s.collected.count(1), c.picked ? 1u : 0u) << c.name;
        // Integer division drops the half: 3000000 / 80000 = 37, plus 60 is 97. A picked cell
        // makes it 113. The hint's 125 is 144 less the 4 centre tiles and 15 fallen rim tiles.
        const std::int64_t base = 10000 * 300 / 80000 + 60;
        EXPECT_EQ(stand.pawns[0].score, base + (c.picked ? 16 : 0)) << c.name;
        // By 10 s fifteen rim tiles have dropped.
        EXPECT_EQ(
            stand.pawns[0].hint,
            fmt::format("Cells {} \xc2\xb7 +16 each \xc2\xb7 125 tiles left", c.picked ? 1 : 0))
            << c.name;
        // The spark sits 1.2 m above the pawn's own height, not the tile's, so a pick-up at 2.4 m
        // shows it at 3.6.
        if (c.picked) {
            ASSERT_FALSE(stand.cmds.fx.empty());
            EXPECT_EQ(stand.cmds.fx.back().kind, FxKind::spark);
            EXPECT_FLOAT_EQ(stand.cmds.fx.back().pos.y, c.offset.y + 1.2f);
        }
    }
}

TEST(ErosionCells, NewCellsAppearOnTheFailingRingAtMostThree) {
    State s = State::make(2);
    s.next_single = kLater;
    Stand stand;
    // No pawn is on the stand, so nothing is picked up, and cells on the rim have to leave the
    // list as their tiles go. The run ends at 23000, after the last rim tile's 19000.
    for (std::uint64_t t = 6000; t <= 23000; t += 50) {
        World w = stand.at(t, 50, kDuration);
        s.tick(w);
        EXPECT_LE(s.cells.size(), 3u);
    }
    // An empty list would let the ring check below pass without looking at a cell.
    ASSERT_FALSE(s.cells.empty());
    EXPECT_GE(s.serial, 3u);
    // The rim has gone: the cells lie on ring 1 now.
    for (const auto& [serial, tile] : s.cells)
        EXPECT_EQ(band(tile), 1u);
}

TEST(ErosionEnd, TimeoutScoresAndTilesLeft) {
    State s = quiet(0);
    s.collected[1] = 2;
    s.collected[2] = 9;
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    stand.add({0.0f, 0.0f, 0.0f});
    stand.add({0.0f, 0.0f, 0.0f}).present = false;
    World w = stand.at(80000, 50, kDuration);
    // At the full time both present pawns are finished. Two cells give 420 + 2 · 16 = 452; nine
    // would give 564, which is held at 500. The absent pawn is not finished.
    s.timeout(w);
    EXPECT_EQ(stand.pawns[0].score, 452);
    EXPECT_EQ(stand.pawns[1].score, 500);
    EXPECT_EQ(stand.pawns[0].out, 1);
    EXPECT_EQ(stand.pawns[2].out, 0);

    State t = quiet(0);
    Stand one;
    one.add(tile_center(53));
    World late = one.at(77000, 50, kDuration);
    t.tick(late);
    EXPECT_EQ(one.pawns[0].hint, "Cells 0 \xc2\xb7 +16 each \xc2\xb7 1 tiles left");
    // Going back to time 0 with the same state gives 140 tiles again, because the count follows
    // from the tick's time and not from earlier ticks.
    World start = one.at(0, 0, kDuration);
    t.tick(start);
    EXPECT_EQ(one.pawns[0].hint, "Cells 0 \xc2\xb7 +16 each \xc2\xb7 140 tiles left");
    EXPECT_EQ(one.pawns[0].out, 0);  // a lone pawn is never finished early
}

TEST(ErosionTexts, BannerByRing) {
    const State s = quiet(0);
    const std::string band_text =
        " OF 5 FAILING \xc2\xb7 move inward \xc2\xb7 violet floor is next";
    struct Case {
        std::uint64_t t;
        std::string text;
    };
    // The pairs sit on the edges: a text changes at the first millisecond of its phase. The last
    // band's text starts at 56000, although its tiles begin to fall only after 58000.
    for (const Case& c :
         {Case{4999, "The rim goes first \xc2\xb7 gold cells sit on the failing band"},
          Case{5000, "BAND 1" + band_text}, Case{19000, "BAND 2" + band_text},
          Case{43999, "BAND 3" + band_text}, Case{55999, "BAND 4" + band_text},
          Case{56000, "LAST BAND FAILING \xc2\xb7 keep moving along it"},
          Case{69999, "LAST BAND FAILING \xc2\xb7 keep moving along it"},
          Case{70000, "LAST TILE MARKED \xc2\xb7 get to the green shaft"}}) {
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
    }
}

TEST(ErosionGuide, StaysPutOnASafeTileWithoutCellsAndHeadsInwardOtherwise) {
    State s = quiet(0);
    Pawn p;
    p.id = 1;
    p.pos = tile_center(39);
    // Tile 39 holds until after 44 s, so with no cell to fetch there is no reason to move.
    EXPECT_FALSE(s.hint(10000, p, {}).goal);
    s.cells.emplace_back(5, 40);
    const Guide to_cell = s.hint(10000, p, {});
    ASSERT_TRUE(to_cell.goal);
    EXPECT_EQ(*to_cell.goal, tile_center(40));
    EXPECT_FALSE(to_cell.jump);

    // Off the deck: the safe tile nearest, weighted towards the centre.
    p.pos = {-40.0f, 0.0f, -2.5f};
    // The pawn is far out on the negative side. The goal must lie on that same half of the deck at
    // floor height, and reaching it takes a jump.
    const Guide back = s.hint(10000, p, {});
    ASSERT_TRUE(back.goal);
    EXPECT_TRUE(back.jump);
    EXPECT_EQ(back.goal->y, 0.0f);
    EXPECT_LT(back.goal->x, 0.0f);
}

TEST(ErosionState, HostileTilesDrawWithoutFault) {
    // Tile 500 is past the deck's 144, 65535 is the largest number the field takes, and a failure
    // time of 0 leaves no room for a lead before it. The times drawn run up to the largest 64-bit
    // value, where adding anything would wrap.
    const auto restored = show::games::registry().restore(
        Kind::Erosion,
        std::string_view(R"({"seed":0,"singles":[[500,6000],[65535,4294967295],[39,0]],)"
                         R"("cells":[[4294967295,500],[7,39]]})"));
    ASSERT_NE(restored, nullptr);
    for (std::uint64_t t : {std::uint64_t{0}, std::uint64_t{6000}, std::uint64_t{70000},
                            std::uint64_t{4294967295}, ~std::uint64_t{0}}) {
        Scene scene;
        // A cell's prop id uses the low 16 bits of its serial: 4294967295 becomes 65535.
        restored->d_scene(t, std::nullopt, scene);
        // A cell on an unknown tile is drawn where its number puts it; it indexes nothing.
        const Prop* far = find(scene, 0x20000 + 65535);
        ASSERT_NE(far, nullptr);
        EXPECT_EQ(far->center.x, tile_center(500).x);
        (void)restored->d_banner(t);
    }
    // 65536 does not fit the tile number, so the restore as a whole gives null. The plain array
    // form is accepted, with the fields in order.
    EXPECT_EQ(
        show::games::registry().restore(
            Kind::Erosion, std::string_view(R"({"seed":0,"singles":[[65536,0]],"cells":[]})")),
        nullptr);
    EXPECT_NE(show::games::registry().restore(Kind::Erosion, std::string_view("[3,[],[]]")),
              nullptr);
}

}  // namespace
}  // namespace kovali_gameplay::show::erosion
