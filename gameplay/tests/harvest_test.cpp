/*
 * Runs the harvest show's State against a Stand that supplies the pawns and the World of a given
 * moment, and checks cells, strikes, sweeps, scores, drawing, bot hints and restoring. Cases
 * isolate a rule by pushing next_cell or next_strike past the 80000 ms show, or by writing cells,
 * strikes, sweeps and points straight into the state. A tick then turns that state into scores,
 * hints and pushes, which the checks read back from the pawns and the stand. The scene and hint
 * cases need no Stand: they call a State with a clock value and hand-made objects.
 */
#include "kovali/gameplay/show/harvest.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::harvest {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 80000;

struct Show {
    State s = State::make(13);
    Stand stand;

    Show() { s.next_strike = 1000000; }  // no strike waves unless a case asks for them
    Pawn& add(Vec3 pos) { return stand.add(pos); }
    // Ids run from 1 in the order of add, so id 1 is pawns[0]; id 0 would wrap round to a huge
    // index.
    Pawn& pawn(std::uint32_t id) { return stand.pawns[id - 1]; }
    void tick(std::uint64_t t, std::uint64_t dt = 50) {
        World w = stand.at(t, dt, kDuration);
        s.tick(w);
    }
    std::size_t plain() const {
        return static_cast<std::size_t>(std::count_if(
            s.cells.begin(), s.cells.end(), [](const Cell& c) { return c.kind == kPlain; }));
    }
};

TEST(HarvestCells, ASoloShowCapsPlainCellsAtEightAndDropsEvery1100Ms) {
    Show show;
    show.add({});
    World w = show.stand.at(0, 0, kDuration);
    // start lays out the 8 plain cells and gives the 40 points of a player who has collected
    // nothing. The tick at 0 that follows sets the next drop time but may not add a ninth cell.
    show.s.start(w);
    EXPECT_EQ(show.plain(), 8u);
    EXPECT_EQ(show.pawn(1).score, 40);
    show.tick(0);
    EXPECT_EQ(show.s.next_cell, 1100u);
    EXPECT_EQ(show.plain(), 8u);  // capped: min(2, 8) + 6
    EXPECT_EQ(show.pawn(1).hint, "Cells 0 · par 120 · a hit costs 3");
    EXPECT_EQ(show.pawn(1).target, 120u);
    // More players shorten the gap, but not in proportion: two get 814 ms rather than 550, and
    // four get 536 rather than 275.
    for (const auto& [n, gap] :
         std::vector<std::pair<std::uint32_t, std::uint64_t>>{{2, 814}, {4, 536}}) {
        Show many;
        for (std::uint32_t i = 0; i < n; ++i)
            many.add({});
        // start is left out here, so the one plain cell counted below is the drop made by this
        // tick.
        many.tick(0);
        EXPECT_EQ(many.s.next_cell, gap) << n;
        EXPECT_EQ(many.plain(), 1u);
    }
}

TEST(HarvestCells, ScoresAreSharesOfTheBestAndTheBestLeads) {
    Show show;
    show.add({25.0f, 0.0f, 25.0f});
    show.add({-25.0f, 0.0f, -25.0f});
    // Drops are put off past the end of the show so that no new cell can change the points being
    // compared.
    show.s.next_cell = 1000000;
    show.s.points = {{1, 30}, {2, 20}};
    show.tick(1000);
    // Measured from the 40 points of a player with nothing, the leader is 205 up and the second
    // 136, which is 205 × 20 / 30 with the fraction cut off.
    EXPECT_EQ(show.pawn(1).score, 245);
    EXPECT_EQ(show.pawn(2).score, 176);
    EXPECT_EQ(show.s.lead, 1u);
    EXPECT_EQ(show.pawn(2).hint, "Cells 20 · rank 2/2 · a hit costs 3");
    // Nobody with a point: no leader.
    show.s.points.clear();
    // The tick before set player 1 as leader; an empty table has to clear that, not leave it
    // standing.
    show.tick(1050);
    EXPECT_EQ(show.s.lead, std::nullopt);
}

TEST(HarvestCells, TouchingACellCollectsIt) {
    Show show;
    show.add({0.0f, 0.0f, 0.0f});
    show.add({20.0f, 0.0f, 20.0f});
    show.s.next_cell = 1000000;
    // All three cells lie 1.6 m from player 1 and well away from player 2 at (20, 20). At 1000 ms
    // the plain cell gives 1 and the gold 5, hence 6 points; the spilled one opens at 2000 and
    // stays on the deck.
    show.s.cells = {Cell{1, {1.6f, 0.0f}, kPlain, 0, 999999}, Cell{2, {0.0f, 1.6f}, kGold, 0, 5000},
                    Cell{3, {0.0f, -1.6f}, kSpilled, 2000, 9000}};
    show.tick(1000);
    EXPECT_EQ(show.s.points[1], 6u);
    ASSERT_EQ(show.s.cells.size(), 1u);
    EXPECT_EQ(show.s.cells[0].n, 3u);  // not collectable before its t0
}

TEST(HarvestStrikes, WavesGrowWithTheShowAndEveryFourthOpensWithABigStrike) {
    // The expected sizes equal 1 + n / 5 in whole numbers: 1 strike for one player, 2 for five and
    // 3 for ten.
    for (const auto& [n, strikes] :
         std::vector<std::pair<std::uint32_t, std::size_t>>{{1, 1}, {5, 2}, {10, 3}}) {
        Show show;
        for (std::uint32_t i = 0; i < n; ++i)
            show.add({});
        show.s.next_cell = 1000000;
        show.s.next_strike = 5000;
        show.tick(5000);
        EXPECT_EQ(show.s.strikes.size(), strikes) << n;
        EXPECT_EQ(show.s.wave, 1u);
    }
    Show show;
    for (std::uint32_t i = 0; i < 5; ++i)
        show.add({});
    show.s.next_cell = 1000000;
    show.s.next_strike = 5000;
    // With three waves behind it, the tick at 5000 starts the fourth, the one that opens with a
    // big strike.
    show.s.wave = 3;
    show.tick(5000);
    ASSERT_EQ(show.s.strikes.size(), 2u);
    const Strike& big = show.s.strikes[0];
    const Strike& small = show.s.strikes[1];
    // At 5000 of 80000 ms the show is 0.0625 through, so the warning is 2400 − 43.75, cut to 2356
    // ms. The small strike therefore lands at 7356 and the big one, which gets 500 ms more, at
    // 7856.
    const std::uint64_t warning = static_cast<std::uint64_t>(2400.0f - 700.0f * 5000.0f / 80000.0f);
    EXPECT_EQ(big.r, 9.0f);
    EXPECT_EQ(big.hit, 5000 + warning + 500);
    EXPECT_EQ(small.r, 6.5f);
    EXPECT_EQ(small.hit, 5000 + warning);
    std::size_t gold_big = 0;
    for (const Cell& c : show.s.cells) {
        // Gold laid by the big strike is recognised by its expiry at the landing time. It lies 3.5
        // m from the centre, well inside the 9 m disc, so a player must enter the danger zone to
        // take it.
        if (c.kind == kGold && c.until == big.hit) {
            ++gold_big;
            EXPECT_NEAR(std::hypot(c.at[0] - big.at[0], c.at[1] - big.at[1]), 3.5f, 1e-4f);
        }
    }
    EXPECT_EQ(gold_big, 3u);
    // The gap to the next wave shrinks as the show runs: here 4200 − 125 = 4075 ms, which puts it
    // at 9075.
    EXPECT_EQ(show.s.next_strike, 5000u + static_cast<std::uint64_t>(4200.0f - 2000.0f * 0.0625f));
}

TEST(HarvestStrikes, AStrikeAimedAtABodyOffTheNumberLineFallsWhereTheSeedSays) {
    Show show;
    show.add({std::nanf(""), 0.0f, 0.0f});
    show.s.next_cell = 1000000;
    show.s.next_strike = 5000;
    show.tick(5000);  // the first wave aims its first strike at body 0
    ASSERT_EQ(show.s.strikes.size(), 1u);
    const Strike& s = show.s.strikes[0];
    // The seed gives unit × 46 − 23, a spot between −23 and 23. The draw depends on the strike's
    // own number, so it can be worked out again here and compared exactly.
    EXPECT_EQ(s.at[0], kit::unit(show.s.seed, 3 * s.n + 9000) * 46.0f - 23.0f);
    // JSON has no number for NaN, so a write that succeeds shows that the body's position did not
    // leak into the state.
    EXPECT_TRUE(json::write(show.s).has_value());
}

TEST(HarvestStrikes, NoWaveInTheLastThreeAndAHalfSeconds) {
    // 80000 − 3500 = 76500: a wave that has been due since 0 still starts at 76499 and is held
    // back at 76500.
    for (const auto& [t, wave] :
         std::vector<std::pair<std::uint64_t, std::uint32_t>>{{76499, 1}, {76500, 0}}) {
        Show show;
        show.add({});
        show.s.next_cell = 1000000;
        show.s.next_strike = 0;
        show.tick(t);
        EXPECT_EQ(show.s.wave, wave) << t;
    }
}

TEST(HarvestStrikes, ALandingBlastPushesAndSpillsUpToThreePointsOnce) {
    Show show;
    show.add({2.0f, 0.0f, 0.0f});
    show.add({0.0f, 0.0f, 0.0f});
    show.s.next_cell = 1000000;
    show.s.points = {{1, 2}, {2, 5}};
    show.s.strikes = {Strike{50, {0.0f, 0.0f}, 0, 3000, 6.5f}};
    show.tick(3000);
    // The push is 14 away from the centre and 7 up. Player 2 stands on the centre itself, where
    // there is no direction away, and is pushed along +x.
    EXPECT_EQ(show.stand.pushes(1), (std::vector<Vec3>{{14.0f, 7.0f, 0.0f}}));
    EXPECT_EQ(show.stand.pushes(2), (std::vector<Vec3>{{14.0f, 7.0f, 0.0f}}));  // at the centre
    // A player cannot lose more than they hold: player 1 loses 2 of 2 and player 2 loses 3 of 5,
    // which makes the 5 spilled cells counted below.
    EXPECT_EQ(show.s.points[1], 0u);
    EXPECT_EQ(show.s.points[2], 2u);
    std::vector<float> spill;
    for (const Cell& c : show.s.cells) {
        EXPECT_EQ(c.kind, kSpilled);
        // Spilled cells open 600 ms after the landing at 3000 and run out 8000 ms after it, so a
        // victim cannot take them back at once.
        EXPECT_EQ(c.t0, 3600u);
        EXPECT_EQ(c.until, 11000u);
        // Player 1's two cells come first in the list, so their distances are measured from where
        // that player stood, x = 2. The second lies 1.2 m further out than the first.
        if (spill.size() < 2)
            spill.push_back(std::hypot(c.at[0] - 2.0f, c.at[1]));
    }
    ASSERT_EQ(show.s.cells.size(), 5u);
    EXPECT_NEAR(spill[0], 3.5f, 1e-4f);
    EXPECT_NEAR(spill[1], 4.7f, 1e-4f);
    // A second blast within 1200 ms does nothing.
    show.s.strikes.push_back(Strike{51, {0.0f, 0.0f}, 0, 4100, 6.5f});
    show.tick(4100);
    EXPECT_EQ(show.stand.pushes(1).size(), 1u);
    EXPECT_EQ(show.stand.pushes(2).size(), 1u);
    // 4100 was 1100 ms after the first hit and so inside the guard; 4200 is exactly 1200 ms after
    // it, and there the blast counts again.
    show.s.strikes.push_back(Strike{52, {0.0f, 0.0f}, 0, 4200, 6.5f});
    show.tick(4200);
    EXPECT_EQ(show.stand.pushes(1).size(), 2u);
}

TEST(HarvestSweeps, TheFirstIsAnnouncedAt14SecondsAndMovesFromSixteen) {
    Show show;
    show.add({});
    show.s.next_cell = 1000000;
    show.tick(13950);
    EXPECT_TRUE(show.s.sweeps.empty());
    EXPECT_EQ(show.s.banner(13950), "Collect cells · gold is worth five · a hit spills three");
    show.tick(14000);
    ASSERT_EQ(show.s.sweeps.size(), 1u);
    const Sweep& s = show.s.sweeps[0];
    EXPECT_EQ(s.go, 16000u);
    EXPECT_EQ(s.speed, 5.5f);
    EXPECT_EQ(s.width, 10.0f);
    EXPECT_EQ(s.gold.size(), 3u);
    EXPECT_EQ(show.s.banner(14000),
              "LASER CORRIDOR IN 2 · gold rides between the beams · jump in, jump out");
    // The countdown rounds up: with 999 ms left it still reads 1, not 0.
    EXPECT_EQ(show.s.banner(15001),
              "LASER CORRIDOR IN 1 · gold rides between the beams · jump in, jump out");
    EXPECT_EQ(show.s.banner(16000), "LASER CORRIDOR · jump the beams for the gold between them");
}

TEST(HarvestSweeps, TheSeedFixesTheSideOrder) {
    // Both classes of seed: sides step by 1 or by 3 round the deck.
    std::set<std::uint64_t> steps;
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        // b is the first side and c the step; min keeps b at 3 should the product reach 4. Steps
        // of 1 and 3 share no factor with 4, so four sweeps in a row come from four different
        // sides: b = 2 and c = 3 give 2, 1, 0, 3, 2, 1.
        const std::uint64_t b =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(kit::unit(seed, 11000) * 4.0f), 3);
        const std::uint64_t c =
            static_cast<std::uint64_t>(kit::unit(seed, 11001) * 2.0f) == 1 ? 3 : 1;
        Show show;
        // A new state loses the next_strike that Show's constructor set, so strikes have to be put
        // off again.
        show.s = State::make(seed);
        show.s.next_strike = 1000000;
        show.s.next_cell = 1000000;
        std::vector<std::uint8_t> sides;
        // These are the announcement times of the six sweeps. The ticks must come in this order,
        // since the side is read from the last sweep in the list.
        for (std::uint64_t t : {14000, 26000, 38000, 49000, 59000, 68000}) {
            show.tick(t);
            sides.push_back(show.s.sweeps.back().side);
        }
        for (std::uint64_t i = 0; i < 6; ++i)
            EXPECT_EQ(sides[i], (c * i + b) % 4) << seed;
        steps.insert(c);
        // Over the six sweeps the speed rises from 5.5 to 8.5, the width falls from 10 to 6.5 and
        // the gold grows from 3 to 5.
        EXPECT_EQ(show.s.sweeps.back().speed, 8.5f);
        EXPECT_FLOAT_EQ(show.s.sweeps.back().width, 6.5f);
        EXPECT_EQ(show.s.sweeps.back().gold.size(), 5u);
    }
    // Both steps must turn up among the 39 seeds, or half of the rule would go unchecked.
    EXPECT_EQ(steps, (std::set<std::uint64_t>{1, 3}));
}

// A sweep from side 0 (along z, toward +z) whose front reaches z = 0 at 20000 ms.
Sweep crossing() {
    // The front starts 31 m before the middle and covers that at 5.5 m/s in 5636 ms, so the sweep
    // has to start at 14364.
    return Sweep{0, 0, 20000 - static_cast<std::uint64_t>(31000.0f / 5.5f), 5.5f, 10.0f, {}};
}

TEST(HarvestSweeps, BeamsHitStillBodiesBelowTheirHeightOncePerGuard) {
    Show show;
    show.add({5.0f, 0.0f, 0.0f});
    show.add({-5.0f, 1.3f, 0.0f});  // jumping
    show.s.next_cell = 1000000;
    show.s.points = {{1, 3}};
    show.s.sweeps = {crossing()};
    std::vector<std::uint64_t> hits;
    for (std::uint64_t t = 19000; t <= 23000; t += 50) {
        // Counting the pushes before and after a tick dates each hit to the 50 ms step in which it
        // fell.
        const std::size_t before = show.stand.pushes(1).size();
        show.tick(t);
        if (show.stand.pushes(1).size() > before)
            hits.push_back(t);
    }
    // The front beam at about 20000; the back beam 10 m behind comes 1818 ms later, past the guard.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(static_cast<double>(hits[0]), 20000.0, 150.0);
    EXPECT_NEAR(static_cast<double>(hits[1]), 21818.0, 150.0);
    // A beam pushes along its own direction of travel, here +z, and upward, whichever side of the
    // deck the body stands on.
    EXPECT_EQ(show.stand.pushes(1)[0], (Vec3{0.0f, 6.0f, 13.0f}));
    EXPECT_TRUE(show.stand.pushes(2).empty());
    // A narrow sweep: the back beam comes within the guard and misses.
    Show narrow;
    narrow.add({5.0f, 0.0f, 0.0f});
    narrow.s.next_cell = 1000000;
    Sweep s = crossing();
    s.width = 3.0f;  // about 550 ms behind
    narrow.s.sweeps = {s};
    for (std::uint64_t t = 19000; t <= 23000; t += 50)
        narrow.tick(t);
    EXPECT_EQ(narrow.stand.pushes(1).size(), 1u);
}

TEST(HarvestEnd, TiedLeadersBothEarnTheBonus) {
    Show show;
    show.add({});
    show.add({});
    show.add({});
    for (Pawn& p : show.stand.pawns)
        p.score = 300;
    // Both players on the best count of 40 gain the full 50; it is not split between them, and 39
    // gains nothing.
    show.s.points = {{1, 40}, {2, 40}, {3, 39}};
    World w = show.stand.at(kDuration, 50, kDuration);
    show.s.timeout(w);
    EXPECT_EQ(show.pawn(1).score, 350);
    EXPECT_EQ(show.pawn(2).score, 350);
    EXPECT_EQ(show.pawn(3).score, 300);
    EXPECT_EQ(show.pawn(3).out, 1);
    // Alone, the bonus needs the par.
    for (const auto& [pts, score] :
         std::vector<std::pair<std::uint32_t, std::int64_t>>{{119, 300}, {120, 350}}) {
        Show solo;
        solo.add({}).score = 300;
        solo.s.points = {{1, pts}};
        World sw = solo.stand.at(kDuration, 50, kDuration);
        solo.s.timeout(sw);
        EXPECT_EQ(solo.pawn(1).score, score) << pts;
    }
}

// Gives a copy, and an empty Prop when the id is not in the scene, so a caller tests for absence
// by an id of 0.
Prop find(const Scene& scene, std::uint32_t id) {
    const auto it = std::find_if(scene.props.begin(), scene.props.end(),
                                 [&](const Prop& p) { return p.id == id; });
    return it == scene.props.end() ? Prop{} : *it;
}

TEST(HarvestScene, AStrikeHalfwayFillsItsDiscAndDropsItsBlast) {
    State s = State::make(1);
    s.strikes = {Strike{7, {3.0f, 4.0f}, 1000, 3400, 6.5f}};
    Scene half;
    s.scene(2200, std::nullopt, half);
    ASSERT_EQ(half.props.size(), 3u);
    // 2200 is 1200 ms into a warning of 2400 ms, so the disc is half full.
    EXPECT_FLOAT_EQ(half.props[0].fill, 0.5f);
    EXPECT_EQ(half.props[0].id, 0x10007u);
    EXPECT_FLOAT_EQ(half.props[1].center.y, 27.5f);
    EXPECT_FLOAT_EQ(half.props[2].alpha, 0.3f);
    Scene landed;
    // The landing time itself no longer counts as warning, so nothing of the strike is drawn from
    // 3400 on.
    s.scene(3400, std::nullopt, landed);
    EXPECT_TRUE(landed.props.empty());
}

TEST(HarvestScene, CellsDrawByKindAndOutOfTableKindsAsPlain) {
    State s = State::make(1);
    s.cells = {Cell{1, {0, 0}, kSpilled, 1700, 8000}, Cell{2, {0, 0}, 7, 0, 999999},
               Cell{3, {0, 0}, kPlain, 1000, 999999}, Cell{4, {0, 0}, kGold, 0, 3000}};
    Scene scene;
    s.scene(1100, std::nullopt, scene);
    EXPECT_EQ(find(scene, 0x40001).emissive, 0.8f);  // 1100 / 100 is odd: blinking
    EXPECT_EQ(find(scene, 0x40002).emissive, 2.2f);
    EXPECT_EQ(find(scene, 0x40002).center.y, 1.0f);
    EXPECT_FLOAT_EQ(find(scene, 0x40003).center.y, 2.5f);  // falling in from 3 m
    EXPECT_EQ(find(scene, 0x50004).color, 0xffb02eu);
    Scene late;
    s.scene(6500, std::nullopt, late);
    // 1500 ms before its end at 8000 the spilled cell has faded to half; the gold cell ended at
    // 3000 and is gone.
    EXPECT_EQ(find(late, 0x40001).alpha, 0.5f);
    EXPECT_EQ(find(late, 0x40004).id, 0u);
}

TEST(HarvestScene, ASweepBeforeItsStartDrawsOnlyItsFaintFrontBeam) {
    State s = State::make(1);
    s.sweeps = {Sweep{3, 1, 40000, 7.3f, 7.9f, {{0, -10.0f}, {1, 10.0f}}}};
    Scene before;
    s.scene(39000, std::nullopt, before);
    ASSERT_EQ(before.props.size(), 1u);
    // The id holds the sweep's number times 16, with the beam or gold index in the last hex digit:
    // sweep 3 gives 0x60030 to 0x60032 and 0x70030 to 0x70031.
    EXPECT_EQ(before.props[0].id, 0x60030u);
    EXPECT_EQ(before.props[0].center.x, -31.0f);
    EXPECT_EQ(before.props[0].alpha, 0.3f);
    Scene running;
    // After 5000 ms at 7.3 m/s the front is at x = 5.5 and the back beam, 7.9 m behind, at −2.4,
    // so both beams are on the deck.
    s.scene(45000, std::nullopt, running);
    std::vector<std::uint32_t> ids;
    for (const Prop& p : running.props)
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x60030, 0x60031, 0x60032, 0x70030, 0x70031}));
    EXPECT_EQ(running.props[2].shape, shape::tile);
    EXPECT_FALSE(running.props[2].solid);
}

TEST(HarvestHint, ABotJumpsABeamAboutToReachIt) {
    State s = State::make(1);
    s.sweeps = {crossing()};
    Pawn p;
    p.id = 1;
    p.present = true;
    for (const auto& [ahead, jump] :
         std::vector<std::pair<float, bool>>{{0.3f, true}, {3.0f, false}}) {
        // The front is at z = 0 at this moment: 0.3 m is about 55 ms away and calls for a jump, 3
        // m is about 545 ms away and would make it too early.
        p.pos = {5.0f, 0.0f, ahead};
        EXPECT_EQ(s.hint(20000, p, std::vector<Pawn>{p}).jump, jump) << ahead;
    }
}

TEST(HarvestHint, ABotFleesAStrikeOnlyWhenItLandsTooSoon) {
    State s = State::make(1);
    Pawn p;
    p.id = 1;
    p.present = true;
    p.pos = {5.0f, 0.0f, 0.0f};
    for (const auto& [left, flees] :
         std::vector<std::pair<std::uint64_t, bool>>{{700, true}, {800, false}}) {
        s.strikes = {Strike{1, {0.0f, 0.0f}, 0, 10000 + left, 6.5f}};
        const Guide g = s.hint(10000, p, std::vector<Pawn>{p});
        // The way out runs from the centre through the bot to 3 m past the rim, 6.5 + 3 = 9.5.
        // With 800 ms left the goal may be anything else, so the case compares for inequality.
        EXPECT_EQ(g.goal == std::optional(Vec3{9.5f, 0.0f, 0.0f}), flees) << left;
    }
}

TEST(HarvestHint, FarGoldInALandingDiscIsSkipped) {
    State s = State::make(1);
    s.strikes = {Strike{1, {20.0f, 0.0f}, 0, 12500, 6.5f}};
    s.cells = {Cell{2, {20.0f, 0.0f}, kGold, 0, 12500}, Cell{3, {-25.0f, 0.0f}, kPlain, 0, 999999}};
    Pawn p;
    p.id = 1;
    p.present = true;
    EXPECT_EQ(s.hint(10000, p, std::vector<Pawn>{p}).goal, (Vec3{-25.0f, 0.0f, 0.0f}));
    // With 2500 ms to the landing the gold 20 m away was passed over for a plain cell 25 m away;
    // with 5000 ms there is time for it. Both clocks move together because this gold expires as
    // the strike lands.
    s.cells[0].until = s.strikes[0].hit = 15000;
    EXPECT_EQ(s.hint(10000, p, std::vector<Pawn>{p}).goal, (Vec3{20.0f, 0.0f, 0.0f}));
}

TEST(HarvestState, RefusesASweepFromAFifthSide) {
    State s = State::make(3);
    s.sweeps = {Sweep{0, 3, 16000, 5.5f, 10.0f, {{0, 1.5f}}}};
    const std::string saved = json::write(s)->dump();
    // The untouched text has to restore first, so that the refusal below can be due to nothing but
    // the changed side.
    ASSERT_NE(games::registry().restore(Kind::Harvest, std::string_view(saved)), nullptr);
    std::string text = saved;
    text.replace(text.find("\"side\":3"), 8, "\"side\":4");
    EXPECT_EQ(games::registry().restore(Kind::Harvest, std::string_view(text)), nullptr);
}

}  // namespace
}  // namespace kovali_gameplay::show::harvest
