/*
 * Exercises the bombing game: when bombs fall, whom they kill or push, how salvos choose lanes,
 * how the deck falls away and what is drawn. Most tests take a State that starts no salvo of its
 * own, give it runs built by hand and either tick it against pawns in a Stand or draw it at chosen
 * clocks. The salvo tests instead try seeds until the wanted pattern comes up. The last test plays
 * the whole game in the simulator. Lanes are 6 m wide, and lane i is centred at 6i - 27.
 */
#include "kovali/gameplay/show/airstrike.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/floor_piece.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::airstrike {
namespace {

using testing::Stand;
using Bombing = airstrike::Run;  // gtest's Test::Run hides the plain name in test bodies

constexpr std::uint64_t kDuration = 75000;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

State quiet(std::vector<Bombing> runs = {}) {
    State s = State::make(3);
    // With the next salvo put off to the end of time, ticks and scenes see just the runs a test
    // supplies.
    s.next = kNever;
    s.runs = std::move(runs);
    return s;
}

// A column run on lane 5 (x = 3) flown towards +z at 30 m/s: bomb i falls at 1100 + 200 i.
Bombing column(std::uint8_t lane = 5, bool rev = false) {
    return Bombing{1, true, lane, rev, 0, 1000, 30.0f};
}

using testing::find;

TEST(AirstrikeRuns, BombTimesAndCrossing) {
    const Bombing r = column();
    // The run enters the 60 m deck at 1000 ms and reaches the first cell's centre 3 m later, which
    // takes 100 ms at 30 m/s. The full crossing takes 2000 ms.
    EXPECT_EQ(r.bomb_time(0), 1100u);
    EXPECT_EQ(r.bomb_time(9), 2900u);
    EXPECT_EQ(r.crossed(), 3000u);
    EXPECT_EQ(r.bomber(1000), -30.0f);
    EXPECT_EQ(r.bomber(2000), 0.0f);
}

TEST(AirstrikeBombs, EachBombFallsExactlyOnceWhateverTheSteps) {
    // Bombs are 200 ms apart, so these patterns put their times on step ends, inside steps and,
    // with 250 ms steps, sometimes two in one step.
    const std::vector<std::vector<std::uint64_t>> steps = {
        {50}, {250, 7, 133}, {1, 249}, {16, 17, 33}, {200}, {99, 101, 250, 3}};
    for (const auto& pattern : steps) {
        State s = quiet({column()});
        Stand stand;
        // One pawn beside each cell, in the knock band: every bomb pushes exactly one of them.
        for (int i = 0; i < 10; ++i)
            stand.add({3.0f + 2.5f, 0.0f, 6.0f * static_cast<float>(i) - 27.0f});
        std::uint64_t clock = 0;
        // The clock goes on to 4000, past the crossing at 3000, so that the finished run is also
        // seen to leave the list.
        for (std::size_t k = 0; clock < 4000; ++k) {
            const std::uint64_t dt = pattern[k % pattern.size()];
            clock += dt;
            World w = stand.at(clock, dt, kDuration);
            s.tick(w);
        }
        for (std::uint32_t id = 1; id <= 10; ++id)
            EXPECT_EQ(stand.pushes(id).size(), 1u) << "pawn " << id << " step " << pattern[0];
        EXPECT_TRUE(s.runs.empty());
    }
}

struct CatchCase {
    float e;  // off the lane centre
    float y;
    std::string_view reason;
    bool pushed;
};

TEST(AirstrikeBombs, KilledKnockedOrMissed) {
    // The cases sit close to each bound: killed below 1.9 m from the lane's centre, pushed from
    // there to about 3.2 m and missed beyond that. A height of exactly 4.5 m is still fatal.
    const CatchCase cases[] = {
        {0.0f, 0.0f, "AIRSTRIKE", false}, {1.89f, 0.0f, "AIRSTRIKE", false},
        {1.9f, 0.0f, "", true},           {-3.19f, 0.0f, "", true},
        {3.21f, 0.0f, "", false},         {0.0f, 4.5f, "AIRSTRIKE", false},
        {0.0f, 4.51f, "", false},
    };
    for (const CatchCase& c : cases) {
        SCOPED_TRACE(c.e);
        State s = quiet({column()});
        Stand stand;
        stand.add({3.0f + c.e, c.y, -27.0f});
        // The step ends exactly on bomb 0's time, so the end of a step has to count as part of it.
        World w = stand.at(1100, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.eliminated(1), c.reason);
        const auto pushes = stand.pushes(1);
        ASSERT_EQ(pushes.size(), c.pushed ? 1u : 0u);
        if (c.pushed) {
            // The push points away from the lane's centre, so its sign follows e, and it also
            // lifts the pawn.
            EXPECT_EQ(pushes[0], (Vec3{c.e < 0.0f ? -14.0f : 14.0f, 7.0f, 0.0f}));
        }
    }
}

TEST(AirstrikeBombs, ReversedRunStartsAtTheFarSide) {
    State s = quiet({column(5, true)});
    Stand stand;
    stand.add({3.0f, 0.0f, 27.0f});   // first cell of a run flown towards -z
    stand.add({3.0f, 0.0f, -27.0f});  // its last
    // By 1100 ms just the first bomb has fallen, so the pawn at the other end must still be in
    // play.
    World w = stand.at(1100, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.eliminated(1), "AIRSTRIKE");
    EXPECT_EQ(stand.eliminated(2), "");
}

// The first seed from 1 whose first salvo at `clock`, aimed at `at`, plays `pattern`.
State salvo_of(std::uint8_t pattern, std::uint64_t clock, Vec3 at, Stand& stand) {
    stand.add(at);
    for (std::uint64_t seed = 1; seed < 5000; ++seed) {
        State s = State::make(seed);
        s.wave = 3;  // w = 4: the target is the only body
        // Every seed gets its own copy of the stand, so a salvo that played another pattern leaves
        // nothing behind for the next try.
        Stand copy = stand;
        World w = copy.at(clock, 50, kDuration);
        s.salvo(w);
        if (s.kind == pattern)
            return s;
    }
    // ADD_FAILURE records the failure but does not stop the test, so the caller goes on with an
    // empty state.
    ADD_FAILURE() << "no seed plays pattern " << int(pattern);
    return {};
}

// Keeps the order in which the salvo stored its runs, so comparisons check that order too.
std::vector<std::uint8_t> lanes(const State& s) {
    std::vector<std::uint8_t> out;
    for (const Bombing& r : s.runs)
        out.push_back(r.lane);
    return out;
}

TEST(AirstrikeSalvos, WideRunsStayInsideTheLanes) {
    // The three lanes are centred on the target's lane and moved inwards at an edge: x = -3 lies
    // in lane 4 and gives 3, 4, 5, while -29 lies in lane 0 and gives 0, 1, 2. Each target has
    // equal x and z, so the result is the same for column and row runs.
    struct Case {
        std::uint64_t clock;
        Vec3 at;
        std::vector<std::uint8_t> lanes;
    } cases[] = {
        {31000, {-29.0f, 0.0f, -29.0f}, {1, 2, 3}},  // aimed below lo = 1
        {31000, {28.0f, 0.0f, 28.0f}, {6, 7, 8}},    // aimed at hi = 8
        {20000, {-29.0f, 0.0f, -29.0f}, {0, 1, 2}}, {20000, {29.0f, 0.0f, 29.0f}, {7, 8, 9}},
        {31000, {-3.0f, 0.0f, -3.0f}, {3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        Stand stand;
        const State s = salvo_of(2, c.clock, c.at, stand);
        EXPECT_EQ(lanes(s), c.lanes);
    }
}

TEST(AirstrikeSalvos, CarpetLeavesOneLaneDarkAndLightsTheFarthestFirst) {
    Stand stand;
    const State s = salvo_of(5, 31000, {0.5f, 0.0f, 0.5f}, stand);
    ASSERT_EQ(s.runs.size(), 7u);  // lanes 1..8 but one
    std::set<std::uint8_t> lit;
    for (const Bombing& r : s.runs)
        lit.insert(r.lane);
    // 0 can stand for "none found" because lane 0 is already closed at this clock.
    std::uint8_t dark = 0;
    for (std::uint8_t b = 1; b <= 8; ++b) {
        if (!lit.contains(b))
            dark = b;
    }
    ASSERT_NE(dark, 0);
    const std::uint8_t l = 5;  // the lane of 0.5 m
    const int d = std::abs(int(dark) - int(l));
    // The dark lane lies two to four lanes from the target's lane, so with the target in lane 5 it
    // can be 1, 2, 3, 7 or 8.
    EXPECT_TRUE(2 <= d && d <= 4) << int(dark);
    const auto first =
        std::min_element(s.runs.begin(), s.runs.end(),
                         [](const Bombing& a, const Bombing& b) { return a.t0 < b.t0; });
    // This is the distance from the dark lane to the farther edge: with lane 3 dark it is max(2,
    // 5) = 5, so lane 8 lights up first.
    const int m = std::max(int(dark) - 1, 8 - int(dark));
    EXPECT_EQ(std::abs(int(first->lane) - int(dark)), m);
    EXPECT_EQ(first->t0, 31000u);
    EXPECT_EQ(s.next, 31000u + 3021u + 1500u);  // V = 31/75: I = trunc(3021.33)
}

TEST(AirstrikeSalvos, StrikeAddsASecondRunFromTheThirdSalvoAndDedups) {
    Stand stand;
    stand.add({0.5f, 0.0f, 0.5f});
    for (std::uint64_t seed = 1; seed < 200; ++seed) {
        State first = State::make(seed);
        Stand a = stand;
        World wa = a.at(2200, 50, kDuration);
        first.salvo(wa);
        // Pattern 0 is the strike; seeds that open with another pattern are passed over.
        if (first.kind != 0)
            continue;
        ASSERT_EQ(first.runs.size(), 1u);
        const Bombing run = first.runs[0];

        // The same salvo against a run on that lane arriving 1599 ms later adds nothing.
        for (const auto& [gap, added] : {std::pair{1599ull, false}, {1600ull, true}}) {
            // The same seed repeats the same draws, so this salvo plans the run just recorded and
            // the run already in the list is the one difference. A gap of exactly 1600 ms is
            // enough for both to stay.
            State again = State::make(seed);
            again.runs.push_back(Bombing{99, run.col, run.lane, false, 0, run.go + gap, 30.0f});
            Stand b = stand;
            World wb = b.at(2200, 50, kDuration);
            again.salvo(wb);
            EXPECT_EQ(again.runs.size(), added ? 2u : 1u) << gap;
        }
        return;
    }
    FAIL() << "no early strike";
}

TEST(AirstrikeSalvos, NobodyPresentAimsAtDrawnPoint) {
    State a = State::make(77);
    State b = State::make(77);
    Stand none;
    World wa = none.at(2200, 50, kDuration);
    a.salvo(wa);
    World wb = none.at(2200, 50, kDuration);
    b.salvo(wb);
    // With no pawn to aim at, the target comes from the state's own draws, so equal seeds must end
    // in equal states.
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.runs.empty());
}

TEST(AirstrikeDeck, RingsBlinkThenFallThenGo) {
    // The outer ring turns red 4.5 s before it falls. From 36000 it is still drawn but no longer
    // solid, and from 36900 it is gone.
    const testing::PieceLook cases[] = {
        {31499, true, true, 0x19d3ff},  {31500, true, true, 0xff2d43},
        {35999, true, true, 0xff2d43},  {36000, true, false, 0xff2d43},
        {36899, true, false, 0xff2d43}, {36900, false, false, 0},
    };
    for (const testing::PieceLook& c : cases) {
        SCOPED_TRACE(c.t);
        Scene scene;
        quiet().scene(c.t, std::nullopt, scene);
        ASSERT_TRUE(scene.props[0].solid);  // the core never falls
        testing::expect_looks(find(scene, 0x20000), c);
        EXPECT_EQ(find(scene, 0x20004)->solid, true);  // the middle ring holds until 56 s
    }
    Scene late;
    quiet().scene(56000, std::nullopt, late);
    EXPECT_FALSE(find(late, 0x20007)->solid);
}

TEST(AirstrikeDeck, NoBurstOverAFallenRing) {
    // Lane 0 lies on the outer ring, lane 5 on the core; bomb 0 of both falls at 40100.
    Bombing outer{1, true, 0, false, 38000, 40000, 30.0f};
    Bombing inner{2, true, 5, false, 38000, 40000, 30.0f};
    Scene scene;
    quiet({outer, inner}).scene(40100, std::nullopt, scene);
    // Burst ids take sixteen numbers per run: the run's number × 16 plus the bomb's index. Both
    // cells lie on the outer ring, which fell at 36000.
    EXPECT_EQ(find(scene, 0xF0000 + 16), nullptr);  // bomb 0 of run 1 at (-27, -27)
    EXPECT_EQ(find(scene, 0xF0000 + 32), nullptr);  // bomb 0 of run 2 at (3, -27): off the deck
    Scene mid;
    // Bomb 5 falls 5 × 200 ms after bomb 0, on a cell that still stands. Its burst begins at that
    // moment, hence a fill of 0.
    quiet({outer, inner}).scene(40100 + 1000, std::nullopt, mid);
    const Prop* burst = find(mid, 0xF0000 + 32 + 5);  // bomb 5 of run 2 at (3, 3)
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->fill, 0.0f);
}

TEST(AirstrikeScene, WarningLaneStripAndMarkers) {
    const Bombing r{7, false, 2, true, 1000, 3000, 40.0f};  // row at z = -15 flown towards -x
    Scene start;
    quiet({r}).scene(1000, std::nullopt, start);
    const Prop* strip = find(start, 0xB0000 + 7);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->half.x, 0.05f);  // p = 0: an empty strip
    // A reversed run starts from the positive side, so the empty strip sits at x = 30; lane 2 is
    // at 6 × 2 - 27 = -15.
    EXPECT_EQ(strip->center, (Vec3{30.0f, 0.09f, -15.0f}));
    const Prop* mark = find(start, 0xC0000 + 28);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->yaw, -kPi / 2.0f);
    EXPECT_EQ(mark->center.x, 26.0f);
    EXPECT_EQ(find(start, 0xD0000 + 7), nullptr);  // 80 m out: not yet drawn
    Scene before;
    // One millisecond before t0 nothing of the run is drawn.
    quiet({r}).scene(999, std::nullopt, before);
    EXPECT_EQ(before.props.size(), 9u);  // the deck only
}

TEST(AirstrikeBanner, PerimeterThenPatterns) {
    State s = quiet({column()});
    s.kind = 5;
    EXPECT_EQ(s.banner(500), "CARPET \xc2\xb7 one lane stays dark");
    EXPECT_EQ(s.banner(3000), "Watch the lanes");
    // This notice replaces the pattern's text for as long as the outer ring blinks, from 31500 up
    // to but not including 36000.
    EXPECT_EQ(s.banner(31500), "PERIMETER COLLAPSING \xc2\xb7 move inside");
    EXPECT_EQ(s.banner(35999), "PERIMETER COLLAPSING \xc2\xb7 move inside");
    EXPECT_EQ(s.banner(36000), "Watch the lanes");
}

TEST(AirstrikeGuide, AvoidsTheCellAboutToBeBombed) {
    // The pawn stands on cell (j 5, i 5); its bomb falls in 200 ms.
    Bombing r = column();
    State s = quiet({r});
    Pawn p;
    p.id = 5;  // notices runs at once: 7 × 5 mod 5 = 0
    p.pos = {3.0f, 0.0f, 3.0f};
    const Guide g = s.hint(1900, p, {});
    ASSERT_TRUE(g.goal);
    // The run bombs the whole column, so a goal that changed just z would stay in its path.
    EXPECT_NE(g.goal->x, 3.0f);
    EXPECT_FALSE(g.jump);
}

TEST(AirstrikeSaved, HostileTimesAndSpeedsDrawWithoutFault) {
    for (std::string_view v : {"0", "-1", "1e30", "0.0001"}) {
        std::string text =
            R"({"seed":1,"next":0,"wave":0,"count":1,"kind":200,"runs":[{"n":4294967295,"col":true,"lane":255,"rev":true,"t0":18446744073709551610,"go":18446744073709551614,"v":)";
        text += v;
        text += "}]}";
        const auto mode = games::registry().restore(Kind::Airstrike, std::string_view(text));
        ASSERT_NE(mode, nullptr) << v;
        // The clocks are the start of time, a moment between t0 and go, and one past go. With both
        // times so close to the 64-bit limit, adding to them could wrap. Lane 255 and kind 200 lie
        // outside the normal ranges as well.
        for (std::uint64_t t : {std::uint64_t{0}, kNever - 4, kNever}) {
            Scene scene;
            mode->d_scene(t, std::nullopt, scene);
            EXPECT_FALSE(mode->d_banner(t).empty());
        }
    }
}

TEST(AirstrikeSim, FallenRingDropsThePlayer) {
    // The automatic play stops 100 ms before the outer ring falls, and player 1 must still be in
    // play for the rest to mean anything.
    sim::Sim sim(Kind::Airstrike, 3, 2);
    while (sim.t < 35900)
        sim.step([](std::uint32_t) { return sim::Steer::Auto(); });
    ASSERT_TRUE(sim.pawn(1).out == 0) << "pick a seed that keeps player 1 in play";
    // z = 27 is on the outer ring. Hold keeps the player there, since automatic steering could
    // walk inwards before the ring goes; by 37500 the fall has lasted about 1.5 s.
    sim.body(1).pos = {0.0f, 0.0f, 27.0f};
    while (sim.t < 37500)
        sim.step(
            [](std::uint32_t id) { return id == 1 ? sim::Steer::Hold() : sim::Steer::Auto(); });
    EXPECT_LT(sim.body(1).pos.y, -5.0f);
}

}  // namespace
}  // namespace kovali_gameplay::show::airstrike
