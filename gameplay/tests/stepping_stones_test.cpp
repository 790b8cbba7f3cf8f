/*
 * Checks a crossing show whose pillars sink in timed waves. The schedule tests ask sunk and holds
 * directly, as functions of seed, pillar and time; the tick, fall and scene tests set up a State
 * by hand and read back the stand or the drawn props. The State's who map links them: it counts a
 * player's finished crossings, and so decides the destination, the place to return to after a fall
 * and the beacon a viewer sees. The last tests check saving and play whole shows in the simulator.
 */
#include "kovali/gameplay/show/stepping_stones.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/copied_show.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::stepping_stones {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 100000;

using testing::find;

// Draws into a new scene on each call, so props from an earlier time cannot linger. Without a
// viewer it gives the view that belongs to no player.
Scene drawn(const State& s, std::uint64_t t, std::optional<std::uint32_t> viewer = {}) {
    Scene scene;
    s.scene(t, viewer, scene);
    return scene;
}

TEST(SteppingStonesSchedule, EveryPillarStandsInTheCalmOfEachCycle) {
    for (std::uint64_t seed : {0ull, 1ull, 0x5eedull}) {
        const State s = State::make(seed);
        // Thirteen cycles of 8000 ms reach 104000 ms, past the 100000 ms of the show. The offsets
        // stay within the first 1500 ms of a cycle, the calm before the wave starts.
        for (std::uint64_t cyc = 0; cyc < 13; ++cyc) {
            for (std::uint64_t s_in : {0ull, 700ull, 1499ull}) {
                const std::uint64_t t = cyc * 8000 + s_in;
                const Scene scene = drawn(s, t);
                for (std::size_t i = 0; i < kPillars; ++i) {
                    EXPECT_FALSE(sunk(seed, i, t)) << seed << " " << t << " " << i;
                    // Prop ids are a base plus an index: 0x30000 for pillars and 0x40000 for the
                    // marks of rising ones. The platforms are 0x10000 and 0x10001, and the beacon
                    // is 0x20000.
                    const Prop* p = find(scene, 0x30000 + static_cast<std::uint32_t>(i));
                    ASSERT_NE(p, nullptr);
                    EXPECT_TRUE(p->solid) << t << " " << i;
                    // A standing pillar has its centre at -6; a sinking one is drawn lower.
                    EXPECT_EQ(p->center.y, -6.0f);
                }
                EXPECT_EQ(s.banner(t), "New wave forming. Leader 0/3");
            }
        }
    }
}

// A seed whose seeded fraction for the salt lies below one half (or not).
std::uint64_t seed_where(std::uint64_t salt, bool below_half) {
    // Returns the smallest match, so a test gets the same seed on each run. There is no upper
    // bound: the loop relies on about half of all seeds fitting.
    for (std::uint64_t seed = 0;; ++seed) {
        if ((kit::unit(seed, salt) < 0.5f) == below_half)
            return seed;
    }
}

TEST(SteppingStonesSchedule, FirstCycleSweepsTheColumnsInTheSeededDirection) {
    // Cycle 0: sweep 5200 ms, band 0.34; column c has phase 0.25 c whatever its row.
    struct Case {
        bool forward;
        std::uint64_t t;
        bool column0_down;
    };
    // The limits follow from the 1500 ms calm: forward, 1500 + 0.66 × 5200 = 4932; backward, 1500
    // + 0.34 × 5200 = 3268. The times 3200 and 3300 lie on either side of the latter.
    for (const Case& c : {
             Case{true, 2000, false},  // forward: column 0 waits for D > 0.66 (s > 4932)
             Case{true, 4900, false},
             Case{true, 5500, true},
             Case{false, 1600, true},  // backward: column 0 is down at once, until D 0.34
             Case{false, 3200, true},
             Case{false, 3300, false},
             Case{false, 5500, false},
         }) {
        // Salt 2 draws the direction of cycle 0, and a value below one half means forward.
        const std::uint64_t seed = seed_where(2, c.forward);
        EXPECT_EQ(sunk(seed, 0, c.t), c.column0_down) << c.forward << " " << c.t;
        // Pillars are numbered row by row, five to a row, so i % 5 is the pillar in the first row
        // of the same column.
        for (std::size_t i = 0; i < kPillars; ++i)
            EXPECT_EQ(sunk(seed, i, c.t), sunk(seed, i % 5, c.t)) << c.t << " " << i;
    }
}

TEST(SteppingStonesSchedule, TwoWavesFromForty) {
    // Cycle 5 with the first wave sweeping the columns and the second a checkerboard, both
    // forward: sweep 3200 ms, band 0.3.
    std::uint64_t seed = 0;
    const auto pattern = [](std::uint64_t sd, std::uint64_t b) {
        // Scales the fraction to a pattern number from 0 to 5. The min keeps a fraction that
        // rounds up to 1 from giving 6.
        return std::min<std::uint64_t>(5, static_cast<std::uint64_t>(6.0f * kit::unit(sd, b + 1)));
    };
    for (;; ++seed) {
        // Adds a shift of 1 to 5 and wraps at 6, so the result differs from pattern(seed, 38). For
        // example, pattern 2 with a draw of 0 gives 2 + 0 + 1 = 3, the checkerboard.
        const std::uint64_t second =
            (pattern(seed, 38) +
             std::min<std::uint64_t>(4, static_cast<std::uint64_t>(5.0f * kit::unit(seed, 41))) +
             1) %
            6;
        // Salts 36 and 37 set the first wave, 39 to 41 the second. If the draws are even, about
        // one seed in 144 fits, so the search is short.
        if (pattern(seed, 35) == 0 && kit::unit(seed, 37) < 0.5f && second == 3 &&
            kit::unit(seed, 40) < 0.5f) {
            break;
        }
    }
    struct Case {
        std::uint64_t s;
        bool pillar0;  // column 0, checker phase 0: down for s in (3740, 4700) and (6940, 7900)
        bool pillar1;  // column 1, checker phase 0.5: first wave (3180, 4140), second (2620,
                       // 3580) and (5820, 6780)
    };
    // Pillar 1 tells the waves apart: at 3000 and 6000 only the second has it down, at 4000 only
    // the first. At 5000 both pillars stand between passes.
    for (const Case& c : {Case{3000, false, true}, Case{4000, true, true}, Case{5000, false, false},
                          Case{6000, false, true}, Case{7500, true, false}}) {
        EXPECT_EQ(sunk(seed, 0, 40000 + c.s), c.pillar0) << c.s;
        EXPECT_EQ(sunk(seed, 1, 40000 + c.s), c.pillar1) << c.s;
    }
    // Until 40 s a single wave decides: the same pillar in cycle 4 never follows a second one.
    EXPECT_EQ(State::make(seed).banner(45000), "Two waves crossing. Read both. Leader 0/3");
    // The last millisecond of cycle 4, which still has one wave.
    EXPECT_EQ(State::make(seed).banner(39999), "A blinking stone is about to drop. Leader 0/3");
}

TEST(SteppingStonesSchedule, HoldsChecksFiveMoments) {
    const std::uint64_t seed = seed_where(2, true);
    // Column 0 goes down at s 4933 in cycle 0 (forward).
    EXPECT_TRUE(holds(seed, 0, 1500, 4900));
    EXPECT_FALSE(holds(seed, 0, 1500, 5000));
    // Looking at both ends alone would miss this. The pillar is down from 4933 to 6699, which
    // takes in the middle of the interval at 5600.
    EXPECT_FALSE(holds(seed, 0, 4000, 7200));  // down in the middle, up at both ends
    // An interval of no length is allowed and asks about that one moment, here in the calm of
    // cycle 1.
    EXPECT_TRUE(holds(seed, 0, 8000, 8000));
}

TEST(SteppingStonesTick, ArrivalCountsOnlyOnceSettled) {
    struct Case {
        Vec3 pos;
        Vec3 vel;
        bool arrives;
    };
    // In turn: still rising, too high above the platform, short of its edge, on the platform the
    // player set out from, and settled. The last falls at 0.9 m/s, so slight downward speed is
    // tolerated.
    for (const Case& c :
         {Case{{0.0f, 0.0f, -23.5f}, {0.0f, 2.0f, 0.0f}, false},
          Case{{0.0f, 0.6f, -23.5f}, {}, false}, Case{{0.0f, 0.0f, -23.1f}, {}, false},
          Case{{0.0f, 0.0f, 23.5f}, {}, false},
          Case{{0.0f, 0.0f, -23.5f}, {0.0f, -0.9f, 0.0f}, true}}) {
        State s = State::make(1);
        Stand stand;
        stand.add(c.pos, c.vel);
        World w = stand.at(20000, 50, kDuration);
        // start must come before tick, as it enters the player in who with 0 crossings, which the
        // lookup below relies on.
        s.start(w);
        s.tick(w);
        EXPECT_EQ(s.who.at(1), c.arrives ? 1 : 0) << c.pos.y << " " << c.pos.z;
        EXPECT_EQ(!stand.cmds.fx.empty(), c.arrives);
        if (c.arrives) {
            EXPECT_EQ(stand.pawns[0].step, 1u);
            EXPECT_EQ(stand.pawns[0].hint,
                      "Crossing 2/3 \xc2\xb7 south platform \xc2\xb7 blink means it drops");
            EXPECT_EQ(stand.cmds.fx[0].pos, (Vec3{0.0f, 1.0f, -23.5f}));
        }
    }
}

TEST(SteppingStonesTick, ThirdCrossingPlacesByArrival) {
    struct Case {
        int before;  // pawns already finished
        std::int64_t score;
    };
    for (const Case& c : {Case{0, 450}, Case{1, 390}, Case{3, 320}, Case{5, 300}}) {
        State s = State::make(1);
        Stand stand;
        // Finished pawns go in before the runner, so the runner is the last pawn and its place
        // follows from how many are already out.
        for (int k = 0; k < c.before; ++k)
            stand.add({0.0f, 0.0f, 40.0f}).out = 1;
        Pawn& runner = stand.add({3.0f, 0.0f, -24.0f});
        const std::uint32_t id = runner.id;
        // Two crossings done, so the third leads to the platform at negative z, where the runner
        // already stands. One tick then finishes it.
        s.who[id] = 2;
        World w = stand.at(50000, 50, kDuration);
        s.tick(w);
        const Pawn& p = stand.pawns.back();
        EXPECT_EQ(p.score, c.score) << c.before;
        EXPECT_EQ(p.out, 1);
        EXPECT_EQ(p.step, 3u);
        EXPECT_EQ(p.target, 3u);
        EXPECT_EQ(p.hint, "Across");
        EXPECT_EQ(s.who.at(id), 3);
        EXPECT_EQ(s.banner(50000), "Two waves crossing. Read both. Leader 3/3");
    }
}

TEST(SteppingStonesTick, ProgressScoreKeepsTheBestPoint) {
    State s = State::make(1);
    Stand stand;
    stand.add({0.0f, 0.0f, 23.0f});  // at the start: progress 0
    // The same World serves all three ticks, so time stands still and the score can change through
    // position alone.
    World w = stand.at(2000, 50, kDuration);
    s.start(w);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].score, 40);
    // 0.5 × 200 / 3 is 33.3, cut to 33, which makes 73.
    stand.pawns[0].pos = {0.0f, 0.0f, 0.0f};  // halfway: 40 + trunc(0.5 * 200 / 3)
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].score, 73);
    stand.pawns[0].pos = {0.0f, 0.0f, 20.0f};  // back again: the best point stays
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].score, 73);
    EXPECT_EQ(stand.pawns[0].hint,
              "Crossing 1/3 \xc2\xb7 north platform \xc2\xb7 blink means it drops");
}

TEST(SteppingStonesFell, BackToTheStartOfTheCrossing) {
    struct Case {
        std::uint8_t who;
        Vec3 last;
        Vec3 back;
    };
    // An even count of crossings starts at z = 26 and an odd one at z = -26. x is kept from the
    // fall but held within 15 m of the middle, so 20 becomes 15 and -3 stays. The height of 0.1
    // drops the pawn onto the platform.
    for (const Case& c : {Case{0, {20.0f, -11.0f, 5.0f}, {15.0f, 0.1f, 26.0f}},
                          Case{1, {20.0f, -11.0f, 5.0f}, {15.0f, 0.1f, -26.0f}},
                          Case{1, {-3.0f, -11.0f, -5.0f}, {-3.0f, 0.1f, -26.0f}},
                          Case{2, {-30.0f, -11.0f, 5.0f}, {-15.0f, 0.1f, 26.0f}}}) {
        State s = State::make(1);
        Stand stand;
        stand.add(c.last);
        s.who[1] = c.who;
        // A goal chosen before the fall no longer fits the new position, so it must be removed;
        // the crossing count must survive.
        s.goals[1] = {7.0f, 0.0f, 3.5f};
        World w = stand.at(30000, 50, kDuration);
        s.fell(w, 1);
        EXPECT_EQ(stand.pawns[0].pos, c.back) << int{c.who};
        EXPECT_EQ(stand.pawns[0].out, 0);
        EXPECT_FALSE(s.goals.contains(1));
        EXPECT_EQ(s.who.at(1), c.who);
        ASSERT_EQ(stand.cmds.fx.size(), 1u);
        EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::out);
        // The effect marks where the pawn fell, so it has to use the position from before the pawn
        // is moved back.
        EXPECT_EQ(stand.cmds.fx[0].pos, (Vec3{c.last.x, -4.0f, c.last.z}));
    }
}

TEST(SteppingStonesScene, DestinationBeaconPerViewer) {
    State s = State::make(1);
    s.who = {{1, 0}, {2, 1}, {3, 2}};
    struct Case {
        std::optional<std::uint32_t> viewer;
        float beacon_z;
    };
    // Players 1 and 3 have finished an even number of crossings and head for negative z, player 2
    // for positive z. No viewer, or an id that is not in who, is shown the first crossing's
    // destination.
    for (const Case& c : {Case{std::nullopt, -26.5f}, Case{1u, -26.5f}, Case{2u, 26.5f},
                          Case{3u, -26.5f}, Case{9u, -26.5f}}) {
        const Scene scene = drawn(s, 12000, c.viewer);
        const Prop* beacon = find(scene, 0x20000);
        ASSERT_NE(beacon, nullptr);
        EXPECT_EQ(beacon->center.z, c.beacon_z);
        const Prop* dest = find(scene, c.beacon_z > 0.0f ? 0x10000 : 0x10001);
        const Prop* other = find(scene, c.beacon_z > 0.0f ? 0x10001 : 0x10000);
        EXPECT_EQ(dest->color, 0x35f2a0u);
        EXPECT_EQ(other->color, 0x19d3ffu);
        EXPECT_EQ(other->emissive, 0.75f);
        EXPECT_TRUE(dest->solid && other->solid);
    }
}

TEST(SteppingStonesScene, PillarsWarnSinkAndRise) {
    const std::uint64_t seed = seed_where(2, true);
    const State s = State::make(seed);
    // Column 0 is down from 4933 to 6699 in cycle 0 (warning lead 1300).
    const Prop warned = *find(drawn(s, 4000), 0x30000);
    // A warned pillar can still be stood on. At 4000 the drop is 933 ms away, inside the 1300 ms
    // lead, and either blink colour is accepted, so the test does not depend on the phase.
    EXPECT_TRUE(warned.solid);
    EXPECT_TRUE(warned.color == 0xff2d43u || warned.color == 0xffb02eu);
    // The prop is copied because the drawn scene is gone at the end of this statement. The drop is
    // 1933 ms away, beyond the warning lead, so the colour is still the plain one and only the
    // glow differs.
    const Prop steady = *find(drawn(s, 3000), 0x30000);
    EXPECT_EQ(steady.color, 0x19d3ffu);
    EXPECT_EQ(steady.emissive, 0.5f + 0.15f * 7.0f);  // first down at 3000 + 300 × 7
    const Prop sinking = *find(drawn(s, 5050), 0x30000);
    EXPECT_FALSE(sinking.solid);
    EXPECT_EQ(sinking.center.y, -9.5f);  // up at 4850, down at 4950
    // This scene gets a name because pointers into it are used below.
    const Scene rising = drawn(s, 6350);
    const Prop up = *find(rising, 0x30000);
    EXPECT_FALSE(up.solid);
    EXPECT_EQ(up.center.y, -10.0f);  // up again first at 6750: m = 4
    const Prop* mark = find(rising, 0x40000);
    ASSERT_NE(mark, nullptr);
    // The mark tightens as the pillar comes up: with m = 4 the factor is 1.4 - 0.4 × 3/7, about
    // 1.23, and it falls to 1 as m reaches 0.
    EXPECT_EQ(mark->half.x, 1.3f * (1.4f - 0.4f * (1.0f - 4.0f / 7.0f)));
    // Once the pillar stands again the mark disappears and the pillar is solid, both at the same
    // moment.
    EXPECT_EQ(find(drawn(s, 6750), 0x40000), nullptr);
    EXPECT_TRUE(find(drawn(s, 6750), 0x30000)->solid);
}

TEST(SteppingStonesRestore, WhoMapIsWrittenByKeyTextAndChecked) {
    State s = State::make(3);
    // Ids 9 and 10 sort differently as numbers and as text, so the saved order shows that keys are
    // compared as text: "10" comes before "9".
    s.who = {{9, 1}, {10, 2}};
    // A best value is set to show that it is not saved and comes back empty.
    s.best[9] = 1.5f;
    const auto saved = Boxed<State>(s).save().dump();
    EXPECT_EQ(saved, R"({"seed":3,"who":{"10":2,"9":1}})");
    const auto mode = games::registry().restore(Kind::SteppingStones, std::string_view(saved));
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(state_of<State>(*mode)->best.empty());
    for (std::uint32_t viewer : {9u, 10u}) {
        Scene replica;
        mode->d_scene(20000, viewer, replica);
        // The restored copy must draw the same scene for both viewers, so drawing may depend only
        // on what is saved.
        EXPECT_EQ(replica, drawn(s, 20000, viewer));
    }
    struct Case {
        const char* text;
        bool reads;
    };
    // The array form gives the fields in order. A count of 3 is the highest accepted; 200 would
    // still fit in a byte, so it takes a range check to refuse it. A key that is not a number or a
    // missing who also fails.
    for (const Case& c :
         {Case{R"([3,{"9":1}])", true}, Case{R"({"seed":3,"who":{"9":3}})", true},
          Case{R"({"seed":3,"who":{"9":4}})", false}, Case{R"({"seed":3,"who":{"9":200}})", false},
          Case{R"({"seed":3,"who":{"x":1}})", false}, Case{R"({"seed":3})", false}}) {
        EXPECT_EQ(
            games::registry().restore(Kind::SteppingStones, std::string_view(c.text)) != nullptr,
            c.reads)
            << c.text;
    }
}

TEST(SteppingStonesSim, GuidedBotCompletesItsCrossings) {
    sim::Sim sim(Kind::SteppingStones, 2, 1);
    const auto guided = [](std::uint32_t) { return sim::Steer::Auto(); };
    // Stops at the first finished crossing, so a guide that gets stuck early is reported with the
    // time reached, apart from one that fails later on.
    while (sim.t < kDuration && sim.playing() > 0 && sim.pawn(1).step == 0)
        sim.step(guided);
    ASSERT_GE(sim.pawn(1).step, 1u) << "at " << sim.t;
    sim.run(guided);
    EXPECT_EQ(sim.pawn(1).step, 3u);
    EXPECT_EQ(sim.pawn(1).out, 1);
}

TEST(SteppingStonesSim, CopiedMidShowRunsAlike) {
    testing::expect_copy_plays_on(Kind::SteppingStones, 6, 3, 30000);
}

}  // namespace
}  // namespace kovali_gameplay::show::stepping_stones
