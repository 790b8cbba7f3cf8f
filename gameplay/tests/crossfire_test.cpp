/*
 * Places volleys by hand or lets a beat create them, then checks the Crossfire state through its
 * tick, scene, hint, banner and saved text. Most cases build a State, put players on a Stand, make
 * a World for one moment and tick it, then read lives, volleys, pushes and effects back from the
 * state and the stand. A round's position follows from the time since it fired, so a case can jump
 * straight to the moment of contact. Drawing takes the state and a time, without a tick.
 */
#include "kovali/gameplay/show/crossfire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::crossfire {
namespace {

using testing::Stand;

// Length of the show in milliseconds. Beat timing and speed scale with the share elapsed: 1800 /
// 75000 is 0.024 and 60000 / 75000 is 0.8.
constexpr std::uint64_t kDuration = 75000;
// Put in State::next, it lies beyond every time these cases tick at, so no beat comes due.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// A state that fires no beats of its own: the case places its volleys by hand.
State quiet(std::vector<Volley> volleys = {}) {
    // The seed shows up again in the saved text of the record case below, so changing it breaks
    // that expectation.
    State s = State::make(7);
    s.next = kNever;
    s.volleys = std::move(volleys);
    return s;
}

// One low round from the east turret (29, 0) flying west at 10 m/s, fired at `start`: at
// start + 2000 it is at x = 9.
Volley westward(std::uint64_t start = 0, bool high = false, std::uint32_t id = 1) {
    // The fields in order are id, turret, start, warn, angle, step, every, count, speed, high and
    // spent. An angle of pi points along -x, so after 2000 ms the round is at 29 - 10 × 2 = 9.
    return Volley{id, 1, start, 800, kPi, 0.0f, 0, 1, 10.0f, high, 0};
}

using testing::find;

// Each call fills a fresh scene, so a prop that has vanished since an earlier time cannot be found
// by mistake.
Scene draw(const State& s, std::uint64_t t) {
    Scene scene;
    s.scene(t, std::nullopt, scene);
    return scene;
}

// A low round hits feet below 1.9 m, so a jump clears it; a high one hits strictly between 1.1 m
// and 4.2 m, so staying down clears it. The rows sit on either side of each limit, and the limits
// themselves miss.
TEST(CrossfireRounds, HeightBandsOfLowAndHighRounds) {
    struct Case {
        bool high;
        float y;
        bool hit;
    };
    const Case cases[] = {
        {false, 0.0f, true},  {false, 1.89f, true}, {false, 1.9f, false},
        {false, 3.0f, false}, {true, 0.0f, false},  {true, 1.1f, false},
        {true, 1.11f, true},  {true, 4.19f, true},  {true, 4.2f, false},
    };
    for (const Case& c : cases) {
        State s = quiet({westward(0, c.high)});
        Stand stand;
        // Half a metre beside the line of flight, well inside the hit radius, so that height alone
        // decides the result.
        stand.add({9.0f, c.y, 0.5f});
        World w = stand.at(2000, 50, kDuration);
        s.tick(w);
        // With no start call, lives has no entry for the player until a hit creates one, so the
        // presence of the key tells whether the round struck.
        EXPECT_EQ(s.lives.contains(1), c.hit) << c.high << " " << c.y;
        EXPECT_EQ(stand.pushes(1).size(), c.hit ? 1u : 0u) << c.high << " " << c.y;
    }
}

// The distance must be strictly below 1 m: 0.99 is hit and exactly 1.0 is missed.
TEST(CrossfireRounds, HitRadiusIsOneMetre) {
    for (const auto& [z, hit] : {std::pair{0.99f, true}, std::pair{1.0f, false}}) {
        State s = quiet({westward()});
        Stand stand;
        stand.add({9.0f, 0.0f, z});
        World w = stand.at(2000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.lives.contains(1), hit) << z;
    }
}

TEST(CrossfireRounds, AHitCostsALifeKnocksBackAndGrantsImmunity) {
    // Two rounds 300 ms apart along the same line.
    Volley v = westward();
    v.count = 2;
    v.every = 300;
    State s = quiet({v});
    Stand stand;
    stand.add({9.0f, 0.0f, 0.0f});
    World first = stand.at(2000, 50, kDuration);
    s.tick(first);
    EXPECT_EQ(s.lives.at(1), 2);  // a late joiner starts from 3
    // Immunity is stored as the time it ends: the hit at 2000 plus 1200 ms.
    EXPECT_EQ(s.immune.at(1), 3200u);
    // Spent is a bit mask with one bit for each round, so 1 marks round 0 alone.
    EXPECT_EQ(s.volleys.at(0).spent, 1u);
    const auto pushes = stand.pushes(1);
    ASSERT_EQ(pushes.size(), 1u);
    // The knock goes west, the way the round was flying, with an upward part of 5.
    EXPECT_FLOAT_EQ(pushes[0].x, -9.0f);
    EXPECT_FLOAT_EQ(pushes[0].y, 5.0f);
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::zap);
    EXPECT_FLOAT_EQ(stand.cmds.fx[0].pos.y, 1.0f);

    // The spent round is gone from the stage; the second, 3 m behind, still flies.
    const Scene scene = draw(s, 2000);
    // A round's prop id is 0x20000 + volley id × 32 + round index, so volley 1 owns 32 for its
    // first round and 33 for its second.
    EXPECT_EQ(find(scene, 0x20000 + 32), nullptr);
    ASSERT_NE(find(scene, 0x20000 + 33), nullptr);
    // Fired at 300, the second round has flown 1.7 s at 10 m/s by now: 29 - 17 = 12.
    EXPECT_FLOAT_EQ(find(scene, 0x20000 + 33)->center.x, 12.0f);

    // The second round reaches the player at 2300, within the immunity: no hit.
    World second = stand.at(2300, 50, kDuration);
    s.tick(second);
    EXPECT_EQ(s.lives.at(1), 2);
    // A round that meets an immune player is not used up: its bit stays clear and it flies on.
    EXPECT_EQ(s.volleys.at(0).spent, 1u);
}

TEST(CrossfireRounds, ImmunityEndsAfter1200Ms) {
    // The volley starts 2000 ms before the tested time, so the round arrives exactly then. The
    // stored end is exclusive: 3199 is still protected and 3200 is not.
    for (const auto& [at, hit] : {std::pair{3199ull, false}, std::pair{3200ull, true}}) {
        State s = quiet({westward(at - 2000)});
        s.immune[1] = 3200;
        Stand stand;
        stand.add({9.0f, 0.0f, 0.0f});
        World w = stand.at(at, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.lives.contains(1), hit) << at;
    }
}

TEST(CrossfireRounds, TheThirdHitEliminatesWithoutAPush) {
    State s = quiet({westward()});
    s.lives[1] = 1;
    // The second player stands far from the round, and is there so that the elimination leaves
    // exactly one player in play.
    s.lives[2] = 3;
    Stand stand;
    stand.add({9.0f, 0.0f, 0.0f});
    stand.add({-20.0f, 0.0f, 0.0f});
    World w = stand.at(2000, 50, kDuration);
    s.tick(w);
    // The entry stays in the map at zero instead of being erased, so an eliminated player remains
    // distinct from a late joiner, who has no entry and starts from 3.
    EXPECT_EQ(s.lives.at(1), 0);
    EXPECT_EQ(stand.eliminated(1), "OUT_OF_LIVES");
    EXPECT_TRUE(stand.pushes(1).empty());
    // The other player is the last in play: finished with the bonus.
    EXPECT_EQ(stand.pawns[1].out, 1);
}

TEST(CrossfireRounds, OneHitPerPlayerPerTick) {
    // Two volleys whose first rounds meet the player together; a later round keeps each held.
    Volley a = westward(0, false, 1);
    a.count = 2;
    // The second round fires only at 5000. Without it, the volley whose single round is spent
    // would be over and could be dropped, and the index checks below would no longer find both.
    a.every = 5000;
    Volley b = a;
    b.id = 2;
    State s = quiet({a, b});
    Stand stand;
    stand.add({9.0f, 0.0f, 0.0f});
    World w = stand.at(2000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.lives.at(1), 2);
    // The volley held first takes the hit. The other round's bit stays clear although it was at
    // the same spot in the same tick.
    EXPECT_EQ(s.volleys.at(0).spent, 1u);
    EXPECT_EQ(s.volleys.at(1).spent, 0u);
}

TEST(CrossfireVolleys, KeptUntilTheLiveRoundsPassTheirReach) {
    // From the south turret (0, -29) straight north: the deck's far edge at 31 is 60 m away.
    Volley v{1, 0, 1000, 800, kPi / 2.0f, 0.0f, 0, 1, 10.0f, false, 0};
    EXPECT_NEAR(v.reach(0), 60.0f, 1e-3f);
    EXPECT_FALSE(v.over(999));
    EXPECT_FALSE(v.over(7000));
    // At 10 m/s the 60 m take 6 s from the start at 1000, so the round is just at its reach at
    // 7000 and 0.1 m past it at 7010.
    EXPECT_TRUE(v.over(7010));
    // A round yet to fire keeps it, a spent one does not.
    Volley two = v;
    two.count = 2;
    two.every = 5000;
    EXPECT_FALSE(two.over(7010));
    // The value 2 is bit 1, the second round, which fires at 6000 and would otherwise still be in
    // flight at 7010. The first round needs no bit, as it is already past its reach.
    two.spent = 2;
    EXPECT_TRUE(two.over(7010));
    // No rounds at all: over at once.
    Volley none = v;
    none.count = 0;
    EXPECT_TRUE(none.over(0));

    State s = quiet({v});
    Stand stand;
    World kept = stand.at(7000, 50, kDuration);
    s.tick(kept);
    EXPECT_EQ(s.volleys.size(), 1u);
    EXPECT_NE(find(draw(s, 7000), 0x20000 + 32), nullptr);
    // Past the reach it draws nothing while still held.
    EXPECT_EQ(find(draw(s, 7010), 0x20000 + 32), nullptr);
    // Only a tick removes the volley. The draw just above already hides the round at the same
    // time, so the two agree on when it ends.
    World gone = stand.at(7010, 50, kDuration);
    s.tick(gone);
    EXPECT_TRUE(s.volleys.empty());
}

// Reach is the distance along the flight line to the nearer of the x and z bounds at 31 m. From x
// = 29 firing outward that is 31 - 29 = 2, and along a diagonal both bounds are met together,
// which gives the factor of root two.
TEST(CrossfireVolleys, ReachFromEachAxis) {
    struct Case {
        std::uint8_t turret;
        float angle;
        float reach;
    };
    const Case cases[] = {
        {1, kPi, 60.0f},                        // east turret firing west
        {1, 0.0f, 2.0f},                        // east turret firing outward
        {4, kPi * 0.75f, 60.0f * 1.4142135f},   // corner (29, -29) to the far corner
        {8, 0.3f, 31.0f / std::cos(0.3f)},      // the core: the x edge first
        {200, kPi / 4.0f, 31.0f * 1.4142135f},  // any other index stands at the centre
    };
    for (const Case& c : cases) {
        const Volley v{1, c.turret, 0, 0, c.angle, 0.0f, 0, 1, 1.0f, false, 0};
        EXPECT_NEAR(v.reach(0), c.reach, 1e-2f) << int{c.turret};
    }
}

// One pass serves up to five bodies, two serve six to ten, and three serve eleven or more. Sixteen
// would need a fourth group of five but still gets three, and an empty stage still gets one.
TEST(CrossfireBeats, PassesByPlayerCount) {
    struct Case {
        int bodies;
        std::size_t passes;
    };
    for (const Case c :
         {Case{0, 1}, Case{1, 1}, Case{5, 1}, Case{6, 2}, Case{10, 2}, Case{11, 3}, Case{16, 3}}) {
        State s = State::make(11);
        Stand stand;
        for (int i = 0; i < c.bodies; ++i)
            stand.add({-5.0f + static_cast<float>(i), 0.0f, 3.0f});
        World w = stand.at(1800, 50, kDuration);
        s.tick(w);
        // The first beat of the show is a fan: one volley per pass.
        EXPECT_EQ(s.beats, 1u);
        // The first beat adds a single volley in each pass, so the number of volleys equals the
        // number of passes.
        EXPECT_EQ(s.volleys.size(), c.passes) << c.bodies;
        // The exact value is 2268.8; the fraction is cut off, not rounded.
        EXPECT_EQ(s.next, 1800u + 2268u);  // 2300 - 1300 × 0.024
        for (const Volley& v : s.volleys) {
            EXPECT_EQ(v.count, 5);
            // Five rounds with no delay between them leave together, spread by angle rather than
            // by time.
            EXPECT_EQ(v.every, 0);
            // The lead before firing is 1000 - 300 × 0.024 = 992.8, cut to 992. The warning lasts
            // just as long, so the lines show from the moment of the beat.
            EXPECT_EQ(v.start, 1800u + 992u);
            EXPECT_EQ(v.warn, 992);
            // Speed grows with the show: 6 + 4 × 0.024.
            EXPECT_FLOAT_EQ(v.speed, 6.096f);
            EXPECT_FALSE(v.high);
            EXPECT_LE(v.turret, 2);  // only the first three are online
        }
    }
}

TEST(CrossfireBeats, NoPlayersAimsAtTheCentre) {
    State s = State::make(5);
    Stand stand;
    World w = stand.at(1800, 50, kDuration);
    s.tick(w);
    ASSERT_EQ(s.volleys.size(), 1u);
    const Volley& v = s.volleys[0];
    const auto from = turret(v.turret);
    // In a fan of five the middle round has index 2, two steps on from the first angle.
    const float middle = v.angle + 2.0f * v.step;
    // The difference is wrapped because the two angles may describe the same direction a full turn
    // apart. The tolerance leaves room for angles stored to the thousandth.
    EXPECT_NEAR(wrap_pi(middle - std::atan2(-from[1], -from[0])), 0.0f, 1e-3f);
    // Stored to the thousandth.
    EXPECT_FLOAT_EQ(v.angle, std::round(v.angle * 1000.0f) / 1000.0f);
}

TEST(CrossfireBeats, TargetsRotateWithTheBeat) {
    // Two bodies far apart on the deck; a fan aims its middle at its target.
    for (std::uint32_t beats : {0u, 1u}) {
        // The beat counter goes up before the target is picked. Starting from 0, beat 1 aims at
        // index 1, and starting from 1, beat 2 aims at index 0.
        State s = State::make(5);
        s.beats = beats;
        Stand stand;
        stand.add({20.0f, 0.0f, 20.0f});
        stand.add({-20.0f, 0.0f, 20.0f});
        World w = stand.at(1800, 50, kDuration);
        s.tick(w);
        ASSERT_EQ(s.volleys.size(), 1u);
        const Volley& v = s.volleys[0];
        const auto from = turret(v.turret);
        const Vec3 target = stand.pawns[(beats + 1) % 2].pos;
        // Half of the whole spread past the first angle, a form that holds for any count of
        // rounds.
        const float middle = v.angle + static_cast<float>(v.count - 1) * v.step * 0.5f;
        EXPECT_NEAR(wrap_pi(middle - std::atan2(target.z - from[1], target.x - from[0])), 0.0f,
                    1e-3f)
            << beats;
    }
}

TEST(CrossfireBeats, LateBeatsAddTheBurstAndTheCoreRings) {
    // Beat 6 at 60 s: the last list (pattern P[6 mod 4] = 5), an extra burst (even beat) and the
    // core's two rings (a multiple of three).
    State s = State::make(9);
    s.beats = 5;
    // Makes a beat due at once, so a single tick at 60000 plays beat 6.
    s.next = 0;
    Stand stand;
    stand.add({5.0f, 0.0f, 5.0f});
    World w = stand.at(60000, 50, kDuration);
    s.tick(w);
    const float pc = 60000.0f / 75000.0f;
    // At 0.8 of the show the lead is 760 ms, so the wall fires at 60760, the fan at 61160, the
    // burst at 61360 and the rings at 60960 and 62060.
    const auto lead = static_cast<std::uint64_t>(1000.0f - 300.0f * pc);
    // With one player there is one pass: wall, fan, burst and two rings, checked below in the
    // order they are added.
    ASSERT_EQ(s.volleys.size(), 5u);
    // Pattern 5: the wall aimed at the centre, then a high fan 400 ms later.
    const Volley& wall = s.volleys[0];
    const auto from = turret(wall.turret);
    EXPECT_EQ(wall.count, 14);
    EXPECT_FLOAT_EQ(wall.step, 0.14f);
    // Fourteen rounds have 13 gaps of 0.14, a spread of 1.82. Starting half of that, 0.91, before
    // the direction of the centre puts the centre in the middle of the wall.
    EXPECT_NEAR(wall.angle,
                std::round((std::atan2(-from[1], -from[0]) - 0.91f) * 1000.0f) / 1000.0f, 1e-6f);
    EXPECT_EQ(wall.start, 60000u + lead);
    const Volley& fan = s.volleys[1];
    EXPECT_TRUE(fan.high);
    EXPECT_EQ(fan.count, 5);
    EXPECT_EQ(fan.start, 60000u + lead + 400u);
    EXPECT_NE(fan.turret, wall.turret);
    // The burst 600 ms after the lead.
    const Volley& burst = s.volleys[2];
    EXPECT_EQ(burst.count, 3);
    EXPECT_EQ(burst.every, 200);
    EXPECT_EQ(burst.start, 60000u + lead + 600u);
    // The core's rings.
    for (std::size_t i : {3u, 4u}) {
        const Volley& ring = s.volleys[i];
        EXPECT_EQ(ring.turret, 8);
        EXPECT_EQ(ring.count, 16);
        EXPECT_EQ(ring.every, 0);
        // A full turn divided by 16 rounds, rounded to the thousandth.
        EXPECT_FLOAT_EQ(ring.step, 0.393f);
        EXPECT_EQ(ring.warn, lead + 200);
        // The rings fly at four fifths of the beat's speed: 0.8 × 9.2 = 7.36.
        EXPECT_FLOAT_EQ(ring.speed, std::round(0.8f * (6.0f + 4.0f * pc) * 1000.0f) / 1000.0f);
    }
    EXPECT_EQ(s.volleys[3].start, 60000u + lead + 200u);
    EXPECT_EQ(s.volleys[4].start, 60000u + lead + 1300u);
    // The second ring is turned by half the gap between rounds, so its rounds travel where the
    // first ring left openings. Both angles are rounded, hence the wider tolerance.
    EXPECT_NEAR(wrap_pi(s.volleys[4].angle - s.volleys[3].angle), kPi / 16.0f, 2e-3f);
    // Numbered in order.
    for (std::size_t i = 0; i < s.volleys.size(); ++i)
        EXPECT_EQ(s.volleys[i].id, i + 1);
}

TEST(CrossfireTurrets, OnlineFlashes) {
    State s = quiet();
    Stand stand;
    // One step of 50 ms before the turret's time there must be no flash yet; the next tick lands
    // exactly on it.
    World before = stand.at(11950, 50, kDuration);
    s.tick(before);
    EXPECT_TRUE(stand.cmds.fx.empty());
    World at = stand.at(12000, 50, kDuration);
    s.tick(at);
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::shock);
    // The position tells which turret flashed: x = -29 is turret 3.
    EXPECT_FLOAT_EQ(stand.cmds.fx[0].pos.x, -29.0f);
    EXPECT_FLOAT_EQ(stand.cmds.fx[0].size, 6.0f);
}

// Prop ids are a base plus the turret index, with rings from 0x60000 and heads from 0x10000. The
// ring grows evenly from 1.2 to 3.7 over the 3000 ms before the turret comes online, so at 10500
// it is 1.2 + 2.5 / 2 = 2.45. At 12000 it disappears, and the head rises, brightens and turns red.
TEST(CrossfireScene, TurretWarningRingAndHead) {
    State s = quiet();
    struct Case {
        std::uint64_t t;
        std::optional<float> ring;
        float head_y;
        float emissive;
        std::uint32_t colour;
    };
    // Turret 3 at (-29, 0) comes online at 12000.
    const Case cases[] = {
        {8999, std::nullopt, 1.2f, 0.25f, 0x2a3442},
        {9000, 1.2f, 1.2f, 0.25f, 0x2a3442},
        {10500, 2.45f, 1.2f, 0.25f, 0x2a3442},
        {11999, 1.2f + 2.5f * 2999.0f / 3000.0f, 1.2f, 0.25f, 0x2a3442},
        {12000, std::nullopt, 1.7f, 1.5f, 0xff2d43},
    };
    for (const Case& c : cases) {
        const Scene scene = draw(s, c.t);
        const Prop* ring = find(scene, 0x60003);
        ASSERT_EQ(ring != nullptr, c.ring.has_value()) << c.t;
        if (ring) {
            EXPECT_FLOAT_EQ(ring->half.x, *c.ring) << c.t;
            EXPECT_FLOAT_EQ(ring->center.y, 0.05f);
        }
        const Prop* head = find(scene, 0x10003);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->shape, shape::drone);
        EXPECT_FLOAT_EQ(head->center.y, c.head_y) << c.t;
        EXPECT_FLOAT_EQ(head->emissive, c.emissive) << c.t;
        EXPECT_EQ(head->color, c.colour) << c.t;
        EXPECT_EQ(find(scene, 0x50003)->color, c.colour) << c.t;
        // Idle, it faces the centre: along +x.
        EXPECT_NEAR(head->yaw, std::atan2(29.0f, 0.0f), 1e-6f);
    }
    // The first three are online from the start; none of them ever shows a ring.
    EXPECT_EQ(find(draw(s, 0), 0x60000), nullptr);
    EXPECT_EQ(find(draw(s, 0), 0x10000)->color, 0xff2d43u);
}

TEST(CrossfireScene, FiringHeadsAndLines) {
    // Turret 1 fires three rounds 200 ms apart from 5000, lines shown 800 ms before each.
    Volley v{4, 1, 5000, 800, 3.0f, 0.1f, 200, 3, 10.0f, true, 0};
    State s = quiet({v});
    struct Case {
        std::uint64_t t;
        float emissive;
    };
    for (const Case c : {Case{4199, 1.5f}, Case{4200, 3.0f}, Case{5700, 3.0f}, Case{5901, 1.5f}}) {
        const Prop* head = find(draw(s, c.t), 0x10001);
        EXPECT_FLOAT_EQ(head->emissive, c.emissive) << c.t;
        if (c.emissive == 3.0f) {
            const float middle = 3.0f + 2.0f * 0.1f * 0.5f;
            EXPECT_FLOAT_EQ(head->yaw, std::atan2(std::cos(middle), std::sin(middle))) << c.t;
        }
    }
    // Round 1 (k = 4 × 32 + 1) fires at 5200: its line grows from 4400.
    const std::uint32_t k = 4 * 32 + 1;
    // One millisecond before the warning of round 1, which opens at 5200 - 800 = 4400, there must
    // be no line.
    EXPECT_EQ(find(draw(s, 4399), 0x30000 + k), nullptr);
    const Prop* line = find(draw(s, 4800), 0x30000 + k);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->shape, shape::beam);
    EXPECT_EQ(line->color, 0xffb02eu);
    EXPECT_FLOAT_EQ(line->emissive, 1.5f);
    EXPECT_FLOAT_EQ(line->alpha, 0.3f);
    EXPECT_FLOAT_EQ(line->center.x, 29.0f);
    EXPECT_FLOAT_EQ(line->center.y, 3.5f);
    EXPECT_FLOAT_EQ(line->to.x, 29.0f + std::cos(v.direction(1)) * v.reach(1));
    // Fired: a round instead of the line.
    const Scene fired = draw(s, 5300);
    EXPECT_EQ(find(fired, 0x30000 + k), nullptr);
    const Prop* round = find(fired, 0x20000 + k);
    ASSERT_NE(round, nullptr);
    // It has flown for 100 ms at 10 m/s, so it is 1 m from the turret.
    EXPECT_FLOAT_EQ(round->center.x, 29.0f + std::cos(v.direction(1)) * 1.0f);
    EXPECT_FLOAT_EQ(round->half.x, 0.6f);
}

TEST(CrossfireScene, CoreTurretDescends) {
    State s = quiet();
    // At 52000 exactly the core head is not drawn yet, although the banner already announces it.
    EXPECT_EQ(find(draw(s, 52000), 0x10008), nullptr);
    struct Case {
        std::uint64_t t;
        float y;
        float fill;
        float alpha;
    };
    // The descent lasts 4000 ms, so 54000 is halfway and the disc is half filled. From 56000 the
    // head rests at 5.5 with the disc full and fainter, and nothing changes by 70000.
    for (const Case c : {Case{54000, 15.75f, 0.5f, 1.0f}, Case{56000, 5.5f, 1.0f, 0.5f},
                         Case{70000, 5.5f, 1.0f, 0.5f}}) {
        const Scene scene = draw(s, c.t);
        const Prop* head = find(scene, 0x10008);
        ASSERT_NE(head, nullptr);
        EXPECT_FLOAT_EQ(head->center.y, c.y) << c.t;
        EXPECT_FLOAT_EQ(head->yaw, static_cast<float>(c.t) / 700.0f);
        // Half the head's height as a half extent makes this prop as tall as the head is high, at
        // every stage of the descent.
        EXPECT_FLOAT_EQ(find(scene, 0x10014)->half.y, c.y / 2.0f);
        const Prop* disc = find(scene, 0x10015);
        EXPECT_FLOAT_EQ(disc->fill, c.fill) << c.t;
        EXPECT_FLOAT_EQ(disc->alpha, c.alpha) << c.t;
    }
}

TEST(CrossfireScene, LivesMarkersNumberedByAscendingId) {
    State s = quiet();
    // Given out of order on purpose. Sorted, the ids are 3, 7, 9 and 12, which take the numbers 0
    // to 3.
    s.lives = {{9, 3}, {3, 2}, {7, 0}, {12, 1}};
    const Scene scene = draw(s, 1000);
    const Prop* first = find(scene, 0x40000);
    ASSERT_NE(first, nullptr);
    // The anchor is the player's id, while the marker's own id comes from its position in the
    // sorted order.
    EXPECT_EQ(first->anchor, 3u);
    EXPECT_EQ(first->color, 0xffb02eu);
    EXPECT_EQ(find(scene, 0x40001), nullptr);  // id 7 has no lives: a number, no marker
    EXPECT_EQ(find(scene, 0x40002)->anchor, 9u);
    // The colour follows the lives left: 0x35f2a0 for three, 0xffb02e for two and 0xff2d43 for
    // one.
    EXPECT_EQ(find(scene, 0x40002)->color, 0x35f2a0u);
    EXPECT_EQ(find(scene, 0x40003)->color, 0xff2d43u);
    EXPECT_FLOAT_EQ(first->half.x, 0.2f);
}

TEST(CrossfireRules, TimeoutScoresByLivesLost) {
    State s = quiet();
    s.lives = {{1, 3}, {2, 2}, {3, 1}};
    Stand stand;
    for (int i = 0; i < 4; ++i)
        stand.add({0.0f, 0.0f, 0.0f});
    World w = stand.at(kDuration, 50, kDuration);
    s.timeout(w);
    // Surviving gives 500 less 40 for each life lost, so one life left scores 500 - 80 = 420. The
    // fourth player has no entry and counts as having all three.
    const std::int64_t scores[] = {500, 460, 420, 500};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stand.pawns[i].score, scores[i]) << i;
        EXPECT_EQ(stand.pawns[i].out, 1) << i;
    }
}

TEST(CrossfireRules, StartGivesThreeLivesAndTheHintCountsThem) {
    State s = State::make(1);
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    stand.add({1.0f, 0.0f, 0.0f});
    World w = stand.at(0, 0, kDuration);
    s.start(w);
    EXPECT_EQ(s.lives.at(1), 3);
    s.lives[2] = 2;
    // Time 100 comes before the first beat, so this tick refreshes the hints without firing
    // anything.
    World early = stand.at(100, 50, kDuration);
    s.tick(early);
    EXPECT_EQ(stand.pawns[1].hint, "Lives 2/3");
    EXPECT_EQ(stand.pawns[1].step, 2u);
    EXPECT_EQ(stand.pawns[1].target, 3u);
    // Stops the beat that would otherwise be due, so the tick at 32000 adds no volleys and leaves
    // the lives as they are.
    s.next = kNever;
    World late = stand.at(32000, 50, kDuration);
    s.tick(late);
    // The advice about high rounds is added to the life count by this time, and the escaped bytes
    // are the UTF-8 middle dot.
    EXPECT_EQ(stand.pawns[0].hint, "Lives 3/3 \xc2\xb7 amber rounds fly high: stay down");
}

TEST(CrossfireRules, Banner) {
    const State s = quiet();
    // Each pair of times straddles a change of text. A coming turret replaces the count for the
    // last 3000 ms before it, as from 9000 to 12000. The core's message holds from 52000 until
    // 60000, after which the count is still 8 because the core is not included.
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "3 turrets \xc2\xb7 weave between the rounds"},
        {8999, "3 turrets \xc2\xb7 weave between the rounds"},
        {9000, "Turret coming online \xc2\xb7 watch the firing lines"},
        {12000, "4 turrets \xc2\xb7 weave between the rounds"},
        {31999, "Turret coming online \xc2\xb7 watch the firing lines"},
        {32000, "6 turrets \xc2\xb7 pink low, amber high"},
        {51999, "8 turrets \xc2\xb7 pink low, amber high"},
        {52000, "CORE TURRET ONLINE \xc2\xb7 clear the centre"},
        {59999, "CORE TURRET ONLINE \xc2\xb7 clear the centre"},
        {60000, "8 turrets \xc2\xb7 pink low, amber high"},
    };
    for (const auto& [t, text] : cases)
        EXPECT_EQ(s.banner(t), text) << t;
}

TEST(CrossfireHint, StandsStillWhenNothingComesAndDodgesARound) {
    Pawn pawn;
    pawn.id = 1;
    pawn.pos = {14.0f, 0.0f, 0.0f};
    // Nothing in the air, 14 m from the centre: standing still scores best.
    EXPECT_EQ(quiet().hint(1000, pawn, {}), Guide{});
    // A round coming straight at the pawn from the east turret: it steps off the line.
    const State s = quiet({westward(1000)});
    // By 1900 the round has flown 9 m and is at x = 20, 6 m from the pawn and on its line.
    const Guide guide = s.hint(1900, pawn, {});
    ASSERT_TRUE(guide.goal.has_value());
    EXPECT_FALSE(guide.jump);
    // Either side will do, so only the distance from the line is checked. Three metres is well
    // beyond the 1 m hit radius.
    EXPECT_GT(std::abs(guide.goal->z), 3.0f);
    EXPECT_FLOAT_EQ(guide.goal->y, 0.0f);
    // High rounds are ignored.
    EXPECT_EQ(quiet({westward(1000, true)}).hint(1900, pawn, {}), Guide{});
}

TEST(CrossfireHint, GoalsStayOnTheDeck) {
    Pawn pawn;
    pawn.id = 1;
    pawn.pos = {25.0f, 0.0f, -25.0f};
    // Far from the ring of 14 m: it heads inward, the goal clamped to the deck.
    const Guide guide = quiet().hint(1000, pawn, {});
    ASSERT_TRUE(guide.goal.has_value());
    EXPECT_LE(std::abs(guide.goal->x), 26.0f);
    EXPECT_LE(std::abs(guide.goal->z), 26.0f);
    // Staying within the bounds is not enough, as the pawn already does; the goal must also be
    // nearer the centre than its start, about 35.4 m out.
    EXPECT_LT(std::hypot(guide.goal->x, guide.goal->z), std::hypot(25.0f, 25.0f));
}

TEST(CrossfireRecord, AVolleyIsOnlyAnElevenElementArray) {
    // Left open inside the volleys array; each case appends its volley and the closing brackets.
    const std::string state = R"({"lives":{"3":2},"seed":4,"volleys":[)";
    struct Case {
        std::string volley;
        bool reads;
    };
    // Volleys are read only by position. Ten or twelve elements fail, and so does an object naming
    // all eleven fields, unlike the states themselves, which accept both forms. A warn of 70000
    // does not fit in 16 bits.
    const Case cases[] = {
        {"[1,2,3000,800,0.5,0.05,140,18,6.5,true,5]", true},
        {"[1,2,3000,800,0.5,0.05,140,18,6.5,true]", false},
        {"[1,2,3000,800,0.5,0.05,140,18,6.5,true,5,0]", false},
        {R"({"id":1,"turret":2,"start":3000,"warn":800,"angle":0.5,"step":0.05,"every":140,)"
         R"("count":18,"speed":6.5,"high":true,"spent":5})",
         false},
        {"[1,2,3000,800,null,0.05,140,18,6.5,true,5]", false},
        {"[1,2,3000,70000,0.5,0.05,140,18,6.5,true,5]", false},
    };
    for (const Case& c : cases) {
        const auto mode =
            games::registry().restore(Kind::Crossfire, std::string_view(state + c.volley + "]}"));
        EXPECT_EQ(mode != nullptr, c.reads) << c.volley;
    }
    // In turn: lives is missing, volleys is an object instead of an array, and a player id is not
    // a number.
    for (const char* bad : {R"({"seed":4,"volleys":[]})", R"({"seed":4,"lives":{},"volleys":{}})",
                            R"({"seed":4,"lives":{"x":1},"volleys":[]})"}) {
        EXPECT_EQ(games::registry().restore(Kind::Crossfire, std::string_view(bad)), nullptr)
            << bad;
    }
}

TEST(CrossfireRecord, ACountAbove24ReadsAs24AndVolleysWriteAsArrays) {
    // Too many rounds are cut to 24 rather than refused. That keeps a round's index below 32, the
    // spacing between volleys in the prop ids.
    for (const auto& [count, read] : {std::pair{24, 24}, std::pair{25, 24}, std::pair{30, 24},
                                      std::pair{255, 24}, std::pair{3, 3}}) {
        const auto v = json::read_text<Volley>(
            fmt::format("[1,2,3000,800,0.5,0.05,140,{},6.5,false,0]", count));
        ASSERT_TRUE(v.has_value()) << count;
        EXPECT_EQ(v->count, read) << count;
    }
    // The value 256 does not fit the 8-bit field, so the read fails before any cutting to 24 could
    // apply.
    EXPECT_FALSE(json::read_text<Volley>("[1,2,3000,800,0.5,0.05,140,256,6.5,false,0]"));

    // The angle, step and speed are exact in binary, so the expected text can show them without
    // long decimal tails.
    State s = quiet({Volley{7, 8, 56000, 900, 1.25f, 0.25f, 0, 16, 6.5f, false, 3}});
    s.lives = {{12, 2}, {3, 1}};
    const auto written = json::write(s);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->dump(),
              R"({"lives":{"12":2,"3":1},"seed":7,"volleys":[[7,8,56000,900,1.25,0.25,0,16,6.5,)"
              R"(false,3]]})");
    const auto back = json::read_text<State>(written->dump());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->volleys, s.volleys);
    EXPECT_EQ(back->lives, s.lives);
    // A restored state holds none of the server's own counters.
    EXPECT_EQ(back->next, 0u);
    // The state was saved with next at its largest value, so zero here proves that the counters
    // were not carried through the text.
    EXPECT_EQ(back->serial, 0u);
}

TEST(CrossfireRecord, HostileTimesDrawSafely) {
    // The start lies 5 ms below the largest time, so adding the delay of a later round passes the
    // end of the 64-bit range. The angle, step and speed are finite but enormous, and the turret
    // index has no turret of its own.
    const Volley far{1, 200, kNever - 5, 65535, 1e30f, -1e30f, 65535, 24, 1e30f, true, 0};
    State s = quiet({far});
    s.lives = {{1, 255}};
    // The times fall at the very beginning, just before the volley starts and just after it. Apart
    // from a scene that is not empty, no result is checked: the calls only have to return.
    for (const std::uint64_t t : {std::uint64_t{0}, kNever - 10, kNever}) {
        const Scene scene = draw(s, t);
        EXPECT_FALSE(scene.props.empty());
        (void)s.volleys[0].over(t);
        (void)s.hint(t, Pawn{}, {});
        (void)s.banner(t);
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::crossfire
