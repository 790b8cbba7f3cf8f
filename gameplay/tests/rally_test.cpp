/*
 * Checks the rally mode at three levels: State called directly, a scripted driver in a full
 * simulation, and a save and restore through the registry. The direct tests either let start pick
 * gates from given sites or push six fixed gates, then run ticks on a Stand, whose pawns and
 * commands hold what the tick wrote. Progress sits in State::next, keyed by pawn id; it counts the
 * gates passed and so is also the index of the next gate.
 */
#include "kovali/gameplay/show/rally.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::rally {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 180000;

// Runs start alone, without pawns. The World needs the stage of the State, so the State is made
// first from the same seed.
std::vector<Vec3> gates_from(std::vector<Vec3> sites, std::uint64_t seed) {
    State s = State::make(seed);
    Stand stand;
    World w({sites}, 0, 0, seed, kDuration, stand.pawns, stand.cmds, s.stage());
    s.start(w);
    return s.gates;
}

// Six gates 300 m apart along x; pawns are placed by hand.
State laid_out() {
    State s = State::make(3);
    for (int i = 1; i <= 6; ++i)
        s.gates.push_back({300.0f * static_cast<float>(i), 0.0f, 0.0f});
    return s;
}

void tick_at(State& s, Stand& stand, std::uint64_t t) {
    World w = stand.at(t, 50, kDuration);
    s.tick(w);
}

TEST(RallyStart, SameSitesGiveTheSameGates) {
    std::vector<Vec3> sites;
    for (int i = 0; i < 96; ++i) {
        const float r = static_cast<float>((i % 12) * 105 + 110);
        const float a = 0.7f * static_cast<float>(i);
        sites.push_back({std::cos(a) * r, 0.0f, std::sin(a) * r});
    }
    const auto gates = gates_from(sites, 11);
    ASSERT_EQ(gates.size(), kGates);
    EXPECT_EQ(gates_from(sites, 11), gates);
    Vec3 from{};
    for (const Vec3& g : gates) {
        EXPECT_GE(ground_distance(g, from), 260.0f);
        EXPECT_LE(ground_distance(g, from), 520.0f);
        EXPECT_LE(ground_distance(g, {}), 1400.0f);
        from = g;
    }
}

TEST(RallyStart, PicksOnceMoreOnlyUnderOneHundredTwentyMetres) {
    // Gate 1 can only be A, gate 2 only B; from B the candidates are A (on gate 1) and D.
    const Vec3 a{0.0f, 0.0f, 450.0f};
    // From the origin only A (450 m) lies within 260 to 520 m. From A, B is 400 m off and D about
    // 120, so B follows. From B both A (400 m) and D (about 280 m) fit.
    const Vec3 b{0.0f, 0.0f, 850.0f};
    // A seed whose first draw for gate 3 takes D and whose second draw takes A.
    std::uint64_t seed = 1;
    // Candidates keep site order, so index 1 is D and index 0 is A. The search is needed because
    // far_d and near_d give different courses only when the two draws differ in this way.
    while (kit::pick(seed, 12, 2) != 1 || kit::pick(seed, 52, 2) != 0)
        ++seed;
    const Vec3 far_d{0.0f, 0.0f, 570.0f};   // 120 m from A: stands
    const Vec3 near_d{0.0f, 0.0f, 569.9f};  // just under 120 m: picked once more, A stands
    const auto kept = gates_from({a, b, far_d}, seed);
    ASSERT_EQ(kept.size(), kGates);
    EXPECT_EQ(kept[0], a);
    EXPECT_EQ(kept[1], b);
    EXPECT_EQ(kept[2], far_d);
    const auto again = gates_from({a, b, near_d}, seed);
    EXPECT_EQ(again[2], a);  // the second choice stands although it is close too
}

TEST(RallyTick, PassesUnderFourteenMetresAndOnlyTheNextGate) {
    struct Case {
        const char* name;
        Vec3 at;
        std::uint64_t next;
    };
    // The limit is strict: 313.9 - 300 = 13.9 passes, exactly 14 does not. The third case stands
    // right on a gate and still gets nothing, as gate 1 is next.
    for (const Case& c : {
             Case{"13.9 m from gate 1", {313.9f, 0.0f, 0.0f}, 1},
             Case{"14 m from gate 1", {314.0f, 0.0f, 0.0f}, 0},
             Case{"on gate 2 before gate 1", {600.0f, 0.0f, 0.0f}, 0},
         }) {
        State s = laid_out();
        Stand stand;
        stand.add(c.at);
        tick_at(s, stand, 1000);
        EXPECT_EQ(s.next[1], c.next) << c.name;
        EXPECT_EQ(stand.pawns[0].score, c.next == 1 ? 78 : 0) << c.name;
        EXPECT_EQ(stand.cmds.fx.size(), c.next) << c.name;
        EXPECT_EQ(stand.pawns[0].target, 6u) << c.name;
    }
}

TEST(RallyTick, HintsScoresAndTheFinish) {
    State s = laid_out();
    Stand stand;
    stand.add({258.0f, 0.0f, 0.0f});
    tick_at(s, stand, 1000);
    EXPECT_EQ(stand.pawns[0].hint, "Gate 1/6 \xc2\xb7 42 m");
    EXPECT_EQ(stand.pawns[0].goal, s.gates[0]);
    // Each gate in turn: 78, 116, 155, 193, 231, then the race score.
    const std::int64_t scores[] = {78, 116, 155, 193, 231};
    // The table fits 40 + 230 * n / 6 rounded down for n gates passed: 40 + 38 = 78 for one, 40 +
    // 191 = 231 for five.
    for (std::size_t k = 0; k < 5; ++k) {
        stand.pawns[0].pos = s.gates[k];
        tick_at(s, stand, 2000 + 1000 * k);
        EXPECT_EQ(stand.pawns[0].score, scores[k]) << k;
        // step still holds the count from before this tick's gate: after gate 1, next is already 1
        // but step reads 0. The hint at the finish lags the same way.
        EXPECT_EQ(stand.pawns[0].step, k) << k;
    }
    stand.pawns[0].pos = s.gates[5];
    // Half the time is left, worth 50 points on top of 400 for first place.
    tick_at(s, stand, kDuration / 2);
    EXPECT_EQ(stand.pawns[0].hint, "Gate 6/6 \xc2\xb7 0 m");
    EXPECT_EQ(stand.pawns[0].out, 1);
    EXPECT_EQ(stand.pawns[0].place, 1u);
    EXPECT_EQ(stand.pawns[0].score, 450);
    EXPECT_EQ(s.next[1], 6u);
    ASSERT_FALSE(stand.cmds.events.empty());
    EXPECT_EQ(std::get<Finished>(stand.cmds.events.back()).score, 450);
}

TEST(RallyTick, FifthFinisherScoresTwoHundredFiftyAndTheTime) {
    State s = laid_out();
    Stand stand;
    for (int i = 0; i < 5; ++i)
        stand.add(s.gates[5]);
    // With next at 5 the last gate is the one ahead; left at 0, standing on it would count for
    // nothing.
    for (std::uint32_t id = 1; id <= 5; ++id)
        s.next[id] = 5;
    tick_at(s, stand, 135000);  // a quarter of the time left
    // A quarter of the time adds 25 points to 400, 340, 300, 270 and 250 for places 1 to 5. All
    // five finish in one tick, and places go by pawn order.
    const std::int64_t expected[] = {425, 365, 325, 295, 275};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(stand.pawns[i].score, expected[i]) << i;
        EXPECT_EQ(stand.pawns[i].place, i + 1) << i;
    }
}

TEST(RallyScene, DrawsOnlyTheViewersGatesAhead) {
    State s = laid_out();
    s.next[4] = 2;
    s.next[5] = 6;
    // A count far past the last gate must draw nothing, like a finished run. Adding one to this
    // value wraps to 0, so careless arithmetic on it could bring gates back.
    s.next[6] = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::optional<std::uint32_t> viewer;
        std::size_t first;  // the viewer's next gate
    };
    for (const Case& c :
         {Case{std::nullopt, 0}, Case{9u, 0}, Case{4u, 2}, Case{5u, 6}, Case{6u, 6}}) {
        Scene scene;
        s.scene(0, c.viewer, scene);
        // Two props for each gate still ahead: viewer 4 with two gates passed gets 2 * (6 - 2) =
        // 8, viewers 5 and 6 get none.
        ASSERT_EQ(scene.props.size(), 2 * (6 - c.first));
        for (std::size_t i = 0; i < scene.props.size(); i += 2) {
            const std::size_t gate = c.first + i / 2;
            const Prop& beacon = scene.props[i];
            const Prop& ring = scene.props[i + 1];
            const bool ahead = gate == c.first;
            EXPECT_EQ(beacon.id, 0x10000 + gate);
            EXPECT_EQ(beacon.shape, shape::column);
            EXPECT_EQ(beacon.center, (Vec3{s.gates[gate].x, ahead ? 120.0f : 45.0f, 0.0f}));
            EXPECT_EQ(beacon.half, (Vec3{4.0f, ahead ? 120.0f : 45.0f, 4.0f}));
            EXPECT_EQ(beacon.color, ahead ? 0xffb02eu : 0x19d3ffu);
            EXPECT_FLOAT_EQ(beacon.alpha, ahead ? 0.4125f : 0.18f);
            EXPECT_EQ(ring.id, 0x20000 + gate);
            EXPECT_EQ(ring.shape, shape::ring);
            EXPECT_EQ(ring.center, (Vec3{s.gates[gate].x, 0.15f, 0.0f}));
            EXPECT_EQ(ring.half, (Vec3{14.0f, 0.05f, 14.0f}));
            EXPECT_EQ(ring.emissive, ahead ? 2.5f : 1.0f);
        }
    }
    // The next beacon pulses with the show time.
    Scene later;
    s.scene(471, std::nullopt, later);
    EXPECT_NEAR(later.props[0].alpha, 0.55f, 1e-4f);
}

TEST(RallyGuide, NoGoalPastTheLastGateOrBeforeTheStart) {
    State s = laid_out();
    Pawn p;
    p.id = 2;
    EXPECT_EQ(s.hint(0, p, {}).goal, s.gates[0]);
    s.next[2] = 6;
    EXPECT_FALSE(s.hint(0, p, {}).goal);
    s.next[2] = std::numeric_limits<std::uint64_t>::max();
    EXPECT_FALSE(s.hint(0, p, {}).goal);
    // This state was never started and has no gates: goal and props stay empty, while banner and
    // spawn work without them.
    const State fresh = State::make(3);
    EXPECT_FALSE(fresh.hint(0, p, {}).goal);
    Scene none;
    fresh.scene(0, std::nullopt, none);
    EXPECT_TRUE(none.props.empty());
    EXPECT_EQ(fresh.banner(0), "6 gates in order \xc2\xb7 amber beacon is next");
    // Spawns fit two columns 5 m apart with 6.5 m between rows: index 3 is in row 3 / 2 = 1, index
    // 4 in row 2.
    EXPECT_EQ(fresh.spawn(3), (Vec3{2.5f, 0.1f, -6.5f}));
    EXPECT_EQ(fresh.spawn(4), (Vec3{-2.5f, 0.1f, -13.0f}));
}

// The harness drives at street speed, far too slow for gates hundreds of metres apart: the case
// places its body at each gate in turn.
TEST(RallySim, PlacedAtTheGatesTheDriverFinishesOrKeepsItsGateScore) {
    const auto hold = [](std::uint32_t) { return sim::Steer::Hold(); };
    for (const std::size_t reached : {std::size_t{6}, std::size_t{4}}) {
        sim::Sim sim(Kind::Rally, 5, 1);
        sim.step(hold);
        const State* state = state_of<State>(sim.session.live->mode());
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->gates.size(), kGates);
        const std::vector<Vec3> gates = state->gates;
        for (std::size_t k = 0; k < reached; ++k) {
            sim.body(1).pos = {gates[k].x, 0.0f, gates[k].z};
            sim.step(hold);
            sim.step(hold);
        }
        sim.run(hold);
        ASSERT_EQ(sim.events.size(), 1u) << reached;
        const Pawn p = sim.pawn(1);
        if (reached == 6) {
            const auto& f = std::get<Finished>(sim.events[0]);
            EXPECT_EQ(f.score, p.score);
            // First place gives 400, so more than 490 needs over nine tenths of the time left.
            EXPECT_GT(p.score, 490);  // finished within seconds of the start
        } else {
            EXPECT_EQ(std::get<Eliminated>(sim.events[0]).reason, "TIME_EXPIRED");
            EXPECT_EQ(p.score, 193);
            EXPECT_EQ(p.step, 4u);
        }
    }
}

TEST(RallyRestore, ReadsTheSavedStateBack) {
    State s = laid_out();
    s.next[12] = 3;
    s.next[3] = 1;
    const auto mode = games::create(Kind::Rally, 3);
    ASSERT_NE(mode, nullptr);
    const std::string text = json::write(s)->dump();
    const auto back = games::registry().restore(Kind::Rally, std::string_view(text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*state_of<State>(*back), s);
    // Map keys are sorted as text, so "12" comes before "3".
    EXPECT_EQ(text.find("\"next\":{\"12\":3,\"3\":1}") != std::string::npos, true) << text;
}

}  // namespace
}  // namespace kovali_gameplay::show::rally
