/*
 * Checks a show mode in which arms sweep round a growing central core and throw the players they
 * touch. Most cases build a State, give a Stand the clock and the pawns, run tick, scene, hint or
 * timeout on it, and compare the result with numbers worked out by hand. Game times are in
 * milliseconds and speeds in radians per second. Motion is computed from each arm's stored
 * segment, so a test can jump straight to a moment without playing the ticks before it. The last
 * cases go through the games registry, which turns saved text back into a mode or returns null.
 */
#include "kovali/gameplay/show/turbine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::turbine {
namespace {

using testing::Stand;

// The target speed of a blade event depends on the share of this length that has passed, so
// changing it shifts the expected speeds as well as the event cutoff.
constexpr std::uint64_t kDuration = 70000;
// As an arm's start time this keeps the arm from ever going live in these tests; as `next` it
// keeps blade events from coming due.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// An arm standing still at angle `a` with speed `w` from `t`, live from 0.
Arm steady(std::uint8_t kind, std::uint8_t blades, std::uint64_t t, float a, float w) {
    // The order is kind, blades, live-from time, segment start, start angle, start speed, target
    // speed and ramp length. Equal speeds with a zero ramp mean the angle just grows by w each
    // second from `a`.
    return Arm{kind, blades, 0, t, a, w, w, 0};
}

// A state with no blade events and no arms that can touch anyone.
State quiet() {
    // Tests replace one arm here and know that a throw comes from that arm or from the core. The
    // core stays active, so a pawn that should meet only a blade has to stand outside its radius.
    State s = State::make(3);
    s.next = kNever;
    // The array must keep three entries with kinds 0, 1, 0, because prop ids are derived from the
    // slot.
    s.arms = {Arm{0, 2, kNever, 0, 0.0f, 0.0f, 0.0f, 0}, Arm{1, 2, kNever, 0, 0.0f, 0.0f, 0.0f, 0},
              Arm{0, 1, kNever, 0, 0.0f, 0.0f, 0.0f, 0}};
    return s;
}

using testing::find;

TEST(TurbineMotion, RampsThenTurnsAtTheTargetSpeed) {
    // The segment starts at 1000 with angle 0.5 and climbs from 0 to 2 rad/s over 2000 ms. Halfway
    // the speed is 1 and the area under the ramp is 0.5 × 1 s × 1 = 0.5. The full ramp covers 0.5
    // × 2 s × 2 = 2, and the next second at full speed adds another 2.
    const Arm a{0, 2, 0, 1000, 0.5f, 0.0f, 2.0f, 2000};
    EXPECT_FLOAT_EQ(a.speed(1000), 0.0f);
    EXPECT_FLOAT_EQ(a.speed(2000), 1.0f);
    EXPECT_FLOAT_EQ(a.speed(3000), 2.0f);
    EXPECT_FLOAT_EQ(a.speed(0), 0.0f);  // before the segment: elapsed stops at 0
    EXPECT_FLOAT_EQ(a.angle(2000), 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(a.angle(3000), 0.5f + 2.0f);
    EXPECT_FLOAT_EQ(a.angle(4000), 0.5f + 2.0f + 2.0f);
}

TEST(TurbineEvents, FollowTheShowClockAndStopFourSecondsBeforeTheEnd) {
    State s = State::make(21);
    Stand stand;
    std::vector<std::uint64_t> at;
    std::vector<std::uint8_t> kinds;
    for (std::uint64_t t = 0; t <= kDuration; t += 50) {
        // A change in the event counter marks the tick on which an event fired, and the notice
        // then still holds the kind of that event.
        const std::uint32_t before = s.events;
        World w = stand.at(t, 50, kDuration);
        s.tick(w);
        if (s.events != before) {
            at.push_back(t);
            kinds.push_back(s.notice.first);
        }
    }
    ASSERT_GE(at.size(), 3u);
    EXPECT_EQ(at[0], 9000u);
    EXPECT_EQ(at[1], 15700u);  // due at 15678, met by the next 50 ms tick
    EXPECT_EQ(kinds[0], 1);
    EXPECT_EQ(kinds[1], 2);
    // The cutoff is strict: with a 70000 ms show the last event must come before 66000.
    EXPECT_LT(at.back() + 4000, kDuration);
    // Kind 1 is a reversal and kind 2 an acceleration, and they take turns starting with the
    // reversal.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(kinds[i], i % 2 == 0 ? 1 : 2) << i;
}

TEST(TurbineEvents, ScheduleFromTheExactClock) {
    State s = State::make(21);
    Stand stand;
    World first = stand.at(9000, 50, kDuration);
    s.tick(first);
    // The next event is counted from the tick's own time, here 9000 + 6678, so ticking at a
    // different moment would give a different schedule. The gap shrinks as the show goes on: the
    // one after is 22118 - 15678 = 6440.
    EXPECT_EQ(s.next, 15678u);
    // The second number is when the notice ends. A reversal's lasts as long as its 2400 ms ramp;
    // the acceleration's below ends 2000 ms after the event, 500 ms after its 1500 ms ramp.
    EXPECT_EQ(s.notice, (std::pair<std::uint8_t, std::uint64_t>{1, 11400}));
    World second = stand.at(15678, 50, kDuration);
    s.tick(second);
    EXPECT_EQ(s.next, 22118u);
    EXPECT_EQ(s.notice, (std::pair<std::uint8_t, std::uint64_t>{2, 17678}));
    // Both early arms sped up the way they were turning.
    for (std::size_t k : {0u, 1u}) {
        // An event starts a new motion segment at the event time, so the angle and speed reached
        // by then become the new starting values.
        EXPECT_EQ(s.arms[k].t0, 15678u);
        EXPECT_EQ(s.arms[k].ramp, 1500u);
        EXPECT_EQ(std::signbit(s.arms[k].w1), std::signbit(s.arms[k].w0)) << k;
    }
    // An arm that is not live is skipped by events and keeps the segment it was made with, which
    // begins at its own live time.
    EXPECT_EQ(s.arms[2].t0, 38000u);  // not live yet
    // None in the last four seconds.
    s.next = 0;
    World late = stand.at(kDuration - 4000, 50, kDuration);
    s.tick(late);
    EXPECT_EQ(s.events, 2u);
}

TEST(TurbineEvents, AReversalFromRestTakesTheSignBit) {
    struct Case {
        float w;
        float sign;  // of the new target speed
    };
    // Positive and negative zero compare equal, so a test such as w < 0 could not tell the first
    // two cases apart. The reversal has to read the sign bit: 0.0 turns to negative, -0.0 to
    // positive.
    for (const Case c : {Case{0.0f, -1.0f}, Case{-0.0f, 1.0f}, Case{0.3f, -1.0f}}) {
        State s = State::make(5);
        s.arms[0] = steady(0, 2, 0, 0.0f, c.w);
        // With the other two arms not live, only slot 0 reacts to the event at 9000.
        s.arms[1].on = kNever;
        s.arms[2].on = kNever;
        Stand stand;
        World w = stand.at(9000, 50, kDuration);
        s.tick(w);
        // Target speeds grow with the share of the show that has passed. At 9000 of 70000 ms the
        // factor is 1 + 1.1 × 0.1286 = 1.1414, and the low arm's 0.55 becomes about 0.628 rad/s.
        const float f = 1.0f + 1.1f * (9000.0f / 70000.0f);
        EXPECT_FLOAT_EQ(s.arms[0].w1, c.sign * f * 0.55f) << c.w;
        EXPECT_EQ(s.arms[0].ramp, 2400u);
        EXPECT_EQ(s.arms[0].t0, 9000u);
    }
}

TEST(TurbineThrows, OutwardWithASidePushOnlyFromBlades) {
    struct Case {
        const char* name;
        Vec3 pos;
        float w;  // speed of a blade along +x; 0 for no blade
        Vec3 push;
        std::uint32_t color;
    };
    // The blade cases stand at (10, 0.3), so f and g are the x and z parts of the unit vector
    // pointing outward from the centre.
    const float d = std::sqrt(100.0f + 0.09f);
    const float f = 10.0f / d;
    const float g = 0.3f / d;
    // A throw is 32 outward and 6 up. For the core case (1.8, 2.4) has length 3, a direction of
    // (0.6, 0.8) and so a push of (19.2, 25.6). The exact centre has no direction and falls back
    // to +x. A blade adds 8 sideways the way it turns: for positive speed that is (-g, f), and
    // negative speed flips the sign.
    const Case cases[] = {
        {"centre", {0.0f, 0.0f, 0.0f}, 0.0f, {32.0f, 6.0f, 0.0f}, 0xffb02e},
        {"core", {1.8f, 0.0f, 2.4f}, 0.0f, {19.2f, 6.0f, 25.6f}, 0xffb02e},
        {"blade forward", {10.0f, 0.0f, 0.3f}, 1.0f, {32 * f - 8 * g, 6, 8 * f + 32 * g}, 0xff2d43},
        {"blade back", {10.0f, 0.0f, 0.3f}, -1.0f, {32 * f + 8 * g, 6, -8 * f + 32 * g}, 0xff2d43},
    };
    for (const Case& c : cases) {
        State s = quiet();
        // The segment starts at the tick time with angle 0, so the blade lies along +x exactly
        // when the pawn is tested.
        if (c.w != 0.0f)
            s.arms[0] = steady(0, 2, 1000, 0.0f, c.w);
        Stand stand;
        stand.add(c.pos);
        World w = stand.at(1000, 50, kDuration);
        s.tick(w);
        const auto pushes = stand.pushes(1);
        ASSERT_EQ(pushes.size(), 1u) << c.name;
        EXPECT_NEAR(pushes[0].x, c.push.x, 1e-4f) << c.name;
        EXPECT_NEAR(pushes[0].y, c.push.y, 1e-4f) << c.name;
        EXPECT_NEAR(pushes[0].z, c.push.z, 1e-4f) << c.name;
        // The effect colour tells what caused the throw, since the core and a low blade use
        // different ones.
        ASSERT_FALSE(stand.cmds.fx.empty()) << c.name;
        EXPECT_EQ(stand.cmds.fx.back().color, c.color) << c.name;
        EXPECT_EQ(s.hits.at(1), 1u) << c.name;
        // Immunity is stored as an end time: 1000 + 900.
        EXPECT_EQ(s.immune.at(1), 1900u) << c.name;
    }
}

TEST(TurbineThrows, NoSecondThrowFor900Ms) {
    State s = quiet();
    Stand stand;
    stand.add({1.0f, 0.0f, 0.0f});  // inside the core the whole time
    // 1899 is the last protected millisecond. The tick at 1900 throws again, so the stored end
    // time is exclusive.
    for (std::uint64_t t : {1000u, 1050u, 1899u}) {
        World w = stand.at(t, 50, kDuration);
        s.tick(w);
    }
    EXPECT_EQ(stand.pushes(1).size(), 1u);
    World again = stand.at(1900, 50, kDuration);
    s.tick(again);
    EXPECT_EQ(stand.pushes(1).size(), 2u);
    EXPECT_EQ(s.hits.at(1), 2u);
}

TEST(TurbineThrows, HeightBandsOfLowHighAndCore) {
    struct Case {
        std::uint8_t kind;  // 0 low, 1 high, 2 the core
        float y;
        bool thrown;
    };
    // Low blades hit below 1.0, high blades strictly between 0.5 and 2.75, and the core below 7.0.
    // The low and high bands overlap between 0.5 and 1.0, so a pawn there can be hit by either
    // kind.
    const Case cases[] = {
        {0, 0.0f, true},  {0, 0.99f, true}, {0, 1.0f, false}, {1, 0.0f, false},
        {1, 0.5f, false}, {1, 0.51f, true}, {1, 2.74f, true}, {1, 2.75f, false},
        {2, 6.99f, true}, {2, 7.0f, false}, {2, 0.0f, true},
    };
    for (const Case& c : cases) {
        State s = quiet();
        Vec3 pos{1.0f, c.y, 0.0f};
        if (c.kind < 2) {
            s.arms[c.kind] = steady(c.kind, 2, 1000, 0.0f, 0.5f);
            // At 12 the pawn is outside the 5 m core of that moment, so a throw can only come from
            // the blade along +x. The core rows keep x = 1 instead.
            pos = {12.0f, c.y, 0.0f};
        }
        Stand stand;
        stand.add(pos);
        World w = stand.at(1000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pushes(1).size(), c.thrown ? 1u : 0u) << int(c.kind) << " at " << c.y;
    }
}

TEST(TurbineEnd, TimeoutScoresFallWithThrows) {
    const std::uint32_t hits[] = {0, 1, 3, 4, 9};
    // Each throw takes 25 off 500, down to a floor of 400: 3 throws leave 425, 4 leave 400, and 9
    // also leave 400 instead of 275.
    const std::int64_t scores[] = {500, 475, 425, 400, 400};
    State s = quiet();
    Stand stand;
    for (std::size_t i = 0; i < 5; ++i) {
        stand.add({20.0f, 0.0f, 0.0f});
        // The first pawn gets no entry at all, which checks that a missing count is read as zero
        // throws. Pawn ids start at 1, hence i + 1.
        if (hits[i] > 0)
            s.hits[static_cast<std::uint32_t>(i + 1)] = hits[i];
    }
    World w = stand.at(kDuration, 50, kDuration);
    s.timeout(w);
    ASSERT_EQ(stand.cmds.events.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Finished events come in pawn order, so index i matches the pawn added in round i.
        const auto* f = std::get_if<Finished>(&stand.cmds.events[i]);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->score, scores[i]) << i;
    }
}

TEST(TurbineCore, RadiusGrowsInThreeSteps) {
    // Growth starts at 20000, 40000 and 55000 and takes 1500 ms each time: 5 to 9, 9 to 13 and 13
    // to 16.5. At 20750 half of the first step is done, giving 7. The largest possible time must
    // still give the final radius.
    const std::pair<std::uint64_t, float> table[] = {
        {0, 5.0f},      {20000, 5.0f},  {20750, 7.0f},  {21500, 9.0f},  {40000, 9.0f},
        {40750, 11.0f}, {41500, 13.0f}, {55000, 13.0f}, {56500, 16.5f}, {kNever, 16.5f},
    };
    for (const auto& [t, r] : table) {
        EXPECT_FLOAT_EQ(core_radius(t), r) << t;
        Scene scene;
        State::make(1).scene(t, std::nullopt, scene);
        // The drawn core takes its size from the same function as the rule, so players see the
        // radius that throws them.
        EXPECT_FLOAT_EQ(find(scene, 0x10002)->half.x, r) << t;
        EXPECT_FLOAT_EQ(find(scene, 0x10003)->half.z, r) << t;
    }
}

TEST(TurbineScene, WarningDiscAndRingOnlyBeforeEachStep) {
    struct Case {
        std::uint64_t t;
        bool drawn;
        float radius;
        float fill;
        float ring_glow;
    };
    // The warning covers the 3000 ms before a step and vanishes the moment growth begins. The disc
    // shows the radius to come, not the current one. Its fill is the share of the warning used up:
    // 37120 is 120 ms after 37000, so 120 / 3000 = 0.04. The ring's glow alternates between 3 and
    // 1.
    const Case cases[] = {
        {16999, false, 0, 0, 0},
        {17000, true, 9.0f, 0.0f, 3.0f},
        {18500, true, 9.0f, 0.5f, 1.0f},
        {19999, true, 9.0f, 2999.0f / 3000.0f, 3.0f},
        {20000, false, 0, 0, 0},
        {37120, true, 13.0f, 0.04f, 3.0f},
        {54000, true, 16.5f, 2.0f / 3.0f, 1.0f},
        {55000, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        State::make(1).scene(c.t, std::nullopt, scene);
        const Prop* disc = find(scene, 0x10004);
        const Prop* ring = find(scene, 0x10005);
        // This prop must be there in every case, warning or not.
        ASSERT_NE(find(scene, 0x10006), nullptr);
        ASSERT_EQ(disc != nullptr, c.drawn) << c.t;
        ASSERT_EQ(ring != nullptr, c.drawn) << c.t;
        // Both pointers are null here, so the checks below must not run.
        if (!c.drawn)
            continue;
        EXPECT_FLOAT_EQ(disc->half.x, c.radius) << c.t;
        EXPECT_NEAR(disc->fill, c.fill, 1e-6f) << c.t;
        EXPECT_FLOAT_EQ(ring->emissive, c.ring_glow) << c.t;
    }
}

TEST(TurbineScene, FlashesWhiteOnlyWhileReversing) {
    struct Case {
        const char* name;
        Arm arm;
        std::uint64_t t;
        std::uint32_t color;
    };
    // White needs a running ramp between speeds of opposite sign, and even then shows only on
    // alternate beats. The ramp of 2400 from 1000 ends at 3400, so 3520 is back to the base
    // colour. A start speed of zero has no direction to turn back from and never flashes.
    const Case cases[] = {
        {"reversing, even beat", {0, 2, 0, 1000, 0.0f, 0.5f, -0.8f, 2400}, 1100, 0xeaf6ff},
        {"reversing, odd beat", {0, 2, 0, 1000, 0.0f, 0.5f, -0.8f, 2400}, 1210, 0xff2d43},
        {"ramp over", {0, 2, 0, 1000, 0.0f, 0.5f, -0.8f, 2400}, 3520, 0xff2d43},
        {"accelerating", {0, 2, 0, 1000, 0.0f, 0.5f, 0.8f, 1500}, 1100, 0xff2d43},
        {"from rest", {0, 2, 0, 1000, 0.0f, 0.0f, -0.9f, 2500}, 1100, 0xff2d43},
        {"high, reversing", {1, 2, 0, 1000, 0.0f, -0.4f, 0.6f, 2400}, 1100, 0xeaf6ff},
        {"high, steady", {1, 2, 0, 1000, 0.0f, -0.4f, -0.4f, 0}, 1100, 0x8a5cff},
    };
    for (const Case& c : cases) {
        State s = State::make(1);
        s.arms[0] = c.arm;
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        // Two of the arm's blade props and its hub must change colour together.
        EXPECT_EQ(find(scene, 0x20000)->color, c.color) << c.name;
        EXPECT_EQ(find(scene, 0x20002)->color, c.color) << c.name;
        EXPECT_EQ(find(scene, 0x30000)->color, c.color) << c.name;
        // Floor lines only under low arms.
        EXPECT_EQ(find(scene, 0x20001) != nullptr, c.arm.kind == 0) << c.name;
    }
}

TEST(TurbineScene, ThirdArmFaintFrom35Seconds) {
    struct Case {
        std::uint64_t t;
        bool drawn;
        float alpha;  // of the blade
        float glow;
    };
    // The third arm goes live at 38000 and is announced for the 3000 ms before, drawn faint so
    // players can see where it will turn.
    const Case cases[] = {
        {34999, false, 0, 0},      {35000, true, 0.3f, 1.0f}, {37999, true, 0.3f, 1.0f},
        {38000, true, 1.0f, 3.0f}, {50000, true, 1.0f, 3.0f},
    };
    const State s = State::make(9);
    for (const Case& c : cases) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        // Ids are built as 0x20000 + 8 × slot + 4 × blade + part. Slot 2 therefore starts at +16,
        // a second blade would be at +20, and part 1 is the floor line. Hubs are 0x30000 + slot.
        const Prop* blade = find(scene, 0x20000 + 16);
        const Prop* hub = find(scene, 0x30002);
        ASSERT_EQ(blade != nullptr, c.drawn) << c.t;
        ASSERT_EQ(hub != nullptr, c.drawn) << c.t;
        EXPECT_EQ(find(scene, 0x20000 + 16 + 4), nullptr);  // a single blade
        if (!c.drawn)
            continue;
        EXPECT_FLOAT_EQ(blade->alpha, c.alpha) << c.t;
        EXPECT_FLOAT_EQ(blade->emissive, c.glow) << c.t;
        EXPECT_FLOAT_EQ(hub->alpha, c.alpha == 1.0f ? 0.9f : 0.3f) << c.t;
        EXPECT_FLOAT_EQ(find(scene, 0x20000 + 16 + 1)->alpha, c.alpha == 1.0f ? 0.8f : 0.25f);
    }
}

TEST(TurbineScene, BladesReachPastTheDeckEdge) {
    State s = quiet();
    // At 45 degrees the blade runs to the corner of a square deck with a half width of 30 and 0.5
    // further along its own direction, which adds 0.5 × cos(45°), about 0.354, to x and z.
    s.arms[1] = Arm{1, 2, 0, 0, kPi / 4.0f, 0.0f, 0.0f, 0};
    Scene scene;
    s.scene(0, std::nullopt, scene);
    const Prop* blade = find(scene, 0x20000 + 8);
    ASSERT_NE(blade, nullptr);
    EXPECT_NEAR(blade->to.x, 30.0f + 0.5f * std::cos(kPi / 4.0f), 1e-3f);
    EXPECT_FLOAT_EQ(blade->center.y, 2.4f);
    EXPECT_FLOAT_EQ(blade->half.x, 0.26f);
    // The second blade is half a turn from the first, so its end has the opposite sign.
    const Prop* other = find(scene, 0x20000 + 8 + 4);
    ASSERT_NE(other, nullptr);
    EXPECT_NEAR(other->to.z, -(30.0f + 0.5f * std::cos(kPi / 4.0f)), 1e-3f);
}

TEST(TurbineGuide, EtaOfTheNextBlade) {
    struct Case {
        Arm arm;
        Vec3 point;
        float eta;
    };
    // The point lies a quarter turn ahead of angle 0. One blade at 1 rad/s needs π/2 s, and
    // turning the other way it needs the remaining 3π/2. With two blades the opposite one covers
    // that gap, so it is π/2 again. 99 stands for no blade coming: an arm that is too slow, has no
    // blades or is not live yet. At 0.04 rad/s the true time would be about 39 s.
    const Case cases[] = {
        {steady(0, 1, 0, 0.0f, 1.0f), {0.0f, 0.0f, 10.0f}, kPi / 2.0f},
        {steady(0, 1, 0, 0.0f, -1.0f), {0.0f, 0.0f, 10.0f}, 3.0f * kPi / 2.0f},
        {steady(0, 2, 0, 0.0f, -1.0f), {0.0f, 0.0f, 10.0f}, kPi / 2.0f},
        {steady(0, 2, 0, 0.0f, 0.04f), {0.0f, 0.0f, 10.0f}, 99.0f},
        {steady(0, 0, 0, 0.0f, 1.0f), {0.0f, 0.0f, 10.0f}, 99.0f},
        {Arm{0, 2, 5000, 0, 0.0f, 1.0f, 1.0f, 0}, {0.0f, 0.0f, 10.0f}, 99.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.arm.eta(c.point, 0), c.eta, 1e-4f);
}

TEST(TurbineGuide, RingGoalAndJumpCues) {
    struct Case {
        const char* name;
        std::uint64_t t;
        Vec3 pos;
        float low_w;    // low arm speed: its blade at angle 0 heads to the pawn at bearing b
        float bearing;  // of the low blade behind the pawn, in radians
        std::optional<Vec3> goal;
        bool jump;
    };
    // The goal lies 3.5 m outside the core on the pawn's own bearing, or along +x from the exact
    // centre: 5 + 3.5 = 8.5. From the warning onward the coming radius counts, so 18000 gives 9 +
    // 3.5 = 12.5. A pawn already on the ring gets no goal.
    const Case cases[] = {
        {"centre", 10000, {0.0f, 0.0f, 0.0f}, 0, 0, Vec3{8.5f, 0.0f, 0.0f}, false},
        {"on the ring", 10000, {8.5f, 0.0f, 0.0f}, 0, 0, std::nullopt, false},
        {"warning", 18000, {0.0f, 0.0f, 9.0f}, 0, 0, Vec3{0.0f, 0.0f, 12.5f}, false},
        {"growing soon",
         19000 + 1000,
         {20.0f, 0.0f, 0.0f},
         0,
         0,
         Vec3{core_radius(21500) + 3.5f, 0.0f, 0.0f},
         false},
        {"low blade close", 10000, {0.0f, 0.0f, 8.5f}, 1.0f, 0.3f, std::nullopt, true},
        {"low blade too close", 10000, {0.0f, 0.0f, 8.5f}, 1.0f, 0.1f, std::nullopt, false},
        {"low blade far", 10000, {0.0f, 0.0f, 8.5f}, 1.0f, 2.0f, std::nullopt, false},
    };
    for (const Case& c : cases) {
        State s = quiet();
        // The pawn stands at angle π/2 and the blade starts `bearing` radians behind it at 1
        // rad/s, so the bearing is also the arrival time in seconds. A blade 0.3 s away calls for
        // a jump; at 0.1 s it is too late and at 2 s too early.
        if (c.low_w != 0.0f)
            s.arms[0] = Arm{0, 1, 0, c.t, kPi / 2.0f - c.bearing, c.low_w, c.low_w, 0};
        Pawn p;
        p.id = 1;
        p.pos = c.pos;
        const Guide g = s.hint(c.t, p, {});
        ASSERT_EQ(g.goal.has_value(), c.goal.has_value()) << c.name;
        if (c.goal) {
            EXPECT_NEAR(g.goal->x, c.goal->x, 1e-4f) << c.name;
            EXPECT_NEAR(g.goal->z, c.goal->z, 1e-4f) << c.name;
        }
        EXPECT_EQ(g.jump, c.jump) << c.name;
    }
}

TEST(TurbineGuide, BannerByTimeAndNotice) {
    State s = State::make(1);
    s.notice = {1, 12000};
    // A notice shows while the clock is below its end time, so 11999 has it and 12000 falls back
    // to the standing advice. The bytes \xc2\xb7 are the UTF-8 middle dot.
    EXPECT_EQ(s.banner(11999), "REVERSAL \xc2\xb7 the white blade is turning back");
    EXPECT_EQ(s.banner(12000), "Jump red \xc2\xb7 stay down for violet \xc2\xb7 keep off the rim");
    EXPECT_EQ(s.banner(18000), "CORE EXPANDING \xc2\xb7 move out past the amber ring");
    EXPECT_EQ(s.banner(38000), "THIRD BLADE ONLINE \xc2\xb7 low and fast");
    EXPECT_EQ(s.banner(53000), "CORE EXPANDING \xc2\xb7 move out past the amber ring");
    s.notice = {2, 60000};
    EXPECT_EQ(s.banner(59000), "Blades accelerating");
}

TEST(TurbineState, SavesRestoresAndRefusesBadArms) {
    const State s = State::make(77);
    const std::string saved = json::write(s).value().dump();
    EXPECT_EQ(saved.substr(0, 9), R"({"arms":[)");
    // Only arms, notice and seed are in the saved text.
    EXPECT_NE(saved.find(R"("notice":[0,0],"seed":77})"), std::string::npos);
    const auto mode = games::registry().restore(Kind::Turbine, std::string_view(saved));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->save().dump(), saved);
    const State* back = state_of<State>(*mode);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->arms, s.arms);
    EXPECT_EQ(back->next, 0u);  // unsaved fields come back empty

    // An arm can be read either as an object with named fields or as a plain list in field order;
    // the accepted case below mixes both.
    const std::string arm =
        R"({"kind":0,"blades":2,"on":0,"t0":0,"a0":1,"w0":0,"w1":0.5,"ramp":0})";
    const std::string high = R"([1,2,0,0,1.5,0,-0.4,2500])";
    auto text = [](const std::string& arms, const std::string& notice) {
        return R"({"seed":1,"arms":[)" + arms + R"(],"notice":)" + notice + "}";
    };
    struct Case {
        std::string text;
        bool reads;
    };
    // Reading requires exactly three arms, a kind of 0 or 1, a notice of exactly two numbers and a
    // real number for each float. The last row lacks a seed and has no arms.
    const Case cases[] = {
        {text(arm + "," + high + "," + arm, "[1,20]"), true},
        {text(arm + "," + high, "[1,20]"), false},
        {text(arm + "," + high + "," + arm + "," + arm, "[1,20]"), false},
        {text(arm + "," + R"([2,2,0,0,1.5,0,-0.4,2500])" + "," + arm, "[1,20]"), false},
        {text(arm + "," + high + "," + arm, "[1,20,3]"), false},
        {text(arm + "," + R"([1,2,0,0,null,0,-0.4,2500])" + "," + arm, "[1,20]"), false},
        {R"({"arms":[],"notice":[0,0]})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(games::registry().restore(Kind::Turbine, std::string_view(c.text)) != nullptr,
                  c.reads)
            << c.text;
    }
}

TEST(TurbineState, HostileTimesDrawAndTickSafely) {
    // Each value fits its field's type, so restore accepts the text and the limits must be handled
    // later, by drawing and ticking. A speed of 1e38 over such time spans goes beyond the float
    // range, and notice kind 9 is neither of the two known ones.
    const std::string hostile =
        R"({"seed":1,"notice":[9,18446744073709551615],"arms":[)"
        R"([0,255,18446744073709551615,18446744073709551615,1e30,-1e30,1e30,18446744073709551615],)"
        R"([1,0,0,18446744073709551615,0,0,0,0],)"
        R"([0,2,0,0,0,1e38,-1e38,1]]})";
    const auto mode = games::registry().restore(Kind::Turbine, std::string_view(hostile));
    ASSERT_NE(mode, nullptr);
    // Near the largest time, adding any lead or ramp length to the clock would wrap round to a
    // small number.
    for (std::uint64_t t : {std::uint64_t{0}, std::uint64_t{20000}, kNever - 1, kNever}) {
        Scene scene;
        mode->d_scene(t, std::nullopt, scene);
        EXPECT_FALSE(scene.props.empty());
        (void)mode->d_banner(t);
    }
    auto running = mode->boxed();
    Stand stand;
    stand.add({12.0f, 0.0f, 0.0f});
    // Ten below the maximum with a 50 ms step, so time plus step no longer fits in 64 bits.
    World w = stand.at(kNever - 10, 50, kDuration);
    running->d_tick(w);
    Pawn p;
    p.pos = {12.0f, 0.0f, 0.0f};
    (void)running->d_hint(kNever, p, {});
}

}  // namespace
}  // namespace kovali_gameplay::show::turbine
