/*
 * Checks a climb over three 49 m spans with gusts of wind, gates, sweepers, shelters and landing
 * pads. The rule tests put pawns at measured points along a span, tick the state and read pushes,
 * respawns, scores and run records; the guide, banner and scene tests query a prepared state
 * without ticking it. Most of them start from one fixed gust, so that wind blows at known times
 * and the pushes of the hazards can be checked alone. The run record links the parts: its span
 * decides which pad counts next, where a fallen pawn returns and what the guidance aims for.
 */
#include "kovali/gameplay/show/vertigo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::vertigo {
namespace {

using testing::Stand;

// Round length in milliseconds. Gust timing depends on the elapsed share of it, so changing this
// value shifts the expected gaps and warnings.
constexpr std::uint64_t kDuration = 100000;

// A course state whose current gust is [1, 5374, 6965, +1].
State calm_until_5374() {
    State s = State::make(3);
    // The fields are the gust's number, the start of its warning, the start of the wind and its
    // direction along x. Seed 3 still governs the gusts drawn after this one.
    s.gust = {1, 5374, 6965, 1};
    return s;
}

// Uses a fixed 50 ms step, which is why the expected wind push below carries a factor of 0.05.
void tick_at(State& s, Stand& stand, std::uint64_t t, std::uint64_t duration = kDuration) {
    World w = stand.at(t, 50, duration);
    s.tick(w);
}

// Positions along the spans: span 0 runs from z 24.5 toward -z at x -7, height 0.
Vec3 on_span0(float a, float up = 0.0f) {
    // a is the distance in metres from the start of the span and up the height above the plank.
    // Spans 0 and 2 run toward -z, and span 1 runs back toward +z.
    return {-7.0f, up, 24.5f - a};
}
Vec3 on_span1(float a, float up = 0.0f) {
    return {0.0f, 6.0f + up, a - 24.5f};
}
Vec3 on_span2(float a, float up = 0.0f) {
    return {7.0f, 12.0f + up, 24.5f - a};
}

std::size_t count_shape(const Scene& scene, std::uint8_t shape) {
    std::size_t n = 0;
    for (const Prop& p : scene.props)
        n += p.shape == shape ? 1 : 0;
    return n;
}

using testing::find;

TEST(VertigoGusts, TheFirstGustIsSeeded) {
    for (std::uint64_t seed : {1ull, 2ull, 77ull}) {
        const State s = State::make(seed);
        // The fraction is cut off, so the jitter is a whole number of milliseconds. The same
        // jitter moves warning and wind, which keeps the 1591 ms between them. Gust 1 draws with
        // 81 and 41, and gust 2 below with 82 and 42.
        const std::uint64_t j = static_cast<std::uint64_t>(kit::unit(seed, 81) * 900.0f);
        EXPECT_EQ(s.gust, (Gust{1, 5374 + j, 6965 + j,
                                static_cast<std::int8_t>(kit::unit(seed, 41) >= 0.5f ? 1 : -1)}));
        EXPECT_EQ(s.gust.at - s.gust.warn, 1591u);
    }
}

TEST(VertigoGusts, BlowsForASecondThenIsRescheduled) {
    State s = calm_until_5374();
    Stand stand;
    stand.add(on_span0(5.0f));  // a plain segment
    tick_at(s, stand, 6915);
    EXPECT_TRUE(stand.pushes(1).empty());
    tick_at(s, stand, 6965);  // the first tick of the gust
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    // 8.5 × 3.5 × 0.05 = 1.4875 along +x for one tick of wind.
    EXPECT_FLOAT_EQ(stand.pushes(1)[0].x, 8.5f * 3.5f * 0.05f);
    std::size_t shocks = 0;
    for (const Fx& f : stand.cmds.fx)
        shocks += f.kind == FxKind::shock ? 1 : 0;
    EXPECT_EQ(shocks, 3u);
    // Last millisecond of the gust, which blows from 6965 up to but not including 7965. Pushes
    // pile up in the stand, so two in total means one more than before.
    tick_at(s, stand, 7964);
    EXPECT_EQ(stand.pushes(1).size(), 2u);
    EXPECT_EQ(s.gust.n, 1u);
    tick_at(s, stand, 7965);  // calm again, and the next gust is drawn
    EXPECT_EQ(stand.pushes(1).size(), 2u);
    EXPECT_EQ(s.gust.n, 2u);
    // f = 7965 / 100000: a gap of 5316 ms plus the jitter, a warning 1552 ms ahead.
    const std::uint64_t jitter = static_cast<std::uint64_t>(kit::unit(3, 82) * 900.0f);
    // The gap shrinks from 5500 to 3200 and the warning from 1600 to 1000 over the round. At f =
    // 0.07965 that gives 5500 - 2300 × 0.07965 = 5316 and 1600 - 600 × 0.07965 = 1552, both cut to
    // whole milliseconds.
    EXPECT_EQ(s.gust.at, 7965u + 5316u + jitter);
    EXPECT_EQ(s.gust.warn, s.gust.at - 1552u);
    EXPECT_EQ(s.gust.dir, kit::unit(3, 42) >= 0.5f ? 1 : -1);
}

TEST(VertigoGusts, ReschedulingAtTheStartAndAtTheEnd) {
    struct Case {
        const char* name;
        std::uint64_t duration;
        std::uint64_t gap;
        std::uint64_t lead;
    };
    // A huge duration makes the elapsed share practically 0. A duration of 7000 is already
    // exceeded at 7965, so the share must be held at 1; unclamped it would be 1.14 and the gap
    // would fall below 3200. The stand has no pawns, and the gust is rescheduled all the same.
    for (const Case& c : {Case{"f 0", std::numeric_limits<std::uint64_t>::max(), 5500, 1600},
                          Case{"f 1", 7000, 3200, 1000}}) {
        State s = calm_until_5374();
        Stand stand;
        tick_at(s, stand, 7965, c.duration);
        const std::uint64_t jitter = static_cast<std::uint64_t>(kit::unit(3, 82) * 900.0f);
        EXPECT_EQ(s.gust.at, 7965u + c.gap + jitter) << c.name;
        EXPECT_EQ(s.gust.at - s.gust.warn, c.lead) << c.name;
    }
}

TEST(VertigoWind, PadsAndSheltersAreOutOfTheWind) {
    struct Case {
        const char* name;
        Vec3 at;
        bool sheltered;
    };
    // The next plank of span 0 starts at 13 m, yet 13.2 still counts as sheltered and 13.3 does
    // not. Height matters as well: 1 m above the plank is inside, 3 m above is not.
    for (const Case& c : {
             Case{"start pad", {-7.0f, 0.1f, 27.25f}, true},
             Case{"step pad", {-3.5f, 3.0f, -27.25f}, true},
             Case{"finish pad", {7.0f, 12.0f, -27.25f}, true},
             Case{"span 0 shelter", on_span0(11.0f), true},
             Case{"span 0 shelter edge", on_span0(13.2f), true},
             Case{"span 0 past the shelter", on_span0(13.3f), false},
             Case{"span 1 shelter", on_span1(36.0f, 1.0f), true},
             Case{"span 2 shelter", on_span2(22.0f), true},
             Case{"span 2 far above the shelter", on_span2(22.0f, 3.0f), false},
             Case{"plain plank", on_span0(5.0f), false},
             Case{"span 1 plain", on_span1(20.0f), false},
         }) {
        EXPECT_EQ(sheltered(c.at), c.sheltered) << c.name;
        State s = calm_until_5374();
        Stand stand;
        stand.add(c.at);
        // 7000 lies inside the gust, so a missing push can be put down to the shelter. The answer
        // of sheltered() and the effect of a tick must agree.
        tick_at(s, stand, 7000);
        EXPECT_EQ(stand.pushes(1).empty(), c.sheltered) << c.name;
    }
}

TEST(VertigoRun, OnlyTheNextPadCounts) {
    State s = calm_until_5374();
    Stand stand;
    stand.add({0.0f, 6.0f, 27.25f});  // pad 4, while still on span 0
    tick_at(s, stand, 1000);
    // The pawn is on a later pad but still owes pad 1, so neither span nor distance moves and the
    // score stays at 40.
    EXPECT_EQ(s.runs[1].span, 0u);
    EXPECT_EQ(s.runs[1].best, 0.0f);
    EXPECT_EQ(stand.pawns[0].score, 40);
    stand.pawns[0].pos = {-7.5f, 0.0f, -27.25f};  // pad 1
    tick_at(s, stand, 2000);
    EXPECT_EQ(s.runs[1].span, 1u);
    EXPECT_EQ(s.runs[1].best, 49.0f);
    EXPECT_EQ(stand.cmds.fx.back().kind, FxKind::spark);
    // The hint counts spans from 1 while the record counts from 0. The distance left is within the
    // current span, so it starts again at 49.
    EXPECT_EQ(stand.pawns[0].hint, "Span 2/3 \xc2\xb7 49 m to go");
    stand.pawns[0].pos = {0.0f, 6.0f, 27.25f};  // pad 4 now counts
    tick_at(s, stand, 3000);
    EXPECT_EQ(s.runs[1].span, 2u);
    EXPECT_EQ(s.runs[1].best, 98.0f);
}

TEST(VertigoRun, ProgressNeverFalls) {
    State s = calm_until_5374();
    Stand stand;
    stand.add(on_span0(20.0f));
    tick_at(s, stand, 1000);
    EXPECT_EQ(s.runs[1].best, 20.0f);
    EXPECT_EQ(stand.pawns[0].score, 40 + 35);
    EXPECT_EQ(stand.pawns[0].step, 20u);
    EXPECT_EQ(stand.pawns[0].hint, "Span 1/3 \xc2\xb7 29 m to go");
    stand.pawns[0].pos = on_span0(5.0f);
    tick_at(s, stand, 1050);
    EXPECT_EQ(s.runs[1].best, 20.0f);
    EXPECT_EQ(stand.pawns[0].score, 75);
    // The pair holds a distance and the time it was reached. It is renewed once the pawn is at
    // least a metre further: 20.9 leaves it at 20, 21.5 replaces it. The guidance uses that time
    // to measure patience.
    EXPECT_EQ(s.advance[1], (Advance{20.0f, 1000}));
    stand.pawns[0].pos = on_span0(20.9f);
    tick_at(s, stand, 1100);
    EXPECT_EQ(s.advance[1], (Advance{20.0f, 1000}));  // under a metre more
    stand.pawns[0].pos = on_span0(21.5f);
    tick_at(s, stand, 1150);
    EXPECT_EQ(s.advance[1], (Advance{21.5f, 1150}));
}

TEST(VertigoRun, AFallBelowTheLandingPadIsPutBack) {
    struct Case {
        const char* name;
        std::uint64_t span;
        Vec3 at;
        bool put_back;
    };
    // The limit lies 3.5 m below the landing pad of the current span: 6 - 3.5 = 2.5 on span 2 and
    // 0 - 3.5 on span 0. Exactly at the limit the pawn is left alone. Plank 1 lies at height 6, so
    // a pawn that dropped there from span 2 may carry on.
    for (const Case& c : {Case{"span 2 below 2.5 m", 2, {7.0f, 2.4f, 0.0f}, true},
                          Case{"span 2 at 2.5 m", 2, {7.0f, 2.5f, 0.0f}, false},
                          Case{"span 2 on plank 1", 2, on_span1(20.0f), false},
                          Case{"span 0 anywhere above -3.5 m", 0, {-7.0f, -3.4f, 0.0f}, false}}) {
        State s = calm_until_5374();
        Stand stand;
        stand.add(c.at);
        // The qualifier is needed: a TEST body is a member function of a class derived from
        // testing::Test, whose own member Run would hide the type.
        s.runs[1] = vertigo::Run{c.span, 49.0f * static_cast<float>(c.span), 0};
        tick_at(s, stand, 1000);
        ASSERT_EQ(stand.cmds.respawn.size(), c.put_back ? 1u : 0u) << c.name;
        if (c.put_back) {
            // Pawn 1 on pad 4: x 0 + (1 - 1.5) × 0.7, z 27.25 + (0 - 1.5) × 0.9.
            EXPECT_EQ(stand.cmds.respawn[0].second,
                      (Vec3{-0.5f * 0.7f, 6.1f, 27.25f + -1.5f * 0.9f}));
        }
    }
}

TEST(VertigoRun, FallingOffTheCourseReturnsToTheLandingPad) {
    State s = calm_until_5374();
    Stand stand;
    stand.add({0.0f, -11.0f, 0.0f});
    stand.add({0.0f, -11.0f, 0.0f});
    // Pawn 2 has reached span 1 and returns to pad 1, while pawn 1 has no record and returns to
    // the start pad.
    s.runs[2] = vertigo::Run{1, 60.0f, 0};
    World w = stand.at(1000, 50, kDuration);
    s.fell(w, 1);
    s.fell(w, 2);
    ASSERT_EQ(stand.cmds.respawn.size(), 2u);
    EXPECT_EQ(stand.cmds.respawn[0].second,
              (Vec3{-7.0f + -0.5f * 0.7f, 0.1f, 27.25f + -1.5f * 0.9f}));
    EXPECT_EQ(stand.cmds.respawn[1].second,
              (Vec3{-7.5f + 0.5f * 0.7f, 0.1f, -27.25f + -1.5f * 0.9f}));
    // No event is recorded: a fall costs distance and time but does not finish the pawn.
    EXPECT_TRUE(stand.cmds.events.empty());
}

TEST(VertigoFinish, ScoresByPlaceAndTime) {
    State s = calm_until_5374();
    Stand stand;
    for (int i = 0; i < 5; ++i)
        stand.add({7.0f, 12.0f, -27.25f});
    for (std::uint32_t id = 1; id <= 5; ++id)
        s.runs[id] = vertigo::Run{2, 140.0f, 0};
    tick_at(s, stand, 60000);  // 40 s of 100 left
    // The five arrive in the same tick, so their places follow the order of the pawns. The steps
    // down are 60, 40, 30 and 20.
    const std::int64_t expected[] = {440, 380, 340, 310, 290};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(stand.pawns[i].score, expected[i]) << i;
        EXPECT_EQ(stand.pawns[i].out, 1) << i;
        EXPECT_EQ(stand.pawns[i].step, 147u);
        EXPECT_EQ(stand.pawns[i].hint, "Across");
    }
    // On arrival the distance is raised from 140 to the full course, 3 × 49 = 147.
    EXPECT_EQ(s.runs[1], (vertigo::Run{2, 147.0f, 0}));
}

TEST(VertigoHazards, AGateKnocksAJumperOffOncePerNineHundredMilliseconds) {
    State s = calm_until_5374();
    Stand stand;
    stand.add(on_span0(17.0f, 2.0f));  // jumping into the gate at 17
    tick_at(s, stand, 1000);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    // A pawn exactly on the centre line is thrown toward +x. Further down, 0.1 m to the left of
    // it, the throw goes toward -x.
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{18.0f, 0.0f, 0.0f}));
    EXPECT_EQ(stand.pawns[0].frozen_until, 1600u);
    // 1000 + 900. Until then the gate ignores this pawn, although it is still standing in it; at
    // 1899 nothing happens and at 1900 it is hit again.
    EXPECT_EQ(s.runs[1].clear_at, 1900u);
    EXPECT_EQ(stand.cmds.fx.back().kind, FxKind::zap);
    // No guidance for 600 ms.
    EXPECT_EQ(s.hint(1599, stand.pawns[0], {}), Guide{});
    EXPECT_TRUE(s.hint(1600, stand.pawns[0], {}).goal);
    tick_at(s, stand, 1899);
    EXPECT_EQ(stand.pushes(1).size(), 1u);
    stand.pawns[0].pos.x = -7.1f;
    tick_at(s, stand, 1900);
    ASSERT_EQ(stand.pushes(1).size(), 2u);
    EXPECT_EQ(stand.pushes(1)[1].x, -18.0f);
    // Under the gate (head below 2.7 m over the plank) nothing happens.
    State low = calm_until_5374();
    Stand walker;
    walker.add(on_span0(17.0f, 0.9f));
    tick_at(low, walker, 1000);
    EXPECT_TRUE(walker.cmds.push.empty());
}

TEST(VertigoHazards, ASweeperKnocksAPlayerItPassesOver) {
    // Span 1's sweeper is at 49 - 10 × (t mod 6000) / 1000: at 2100 ms it is at 28.
    State s = calm_until_5374();
    Stand stand;
    // The beam is at 28 and moves toward lower values, so the pawn is 0.2 m ahead of it and
    // already counts as hit. At 26.0, 2 m ahead, it does not.
    stand.add(on_span1(27.8f));
    s.runs[1] = vertigo::Run{1, 70.0f, 0};
    tick_at(s, stand, 2100);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{18.0f, 4.0f, 0.0f}));
    // One that jumped clear of it, or that the beam has not reached yet, is left alone.
    for (const Vec3& at : {on_span1(27.8f, 1.2f), on_span1(26.0f)}) {
        State t = calm_until_5374();
        Stand other;
        other.add(at);
        tick_at(t, other, 2100);
        EXPECT_TRUE(other.cmds.push.empty()) << at.y << " " << at.z;
    }
}

// Grounded on span 1 at along 25 with the sweeper at 28 coming: a jump, unless the player
// misses this pass of the beam.
std::set<std::uint32_t> missing(std::uint64_t clock) {
    State s = calm_until_5374();
    std::set<std::uint32_t> out;
    for (std::uint32_t id = 1; id <= 400; ++id) {
        s.runs[id] = vertigo::Run{1, 74.0f, 0};
        Pawn p;
        p.id = id;
        p.pos = on_span1(25.0f);
        p.grounded = true;
        const Guide g = s.hint(clock, p, {});
        if (!g.jump)
            out.insert(id);
        else
            EXPECT_EQ(g.goal, (Vec3{0.0f, 6.0f, 25.0f - 24.5f}));
    }
    return out;
}

TEST(VertigoGuide, EachSweeperPassIsMissedNowAndThen) {
    const auto first = missing(2100);
    EXPECT_GT(first.size(), 10u);
    EXPECT_LT(first.size(), 70u);
    // At 2150 the beam has moved on to 27.5 but it is the same pass, so a player's luck must not
    // change halfway. 8100 is 2100 plus one period of 6000: the beam is in the same place, but the
    // pass is a new one.
    EXPECT_EQ(missing(2150), first);  // the same pass
    EXPECT_NE(missing(8100), first);  // the next pass draws again
}

TEST(VertigoGuide, StopsGapsAndClimbs) {
    State s = calm_until_5374();
    // Moves the gust out of the way so that waiting in a shelter does not affect the goals below.
    s.gust.at = 1000000;  // no gust coming
    s.gust.warn = 999000;
    Pawn p;
    p.id = 1;
    p.grounded = true;
    // On span 0 at along 2: the next stop is the shelter at 11.
    p.pos = on_span0(2.0f);
    EXPECT_EQ(s.hint(0, p, {}), (Guide{Vec3{-7.0f, 0.0f, 24.5f - 11.0f}, false}));
    // At the edge of the gap 21-26: jump toward the stop past it.
    p.pos = on_span0(20.5f);
    // Half a metre before the edge at 21 the jump is given, and at 19.8, 1.2 m before it, not yet.
    // The goal is the shelter at 36, beyond the gap, so the pawn keeps its forward direction in
    // the air.
    EXPECT_EQ(s.hint(0, p, {}), (Guide{Vec3{-7.0f, 0.0f, 24.5f - 36.0f}, true}));
    p.pos = on_span0(19.8f);
    EXPECT_FALSE(s.hint(0, p, {}).jump);
    // Airborne before a gate: keep the own z.
    p.grounded = false;
    p.pos = on_span0(14.0f, 0.5f);
    // The gate stands at 17, 3 m ahead. Aiming at its own z stops the pawn from drifting on into
    // the gate while it is above the plank.
    EXPECT_EQ(s.hint(0, p, {}), (Guide{Vec3{-7.0f, 0.0f, p.pos.z}, false}));
    // Fallen to the ground under span 1: back up through the step pads.
    s.runs[1] = vertigo::Run{1, 49.0f, 0};
    p.grounded = true;
    p.pos = {-7.0f, 0.0f, -25.0f};
    // The way back up leads from the ground to the step pad at height 3 and then to the pad at
    // height 6, with a jump for each. In the air near pad 1 the goal is that pad's centre, without
    // a jump.
    EXPECT_EQ(s.hint(0, p, {}), (Guide{Vec3{-3.5f, 3.0f, -27.25f}, true}));
    p.pos = {-3.5f, 3.0f, -27.25f};
    EXPECT_EQ(s.hint(0, p, {}), (Guide{Vec3{0.0f, 6.0f, -27.25f}, true}));
    p.grounded = false;
    p.pos = {-7.5f, 0.5f, -27.0f};
    EXPECT_EQ(s.hint(0, p, {}), (Guide{Vec3{-7.5f, 0.0f, -27.25f}, false}));
}

TEST(VertigoGuide, WaitsOutAGustInAShelterUntilItsPatienceRunsOut) {
    State s = calm_until_5374();
    Pawn p;
    p.id = 1;
    p.grounded = true;
    p.pos = on_span0(11.0f);  // in the first shelter
    s.runs[1] = vertigo::Run{0, 11.0f, 0};
    // The last progress is dated 0, so the clock passed to hint equals the time spent waiting.
    s.advance[1] = Advance{11.0f, 0};
    // The gust is 1 s away and the next shelter (36) far: stay.
    EXPECT_EQ(s.hint(5965, p, {}), (Guide{Vec3{-7.0f, 0.0f, p.pos.z}, false}));
    // Player 1's patience is 977 + 5000 ms: past it, run on.
    EXPECT_EQ(s.hint(5977, p, {}).goal, (Vec3{-7.0f, 0.0f, 24.5f - 36.0f}));
    // With the gust far off there is time to reach the next shelter.
    s.gust.at = 60000;
    // At 1000 patience has not run out; the pawn leaves because the wind is now 59 s away.
    EXPECT_EQ(s.hint(1000, p, {}).goal, (Vec3{-7.0f, 0.0f, 24.5f - 36.0f}));
}

TEST(VertigoBanner, CalmWarningAndGust) {
    const State s = calm_until_5374();
    EXPECT_EQ(
        s.banner(5373),
        "Hop the low beams \xe2\x80\x94 run under the gates \xe2\x80\x94 land before the gap");
    // The countdown is rounded to one decimal: 6965 - 5374 = 1591 ms shows as 1.6, and 465 ms at
    // 6500 as 0.5.
    EXPECT_EQ(s.banner(5374), "WIND IN 1.6 \xe2\x80\x94 reach a green pad or a station");
    EXPECT_EQ(s.banner(6500), "WIND IN 0.5 \xe2\x80\x94 reach a green pad or a station");
    EXPECT_EQ(s.banner(6965), "GUST \xe2\x80\x94 hold the green pads");
    EXPECT_EQ(s.banner(7964), "GUST \xe2\x80\x94 hold the green pads");
    // The state has not been ticked, so it still holds the old gust. The banner must see for
    // itself that the second of wind is over.
    EXPECT_EQ(
        s.banner(7965),
        "Hop the low beams \xe2\x80\x94 run under the gates \xe2\x80\x94 land before the gap");
}

TEST(VertigoScene, StreaksOnlyInTheWindAndSweepersOnTheSpan) {
    const State s = calm_until_5374();
    Scene calm;
    s.scene(3000, std::nullopt, calm);
    EXPECT_EQ(count_shape(calm, shape::streak), 0u);
    Scene warning;
    s.scene(6170, std::nullopt, warning);
    ASSERT_EQ(count_shape(warning, shape::streak), 24u);
    // This find returns a pointer, null when the prop is absent, so the check has to come before
    // the first use.
    const Prop* w = find(warning, 20u << 16);
    ASSERT_NE(w, nullptr);
    // Half way through the warning: K = 3.5 × 0.5 - 6.
    EXPECT_NEAR(w->center.x, -7.0f + (1.75f - 6.0f), 0.01f);
    EXPECT_EQ(w->color, 0xeaf6ffu);
    EXPECT_NEAR(w->alpha, 0.35f, 1e-3f);
    Scene gust;
    s.scene(7465, std::nullopt, gust);
    const Prop* g = find(gust, (22u << 16) + 7);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->center.x, 7.0f + 2.5f, 1e-4f);
    EXPECT_EQ(g->center.z, 24.5f - 45.5f);
    EXPECT_EQ(g->color, 0xffb02eu);
    EXPECT_FLOAT_EQ(g->yaw, 1.5707964f);
    // The shift binds tighter than | but looser than +, so the ids built with + need the brackets
    // and this one does not.
    EXPECT_EQ(find(gust, 11u << 16 | 1)->alpha, 0.5f);  // span 1's second segment shelters
    // Shelters glow brighter in the wind: 2.4 here against 0.9 in the calm scene of the next test.
    EXPECT_EQ(find(gust, (2u << 16) + 1)->emissive, 2.4f);
    // Span 1's sweeper at 4900 ms of its 6000: 49 - 49 = 0, off the span; at 4899 still on.
    Scene off;
    s.scene(4900, std::nullopt, off);
    EXPECT_EQ(find(off, 31u << 16), nullptr);
    Scene on;
    s.scene(4899, std::nullopt, on);
    const Prop* beam = find(on, 31u << 16);
    ASSERT_NE(beam, nullptr);
    // One millisecond earlier the beam is still 0.01 m from the start of the span and has to be
    // drawn. The launcher stands at the other end, where the beam sets out.
    EXPECT_NEAR(beam->center.z, 0.01f - 24.5f, 1e-3f);
    EXPECT_EQ(beam->to.x, 2.4f);
    const Prop* launcher = find(on, (31u << 16) + 100);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->center, (Vec3{0.0f, 6.6f, 24.5f}));
}

TEST(VertigoScene, PlanksPadsGatesAndTheFinishLight) {
    const State s = calm_until_5374();
    Scene scene;
    s.scene(0, std::nullopt, scene);
    const Prop* plank = find(scene, (1u << 16) + 2);  // span 0, 13-21
    ASSERT_NE(plank, nullptr);
    EXPECT_TRUE(plank->solid);
    // From 13 to 21 m the middle is 17 and the half length 4. The centre lies 0.25 below the span,
    // equal to the half thickness, so the upper face is exactly at height 0.
    EXPECT_EQ(plank->center, (Vec3{-7.0f, -0.25f, 24.5f - 17.0f}));
    EXPECT_EQ(plank->half, (Vec3{0.8f, 0.25f, 4.0f}));
    const Prop* shelter = find(scene, (3u << 16) + 2);  // span 2, 20-24
    EXPECT_EQ(shelter->half.x, 2.0f);
    EXPECT_EQ(shelter->color, 0x35f2a0u);
    EXPECT_EQ(shelter->emissive, 0.9f);
    EXPECT_EQ(find(scene, 12u << 16 | 2)->alpha, 0.2f);
    const Prop* panel = find(scene, (52u << 16) + 2);  // span 2, gate at 45
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->shape, shape::bar);
    EXPECT_EQ(panel->center, (Vec3{7.0f, 16.25f, 24.5f - 45.0f}));
    // 12 + 2.7: the lower edge of the gate is at the clearance a walking pawn has to stay under.
    EXPECT_EQ(find(scene, (55u << 16) + 2)->center.y, 14.7f);
    EXPECT_EQ(find(scene, (58u << 16) + 2)->to, (Vec3{8.5f, 17.8f, 24.5f - 45.0f}));
    const std::uint32_t colours[] = {0x19d3ff,     0xffb02e, 0x19d3ff, 0x19d3ff,
                                     0x19d3ff + 0, 0x19d3ff, 0x19d3ff, 0x35f2a0};
    for (std::uint32_t k = 0; k < 8; ++k) {
        const Prop* pad = find(scene, (40u << 16) + k);
        ASSERT_NE(pad, nullptr);
        EXPECT_TRUE(pad->solid);
        EXPECT_EQ(pad->half.z, 2.75f);
        // Pad 4's expected colour comes from the comparison, not from the table. It matches pad 1:
        // these are the two pads that move a run on to the next span.
        EXPECT_EQ(pad->color, k == 4 ? 0xffb02eu : colours[k]) << k;
    }
    EXPECT_EQ(find(scene, 41u << 16)->center, (Vec3{7.0f, 22.0f, -27.25f}));
    EXPECT_EQ(find(scene, (41u << 16) + 1)->shape, shape::ring);
    // The run records are the server's: a restored state draws the same stage.
    State busy = s;
    busy.runs[1] = vertigo::Run{2, 120.0f, 5000};
    busy.advance[1] = Advance{120.0f, 4000};
    Scene again;
    busy.scene(0, 1u, again);
    // Neither another pawn's progress nor the choice of viewer may change a prop; the scene
    // depends on the time and the gust.
    EXPECT_EQ(again, scene);
}

TEST(VertigoStage, OpenSkyAndTheStartGrid) {
    const State s = State::make(1);
    EXPECT_EQ(s.stage(), (Stage{30.0f, -10.0f, false, false, false, false, false}));
    EXPECT_EQ(s.spawn(0), (Vec3{-1.5f * 1.3f - 7.0f, 0.1f, 26.05f}));
    // Start places are numbered from 0 in rows of four, 1.3 m apart with 1.1 m between rows. Place
    // 5 is the second in the second row: x = -0.5 × 1.3 - 7 = -7.65 and z = 26.05 + 1.1 = 27.15.
    EXPECT_EQ(s.spawn(5), (Vec3{-0.5f * 1.3f - 7.0f, 0.1f, 1.1f + 26.05f}));
}

}  // namespace
}  // namespace kovali_gameplay::show::vertigo
