/*
 * Checks the roller game from wave planning through hits, the falling rim, drawing, banners,
 * guidance and saved state to a simulated round. The hit tests start from a State whose next wave
 * is out of reach and tick it against a World that the Stand builds for one clock. They then read
 * the pushes and effects the Stand collected, and the rollers and hit stamps left in the state.
 * Scene, banner and hint take the clock as an argument, so they can be checked without a tick.
 */
#include "kovali/gameplay/show/rollers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/floor_piece.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::rollers {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 75000;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// With next at the largest clock value, tick plans no wave, so the rollers passed in are the only
// ones a test sees.
State quiet(std::vector<Roller> rollers = {}) {
    State s = State::make(3);
    s.next = kNever;
    s.rollers = std::move(rollers);
    return s;
}

// Rolls towards +x in the lane |z| <= 10 at 10 m/s from clock 0: its axis is at x = 0 at 3200.
Roller rolling() {
    // In order: n, side, lane centre c, half-width w, announce clock t0, start clock go, speed v.
    // The axis waits at -32 until go; at 3300 it has rolled 3.2 s × 10 = 32 m and stands at x = 0.
    return Roller{1, 0, 0.0f, 10.0f, 0, 100, 10.0f};
}

using testing::find;

TEST(RollersWaves, FirstWaveIsASingleRollerAtOneAndAHalfSeconds) {
    State s = State::make(5);
    Stand stand;
    stand.add({4.0f, 0.0f, -6.0f});
    World early = stand.at(1499, 50, kDuration);
    s.tick(early);
    EXPECT_TRUE(s.rollers.empty());
    // Progress through the round is 1500 / 75000 = 0.02, the factor in the delay and speed checked
    // below.
    World first = stand.at(1500, 50, kDuration);
    s.tick(first);
    ASSERT_EQ(s.rollers.size(), 1u);
    const Roller& r = s.rollers[0];
    EXPECT_EQ(r.n, 1u);
    EXPECT_EQ(r.t0, 1500u);
    EXPECT_EQ(r.go, 1500u + 2178u);  // 2200 - 1100 × 0.02
    EXPECT_EQ(r.c, std::round(r.c));
    EXPECT_EQ(r.w, std::round(r.w));
    EXPECT_GE(r.w, 10.0f);
    EXPECT_LE(r.w, 17.0f);
    EXPECT_EQ(r.v, 11.2f);  // 11 + 9 × 0.02 = 11.18
    EXPECT_EQ(s.next, 1500u + 4170u);
}

TEST(RollersWaves, CrossingPairsArriveGapApart) {
    for (const auto& [wave, gap] : {std::pair{0u, 0.0f}, {2u, 1600.0f}}) {
        for (std::uint64_t seed : {1ull, 2ull, 3ull, 4ull}) {
            State s = State::make(seed);
            s.wave = wave;  // the next wave is a crossing (gap 0) or a staggered one (1600)
            Stand stand;
            const Vec3 target{5.0f, 0.0f, -7.0f};
            stand.add(target);
            World w = stand.at(40000, 50, kDuration);
            s.plan(w);
            ASSERT_EQ(s.rollers.size(), 2u);
            // The front runs 1.6 m ahead of the axis, which starts at -32. With go 0, v 10 and the
            // pawn at along 5, it arrives after (5 - 1.6 + 32) / 10 × 1000 = 3540 ms.
            auto arrival = [&](const Roller& r) {
                return static_cast<float>(r.go) + (r.along(target) - 1.6f + 32.0f) / r.v * 1000.0f;
            };
            EXPECT_NEAR(arrival(s.rollers[1]) - arrival(s.rollers[0]), gap, 30.0f) << seed;
        }
    }
}

struct HitCase {
    const char* name;
    Vec3 pos;
    bool hit;
};

TEST(RollersHits, LaneEdgeAndHeight) {
    // At 3300 the axis is at x = 0, and one 50 ms tick earlier it was at -0.5. The pawn at x =
    // -2.0 is out of the 1.6 m reach now but was 1.5 m from the axis then, so testing the end
    // position alone would miss it.
    const HitCase cases[] = {
        {"on the axis", {0.0f, 0.0f, 0.0f}, true},
        {"at the lane edge + 0.3", {0.0f, 0.0f, 10.3f}, true},
        {"past it", {0.0f, 0.0f, -10.31f}, false},
        {"just under the top", {0.0f, 2.39f, 0.0f}, true},
        {"feet at 2.4", {0.0f, 2.4f, 0.0f}, false},
        {"ahead of the front", {1.7f, 0.0f, 0.0f}, false},
        {"swept this tick", {-2.0f, 0.0f, 0.0f}, true},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        State s = quiet({rolling()});
        Stand stand;
        stand.add(c.pos);
        World w = stand.at(3300, 50, kDuration);
        s.tick(w);
        const auto pushes = stand.pushes(1);
        ASSERT_EQ(pushes.size(), c.hit ? 1u : 0u);
        if (c.hit) {
            EXPECT_EQ(pushes[0], (Vec3{16.0f, 5.0f, 0.0f}));  // max(10 + 5, 16)
            EXPECT_EQ(s.struck[1], 3300u);
        }
    }
}

TEST(RollersHits, RepeatedHitsLiftLess) {
    struct Case {
        std::uint64_t since;
        bool pushed;
        float lift;
        bool shown;
    } cases[] = {
        {249, false, 0.0f, false},
        {250, true, 1.3f, false},
        {900, true, 1.3f, false},
        {901, true, 5.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since);
        State s = quiet({rolling()});
        s.struck[1] = 3300 - c.since;
        Stand stand;
        stand.add({0.0f, 0.0f, 0.0f});
        World w = stand.at(3300, 50, kDuration);
        s.tick(w);
        const auto pushes = stand.pushes(1);
        ASSERT_EQ(pushes.size(), c.pushed ? 1u : 0u);
        if (c.pushed) {
            EXPECT_EQ(pushes[0].y, c.lift);
        }
        const bool blast = std::any_of(stand.cmds.fx.begin(), stand.cmds.fx.end(),
                                       [](const Fx& f) { return f.kind == FxKind::blast; });
        EXPECT_EQ(blast, c.shown);
        // An ignored contact leaves the stamp alone. If it renewed the stamp, a pawn in steady
        // contact would restart the 250 ms wait on every tick and not be pushed again.
        EXPECT_EQ(s.struck[1], c.pushed ? 3300u : 3300u - c.since);
    }
}

TEST(RollersHits, RemovedOnTheFirstTickPastThirtyTwoMetres) {
    State s = quiet({rolling()});
    Stand stand;
    // The limit is inclusive: -32 + 10 × 6.4 = 32 keeps the roller, and 1 ms later the axis is at
    // 32.01 and it goes.
    World at = stand.at(6500, 50, kDuration);  // axis exactly at 32 m
    s.tick(at);
    EXPECT_EQ(s.rollers.size(), 1u);
    World past = stand.at(6501, 1, kDuration);
    s.tick(past);
    EXPECT_TRUE(s.rollers.empty());
}

TEST(RollersFloor, StripsWarnFallAndGo) {
    // Rows hold clock, drawn, solid and colour. The strip warns in red for 3.5 s, stops carrying
    // players at 24000 while still drawn, and disappears at 24900.
    const testing::PieceLook cases[] = {
        {20499, true, true, 0x19d3ff},  {20500, true, true, 0xff2d43},
        {23999, true, true, 0xff2d43},  {24000, true, false, 0xff2d43},
        {24899, true, false, 0xff2d43}, {24900, false, false, 0},
    };
    for (const testing::PieceLook& c : cases) {
        SCOPED_TRACE(c.t);
        Scene scene;
        quiet().scene(c.t, std::nullopt, scene);
        EXPECT_TRUE(find(scene, 0x10000)->solid);
        testing::expect_looks(find(scene, 0x10001), c);
        EXPECT_TRUE(find(scene, 0x10002)->solid);
    }
    // A lane along +z starts at the -z edge: 30 m out, 20 m once its strip is gone.
    const Roller along_z{1, 2, 0.0f, 12.0f, 20000, 30000, 12.0f};
    // A go of 30000 keeps this roller waiting at both clocks, so only the loss of the strip at
    // 24000 can change its lane markings.
    Scene before;
    quiet({along_z}).scene(23999, std::nullopt, before);
    EXPECT_EQ(find(before, 0x20010)->center.z, -30.0f);
    Scene after;
    quiet({along_z}).scene(24000, std::nullopt, after);
    EXPECT_EQ(find(after, 0x20010)->center.z, -20.0f);
    EXPECT_EQ(find(after, 0x20010)->center.x, -12.0f);
    // The arrows at along -24 and 24 lie within 2 m of the 20 m and 30 m edges... only -24 goes.
    EXPECT_EQ(find(after, 0x20013), nullptr);
    EXPECT_NE(find(after, 0x20017), nullptr);
}

TEST(RollersFloor, WaitingRollerBrightensThenRolls) {
    const Roller r{2, 1, 4.0f, 11.0f, 1000, 3000, 12.0f};
    Scene at_t0;
    quiet({r}).scene(1000, std::nullopt, at_t0);
    // Lane props have ids 0x20000 + 16 × n + slot, so n = 2 puts slot 2, the roller itself, at
    // 0x20022. Its center is one end of the axis: z = c - w = 4 - 11 = -7.
    const Prop* waiting = find(at_t0, 0x20022);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->alpha, 0.2f);
    EXPECT_EQ(waiting->center, (Vec3{32.0f, 1.2f, -7.0f}));  // along -32 towards -x
    Scene rolling_now;
    quiet({r}).scene(4000, std::nullopt, rolling_now);
    EXPECT_EQ(find(rolling_now, 0x20022)->center.x, 32.0f - 12.0f);
    EXPECT_EQ(find(rolling_now, 0x20022)->emissive, 3.0f);
    EXPECT_EQ(find(rolling_now, 0x20023), nullptr);  // no arrows once rolling
    Scene empty;
    quiet().scene(1000, std::nullopt, empty);
    EXPECT_EQ(empty.props.size(), 5u);
}

// A roller is inbound while the clock is before its go: at 5000 that holds for 9000 but not for
// 2000. With none waiting, the text is about those already moving, and with no rollers it is the
// idle line. At 20500 the rim warning takes the place of the moving-roller text.
TEST(RollersBanner, CountsRollersNotYetRolling) {
    const Roller announced{1, 0, 0.0f, 10.0f, 1000, 9000, 12.0f};
    const Roller moving{2, 2, 0.0f, 10.0f, 1000, 2000, 12.0f};
    EXPECT_EQ(quiet({announced, moving, moving}).banner(5000),
              "Roller inbound \xc2\xb7 jump it or clear the lane");
    EXPECT_EQ(quiet({announced, announced, moving}).banner(5000),
              "2 rollers inbound \xc2\xb7 read the lanes");
    EXPECT_EQ(quiet({moving}).banner(5000), "Feet above the roller as it passes");
    EXPECT_EQ(quiet().banner(5000), "Watch the floor");
    EXPECT_EQ(quiet({moving}).banner(20500), "RIM COLLAPSING \xc2\xb7 get off the red floor");
}

TEST(RollersGuide, HintsAndGoals) {
    State s = quiet();
    Stand stand;
    stand.add({0.0f, 0.0f, -25.0f});
    World w = stand.at(20500, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].hint, "FLOOR FALLING \xc2\xb7 move to the centre");

    Pawn p;
    p.id = 1;
    p.pos = {0.0f, 0.0f, -25.0f};
    // Four seconds ahead the -z strip has gone: the safe box ends at z -17.
    EXPECT_EQ(s.hint(20000, p, {}).goal, (Vec3{0.0f, 0.0f, -17.0f}));
    // Inside the box with nothing coming and near the wander point: stay.
    p.pos = {7.0f * std::cos(2.4f), 0.0f, 7.0f * std::sin(2.4f) + 1.0f};
    EXPECT_EQ(s.hint(1000, p, {}).goal, (Vec3{p.pos.x, 0.0f, p.pos.z}));

    // A roller 1.5 s out in a 10 m lane, the pawn 6 m off its centre: step 6 m out of the lane.
    const Roller r{1, 0, 0.0f, 10.0f, 0, 1000, 10.0f};
    // The roller starts at this very clock with its front at -32 + 1.6 = -30.4, 15 m short of the
    // pawn, which makes 1.5 s at 10 m/s.
    p.pos = {-15.4f, 0.0f, 6.0f};
    const Guide g = quiet({r}).hint(1000, p, {});
    // The goal is 2 m past the nearer lane edge, 10 + 2 = 12. x stays the same, as moving along
    // the lane would not leave it.
    EXPECT_EQ(g.goal, (Vec3{-15.4f, 0.0f, 12.0f}));
    EXPECT_FALSE(g.jump);
}

TEST(RollersSaved, RefusesSidesOutsideTheTableAndDrawsHostileTimes) {
    for (const auto& [side, reads] : {std::pair{"3", true}, {"4", false}, {"5", false}}) {
        // Apart from side, these extreme values are accepted on load, a negative half-width and
        // zero speed included, so drawing has to cope with them.
        std::string text =
            R"({"seed":1,"rollers":[{"n":4294967295,"side":%,"c":1e30,"w":-3,"t0":18446744073709551610,"go":18446744073709551614,"v":0}]})";
        text.replace(text.find('%'), 1, side);
        const auto mode = games::registry().restore(Kind::Rollers, std::string_view(text));
        EXPECT_EQ(mode != nullptr, reads) << side;
        if (!mode)
            continue;
        // These clocks fall before t0, exactly on t0, and 1 ms past go. Both stamps lie within 5
        // ms of the 64-bit maximum, where adding a delay to them would wrap.
        for (std::uint64_t t : {std::uint64_t{0}, kNever - 5, kNever}) {
            Scene scene;
            mode->d_scene(t, std::nullopt, scene);
            EXPECT_FALSE(mode->d_banner(t).empty());
        }
    }
}

// Player 1 is moved onto the -z strip just before it falls and left standing there.
TEST(RollersSim, FallenStripDropsThePlayer) {
    sim::Sim sim(Kind::Rollers, 2, 6);
    while (sim.t < 23800)
        sim.step([](std::uint32_t) { return sim::Steer::Auto(); });
    ASSERT_EQ(sim.pawn(1).out, 0);
    // z = -25 is on the strip beyond -20, which stops being solid at 24000, at most 200 ms from
    // here.
    sim.body(1).pos = {0.0f, 0.0f, -25.0f};
    // Under Auto player 1 could follow the guidance off the strip; Hold keeps it there for the
    // fall.
    auto hold = [](std::uint32_t id) { return id == 1 ? sim::Steer::Hold() : sim::Steer::Auto(); };
    while (sim.t < 26000)
        sim.step(hold);
    std::string_view reason;
    for (const Event& e : sim.events) {
        if (const auto* x = std::get_if<Eliminated>(&e); x && x->id == 1)
            reason = x->reason;
    }
    EXPECT_EQ(reason, "FELL");
}

}  // namespace
}  // namespace kovali_gameplay::show::rollers
