/*
 * Checks the minefield rules: where mines lie, what sets them off, how runners are sent back, when
 * a field is visible and what each viewer sees. The tick cases set layouts and the runner table by
 * hand, take a World from a Stand at a chosen clock value, tick the state and read the outcome
 * from the state, the pawns and the commands. Later ticks in a case build on what earlier ones
 * left in the same state, so their clock values must rise. Scene, banner and hint cases query the
 * state directly, and the last ones cover JSON, extreme values, a simulated run and copying.
 */
#include "kovali/gameplay/show/minefield.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"
#include "support/twin_live.hpp"

namespace kovali_gameplay::show::minefield {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 90000;

// A show with one mine on field 0 and none elsewhere, and pawn 1 on crossing 1.
State one_mine(Cell cell, std::uint64_t from = 0) {
    // The seed gives a complete show, and its generated mines are then replaced so that the case
    // knows where each one lies. Cells count half metres: {0, 10} is the point x = 0, z = 5.
    State s = State::make(0);
    s.layouts = {std::vector<Cell>{cell}, {}, {}};
    // A runner holds its crossing counted from zero, then the start and end of the window in which
    // the mines are lit. The first window lasts 2600 ms.
    s.who[1] = Runner{0, from, from + 2600};
    return s;
}

using testing::find;

TEST(MinefieldLayout, SeedZeroFieldsAndSpacing) {
    // The first four cells are pinned exactly because the layout depends on seed and field alone.
    // A change in the order of the random draws shows up here even when the counts still agree.
    const std::vector<Cell> first = layout(0, 0);
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0], (Cell{-23, -7}));
    EXPECT_EQ(first[1], (Cell{-34, -31}));
    EXPECT_EQ(first[2], (Cell{-20, 15}));
    EXPECT_EQ(first[3], (Cell{-21, 2}));
    struct Case {
        std::uint8_t field;
        std::size_t mines, draws;
    };
    // Draws outnumber mines because some of the drawn cells are not placed: field 0 keeps 34 of
    // 54, while the denser field 2 keeps 80 of 238.
    for (const Case& c : {Case{0, 34, 54}, Case{1, 56, 105}, Case{2, 80, 238}}) {
        const std::vector<Cell> cells = layout(0, c.field);
        EXPECT_EQ(cells.size(), c.mines) << int(c.field);
        EXPECT_EQ(layout_draws(0, c.field), c.draws) << int(c.field);
        EXPECT_EQ(cells, layout(0, c.field));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // In metres the mines stay within 27 along x and 20.5 along z, clear of the stretches
            // from 24 outwards where they would not go off.
            EXPECT_LE(std::abs(cells[i][0]), 54);
            EXPECT_LE(std::abs(cells[i][1]), 41);
            for (std::size_t j = 0; j < i; ++j) {
                const int dx = cells[i][0] - cells[j][0];
                const int dz = cells[i][1] - cells[j][1];
                // A squared distance above 50 in half-metre cells means more than about 3.53 m
                // between mines. That exceeds twice the walking trigger radius of 1.3 m, so no
                // standing point is within that radius of two generated mines.
                EXPECT_GT(dx * dx + dz * dz, 50) << i << " " << j;
            }
        }
    }
    EXPECT_EQ(State::make(0).layouts[2], layout(0, 2));
    EXPECT_NE(layout(1, 0), first);
}

TEST(MinefieldMines, TriggerRadiusAndSafeGround) {
    struct Case {
        const char* name;
        Vec3 pos;
        bool aloft;  // seen above 1.2 m on the tick before
        bool blows;
    };
    // The mine stands at (0, 0, 5).
    for (const Case& c : {
             Case{"inside 1.3", {1.25f, 0.0f, 5.0f}, false, true},
             Case{"outside 1.3", {1.35f, 0.0f, 5.0f}, false, false},
             Case{"landing inside 2.6", {2.5f, 0.3f, 5.0f}, true, true},
             Case{"landing outside 2.6", {2.65f, 0.3f, 5.0f}, true, false},
             Case{"at 0.6 m", {0.0f, 0.6f, 5.0f}, false, false},
             Case{"just below 0.6 m", {0.0f, 0.59f, 5.0f}, false, true},
         }) {
        State s = one_mine({0, 10});
        // Setting the flag by hand replaces the tick in the air, so one tick is enough to test a
        // landing. The wider radius of 2.6 depends on this flag and not on the height of 0.3.
        s.aloft[1] = c.aloft;
        Stand stand;
        stand.add(c.pos);
        World w = stand.at(1000, 50, kDuration);
        s.tick(w);
        // The field's single mine is removed when it goes off, so an empty layout and a pending
        // send-back must appear together or not at all.
        EXPECT_EQ(s.layouts[0].empty(), c.blows) << c.name;
        EXPECT_EQ(s.sent_back.contains(1), c.blows) << c.name;
    }
    // The landing radius holds for the landing tick only.
    State s = one_mine({0, 10});
    Stand stand;
    stand.add({2.5f, 2.0f, 5.0f});
    World up = stand.at(1000, 50, kDuration);
    s.tick(up);
    EXPECT_TRUE(s.aloft[1]);
    // This tick ends the jump and must clear the flag. If it stayed set, the third position, 2 m
    // from the mine, would still be measured against 2.6 and the mine would go off.
    stand.pawns[0].pos = {2.7f, 0.3f, 5.0f};
    World landed = stand.at(1050, 50, kDuration);
    s.tick(landed);
    EXPECT_FALSE(s.aloft[1]);
    EXPECT_EQ(s.layouts[0].size(), 1u);  // 2.7 m is beyond even the landing radius
    stand.pawns[0].pos = {2.0f, 0.0f, 5.0f};
    World next = stand.at(1100, 50, kDuration);
    s.tick(next);
    EXPECT_EQ(s.layouts[0].size(), 1u);  // 2 m on a later tick: out of reach

    // |z| at 24 and beyond is the pads and the goal stretch: no mine there goes off.
    State pad = one_mine({0, 48});
    // Cell 48 is z = 24, so the pawn stands exactly on the mine. The distance is zero and the zone
    // limit alone prevents the detonation.
    Stand on_pad;
    on_pad.add({0.0f, 0.0f, 24.0f});
    World w = on_pad.at(1000, 50, kDuration);
    pad.tick(w);
    EXPECT_EQ(pad.layouts[0].size(), 1u);
}

TEST(MinefieldMines, TheNearerMineGoesOffAndThrowsBack) {
    State s = State::make(0);
    // Mines at (1, 5) and (-0.5, 5).
    s.layouts = {std::vector<Cell>{{2, 10}, {-1, 10}}, {}, {}};
    s.who[1] = Runner{0, 0, 2600};
    Stand stand;
    // Both mines are within 1.3 m of pawn 1, at 1 m and at 0.5 m. The farther one is listed first,
    // so picking by list order would give the wrong mine. A single mine goes off in the tick and
    // the other stays.
    stand.add({0.0f, 0.0f, 5.0f});
    stand.add({2.0f, 0.0f, 6.5f});   // 2.9 m from the mine that goes off: pushed away
    stand.add({10.0f, 0.0f, 5.0f});  // far: untouched
    World w = stand.at(1000, 50, kDuration);
    s.tick(w);
    ASSERT_EQ(s.scorch.size(), 1u);
    EXPECT_EQ(std::get<0>(s.scorch[0]), 0);
    EXPECT_EQ(std::get<1>(s.scorch[0]), (Cell{-1, 10}));
    EXPECT_EQ(std::get<2>(s.scorch[0]), 1000u);
    EXPECT_EQ(s.layouts[0], (std::vector<Cell>{{2, 10}}));
    // The return is scheduled 650 ms after the detonation at 1000.
    EXPECT_EQ(s.sent_back.at(1), 1650u);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    // The first crossing runs towards -z, so the throw goes along +z, back to the starting pad,
    // whatever the side the mine was on.
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{0.0f, 9.0f, 13.0f}));
    ASSERT_EQ(stand.pushes(2).size(), 1u);
    const float d = std::sqrt(2.5f * 2.5f + 1.5f * 1.5f);
    // Bystanders are pushed away from the mine with a sideways speed of 9. The offset (2.5, 1.5)
    // has length 2.915, which gives about 7.72 along x and 4.63 along z.
    EXPECT_FLOAT_EQ(stand.pushes(2)[0].x, 9.0f * 2.5f / d);
    EXPECT_EQ(stand.pushes(2)[0].y, 4.0f);
    EXPECT_FLOAT_EQ(stand.pushes(2)[0].z, 9.0f * 1.5f / d);
    EXPECT_TRUE(stand.pushes(3).empty());
    EXPECT_FALSE(s.sent_back.contains(2));  // 1.8 m from the other mine: out of reach
    ASSERT_GE(stand.cmds.fx.size(), 2u);
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::blast);
    EXPECT_EQ(stand.cmds.fx[0].pos, (Vec3{-0.5f, 0.8f, 5.0f}));
    EXPECT_EQ(stand.cmds.fx[0].size, 4.5f);
    EXPECT_EQ(stand.cmds.fx[1].kind, FxKind::shock);
    EXPECT_EQ(stand.cmds.fx[1].pos, (Vec3{-0.5f, 0.1f, 5.0f}));
}

TEST(MinefieldMines, TextsAfterADetonation) {
    State s = one_mine({0, 10});
    Stand stand;
    stand.add({0.0f, 0.0f, 5.0f});
    struct Step {
        std::uint64_t t;
        const char* hint;
    };
    // The detonation at 1000 leads to a return at 1650, and that tick still shows the old text.
    // The new window closes at 2750, and that millisecond is already dark. The countdown runs to
    // the flash at 4000 and rounds up: 1250 ms reads as 2 s and 950 ms as 1 s.
    const Step steps[] = {
        {1000, "Crossing 1/3 \xc2\xb7 detonated \xc2\xb7 back to the line"},
        {1600, "Crossing 1/3 \xc2\xb7 detonated \xc2\xb7 back to the line"},
        {1650, "Crossing 1/3 \xc2\xb7 detonated \xc2\xb7 back to the line"},  // returned
        {1700, "Crossing 1/3 \xc2\xb7 mines lit \xc2\xb7 memorise"},
        {2700, "Crossing 1/3 \xc2\xb7 mines lit \xc2\xb7 memorise"},
        {2750, "Crossing 1/3 \xc2\xb7 dark \xc2\xb7 flash in 2 s"},
        {3050, "Crossing 1/3 \xc2\xb7 dark \xc2\xb7 flash in 1 s"},
    };
    for (const Step& step : steps) {
        World w = stand.at(step.t, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pawns[0].hint, step.hint) << step.t;
        if (step.t == 1650) {
            EXPECT_EQ(stand.pawns[0].pos, (Vec3{0.0f, 0.1f, 26.5f}));
            // After a detonation the new window is 1100 ms long, much shorter than the 2600 ms of
            // the first attempt, and it starts at the moment of the return.
            EXPECT_EQ(s.who[1], (Runner{0, 1650, 2750}));
        }
    }
}

TEST(MinefieldMines, ThrownOffTheDeckComesBackAtOnce) {
    State s = one_mine({0, 10});
    Stand stand;
    stand.add({0.0f, 0.0f, 5.0f});
    World blast = stand.at(1000, 50, kDuration);
    s.tick(blast);
    ASSERT_TRUE(s.sent_back.contains(1));
    stand.pawns[0].pos = {40.0f, -11.0f, 20.0f};
    World off = stand.at(1200, 50, kDuration);
    // A fall is handled outside the tick. It puts the pawn back on its pad, keeping x but limiting
    // it to 27, and cancels the pending send-back. Without the cancellation the runner would be
    // moved a second time at 1650.
    s.fell(off, 1);
    EXPECT_EQ(stand.pawns[0].pos, (Vec3{27.0f, 0.1f, 26.5f}));
    EXPECT_FALSE(s.sent_back.contains(1));
    s.tick(off);
    // No send-back follows: the runner walks on with the window it had.
    stand.cmds = {};
    World later = stand.at(1650, 50, kDuration);
    s.tick(later);
    EXPECT_TRUE(stand.cmds.respawn.empty());
    // The window is unchanged, so falling off the deck gives no new look at the mines.
    EXPECT_EQ(s.who[1], (Runner{0, 0, 2600}));
}

TEST(MinefieldCrossings, ScoresFollowProgressAndFinishersArePlaced) {
    State s = State::make(0);
    // Empty fields let the pawn be moved straight to any spot without setting something off.
    s.layouts = {};
    Stand stand;
    stand.add({0.0f, 0.0f, 26.0f});
    World w = stand.at(0, 0, kDuration);
    s.start(w);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].score, 40);  // never off the first pad

    stand.pawns[0].pos = {0.0f, 0.0f, 0.0f};
    World mid = stand.at(1000, 50, kDuration);
    s.tick(mid);
    // The crossing spans z from 24 to -24, so z = 0 is a share of 0.5, and 33.3 points are cut to
    // 33. Walking back afterwards must not lower the score, because the furthest progress counts.
    EXPECT_EQ(stand.pawns[0].score, 40 + 33);  // half a crossing: 0.5 × 200 / 3
    stand.pawns[0].pos = {0.0f, 0.0f, 12.0f};  // back towards the pad
    World back = stand.at(1050, 50, kDuration);
    s.tick(back);
    EXPECT_EQ(stand.pawns[0].score, 73);

    // Crossings 1 and 2 done, the third reaches the goal with 45000 ms left.
    s.who[1].k = 2;
    // Crossing index 2 runs towards -z like index 0, so z = -24.5 is past its goal line. The
    // runner finishes in this tick: it is marked out, its step reaches 3 and the banner takes that
    // as the leader.
    stand.pawns[0].pos = {0.0f, 0.0f, -24.5f};
    World finish = stand.at(45000, 50, kDuration);
    s.tick(finish);
    EXPECT_EQ(stand.pawns[0].out, 1);
    EXPECT_EQ(stand.pawns[0].score, 450);
    EXPECT_EQ(stand.pawns[0].hint, "Field cleared");
    EXPECT_EQ(stand.pawns[0].step, 3u);
    EXPECT_EQ(s.banner(45000), "Memorise the mines / cross in the dark / leader 3 of 3");
    EXPECT_EQ(State::make(0).banner(0), "Memorise the mines / cross in the dark / leader 0 of 3");
}

TEST(MinefieldCrossings, CrossingOneOpensTheNextWindowAndDirection) {
    State s = State::make(0);
    s.layouts = {};
    Stand stand;
    stand.add({3.0f, 0.0f, -24.5f});
    s.who[1] = Runner{0, 0, 2600};
    World w = stand.at(8000, 50, kDuration);
    s.tick(w);
    // The crossing index moves on, and the next window opens at the time of arrival with 2300 ms
    // instead of 2600. The furthest progress counts whole crossings, so it is exactly 1 here.
    EXPECT_EQ(s.who[1], (Runner{1, 8000, 10300}));
    EXPECT_FLOAT_EQ(s.furthest[1], 1.0f);
    EXPECT_EQ(stand.pawns[0].hint, "Crossing 2/3 \xc2\xb7 mines lit \xc2\xb7 memorise");
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::spark);
}

TEST(MinefieldCrossings, ScorchKeepsTheNewestDetonations) {
    State s = State::make(0);
    std::vector<Cell> many;
    // The mines form a line half a metre apart, from x = -25 to 24.5. This breaks the spacing of
    // generated fields on purpose, so that each tick has its own mine underfoot.
    for (int i = 0; i < 100; ++i)
        many.push_back({static_cast<std::int8_t>(-50 + i), 0});
    s.layouts = {many, {}, {}};
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    for (std::uint64_t i = 0; i < 100; ++i) {
        // Dropping the pending return and resetting the runner makes each pass a fresh attempt,
        // and one pawn can set off all hundred mines.
        s.sent_back.clear();
        s.who[1] = Runner{0, 0, 0};
        stand.pawns[0].pos = {-25.0f + 0.5f * static_cast<float>(i), 0.0f, 0.0f};
        World w = stand.at(1000 + i, 1, kDuration);
        s.tick(w);
    }
    ASSERT_EQ(s.scorch.size(), kScorchLimit);
    // Detonations are stamped 1000 to 1099. With the four oldest dropped, 1004 to 1099 remain,
    // which makes 96 entries.
    EXPECT_EQ(std::get<2>(s.scorch.front()), 1004u);
    EXPECT_EQ(std::get<2>(s.scorch.back()), 1099u);
}

TEST(MinefieldCrossings, FieldsLightInWindowsAndFlashes) {
    struct Case {
        std::uint64_t now;
        std::uint64_t until;
        bool lit;
    };
    // The first window ends at 2600, so 3000 is dark. Around the flash at 4000 the field is listed
    // from 3600 up to but not including 4850, wider than the 450 ms in which the scene draws it.
    // At 400 nothing is listed, so time 0 does not count as a flash.
    for (const Case& c : {Case{1000, 2600, true}, Case{3000, 2600, false}, Case{3600, 2600, true},
                          Case{4849, 2600, true}, Case{4850, 2600, false}, Case{400, 0, false}}) {
        State s = State::make(0);
        // Runner 9 has no pawn on the stand; which fields are listed depends on the runner table
        // and the clock.
        s.who[9] = Runner{0, 0, c.until};
        Stand stand;
        World w = stand.at(c.now, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.shown.size(), c.lit ? 1u : 0u) << c.now;
        if (c.lit) {
            EXPECT_EQ(s.shown[0].first, 0);
            EXPECT_EQ(s.shown[0].second, s.layouts[0]);
        }
    }
    // A field nobody is crossing never lights, even at its flash.
    State s = State::make(0);
    s.who[9] = Runner{1, 0, 0};
    Stand stand;
    World w = stand.at(4000, 50, kDuration);
    s.tick(w);
    // At 4000 field 0 would flash, but the one runner is on field 1. Field 1 is dark then and lit
    // at 5000, so the fields do not share their flash times.
    ASSERT_EQ(s.shown.size(), 0u);
    World w5 = stand.at(5000, 50, kDuration);
    s.tick(w5);
    ASSERT_EQ(s.shown.size(), 1u);
    EXPECT_EQ(s.shown[0].first, 1);
}

TEST(MinefieldGuide, WaitsOnThePadThenSteersAroundRememberedMines) {
    State s = State::make(0);
    s.layouts = {};
    s.who[1] = Runner{0, 0, 2600};
    Pawn p;
    p.id = 1;
    p.pos = {0.0f, 0.0f, 26.0f};
    // The guide holds the runner on the pad until 1200, inside the lit window. From then on the
    // goal lies 7 m ahead: 26 - 7 = 19.
    EXPECT_FALSE(s.hint(1199, p, {}).goal);
    EXPECT_EQ(s.hint(1200, p, {}).goal, (Vec3{0.0f, 0.0f, 19.0f}));
    p.pos = {4.0f, 0.0f, -23.5f};
    // A full step from -23.5 would reach -30.5, so the goal is held at z = -27 on the far pad.
    EXPECT_EQ(s.hint(5000, p, {}).goal, (Vec3{4.0f, 0.0f, -27.0f}));
    s.sent_back[1] = 6000;
    // While a send-back is pending the guide offers no goal, since the runner is about to be moved
    // anyway.
    EXPECT_FALSE(s.hint(5000, p, {}).goal);

    // One remembered mine 3 m straight ahead: ±0.9 is the cheapest turn, -0.9 the earlier one.
    std::uint32_t id = 1;
    const Cell mine{0, 14};
    // Whether a mine is remembered depends on the player, the field and the cell, so the case
    // searches for an id that does remember this one. The fixture below uses the same seed, which
    // keeps the answer valid there.
    while (!s.remembered(id, 0, cell_key(mine)))
        ++id;
    State fixture = State::make(0);
    fixture.layouts = {std::vector<Cell>{mine}, {}, {}};
    fixture.who[id] = Runner{0, 0, 2600};
    p.id = id;
    p.pos = {0.0f, 0.0f, 10.0f};
    const auto goal = fixture.hint(5000, p, {}).goal;
    ASSERT_TRUE(goal);
    // The 7 m step turned by -0.9 rad leads to about x = -5.48 and z = 5.65. Both turns cost the
    // same, so the order in which they are tried decides the side.
    EXPECT_FLOAT_EQ(goal->x, 7.0f * std::sin(-0.9f));
    EXPECT_FLOAT_EQ(goal->z, 10.0f - 7.0f * std::cos(0.9f));
    // With nothing remembered nearby the route runs straight ahead.
    fixture.layouts = {};
    p.pos = {26.0f, 0.0f, 10.0f};
    EXPECT_EQ(fixture.hint(5000, p, {}).goal, (Vec3{26.0f, 0.0f, 3.0f}));
}

TEST(MinefieldGuide, MemoryIsPerPlayer) {
    const State s = State::make(5);
    int differ = 0;
    // A single differing key among the 200 is enough; the case does not fix how much a player
    // remembers.
    for (std::uint16_t key = 0; key < 200; ++key)
        differ += s.remembered(1, 0, key) != s.remembered(2, 0, key);
    EXPECT_GT(differ, 0);
}

TEST(MinefieldStage, ViewerOnCrossingTwoSeesItsGoalAndItsField) {
    State s = State::make(0);
    s.who[1] = Runner{1, 10000, 12300};
    s.who[2] = Runner{0, 10000, 12600};
    // Both fields are lit and both have a scorch mark, so anything missing from the viewer's scene
    // was left out because of the viewer's own crossing.
    s.shown = {{0, s.layouts[0]}, {1, s.layouts[1]}};
    s.scorch = {{0, {4, 4}, 9000}, {1, {6, 6}, 9000}};
    Scene scene;
    s.scene(11000, 1u, scene);
    const Prop* plus = find(scene, 0x10000);
    const Prop* minus = find(scene, 0x10001);
    ASSERT_TRUE(plus && minus);
    // Crossing index 1 runs towards +z, so the plus side is marked as the goal with its own colour
    // and the stronger glow, and the three columns stand at z = 27.
    EXPECT_EQ(plus->color, 0x35f2a0u);
    EXPECT_EQ(plus->emissive, 1.25f);
    EXPECT_EQ(minus->color, 0x19d3ffu);
    EXPECT_EQ(minus->emissive, 0.5f);
    for (std::uint32_t j = 0; j < 3; ++j) {
        const Prop* column = find(scene, 0x30000 + j);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->center.z, 27.0f);
        EXPECT_EQ(column->center.y, 9.0f);
    }
    std::size_t field0 = 0, field1 = 0;
    for (const Prop& p : scene.props) {
        // Mine props take one block of 0x10000 ids per field, starting at 0xA0000, with the cell
        // key as offset. Scorch marks follow the same scheme from 0x1E0000.
        field0 += p.id >= 0xA0000 && p.id < 0xB0000;
        field1 += p.id >= 0xB0000 && p.id < 0xC0000;
    }
    EXPECT_EQ(field0, 0u);
    EXPECT_EQ(field1, s.layouts[1].size());
    EXPECT_FALSE(find(scene, 0x1E0000 + cell_key({4, 4})));
    EXPECT_TRUE(find(scene, 0x1F0000 + cell_key({6, 6})));
    const Prop* bar = find(scene, 0x60000);
    ASSERT_TRUE(bar);
    // The bar stands on the line this runner starts from, the side opposite to its goal.
    EXPECT_EQ(bar->center.z, -24.0f);

    // A spectator sees both fields, no gate and no bar.
    Scene all;
    s.scene(11000, std::nullopt, all);
    EXPECT_FALSE(find(all, 0x30000));
    EXPECT_FALSE(find(all, 0x60000));
    EXPECT_TRUE(find(all, 0xA0000 + cell_key(s.layouts[0][0])));
    EXPECT_TRUE(find(all, 0xB0000 + cell_key(s.layouts[1][0])));
}

TEST(MinefieldStage, WindowFadeAndFlashPulse) {
    State s = State::make(0);
    const Cell c = s.layouts[0][0];
    s.who[1] = Runner{0, 1000, 3600};
    // The list of shown mines is filled by hand and stays the same throughout, so what is drawn in
    // each case depends on the viewer's window and the clock.
    s.shown = {{0, {c}}};
    const std::uint32_t marker = 0xA0000 + cell_key(c);
    const std::uint32_t ring = 0x140000 + cell_key(c);
    struct Case {
        std::uint64_t t;
        bool ring;
        float emissive;
    };
    // The fade runs over the last 500 ms; the rings go once it reaches 0.6.
    for (const Case& k : {Case{3100, true, 3.0f}, Case{3399, true, 1.804f}, Case{3400, false, 1.8f},
                          Case{3599, false, 1.004f}}) {
        Scene scene;
        s.scene(k.t, 1u, scene);
        const Prop* m = find(scene, marker);
        ASSERT_TRUE(m) << k.t;
        EXPECT_NEAR(m->emissive, k.emissive, 1e-4f) << k.t;
        EXPECT_EQ(m->shape, shape::marker);
        EXPECT_EQ(find(scene, ring) != nullptr, k.ring) << k.t;
    }
    // Outside any window: a pulse only in the first 450 ms after a multiple of the period.
    s.who[1] = Runner{0, 0, 0};
    struct Flash {
        std::uint64_t t;
        bool drawn;
    };
    // Times 0 and 200 draw nothing although 0 is a multiple of the period, so the first pulse is
    // at 4000. Its end at 4450 is exclusive, and 4225 is the midpoint.
    for (const Flash& f : {Flash{0, false}, Flash{200, false}, Flash{4000, true}, Flash{4225, true},
                           Flash{4450, false}, Flash{8100, true}}) {
        Scene scene;
        s.scene(f.t, 1u, scene);
        const Prop* m = find(scene, marker);
        EXPECT_EQ(m != nullptr, f.drawn) << f.t;
        if (m && f.t == 4225) {
            EXPECT_FLOAT_EQ(m->emissive, 1.5f);
            EXPECT_FLOAT_EQ(m->alpha, 0.5f);
        }
    }
}

TEST(MinefieldStage, ScorchFadesToDark) {
    State s = State::make(0);
    s.scorch = {{0, {4, 4}, 1000}};
    const std::uint32_t id = 0x1E0000 + cell_key({4, 4});
    Scene before;
    // The clock may be behind a detonation's time. The mark must then be left out, since the
    // unsigned age would otherwise wrap to a huge value.
    s.scene(999, std::nullopt, before);
    EXPECT_FALSE(find(before, id));
    Scene fresh;
    s.scene(1000, std::nullopt, fresh);
    ASSERT_TRUE(find(fresh, id));
    EXPECT_EQ(find(fresh, id)->color, 0xffb02eu);
    EXPECT_EQ(find(fresh, id)->emissive, 2.0f);
    EXPECT_EQ(find(fresh, id)->fill, 0.45f);
    Scene old;
    s.scene(2500, std::nullopt, old);
    // After 1500 ms the mark has its final dark colour and half of its first glow; it stays in the
    // scene.
    EXPECT_EQ(find(old, id)->color, 0x2a3442u);
    EXPECT_EQ(find(old, id)->emissive, 1.0f);
}

TEST(MinefieldState, SavesInKeyOrderAndRefusesForeignFields) {
    State s = State::make(3);
    // Player ids become text keys in the saved object, so 10 sorts before 9. The numbers are
    // chosen to make that visible.
    s.who[10] = Runner{1, 5, 6};
    s.who[9] = Runner{0, 1, 2};
    s.shown = {{1, {{-3, 4}}}};
    s.scorch = {{0, {5, -6}, 7}};
    const std::string saved = json::write(s).value().dump();
    EXPECT_EQ(saved, R"({"scorch":[[0,[5,-6],7]],"seed":3,"shown":[[1,[[-3,4]]]],)"
                     R"("who":{"10":{"from":5,"k":1,"until":6},"9":{"from":1,"k":0,"until":2}}})");
    const auto mode = games::registry().restore(Kind::Minefield, std::string_view(saved));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->save().dump(), saved);
    // The save holds the lit mines but not the full layouts, and restoring does not generate them
    // from the seed. A restored state therefore knows just the mines it has been shown.
    EXPECT_TRUE(state_of<State>(*mode)->layouts[0].empty());
    // Array forms read; a field beyond the third is refused wherever it appears.
    EXPECT_NE(games::registry().restore(Kind::Minefield,
                                        std::string_view(R"([3,[[2,[[1,1]]]],[],{"4":[0,1,2]}])")),
              nullptr);
    // The first two inputs name fields 7 and 3, while valid ones are 0 to 2. The third has a
    // coordinate of 128, one more than a signed byte can hold.
    for (const char* bad : {R"({"seed":1,"shown":[[7,[[1,1]]]],"scorch":[],"who":{}})",
                            R"({"seed":1,"shown":[],"scorch":[[3,[1,1],0]],"who":{}})",
                            R"({"seed":1,"shown":[],"scorch":[[0,[1,128],0]],"who":{}})"}) {
        EXPECT_EQ(games::registry().restore(Kind::Minefield, std::string_view(bad)), nullptr)
            << bad;
    }
}

TEST(MinefieldState, HostileValuesDrawSafely) {
    const std::string hostile =
        R"({"seed":1,"shown":[[0,[[-128,-128],[127,127]]],[2,[[-128,0]]]],)"
        R"("scorch":[[2,[-128,-128],18446744073709551615],[0,[-128,5],0]],)"
        R"("who":{"7":{"k":255,"from":18446744073709551615,"until":18446744073709551615},)"
        R"("8":{"k":1,"from":18446744073709551614,"until":18446744073709551615}}})";
    const auto mode = games::registry().restore(Kind::Minefield, std::string_view(hostile));
    ASSERT_NE(mode, nullptr);
    for (std::uint64_t t :
         {std::uint64_t{0}, std::uint64_t{6000}, std::numeric_limits<std::uint64_t>::max() - 1,
          std::numeric_limits<std::uint64_t>::max()}) {
        // Viewer 7 has a crossing number of 255 and times at the top of the range, viewer 8 a
        // window one millisecond long at the very end. Absent, they are joined by a spectator, and
        // each meets both ends of the clock.
        for (std::optional<std::uint32_t> viewer :
             {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{7u},
              std::optional<std::uint32_t>{8u}}) {
            Scene scene;
            mode->d_scene(t, viewer, scene);
            for (const Prop& p : scene.props) {
                EXPECT_TRUE(std::isfinite(p.alpha) && std::isfinite(p.emissive)) << p.id;
                // Ids from kFrameworkIds upwards are off limits for the show's props, even with
                // cells at the extremes of a signed byte.
                EXPECT_LT(p.id, kFrameworkIds);
            }
        }
        (void)mode->d_banner(t);
    }
    // The value is -8256 before the cast and 57280 after it. The key thus stays below 65536 and
    // cannot leave its field's id block.
    EXPECT_EQ(cell_key({-128, -128}), static_cast<std::uint16_t>(-64 * 128 - 64));
}

TEST(MinefieldSim, ABotCompletesACrossingOnItsGuide) {
    sim::Sim s(Kind::Minefield, 4, 1);
    const sim::Policy automatic = [](std::uint32_t) { return sim::Steer::Auto(); };
    // The time limit ends the run if the guide never gets pawn 1 across, and the loop also stops
    // when nobody is playing any more.
    while (s.t < 60000 && s.playing() > 0 && s.pawn(1).step == 0)
        s.step(automatic);
    EXPECT_GE(s.pawn(1).step, 1u) << "t " << s.t;
}

TEST(MinefieldState, ACopyMidShowTicksAsTheOriginal) {
    // The layouts do not appear in the saved form, so a round trip through JSON could not replace
    // this check of a direct copy.
    testing::expect_copy_ticks_as_original(Kind::Minefield, 11, 20000);
}

}  // namespace
}  // namespace kovali_gameplay::show::minefield
