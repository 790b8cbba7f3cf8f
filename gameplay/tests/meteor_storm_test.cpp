/*
 * Checks the meteor storm rules against hand-built states and pins the results to exact
 * milliseconds, distances and texts. The tick cases build a State, place pawns on a Stand, take a
 * World from it at one clock value and tick the state with that; outcomes are then read from the
 * state and from the stand's pawns and commands. The banner, hint and scene cases call the state
 * directly with a clock value and no tick before it, so those answers must follow from the stored
 * times alone. The closing cases pass JSON through the games registry to fix the saved form and
 * the handling of extreme numbers.
 */
#include "kovali/gameplay/show/meteor_storm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::meteor_storm {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 80000;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// A state that schedules no waves of its own: the case places its strikes by hand.
State quiet() {
    // The seed stays valid and just the wave clock is moved: no clock used with this state reaches
    // the maximum value, so ticks handle the placed strikes and add none.
    State s = State::make(7);
    s.next = kNever;
    return s;
}

Strike landing_at(float x, float z, std::uint64_t hit, float r = 3.4f) {
    // The warning is fixed at one second, and the subtraction is unsigned, so hit must be at least
    // 1000. Each strike made here carries number 1, which is fine while a case does not tell
    // strikes apart by number.
    return Strike{1, {x, z}, hit - 1000, hit, r};
}

using testing::find;

// The pair 3499 and 3500 pins the first wave to its exact millisecond. The same state is ticked
// twice, so the early tick must leave the wave counter and the schedule untouched. The next wave
// is then due at 5540, which is 2040 ms later.
TEST(MeteorStormWaves, FirstWaveAtThreeAndAHalfSeconds) {
    State s = State::make(7);
    Stand stand;
    World early = stand.at(3499, 50, kDuration);
    s.tick(early);
    EXPECT_TRUE(s.strikes.empty());
    EXPECT_EQ(s.wave, 0u);

    World first = stand.at(3500, 50, kDuration);
    s.tick(first);
    EXPECT_EQ(s.wave, 1u);
    EXPECT_EQ(s.next, 5540u);
    // Nobody on the deck: the wave holds only its one random meteor, after the 1671 ms warning.
    ASSERT_EQ(s.strikes.size(), 1u);
    EXPECT_EQ(s.strikes[0].n, 1u);
    EXPECT_EQ(s.strikes[0].t0, 3500u);
    EXPECT_EQ(s.strikes[0].hit, 3500u + 1671u);
    EXPECT_EQ(s.strikes[0].r, 3.4f);
    EXPECT_EQ(s.count, 1u);
}

TEST(MeteorStormWaves, TargetsStepThroughTheBodiesAndHeavyComesEverySeventh) {
    State s = State::make(11);
    Stand stand;
    stand.add({-10.0f, 0.0f, 0.0f});
    stand.add({0.0f, 0.0f, 10.0f});
    stand.add({10.0f, 0.0f, 0.0f});
    const int expected_target[] = {1, 2, 0, 1};
    for (std::uint32_t wave = 1; wave <= 7; ++wave) {
        // Ticking exactly at the scheduled time starts one wave per pass, and that wave's strikes
        // carry this clock as t0. The filter below relies on it, because strikes of earlier waves
        // may still be in the list.
        const std::uint64_t clock = s.next;
        World w = stand.at(clock, 50, kDuration);
        s.tick(w);
        ASSERT_EQ(s.wave, wave);
        std::vector<Strike> fresh;
        for (const Strike& st : s.strikes) {
            if (st.t0 == clock)
                fresh.push_back(st);
        }
        // heavy (every 7th) + targeted + three standing + random ones
        const std::size_t heavy = wave == 7 ? 1 : 0;
        // The last term grows by one for each full 16 s of show time. The first wave at 3500 gives
        // 3500 / 16000 + 1 = 1 random strike, so 0 + 1 + 3 + 1 = 5 in total.
        ASSERT_EQ(fresh.size(), heavy + 1 + 3 + (clock / 16000 + 1));
        // Order inside a wave matters here: the targeted strike is first unless a heavy one
        // precedes it, as in wave 7. The expected indices follow the wave number modulo the three
        // pawns: 1, 2, 0, then 1 again.
        if (wave <= 4) {
            const Vec3 target = stand.pawns[expected_target[wave - 1]].pos;
            EXPECT_EQ(fresh[0].at[0], target.x) << wave;
            EXPECT_EQ(fresh[0].at[1], target.z) << wave;
        }
        if (heavy) {
            EXPECT_EQ(fresh[0].r, 8.5f);
            EXPECT_EQ(fresh[0].hit, clock + 2600);
            EXPECT_EQ(s.banner(clock), "HEAVY IMPACT INCOMING \xc2\xb7 clear the big circle");
        }
        for (const Strike& st : fresh) {
            // Random strikes are held to the same bound as targeted ones, at most 29 from the
            // centre on either axis.
            EXPECT_LE(std::fabs(st.at[0]), 29.0f);
            EXPECT_LE(std::fabs(st.at[1]), 29.0f);
            EXPECT_GT(st.hit, st.t0);
        }
    }
    // Strike numbers continue across waves, so the newest strike in the list carries the running
    // count.
    EXPECT_EQ(s.count, s.strikes.empty() ? s.count : s.strikes.back().n);
}

TEST(MeteorStormImpacts, TearsTheCellsWhoseCentresLieWithinTheCore) {
    struct Case {
        const char* name;
        float x, z, r;
        std::vector<std::uint16_t> torn;
    };
    // Cell 13 is column 1, row 1: centre (-22.5, -22.5).
    for (const Case& c : {
             // Cells are numbered 12 to a row, so 1 and 25 are the neighbours of 13 along z, and
             // 12 and 14 those along x. The corner case lies 2.5 from the centre on both axes,
             // about 3.54 away and beyond the radius of 3.4. The heavy case takes the four side
             // neighbours but not the diagonal ones, so the core is narrower than the strike's own
             // radius.
             Case{"centre", -22.5f, -22.5f, 3.4f, {13}},
             Case{"corner", -25.0f, -25.0f, 3.4f, {}},
             Case{"heavy_on_centre", -22.5f, -22.5f, 8.5f, {1, 12, 13, 14, 25}},
         }) {
        State s = quiet();
        s.strikes.push_back(landing_at(c.x, c.z, 2000, c.r));
        Stand stand;
        World w = stand.at(2000, 50, kDuration);
        s.tick(w);
        std::vector<std::uint16_t> torn;
        for (const auto& [cell, at] : s.gone) {
            torn.push_back(cell);
            EXPECT_EQ(at, 2000u);
        }
        EXPECT_EQ(torn, c.torn) << c.name;
        // Blast and shock come first, in this order, and both sizes scale with the strike radius.
        // Further effects may follow them, hence a lower bound and not an exact count.
        ASSERT_GE(stand.cmds.fx.size(), 2u);
        EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::blast);
        EXPECT_EQ(stand.cmds.fx[0].size, 1.5f * c.r);
        EXPECT_EQ(stand.cmds.fx[1].kind, FxKind::shock);
        EXPECT_EQ(stand.cmds.fx[1].size, 1.8f * c.r);
    }
}

TEST(MeteorStormImpacts, ShieldThenMeteorAfterTheGrace) {
    struct Case {
        std::uint64_t second;
        bool out;
    };
    // The first hit lands at 1000. A second one 900 ms later still falls within the grace, and one
    // at 901 ms ends the run, so the limit itself belongs to the grace.
    for (const Case& c : {Case{1900, false}, Case{1901, true}}) {
        State s = quiet();
        Stand stand;
        stand.add({5.0f, 0.0f, 5.0f});
        s.strikes.push_back(landing_at(5.0f, 5.0f, 1000));
        World first = stand.at(1000, 50, kDuration);
        s.tick(first);
        // Exactly on the impact point: pushed along +x.
        ASSERT_EQ(stand.pushes(1).size(), 1u);
        EXPECT_EQ(stand.pushes(1)[0], (Vec3{11.0f, 8.0f, 0.0f}));
        EXPECT_EQ(stand.pawns[0].hint, "SHIELD DOWN / the next direct hit ends it");
        EXPECT_EQ(stand.cmds.fx.back().kind, FxKind::zap);
        EXPECT_EQ(stand.cmds.fx.back().pos, (Vec3{5.0f, 1.0f, 5.0f}));

        // Emptying the commands separates the two ticks; otherwise the push of the first hit would
        // still be there when the second is checked. In both cases the second direct hit gives no
        // push, whether or not it eliminates.
        stand.cmds = {};
        s.strikes.push_back(landing_at(5.0f, 5.0f, c.second));
        World second = stand.at(c.second, 50, kDuration);
        s.tick(second);
        EXPECT_EQ(stand.pawns[0].out != 0, c.out) << c.second;
        EXPECT_EQ(stand.eliminated(1), c.out ? "METEOR" : "") << c.second;
        EXPECT_TRUE(stand.pushes(1).empty());
    }
}

TEST(MeteorStormImpacts, BlastPushesOutwards) {
    State s = quiet();
    Stand stand;
    stand.add({1.4f * 3.4f, 0.0f, 0.0f});  // 1.4 r from the impact
    stand.add({0.0f, 3.6f, 0.0f});         // over the point, too high for a direct hit
    stand.add({0.0f, 0.0f, 1.5f * 3.4f});  // on the blast's edge: untouched
    // The three pawns share one impact. The outer limit at 1.5 r is exclusive, and straight above
    // the point there is no sideways direction, so that pawn gets the lift of 6.5 and zero along x
    // and z. A direct hit in the same spot falls back to +x instead.
    s.strikes.push_back(landing_at(0.0f, 0.0f, 3000));
    World w = stand.at(3000, 50, kDuration);
    s.tick(w);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_NEAR(stand.pushes(1)[0].x, 6.6f, 1e-4f);
    EXPECT_EQ(stand.pushes(1)[0].y, 6.5f);
    EXPECT_EQ(stand.pushes(1)[0].z, 0.0f);
    ASSERT_EQ(stand.pushes(2).size(), 1u);
    EXPECT_EQ(stand.pushes(2)[0], (Vec3{0.0f, 6.5f, 0.0f}));
    EXPECT_TRUE(stand.pushes(3).empty());
    // A blast push does not use up a shield; spent records direct hits alone.
    EXPECT_TRUE(s.spent.empty());
}

// The strike is dropped once the clock reaches hit + 400, so 1399 still lists it and 1400 does
// not.
TEST(MeteorStormImpacts, StrikesStayListedFourHundredMillisecondsAfterImpact) {
    State s = quiet();
    s.strikes.push_back(landing_at(0.0f, 0.0f, 1000));
    Stand stand;
    for (std::uint64_t t : {1000u, 1350u, 1399u}) {
        World w = stand.at(t, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.strikes.size(), 1u) << t;
    }
    World w = stand.at(1400, 1, kDuration);
    s.tick(w);
    EXPECT_TRUE(s.strikes.empty());
}

TEST(MeteorStormImpacts, LastOneStandingFinishesWithTheBonus) {
    State s = quiet();
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    stand.add({20.0f, 0.0f, 20.0f});
    // Pawn 1's shield is marked as spent at time 0, long before the grace could matter at 40000,
    // so this one hit eliminates it. Pawn 2 is then alone and must be finished in the same tick,
    // with 330 points and first place.
    s.spent.emplace_back(1, 0);
    s.strikes.push_back(landing_at(0.0f, 0.0f, 40000));
    World w = stand.at(40000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.eliminated(1), "METEOR");
    EXPECT_EQ(stand.pawns[1].out, 1);
    EXPECT_EQ(stand.pawns[1].score, 60 + 170 + 100);
    EXPECT_EQ(stand.pawns[1].place, 1u);
}

TEST(MeteorStormBanner, CountsPendingMeteors) {
    State s = quiet();
    EXPECT_EQ(s.banner(0), "Watch the sky");
    s.strikes.push_back(landing_at(0.0f, 0.0f, 2000));
    s.strikes.push_back(landing_at(5.0f, 0.0f, 2100));
    // No tick runs in this case, so both strikes stay in the list throughout. The count must
    // therefore compare hit with the clock: at 2000 the first one has landed and no longer counts.
    EXPECT_EQ(s.banner(1500), "2 inbound \xc2\xb7 stay out of the red");
    EXPECT_EQ(s.banner(2000), "1 inbound \xc2\xb7 stay out of the red");
    EXPECT_EQ(s.banner(2100), "Watch the sky");
}

TEST(MeteorStormHint, RunsFromTheThreatOrToTheNearestCentralCell) {
    State s = quiet();
    Pawn p;
    p.pos = {1.0f, 0.0f, 0.0f};
    s.strikes.push_back(landing_at(0.0f, 0.0f, 2000));
    // The threat is at the origin and the player 1 to its +x side, so the goal lies 8 further
    // along the same direction: 1 + 8 = 9.
    EXPECT_EQ(s.hint(1500, p, {}).goal, (Vec3{9.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(s.hint(1500, p, {}).jump);
    // After the impact: the cheapest alive cell, here the one under the player.
    EXPECT_EQ(s.hint(2000, p, {}).goal, cell_center(66));
    // With every cell torn there is no candidate left, and the hint must come back without a goal.
    for (std::uint16_t k = 0; k < kCells; ++k)
        s.gone.emplace_back(k, 100);
    EXPECT_FALSE(s.hint(2000, p, {}).goal);
}

TEST(MeteorStormScene, TornTileFallsAndFades) {
    State s = quiet();
    s.gone.emplace_back(13, 1000);
    const auto at = [&](std::uint64_t t) {
        Scene scene;
        s.scene(t, std::nullopt, scene);
        return scene;
    };
    const Scene start = at(1000);
    const Prop* tile = find(start, 0x10000 + 13);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->solid);
    // The torn tile stops being solid at once and is drawn for 700 ms. At 500 ms the elapsed share
    // is 5/7, which leaves an alpha of 2/7 and a height of -0.2 - 14 × (5/7)², about -7.343. At
    // 700 ms it is gone.
    EXPECT_FLOAT_EQ(tile->center.y, -0.2f);
    EXPECT_EQ(tile->color, 0xff2d43u);
    const Scene mid = at(1500);
    tile = find(mid, 0x10000 + 13);
    ASSERT_NE(tile, nullptr);
    EXPECT_NEAR(tile->center.y, -7.3429f, 1e-3f);
    EXPECT_NEAR(tile->alpha, 2.0f / 7.0f, 1e-6f);
    EXPECT_EQ(find(at(1700), 0x10000 + 13), nullptr);
    // The other cells stand solid with their tops at the deck plane.
    const Prop* other = find(start, 0x10000 + 14);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->solid);
    EXPECT_FLOAT_EQ(other->center.y + other->half.y, 0.0f);
    // A tile that has just been torn still counts as drawn, and without strikes nothing is added
    // to the cells.
    EXPECT_EQ(start.props.size(), kCells);
}

TEST(MeteorStormScene, PendingMeteorHeatsItsTileAndFalls) {
    State s = quiet();
    s.strikes.push_back(Strike{70001, {-22.5f, -22.5f}, 1000, 3000, 3.4f});
    Scene scene;
    s.scene(2000, std::nullopt, scene);
    const Prop* hot = find(scene, 0x10000 + 13);
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ(hot->color, 0xff2d43u);
    EXPECT_FLOAT_EQ(hot->emissive, 1.05f);
    // Prop ids give each part of a meteor a block of 65536, so the strike number is reduced to
    // 4465. Unreduced, 0x20000 + 70001 would fall into the block of the rocks.
    const std::uint32_t j = 70001 % 65536;
    const Prop* disc = find(scene, 0x20000 + j);
    ASSERT_NE(disc, nullptr);
    // At 2000 half of the time from 1000 to 3000 has passed, and the disc's fill shows that share.
    EXPECT_FLOAT_EQ(disc->fill, 0.5f);
    const Prop* rock = find(scene, 0x30000 + j);
    ASSERT_NE(rock, nullptr);
    const float h = 0.85f * 35.0f;
    EXPECT_FLOAT_EQ(rock->center.y, h + 0.3f * 3.4f);
    EXPECT_EQ(rock->shape, shape::orb);
    const Prop* trail = find(scene, 0x40000 + j);
    ASSERT_NE(trail, nullptr);
    EXPECT_FLOAT_EQ(trail->to.y, rock->center.y + 9.0f);
    // Before its scheduling and from its impact on, nothing of the meteor is drawn.
    for (std::uint64_t t : {999u, 3000u}) {
        Scene other;
        s.scene(t, std::nullopt, other);
        EXPECT_EQ(other.props.size(), kCells) << t;
    }
}

TEST(MeteorStormState, SavesInKeyOrderAndRestores) {
    // Keys are written alphabetically. The list of spent shields is absent even where other empty
    // lists are written, so it does not survive a save.
    State s = State::make(7);
    EXPECT_EQ(json::write(s).value().dump(),
              R"({"count":0,"gone":[],"next":3500,"seed":7,"strikes":[],"wave":0})");
    s.strikes.push_back(Strike{3, {1.5f, -2.0f}, 10, 20, 3.4f});
    s.gone.emplace_back(5, 9);
    const std::string saved = json::write(s).value().dump();
    // The radius is a float widened to double, which is why 3.4 appears with its long tail. A
    // string comparison is sensitive to that.
    EXPECT_EQ(saved,
              R"({"count":0,"gone":[[5,9]],"next":3500,"seed":7,)"
              R"("strikes":[{"at":[1.5,-2.0],"hit":20,"n":3,"r":3.4000000953674316,"t0":10}],)"
              R"("wave":0})");
    const auto mode = games::registry().restore(Kind::MeteorStorm, std::string_view(saved));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->save().dump(), saved);
    // A strike in array form reads too; a missing key does not.
    EXPECT_NE(games::registry().restore(
                  Kind::MeteorStorm,
                  std::string_view(R"({"seed":1,"strikes":[[1,[0,0],0,5,3.4]],"gone":[],)"
                                   R"("next":0,"wave":0,"count":1})")),
              nullptr);
    // This strike has no r, and the whole restore fails instead of filling in a default.
    EXPECT_EQ(games::registry().restore(
                  Kind::MeteorStorm,
                  std::string_view(R"({"seed":1,"strikes":[{"n":1,"at":[0,0],"t0":0,"hit":5}],)"
                                   R"("gone":[],"next":0,"wave":0,"count":1})")),
              nullptr);
}

TEST(MeteorStormState, TimesNearTheEndOfTheClockStaySafe) {
    const std::string hostile =
        R"({"seed":1,"strikes":[{"n":4294967295,"at":[1e30,-1e30],"t0":18446744073709551615,)"
        R"("hit":18446744073709551615,"r":3.4},{"n":2,"at":[0,0],"t0":0,)"
        R"("hit":18446744073709551615,"r":8.5}],"gone":[[7,18446744073709551615],[9999,0]],)"
        R"("next":18446744073709551615,"wave":4294967295,"count":4294967295})";
    const auto mode = games::registry().restore(Kind::MeteorStorm, std::string_view(hostile));
    ASSERT_NE(mode, nullptr);
    // The clock values include both ends of the unsigned range, where a difference or sum of times
    // could wrap. Every alpha and emissive must still be finite, even with a strike far off the
    // deck and a torn cell number of 9999.
    for (std::uint64_t t : {std::uint64_t{0}, kNever - 1, kNever}) {
        Scene scene;
        mode->d_scene(t, std::nullopt, scene);
        for (const Prop& p : scene.props)
            EXPECT_TRUE(std::isfinite(p.alpha) && std::isfinite(p.emissive)) << p.id;
        (void)mode->d_banner(t);
    }
    // The running show keeps going: nothing is removed that would need hit + 400.
    auto running = mode->boxed();
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    World w = stand.at(kDuration - 50, 50, kDuration);
    running->d_tick(w);
    // Adding 400 to the largest hit would wrap to 399, which is below this clock and would drop
    // both strikes at once.
    EXPECT_EQ(state_of<State>(*running)->strikes.size(), 2u);
}

}  // namespace
}  // namespace kovali_gameplay::show::meteor_storm
