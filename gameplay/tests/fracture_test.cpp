/*
 * Checks the Fracture show, a stair of ten rows with two panels each, of which one holds and the
 * other breaks. A State carries what all players share: which panels are known or broken, which
 * rows are flashing, and each player's progress with its time. Cases place players in a Stand,
 * call tick for a chosen time and read back the state, pawns and effects; scene and banner are
 * then derived from the state and a time alone. Rows are counted from 0 in the code and from 1 in
 * the texts shown to players.
 */
#include "kovali/gameplay/show/fracture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"
#include "support/twin_live.hpp"

namespace kovali_gameplay::show::fracture {
namespace {

using testing::Stand;

// Longer than the stair itself lasts: the start platform falls at 15000, row 0 at 20000 and a
// further row every 5000 ms, so the last one goes at 65000.
constexpr std::uint64_t kDuration = 100000;

using testing::find;

// The top of a panel, where a player stands on it.
Vec3 on_panel(std::uint8_t row, std::uint8_t panel) {
    // Each row is 3.2 m higher and 4.4 m further towards -z than the one before. Row 3 gives y =
    // 12.8 and z = 7.8, with panel 0 at negative x.
    return {panel == 0 ? -2.3f : 2.3f, 3.2f * static_cast<float>(row + 1),
            21.0f - 4.4f * static_cast<float>(row)};
}

TEST(FractureStair, StartRowsAndWeakPanelsFollowTheSeed) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        const State s = State::make(seed * 0x9e3779b97f4a7c15ull);
        // The ten rows are split into the groups 0-2, 3-4, 5-7 and 8-9, and one row is drawn from
        // each. The start flash thus shows a holding panel in every part of the stair.
        const auto rows = start_rows(s.seed);
        EXPECT_LE(rows[0], 2);
        EXPECT_TRUE(rows[1] == 3 || rows[1] == 4);
        EXPECT_TRUE(rows[2] >= 5 && rows[2] <= 7);
        EXPECT_TRUE(rows[3] == 8 || rows[3] == 9);
        ASSERT_EQ(s.flash.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(s.flash[k].first, rows[k]);
            EXPECT_EQ(s.flash[k].second, 1 - s.weak[rows[k]]);
        }
        EXPECT_EQ(s, State::make(s.seed));
    }
    const State fresh = State::make(0);
    const std::string saved = json::write(fresh).value().dump();
    // rfind with position 0 can only match at the very start, so this is a prefix check.
    EXPECT_EQ(saved.rfind(R"({"broken":[],"flash":[[)", 0), 0u) << saved;
    EXPECT_NE(saved.find(R"("flash_from":1000,"flash_until":4500,"known":[0,0,0,0,0,0,0,0,0,0],)"
                         R"("seed":0})"),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("weak"), std::string::npos);
}

TEST(FractureStair, ProgressFromTheHoldingPanelsIsKept) {
    State s = State::make(0);
    // The pair is the player's place and the time it was reached. The place is the row plus one,
    // so standing on row 3 below turns 2 into 4 and renews the time.
    s.reached[1] = {2, 3000};
    Stand stand;
    stand.add(on_panel(3, s.holding(3)));
    World w = stand.at(5000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.reached[1], (std::pair<std::uint64_t, std::uint64_t>{4, 5000}));
    // known stores the holding panel plus one, which leaves 0 free to mean that nobody has found
    // out yet.
    EXPECT_EQ(s.known[3], s.holding(3) + 1);
    EXPECT_EQ(stand.pawns[0].score, 94 + 40);
    EXPECT_EQ(stand.pawns[0].step, 4u);
    EXPECT_EQ(stand.pawns[0].target, 11u);
    // Nothing has fallen at 5000, so all 4 places of progress count as lying behind the player.
    EXPECT_EQ(stand.pawns[0].hint, "Row 4/10 \xc2\xb7 collapse 4 behind");
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::spark);

    // A second player on the same panel lights nothing more.
    stand.add(on_panel(3, s.holding(3)));
    // The commands pile up over ticks and have to be emptied, or the first player's spark would
    // still be in the list.
    stand.cmds = {};
    World again = stand.at(5050, 50, kDuration);
    s.tick(again);
    EXPECT_TRUE(stand.cmds.fx.empty());

    // Stepping back onto row 2 keeps progress 4 (and, 3 m below row 3, puts it back there).
    stand.pawns[0].pos = on_panel(2, s.holding(2));
    World back = stand.at(5100, 50, kDuration);
    s.tick(back);
    EXPECT_EQ(s.reached[1].first, 4u);
    EXPECT_EQ(stand.pawns[0].step, 4u);
}

TEST(FractureStair, AWeakPanelBreaksForEverybody) {
    State s = State::make(0);
    const std::uint8_t weak = s.weak[0];
    Stand stand;
    stand.add(on_panel(0, weak));
    World w = stand.at(5000, 50, kDuration);
    s.tick(w);
    ASSERT_EQ(s.broken.size(), 1u);
    EXPECT_EQ(s.broken[0], (Break{0, weak, 5000}));
    EXPECT_TRUE(s.is_broken(0, weak));
    // Breaking one panel gives away the other: the holding panel is 1 - weak, and stored plus one
    // that makes 2 - weak.
    EXPECT_EQ(s.known[0], 2 - weak);
    EXPECT_FALSE(s.reached.contains(1) && s.reached[1].first > 0);
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::blast);
    EXPECT_EQ(stand.cmds.fx[0].color, 0xeaf6ffu);

    const std::uint32_t broken_id = 0x10000 + weak;
    const std::uint32_t holding_id = 0x10000 + (1 - weak);
    Scene falling;
    s.scene(5300, std::nullopt, falling);
    ASSERT_TRUE(find(falling, broken_id));
    EXPECT_FALSE(find(falling, broken_id)->solid);
    // The centre rests 0.15 m under the panel's top. After 300 ms it has dropped a further 2.5 m,
    // and it stops being solid while it falls; by 600 ms it is no longer drawn.
    EXPECT_FLOAT_EQ(find(falling, broken_id)->center.y, 3.2f - 0.15f - 2.5f);
    EXPECT_EQ(find(falling, holding_id)->color, 0x35f2a0u);
    EXPECT_TRUE(find(falling, holding_id)->solid);
    Scene gone;
    s.scene(5600, std::nullopt, gone);
    EXPECT_FALSE(find(gone, broken_id));

    // Nobody can break it again: a second player there stands on nothing.
    stand.cmds = {};
    World later = stand.at(5100, 50, kDuration);
    s.tick(later);
    EXPECT_EQ(s.broken.size(), 1u);
}

TEST(FractureStair, AFallIsPutBackUntilThePlaceCollapses) {
    struct Case {
        std::uint64_t t;
        bool out;
    };
    // Row 0 falls at 20000, between the two times. The player is 4.2 m under its top in both
    // cases, so only the clock decides between being put back and being out.
    for (const Case& c : {Case{19000, false}, Case{21000, true}}) {
        State s = State::make(0);
        s.reached[1] = {1, 6000};
        Stand stand;
        stand.add({-2.0f, -1.0f, 21.0f});
        World w = stand.at(c.t, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pawns[0].out != 0, c.out) << c.t;
        if (c.out) {
            EXPECT_EQ(stand.eliminated(1), "BRIDGE_COLLAPSED");
            EXPECT_EQ(stand.pawns[0].hint, "The bridge fell away under you");
        } else {
            const Vec3 back = on_panel(0, s.holding(0));
            // The return spot is the row's holding panel, 0.1 m above its top, with the player
            // frozen for 600 ms.
            EXPECT_EQ(stand.pawns[0].pos, (Vec3{back.x, back.y + 0.1f, back.z}));
            EXPECT_EQ(stand.pawns[0].frozen_until, c.t + 600);
            EXPECT_EQ(stand.pawns[0].hint, "Row 1/10 \xc2\xb7 YOUR FOOTING FALLS IN 2");
        }
    }
    // Still on the start platform when it goes: out once 3 m below its top.
    State s = State::make(0);
    Stand stand;
    // The platform's top is at height 0 and it fell at 15000. At -2.9 the player is still within
    // the 3 m allowance, at -3.1 no longer.
    stand.add({0.0f, -2.9f, 26.0f});
    World w = stand.at(15100, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].out, 0);
    stand.pawns[0].pos.y = -3.1f;
    World lower = stand.at(15150, 50, kDuration);
    s.tick(lower);
    EXPECT_EQ(stand.eliminated(1), "BRIDGE_COLLAPSED");
}

TEST(FractureStair, FinishersArePlacedByArrival) {
    State s = State::make(0);
    s.reached[1] = {10, 30000};
    s.reached[2] = {10, 30000};
    Stand stand;
    stand.add({0.0f, 35.2f, -24.5f});
    stand.add({1.0f, 35.2f, -24.5f});
    // Both arrive in the same tick with equal stored progress, and the player added first gets
    // first place and the higher score.
    World w = stand.at(40000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].out, 1);
    EXPECT_EQ(stand.pawns[0].score, 460);
    EXPECT_EQ(stand.pawns[0].hint, "Across");
    EXPECT_EQ(stand.pawns[0].step, 11u);
    EXPECT_EQ(stand.pawns[1].score, 340 + 60);
    EXPECT_EQ(s.reached[1].first, kFinishPlace);
    // The guide of a finished player has no panel to settle on: it points at the finish.
    Pawn p = stand.pawns[0];
    EXPECT_EQ(s.hint(40050, p, {}).goal, (Vec3{0.0f, 35.2f, -24.5f}));
}

TEST(FractureStair, LaterFlashesSkipKnownAndFallingRows) {
    struct Case {
        std::uint64_t t;
        std::vector<std::uint8_t> rows;
    };
    // Each scan shows the next two rows that are neither known nor falling. At 25000 row 1 is just
    // going and row 2 is known, which leaves 3 and 4; at 40000 row 4 goes, which leaves 5 and 6;
    // at 55000 row 7 goes, which leaves 8 and 9.
    for (const Case& c : {Case{25000, {3, 4}}, Case{40000, {5, 6}}, Case{55000, {8, 9}}}) {
        State s = State::make(0);
        s.known[2] = s.holding(2) + 1;
        Stand stand;
        World w = stand.at(c.t, 50, kDuration);
        s.tick(w);
        ASSERT_EQ(s.flash.size(), c.rows.size()) << c.t;
        for (std::size_t k = 0; k < c.rows.size(); ++k)
            EXPECT_EQ(s.flash[k], (std::pair{c.rows[k], s.holding(c.rows[k])})) << c.t;
        EXPECT_EQ(s.flash_from, c.t);
        EXPECT_EQ(s.flash_until, c.t + 1200);
        EXPECT_EQ(s.banner(c.t), "SCAN \xe2\x80\x94 safe panels showing");
        // The end of a flash is exclusive: the tick at exactly flash_until already clears the
        // list.
        World after = stand.at(c.t + 1200, 50, kDuration);
        s.tick(after);
        EXPECT_TRUE(s.flash.empty());
    }
    // The start flash ends at 4500.
    State s = State::make(0);
    Stand stand;
    World w = stand.at(4500, 50, kDuration);
    s.tick(w);
    EXPECT_TRUE(s.flash.empty());
}

TEST(FractureStair, Banners) {
    const State s = State::make(0);
    struct Case {
        std::uint64_t t;
        const char* text;
    };
    // Countdowns run for the last 2.5 s before a fall. With 50 ms left the text still says 0.1 and
    // not 0.0, and after the last row has gone at 65000 the opening text comes back.
    for (const Case& c : {
             Case{999, "One panel in each row holds \xe2\x80\x94 the stair falls away behind you"},
             Case{1000, "MEMORISE \xe2\x80\x94 the green panels hold"},
             Case{4499, "MEMORISE \xe2\x80\x94 the green panels hold"},
             Case{12500, "COLLAPSE \xe2\x80\x94 start platform falls in 2.5"},
             Case{14950, "COLLAPSE \xe2\x80\x94 start platform falls in 0.1"},
             Case{17500, "COLLAPSE \xe2\x80\x94 row 1 falls in 2.5"},
             Case{64000, "COLLAPSE \xe2\x80\x94 row 10 falls in 1.0"},
             Case{66000,
                  "One panel in each row holds \xe2\x80\x94 the stair falls away behind you"},
         }) {
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
    }
}

TEST(FractureStage, PlatformsAndPanelsOverTheShow) {
    State s = State::make(0);
    Scene early;
    s.scene(2000, std::nullopt, early);
    const Prop* start = find(early, 0x20000);
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->solid);
    EXPECT_EQ(start->center, (Vec3{0.0f, -0.4f, 26.75f}));
    const auto [row, panel] = s.flash[0];
    // A panel's id is 0x10000 + 2 * row + panel. Only the flashed panel turns green; its neighbour
    // keeps the colour of an unknown panel, although the viewer could work out the answer.
    EXPECT_EQ(find(early, 0x10000 + 2 * row + panel)->color, 0x35f2a0u);
    EXPECT_EQ(find(early, 0x10000 + 2 * row + (1 - panel))->color, 0x19d3ffu);
    EXPECT_TRUE(find(early, 0x20001)->solid);
    EXPECT_EQ(find(early, 0x30000)->center, (Vec3{0.0f, 45.2f, -24.5f}));
    EXPECT_EQ(find(early, 0x30001)->center, (Vec3{0.0f, 35.25f, -24.5f}));

    Scene falling;
    s.scene(15400, std::nullopt, falling);
    EXPECT_FALSE(find(falling, 0x20000)->solid);
    // The fade is linear over 800 ms from the fall at 15000: half gone at 15400, removed at 15800.
    EXPECT_FLOAT_EQ(find(falling, 0x20000)->alpha, 0.5f);
    Scene after;
    s.scene(15800, std::nullopt, after);
    EXPECT_FALSE(find(after, 0x20000));
    // Row 0 warns from 17500 and is gone at 20800.
    Scene warning;
    s.scene(17500, std::nullopt, warning);
    // The warning starts 2500 ms before the row's fall and colours the panel without regard to
    // what is known about it.
    EXPECT_EQ(find(warning, 0x10000)->color, 0xff2d43u);
    EXPECT_EQ(find(warning, 0x10000)->alpha, 0.55f);
    Scene dropped;
    s.scene(20800, std::nullopt, dropped);
    EXPECT_FALSE(find(dropped, 0x10000));
    EXPECT_TRUE(find(dropped, 0x10002));
}

TEST(FractureState, RestoresAndDrawsHostileValuesAsUnknown) {
    const std::string hostile =
        R"({"seed":4,"known":[9,255,1],"broken":[[200,7,18446744073709551615],[1,0,0]],)"
        R"("flash":[[40,9]],"flash_from":0,"flash_until":18446744073709551615})";
    // Values that fit their types are accepted and written back unchanged, even a row of 200 or a
    // list of three rows instead of ten. Drawing therefore has to cope with rows, panels and list
    // lengths outside the stair.
    const auto mode = games::registry().restore(Kind::Fracture, std::string_view(hostile));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->save().dump(),
              R"({"broken":[[200,7,18446744073709551615],[1,0,0]],"flash":[[40,9]],)"
              R"("flash_from":0,"flash_until":18446744073709551615,"known":[9,255,1],"seed":4})");
    // The largest clock value checks the time arithmetic behind fades and falls, where a break at
    // that same time is also stored.
    for (std::uint64_t t : {std::uint64_t{5000}, std::numeric_limits<std::uint64_t>::max()}) {
        Scene scene;
        mode->d_scene(t, std::nullopt, scene);
        for (const Prop& p : scene.props)
            EXPECT_TRUE(std::isfinite(p.alpha) && std::isfinite(p.emissive)) << p.id;
        (void)mode->d_banner(t);
    }
    Scene scene;
    mode->d_scene(5000, std::nullopt, scene);
    // known 9 and 255 are no panel: both panels of rows 0 and 1 look unknown; row 2 is known.
    for (std::uint32_t id : {0x10000u, 0x10001u, 0x10003u}) {
        ASSERT_TRUE(find(scene, id)) << id;
        EXPECT_EQ(find(scene, id)->color, 0x19d3ffu) << id;
        EXPECT_EQ(find(scene, id)->alpha, 0.4f) << id;
    }
    EXPECT_FALSE(find(scene, 0x10002));  // broken at 0 and long gone
    EXPECT_EQ(find(scene, 0x10004)->color, 0x35f2a0u);
    EXPECT_EQ(find(scene, 0x10006)->color, 0x19d3ffu);  // no entry for row 3
    // 256 doesn't fit the byte of a known entry, so this state is refused at reading and not left
    // to the drawing code.
    EXPECT_EQ(
        games::registry().restore(
            Kind::Fracture, std::string_view(R"({"seed":4,"known":[256],"broken":[],)"
                                             R"("flash":[],"flash_from":0,"flash_until":0})")),
        nullptr);
}

TEST(FractureState, ACopyMidShowTicksAsTheOriginal) {
    testing::expect_copy_ticks_as_original(Kind::Fracture, 11, 18000);
}

}  // namespace
}  // namespace kovali_gameplay::show::fracture
