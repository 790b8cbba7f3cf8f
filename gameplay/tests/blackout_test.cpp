/*
 * Drives the blackout show with hand-picked clock values and checks what each instant yields:
 * round state, pawn progress, effects, banner text, guide goals and drawn props. A state is made
 * from a seed, ticks move it through call, drop and return into the next round, and the const
 * queries read it at a given time without a tick. Several tests start a round directly or
 * overwrite its fields to reach a rare case. The last test rebuilds a state from JSON through the
 * games registry.
 */
#include "kovali/gameplay/show/blackout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::blackout {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 75000;

using testing::find;

// Asks the state about each tile rather than comparing colours, so the count is also right in a
// NOT round.
std::size_t count_holding(const State& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < kTiles; ++i)
        n += s.holds(i) ? 1 : 0;
    return n;
}

// The first round fixes the timeline the other tests lean on: call at 2500, drop 4200 ms later at
// 6700, floor back 2400 ms after that at 9100.
TEST(BlackoutRounds, AFreshShowCallsAt2500AndHoldsASquareOfTheCall) {
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        const State s = State::make(seed);
        EXPECT_EQ(s.round, 1u);
        EXPECT_EQ(s.shown, 0u);
        EXPECT_EQ(s.call_at, 2500u);
        EXPECT_EQ(s.drop_at, 6700u);
        EXPECT_EQ(s.back_at, 9100u);
        EXPECT_EQ(s.switch_at, 0u);
        EXPECT_FALSE(s.neg);
        EXPECT_FALSE(s.done);
        ASSERT_EQ(s.tiles.size(), kTiles);
        const auto at = centres(seed, 1200, 1);
        ASSERT_EQ(at.size(), 1u);
        const auto [x, z] = at[0];
        // An anchor is the low corner of a 2 by 2 square, so 8 is the largest value that keeps it
        // on the ten-wide floor: anchor (8, 8) covers tiles 88, 89, 98 and 99.
        EXPECT_GE(x, 1u);
        EXPECT_LE(x, 8u);
        EXPECT_GE(z, 1u);
        EXPECT_LE(z, 8u);
        for (std::uint32_t dz = 0; dz < 2; ++dz) {
            for (std::uint32_t dx = 0; dx < 2; ++dx)
                EXPECT_TRUE(s.holds((z + dz) * 10 + x + dx)) << seed;
        }
    }
}

TEST(BlackoutRounds, RoundFourIsANotRoundForEverySeed) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        State s = State::make(seed);
        // Starts round 4 at 31600 with a lead of 1320 ms, which puts the call at 32920 and the
        // drop 3480 ms later at 36400.
        s.begin(4, 31600, 1320);
        EXPECT_TRUE(s.neg) << seed;
        EXPECT_EQ(s.switch_at, 0u);
        EXPECT_EQ(s.call, plan(seed, 4).call);
        // The last of the three L patches lies on top: its anchor has the third other colour.
        const auto at = centres(seed, 4200, 3);
        const Plan p = plan(seed, 4);
        // Anchors are stored as x then z, while tiles are indexed z * 10 + x, hence the swapped
        // subscripts.
        EXPECT_EQ(s.tiles[at[2][1] * 10 + at[2][0]], p.others[2]) << seed;
        EXPECT_GE(count_holding(s), 3u) << seed;
        EXPECT_EQ(s.drop_at, 31600u + 1320u + 3480u);
    }
}

// The first three anchors are spread so that no block row or column of the floor stays empty.
// Later anchors are only held to the range 1 to 8.
TEST(BlackoutRounds, PatchAnchorsFallInThreeBlockRowsAndColumns) {
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        const auto at = centres(seed, 5300, 5);
        ASSERT_EQ(at.size(), 5u);
        bool row[3] = {}, col[3] = {};
        for (std::size_t j = 0; j < 3; ++j) {
            // Column block j belongs to anchor j: x from 1 to 3 gives 0, 4 to 6 gives 1, and 7 or
            // 8 gives 2. The row blocks may come in any order, so they are only collected here.
            EXPECT_EQ((at[j][0] - 1) / 3, j);
            col[(at[j][0] - 1) / 3] = true;
            row[(at[j][1] - 1) / 3] = true;
        }
        EXPECT_TRUE(row[0] && row[1] && row[2]) << seed;
        EXPECT_TRUE(col[0] && col[1] && col[2]) << seed;
        for (const auto& [x, z] : at) {
            EXPECT_GE(x, 1u);
            EXPECT_LE(x, 8u);
            EXPECT_GE(z, 1u);
            EXPECT_LE(z, 8u);
        }
    }
}

TEST(BlackoutRounds, ElevenRoundsWithoutASwitchEndAt73600) {
    std::size_t plain = 0;
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        State s = State::make(seed);
        Stand stand;
        bool switched = false;
        std::uint64_t t = 0;
        for (; t < kDuration && !s.done; t += 50) {
            World w = stand.at(t, 50, kDuration);
            s.tick(w);
            // Remembered over the whole run, because switch_at describes just the current round
            // and is 0 again in a round without a switch.
            switched = switched || s.switch_at != 0;
            // Switches come only from round 8 on, never in a NOT round.
            if (s.switch_at != 0) {
                EXPECT_GE(s.round, 8u);
                EXPECT_FALSE(s.neg);
                EXPECT_EQ(s.switch_at, s.call_at + 900);
            }
        }
        // A switch lengthens its round by 900 ms: the last one may then run past the end.
        if (!s.done) {
            // Only a run that had a switch may reach the end of the clock unfinished; its
            // remaining checks are skipped.
            EXPECT_TRUE(switched) << seed;
            continue;
        }
        if (!switched) {
            ++plain;
            EXPECT_EQ(s.round, 11u) << seed;
            EXPECT_EQ(s.shown, 73600u) << seed;
            EXPECT_EQ(s.banner(73600), "Floor holding \xe2\x80\x94 stand by");
        }
        // Once done the whole floor holds and stays solid to the end.
        Scene scene;
        s.scene(kDuration - 1, std::nullopt, scene);
        for (std::size_t i = 0; i < kTiles; ++i) {
            const Prop* p = find(scene, static_cast<std::uint32_t>(0x10000 + i));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->solid);
        }
    }
    // Makes sure at least one seed ran without a switch, or the exact checks for 73600 would have
    // passed by not running.
    EXPECT_GT(plain, 0u);
}

TEST(BlackoutTick, OneTickPastDropAndBackSparksOnceAndStartsTheNextRound) {
    const State fresh = State::make(17);
    const std::size_t g = count_holding(fresh);
    ASSERT_GT(g, 0u);
    // Takes every n-th holding tile with n = g / 5 + 1, which caps the sparks at five. With g =
    // 10, n is 3 and the rounded-up division gives 4 sparks; with g = 30, n is 7 and it gives 5.
    const std::size_t every = g / 5 + 1;
    const std::size_t sparks = (g + every - 1) / every;
    EXPECT_LE(sparks, 5u);

    State s = fresh;
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    // One step of 5000 ms up to 9200 passes both the drop at 6700 and the return at 9100, so a
    // long frame must still do the work of both.
    World w = stand.at(9200, 5000, kDuration);
    s.tick(w);
    ASSERT_EQ(stand.cmds.fx.size(), sparks);
    for (const Fx& f : stand.cmds.fx) {
        EXPECT_EQ(f.kind, FxKind::spark);
        EXPECT_EQ(f.pos.y, 0.5f);
        EXPECT_EQ(f.size, 2.5f);
        // The colour comes from the copy taken before the tick, since s has already moved on to
        // the next call.
        EXPECT_EQ(f.color, colour_rgb(fresh.call));
    }
    EXPECT_EQ(s.round, 2u);
    EXPECT_EQ(s.shown, 9200u);
    // The new round counts from the tick that started it, 9200, and not from back_at, 9100. The
    // lead in round 2 is 1440 ms.
    EXPECT_EQ(s.call_at, 9200u + 1440u);
    EXPECT_EQ(s.survived.at(1), 1u);
    EXPECT_EQ(stand.pawns[0].step, 1u);
    EXPECT_EQ(stand.pawns[0].target, 11u);
    EXPECT_EQ(stand.pawns[0].hint, "Round 2 \xc2\xb7 blackouts survived 1");

    World next = stand.at(9250, 50, kDuration);
    s.tick(next);
    // The effects list keeps growing across ticks, so an unchanged size means that the second tick
    // added no spark.
    EXPECT_EQ(stand.cmds.fx.size(), sparks);
}

TEST(BlackoutTick, AnAbsentPawnIsNotCreditedTheRound) {
    State s = State::make(17);
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    stand.add({5.0f, 0.0f, 0.0f}).present = false;
    // A tick exactly at back_at already closes the round, so the bound is inclusive.
    World w = stand.at(9100, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.survived.count(1), 1u);
    // The absent pawn gets no entry at all, not an entry of zero.
    EXPECT_EQ(s.survived.count(2), 0u);
    EXPECT_EQ(stand.pawns[1].step, 0u);
    EXPECT_EQ(s.round, 2u);
}

TEST(BlackoutTexts, BannerThroughARound) {
    State s = State::make(3);
    EXPECT_EQ(s.banner(2499), "Round 1 \xe2\x80\x94 read the floor");
    // The countdown runs to the drop: 6700 - 2500 = 4200 ms, shown as 4.2 s.
    EXPECT_EQ(s.banner(2500), fmt::format("{} \xe2\x80\x94 4.2 s", colour_name(s.call)));
    EXPECT_EQ(s.banner(6700), "LIGHTS OUT \xe2\x80\x94 hold your tile");

    s.begin(4, 0, 900);  // drop at 900 + 3480
    EXPECT_EQ(s.banner(4380 - 3200), fmt::format("NOT {} \xe2\x80\x94 3.2 s", colour_name(s.call)));

    // A switch round: the decoy first, then the real call with its prefix.
    s.begin(9, 0, 900);
    // Colours are numbered 0 to 3, so adding one and masking with 3 gives a decoy that differs
    // from the call; call 3 wraps to 0.
    s.first = static_cast<std::uint8_t>((s.call + 1) & 3);
    s.neg = false;
    s.switch_at = 1800;
    s.drop_at = 900 + 900 + 2280;
    // Even the decoy counts down to the real drop at 4080: 4080 - 1799 = 2281 ms reads 2.3 s.
    EXPECT_EQ(s.banner(1799), fmt::format("{} \xe2\x80\x94 2.3 s", colour_name(s.first)));
    EXPECT_EQ(s.banner(1800),
              fmt::format("SWITCH \xe2\x80\x94 {} \xe2\x80\x94 2.3 s", colour_name(s.call)));
}

TEST(BlackoutGuide, ReactsAfterItsOwnDelayOnAWidenedId) {
    const State s = State::make(5);
    Pawn p;
    p.id = 4000000000u;  // 137 · id wraps in 32 bits; widened it is a multiple of 500
    p.pos = {0.0f, 0.0f, 0.0f};
    const float v = kit::unit(5, 13ull * p.id + 97);
    // The reaction time is the call plus 250 ms, and 900 ms more when the seeded draw v exceeds
    // 0.9. For this id that means 2750 or 3650.
    const std::uint64_t react = s.call_at + 250 + (v > 0.9f ? 900 : 0);
    const float a = 2.4f * static_cast<float>(p.id);
    // Each id has its own rest point on a circle of radius 6, at an angle of 2.4 radians times the
    // id.
    const Vec3 rest{6.0f * std::cos(a), 0.0f, 6.0f * std::sin(a)};
    EXPECT_EQ(s.hint(react - 1, p, {}).goal, rest);
    const Guide g = s.hint(react, p, {});
    ASSERT_TRUE(g.goal);
    EXPECT_NE(*g.goal, rest);
    EXPECT_EQ(g.goal->y, 0.0f);
    // Heading for a tile of the call (or, when the guide misses it, of the decoy it believed).
    EXPECT_EQ(s.hint(s.back_at, p, {}).goal, rest);

    Pawn off = p;
    off.pos = {26.0f, 0.0f, 0.0f};
    // The jump depends on where the pawn stands, not on the round: it is asked for at x = 26 but
    // not at the centre, both at time 0.
    EXPECT_TRUE(s.hint(0, off, {}).jump);
    EXPECT_FALSE(s.hint(0, p, {}).jump);
}

TEST(BlackoutGuide, NoMatchingTileSendsItToItsRestPoint) {
    State s = State::make(5);
    // Paints the whole floor in a colour other than the call, so at 6000, between call and drop,
    // there is no tile to head for.
    std::fill(s.tiles.begin(), s.tiles.end(), static_cast<std::uint8_t>((s.call + 1) & 3));
    Pawn p;
    p.id = 2;
    const Guide g = s.hint(6000, p, {});
    const float a = 2.4f * 2.0f;
    EXPECT_EQ(g.goal, (Vec3{6.0f * std::cos(a), 0.0f, 6.0f * std::sin(a)}));
    EXPECT_FALSE(g.jump);
}

TEST(BlackoutScene, TheFloorFadesInDimsAndDrops) {
    const State s = State::make(3);
    std::size_t hold = 0, drop = 0;
    for (std::size_t i = 0; i < kTiles; ++i)
        (s.holds(i) ? hold : drop) = i;
    struct Case {
        std::uint64_t t;
        std::size_t tile;
        bool drawn, solid;
        float emissive, y;
    };
    // Dropping tiles lose their solidity at 6700 but stay drawn for less than 800 ms. At 7100 half
    // of that time is gone: the fall is 14 * 0.5 * 0.5 = 3.5, so y is -3.7, and the glow has
    // halved from 0.3 to 0.15.
    for (const Case& c : {
             Case{0, drop, true, true, 0.25f, -0.2f},
             Case{200, drop, true, true, 0.625f, -0.2f},
             Case{6450, drop, true, true, 0.7f, -0.2f},
             Case{6700, hold, true, true, 2.2f, -0.2f},
             Case{6700, drop, true, false, 0.3f, -0.2f},
             Case{7100, drop, true, false, 0.15f, -14.0f * 0.25f - 0.2f},
             Case{7500, drop, false, false, 0.0f, 0.0f},
             Case{9099, hold, true, true, 2.2f, -0.2f},
         }) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* p = find(scene, static_cast<std::uint32_t>(0x10000 + c.tile));
        ASSERT_EQ(p != nullptr, c.drawn) << c.t;
        // For a tile that is not drawn, the remaining columns of its row are mere fillers and go
        // unread.
        if (!p)
            continue;
        EXPECT_EQ(p->solid, c.solid) << c.t;
        EXPECT_FLOAT_EQ(p->emissive, c.emissive) << c.t;
        EXPECT_FLOAT_EQ(p->center.y, c.y) << c.t;
        EXPECT_EQ(p->color, colour_rgb(s.tiles[c.tile]));
    }
}

TEST(BlackoutScene, CallOrbLampsAndFuses) {
    State s = State::make(3);
    Scene idle;
    s.scene(1000, std::nullopt, idle);
    const Prop* orb = find(idle, 0x20000);
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(orb->half.x, 1.6f);
    EXPECT_EQ(orb->color, 0xeaf6ffu);
    // Lamps exist only from the call on; 1000 is still before it.
    EXPECT_EQ(find(idle, 0x30000), nullptr);

    Scene call;
    s.scene(2500, std::nullopt, call);
    orb = find(call, 0x20000);
    ASSERT_NE(orb, nullptr);
    EXPECT_FLOAT_EQ(orb->half.x, 2.2f);
    EXPECT_EQ(orb->color, colour_rgb(s.call));
    const Prop* lamp = find(call, 0x30000);
    ASSERT_NE(lamp, nullptr);
    EXPECT_FLOAT_EQ(lamp->half.y, 9.0f);
    EXPECT_EQ(lamp->center, (Vec3{-26.2f, 9.0f, -26.2f}));
    // At the call the two fuses of an edge meet in its middle.
    const Prop* fuse = find(call, 0x40000);
    ASSERT_NE(fuse, nullptr);
    EXPECT_EQ(fuse->center, (Vec3{-26.2f, 0.4f, -26.2f}));
    // The fuse starts in the corner at x = -26.2 and reaches x = 0, half of the edge; its partner
    // covers the rest.
    EXPECT_FLOAT_EQ(fuse->to.x, 0.0f);
    EXPECT_FLOAT_EQ(fuse->to.z, -26.2f);
    EXPECT_EQ(find(call, 0x20001), nullptr);

    // A NOT round adds props from 0x20001 on beside the orb, which the plain call above must not
    // have, and turns the lamp red.
    s.begin(4, 0, 900);
    Scene not_call;
    s.scene(1000, std::nullopt, not_call);
    ASSERT_NE(find(not_call, 0x20001), nullptr);
    ASSERT_NE(find(not_call, 0x20003), nullptr);
    EXPECT_EQ(find(not_call, 0x30002)->color, 0xff2d43u);

    Scene dark;
    s.scene(s.drop_at, std::nullopt, dark);
    orb = find(dark, 0x20000);
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(orb->color, 0x2a3442u);
}

TEST(BlackoutState, ShortAndHostileTileListsDrawWithoutFault) {
    // The saved form may be an object with named fields or, as further down, an array in the same
    // order.
    const auto restored = show::games::registry().restore(
        Kind::Blackout,
        std::string_view(R"({"seed":1,"round":1,"tiles":[200,1],"call":0,"neg":false,"first":0,)"
                         R"("switch_at":0,"shown":0,"call_at":2500,"drop_at":6700,)"
                         R"("back_at":9100,"done":false})"));
    ASSERT_NE(restored, nullptr);
    Scene scene;
    // 6800 is chosen to lie after the drop at 6700 but before dropped tiles vanish at 7500, so the
    // lookups below still find the tiles that do not hold.
    restored->d_scene(6800, std::nullopt, scene);
    // Tile 0 (200: cyan, the call) holds; tile 1 does not; the missing tiles never hold.
    EXPECT_TRUE(find(scene, 0x10000)->solid);
    EXPECT_FALSE(find(scene, 0x10001)->solid);
    EXPECT_FALSE(find(scene, 0x10000 + 99)->solid);
    // A tile missing from the list is drawn in colour 0.
    EXPECT_EQ(find(scene, 0x10000 + 99)->color, 0x19d3ffu);
    // The smallest and largest clock values only have to get through scene and banner; the results
    // are not compared.
    for (std::uint64_t t : {std::uint64_t{0}, ~std::uint64_t{0}}) {
        Scene any;
        restored->d_scene(t, 3u, any);
        (void)restored->d_banner(t);
    }
    // The array form needs all twelve values: this one lacks the final done flag and is refused,
    // while the next has it and loads. The third is refused because 256 does not fit a tile's
    // eight bits.
    EXPECT_EQ(show::games::registry().restore(Kind::Blackout,
                                              std::string_view(R"([1,1,[0],0,false,0,0,0,0,0,0])")),
              nullptr);
    EXPECT_NE(show::games::registry().restore(
                  Kind::Blackout, std::string_view(R"([1,1,[0],0,false,0,0,0,0,0,0,true])")),
              nullptr);
    EXPECT_EQ(show::games::registry().restore(
                  Kind::Blackout, std::string_view(R"([1,1,[256],0,false,0,0,0,0,0,0,true])")),
              nullptr);
}

}  // namespace
}  // namespace kovali_gameplay::show::blackout
