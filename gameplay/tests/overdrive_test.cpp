#include "kovali/gameplay/show/overdrive.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::overdrive {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 100000;

using testing::find;

// Runs one 50 ms tick ending at t. The commands in the stand are not cleared between calls, so
// effects and pushes pile up over a test.
void tick_at(State& s, Stand& stand, std::uint64_t t) {
    World w = stand.at(t, 50, kDuration);
    s.tick(w);
}

TEST(OverdriveTick, GateLinesCrossedOrStoodOn) {
    // Gate 0 is the line x = 16 on the raised north deck (y 6, z 24).
    struct Case {
        const char* what;
        // Empty means the pawn has no known previous position, so only its distance from the line
        // can count.
        std::optional<float> prev_x;
        float x;
        float z;
        float y;
        bool counts;
    };
    const Case cases[] = {
        {"on the line", std::nullopt, 17.4f, 24.0f, 6.0f, true},
        {"2.5 m off, no previous", std::nullopt, 18.5f, 24.0f, 6.0f, false},
        {"crossed 11 m in a tick", 10.0f, 21.0f, 24.0f, 6.0f, true},
        {"crossed 12.5 m in a tick", 9.0f, 21.5f, 24.0f, 6.0f, false},
        {"both sides ahead", 19.0f, 21.0f, 24.0f, 6.0f, false},
        {"wide of the gate", std::nullopt, 16.0f, 28.6f, 6.0f, false},
        {"below the deck", std::nullopt, 16.0f, 24.0f, 5.0f, false},
        {"high over it", std::nullopt, 16.0f, 24.0f, 14.9f, true},
    };
    // A fresh state and stand for each row, so that a gate passed in one does not change which
    // gate the next one owes.
    for (const Case& c : cases) {
        State s;
        Stand stand;
        stand.add({c.prev_x.value_or(c.x), c.y, c.z});
        if (c.prev_x) {
            // has_prev must be set along with prev, since it is the flag that says the position
            // may be used for a crossing.
            s.runs[1].prev = {*c.prev_x, c.y, c.z};
            s.runs[1].has_prev = true;
        }
        stand.pawns[0].pos = {c.x, c.y, c.z};
        tick_at(s, stand, 5000);
        EXPECT_EQ(s.passed[1], c.counts ? 1u : 0u) << c.what;
        // The division is on integers: 260 / 24 is 10, so the first of the 24 gates brings the
        // score to 50.
        EXPECT_EQ(stand.pawns[0].score, c.counts ? 40 + 260 / 24 : 0) << c.what;
    }
}

TEST(OverdriveTick, OnlyTheOwedLineCounts) {
    State s;
    s.passed[1] = 2;  // owes gate 2 (z = -18 on the east deck)
    Stand stand;
    stand.add({11.0f, 0.0f, -24.0f});  // standing on gate line 3
    tick_at(s, stand, 5000);
    EXPECT_EQ(s.passed[1], 2u);
    EXPECT_TRUE(stand.cmds.fx.empty());
    // Gates are counted from 0 in the state and from 1 in the hint, so 2 passed reads as gate 3/8.
    EXPECT_EQ(stand.pawns[0].hint, "Lap 1/3 \xc2\xb7 gate 3/8 \xc2\xb7 boost +6 m/s");
    // A respawned pawn has no previous position: a jump across the line from afar misses it.
    World w = stand.at(5050, 50, kDuration);
    s.fell(w, 1);
    EXPECT_FALSE(s.runs[1].has_prev);
    stand.pawns[0].pos = {24.0f, 0.0f, -14.0f};
    // Here the pawn is 4 m short of the line, so the tick only gives it a previous position again.
    // The next one moves it from z = -14 to -21, across -18, and that counts.
    tick_at(s, stand, 5100);
    stand.pawns[0].pos = {24.0f, 0.0f, -21.0f};
    tick_at(s, stand, 5150);
    EXPECT_EQ(s.passed[1], 3u);
}

TEST(OverdriveTick, TheLastLineFinishes) {
    State s;
    // Three laps of eight gates make 24, so one is left.
    s.passed[1] = 23;
    Stand stand;
    stand.add({-19.5f, 0.0f, 24.0f});
    tick_at(s, stand, 30000);
    EXPECT_EQ(stand.pawns[0].out, 1);
    // The 70 matches the seconds left of the 100 s round at 30 s.
    EXPECT_EQ(stand.pawns[0].score, 470);  // 400 + 70
    EXPECT_EQ(stand.pawns[0].step, 24u);
}

TEST(OverdriveTick, PadsTriggerOnceUntilRearmed) {
    State s;
    Stand stand;
    stand.add({-12.0f, 0.0f, 24.0f});  // boost pad 0
    // Counts the boost sparks since the start of the test; the colour sets them apart from other
    // sparks.
    const auto boosts = [&] {
        std::size_t n = 0;
        for (const Fx& f : stand.cmds.fx)
            n += f.kind == FxKind::spark && f.color == 0x19d3ff ? 1 : 0;
        return n;
    };
    tick_at(s, stand, 1000);
    EXPECT_EQ(boosts(), 1u);
    tick_at(s, stand, 1050);
    // The pawn has stood on the pad without a break, yet it fires again at 1800. The 800 ms
    // therefore run from the trigger at 1000, not from the last tick of contact.
    tick_at(s, stand, 1799);
    EXPECT_EQ(boosts(), 1u);
    tick_at(s, stand, 1800);
    EXPECT_EQ(boosts(), 2u);
    // Another pad re-arms the first at once.
    stand.pawns[0].pos = {-6.0f, 0.0f, 24.0f};  // ramp 1
    tick_at(s, stand, 1850);
    EXPECT_EQ(stand.cmds.fx.back().kind, FxKind::shock);
    // The launch, then the boost still running from pad 0.
    const auto pushes = stand.pushes(1);
    // The launch is the last push but one, as the running boost is applied after it in the same
    // tick.
    EXPECT_EQ(pushes[pushes.size() - 2], (Vec3{6.0f, 13.5f, 0.0f}));
    EXPECT_FLOAT_EQ(pushes.back().x, 6.0f * 3.5f * 0.05f);
    stand.pawns[0].pos = {-12.0f, 0.0f, 24.0f};
    // Only 100 ms after its last trigger, pad 0 fires again because the ramp was touched in
    // between.
    tick_at(s, stand, 1900);
    EXPECT_EQ(boosts(), 3u);
    // Half a metre off the pad's height: nothing.
    stand.pawns[0].pos = {-6.0f, 0.6f, 24.0f};
    tick_at(s, stand, 3000);
    // A ramp launch would have left a shock as the newest effect; it is still the spark of pad 0.
    EXPECT_EQ(stand.cmds.fx.back().kind, FxKind::spark);
}

// The strength is 6 m/s plus 1.5 for each finished lap, so 8 gates passed give 7.5 and 16 give 9.
TEST(OverdriveTick, BoostGrowsPerLapAndHolds1200Ms) {
    struct Case {
        std::uint32_t passed;
        float strength;
        const char* hint;
    };
    const Case cases[] = {
        {0, 6.0f, "Lap 1/3 \xc2\xb7 gate 1/8 \xc2\xb7 boost +6 m/s"},
        {8, 7.5f, "Lap 2/3 \xc2\xb7 gate 1/8 \xc2\xb7 boost +7.5 m/s"},
        {16, 9.0f, "Lap 3/3 \xc2\xb7 gate 1/8 \xc2\xb7 boost +9 m/s"},
    };
    for (const Case& c : cases) {
        State s;
        s.passed[1] = c.passed;
        Stand stand;
        stand.add({24.0f, 6.0f, 17.0f});  // boost pad 2, pushing along -z
        tick_at(s, stand, 2000);
        const auto pushes = stand.pushes(1);
        // A trigger makes two pushes in one tick: the full strength once, then the running share
        // of strength * 3.5 * 0.05, which is 1.05 m/s for a strength of 6.
        ASSERT_EQ(pushes.size(), 2u);
        EXPECT_EQ(pushes[0], (Vec3{0.0f, 0.0f, -c.strength}));
        EXPECT_FLOAT_EQ(pushes[1].z, -c.strength * 3.5f * 0.05f);
        EXPECT_EQ(stand.pawns[0].hint.substr(stand.pawns[0].hint.size() - 5), "BOOST");
        stand.pawns[0].pos = {0.0f, 0.0f, 24.0f};
        // The boost taken at 2000 ends at 3200 exclusive: the tick at 3199 still adds a third
        // push, the one at 3200 adds none. The pawn is moved off the pad first so that it cannot
        // trigger again.
        tick_at(s, stand, 3199);
        EXPECT_EQ(stand.pushes(1).size(), 3u);
        tick_at(s, stand, 3200);
        EXPECT_EQ(stand.pushes(1).size(), 3u);
        EXPECT_EQ(stand.pawns[0].hint, c.hint);
        EXPECT_EQ(boost_of(c.passed / 8), c.strength);
    }
}

// With no gate passed a pawn returns to a spawn point, otherwise to the last gate it passed, so 5
// passed means gate 4. A running boost is cancelled, or it would push the pawn off its new place.
TEST(OverdriveFell, SpawnOrLastGate) {
    State s;
    s.passed[2] = 5;
    s.runs[2].boost_until = 9000;
    Stand stand;
    stand.add({});
    stand.add({});
    World w = stand.at(5000, 50, kDuration);
    s.fell(w, 1);
    s.fell(w, 2);
    ASSERT_EQ(stand.cmds.respawn.size(), 2u);
    EXPECT_EQ(stand.cmds.respawn[0].second, (Vec3{-18.2f, 0.1f, 21.5f}));
    EXPECT_EQ(s.runs[1].line, 0u);
    EXPECT_EQ(stand.cmds.respawn[1].second, (Vec3{-16.0f, 6.1f, -24.0f}));
    EXPECT_EQ(s.runs[2].line, 12u);
    EXPECT_EQ(s.runs[2].boost_until, 0u);
    // The second pawn of the list would go to the second spawn point.
    s.passed[2] = 0;
    s.fell(w, 2);
    // Spawn points are spaced 1 m along x by place in the pawn list, hence -17.2 instead of -18.2.
    EXPECT_EQ(stand.cmds.respawn[2].second, (Vec3{-17.2f, 0.1f, 21.5f}));
}

// The outer strip changes colour just after 10000 and is gone at 14000, the inner one is gone at
// 28000, and the beam between them stays solid throughout.
TEST(OverdriveScene, EastStripsFail) {
    const State s;
    struct Case {
        std::uint64_t t;
        bool inner;
        bool outer;
        std::uint32_t outer_color;
    };
    const Case cases[] = {
        {10000, true, true, 0x8a5cff}, {10001, true, true, 0xffb02e}, {12500, true, true, 0xff2d43},
        {13999, true, true, 0xff2d43}, {14000, true, false, 0},       {27999, true, false, 0},
        {28000, false, false, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        EXPECT_EQ(find(scene, 0x20000) != nullptr, c.inner) << c.t;
        ASSERT_NE(find(scene, 0x20001), nullptr);
        EXPECT_TRUE(find(scene, 0x20001)->solid);
        const Prop* outer = find(scene, 0x20002);
        ASSERT_EQ(outer != nullptr, c.outer) << c.t;
        // An absent strip has no colour to check; its row holds 0 there.
        if (outer) {
            EXPECT_EQ(outer->color, c.outer_color) << c.t;
        }
    }
}

// Seconds are rounded up: 3999 ms left read as 4 and 1 ms as 1. At exactly 4000 ms left the
// earlier text still stands, so each countdown begins one millisecond later.
TEST(OverdriveBanner, Countdowns) {
    const State s;
    const std::pair<std::uint64_t, const char*> cases[] = {
        {10000,
         "Three laps \xc2\xb7 cyan pads boost, amber pads launch \xc2\xb7 green gate is next"},
        {10001, "EAST BEAM NARROWS IN 4 \xc2\xb7 outer strip failing"},
        {13999, "EAST BEAM NARROWS IN 1 \xc2\xb7 outer strip failing"},
        {14000,
         "Boost builds every lap \xc2\xb7 steer the launch \xc2\xb7 miss the pad and you restart "
         "at the gate"},
        {24000,
         "Boost builds every lap \xc2\xb7 steer the launch \xc2\xb7 miss the pad and you restart "
         "at the gate"},
        {24001, "EAST BEAM NARROWS IN 4 \xc2\xb7 inner strip failing"},
        {27999, "EAST BEAM NARROWS IN 1 \xc2\xb7 inner strip failing"},
        {28000, "Single beam on the east deck \xc2\xb7 hold the line"},
    };
    for (const auto& [t, text] : cases)
        EXPECT_EQ(s.banner(t), text) << t;
}

TEST(OverdriveScene, RestoredStateLightsTheViewersNextGate) {
    // The gate count alone is enough to restore a state. Ten gates are one full lap plus two, so
    // gate 2 is the next one.
    const auto s = json::read_text<State>(R"({"passed":{"4":10}})");
    ASSERT_TRUE(s);
    Scene mine;
    s->scene(500, 4u, mine);
    for (std::uint32_t g = 0; g < 8; ++g) {
        const Prop* ring = find(mine, 0x80000 + g);
        ASSERT_NE(ring, nullptr);
        // Gate 7 closes the lap and has its own colour; the remaining rings share one and are
        // dimmed for a viewer who has a gate to look for.
        EXPECT_EQ(ring->color, g == 2 ? 0x35f2a0u : g == 7 ? 0xeaf6ffu : 0x19d3ffu) << g;
        EXPECT_EQ(ring->alpha, g == 2 ? 1.0f : 0.35f) << g;
    }
    ASSERT_NE(find(mine, 0x90000), nullptr);
    EXPECT_EQ(find(mine, 0x90000)->center, (Vec3{24.0f, 12.0f, -18.0f}));
    // A viewer without an entry sees every gate plain and no column.
    Scene other;
    s->scene(500, 5u, other);
    EXPECT_EQ(find(other, 0x90000), nullptr);
    EXPECT_EQ(find(other, 0x80002)->alpha, 1.0f);
}

}  // namespace
}  // namespace kovali_gameplay::show::overdrive
