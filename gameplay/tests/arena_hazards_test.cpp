// The timed hazards on their clocks: the button's warning and live lanes, the lasers' windows,
// the meteor waves and their aim, the red light's anchor and the sweeper beams.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/session.hpp"
#include "support/arena_round.hpp"

namespace kovali_gameplay {
namespace {

using testing::ArenaRound;
using testing::eliminated;
using testing::finished;

constexpr auto spot = ArenaRound::spot;

// Where a player stands in lane i of the button's course.
Vec3 lane(std::uint64_t i, float y = 0.85f) {
    return spot(4.0f * static_cast<float>(i) - 4.0f, y, -19.0f);
}

TEST(ButtonMayhem, OnePressWarnsJudgesAndGoesLive) {
    ArenaRound a(Kind::ButtonMayhem);
    a.with({1, 2, 3, 4});
    const Vec3 button = spot(0, 0.85f, -3);
    const Vec3 away = spot(-5, 0.85f, 0);
    // Players 2 and 1 both on the button: only the lower id presses, once.
    a.at(1000, {{1, button}, {2, button}, {3, away}, {4, away}});
    EXPECT_EQ(a.state().presses, 1u);
    EXPECT_EQ(a.state().warning_ends, 4000u);
    const std::uint64_t safe = mix64(7 ^ 0) % 3;
    EXPECT_EQ(a.state().safe_lane, safe);
    const std::uint64_t unsafe = (safe + 1) % 3;

    const testing::Positions ready{{1, lane(safe)},
                                   {2, lane(unsafe)},
                                   {3, lane(safe, 0.85f + 0.95f)},  // in the air
                                   {4, away}};
    EXPECT_TRUE(a.at(3950, ready).empty());
    EXPECT_FALSE(a.state().lanes_live) << "still the warning";
    for (std::uint32_t id : {1, 2, 3, 4})
        EXPECT_EQ(a.progress(id).misses, 0u);

    // The judgement at T + 3000: the safe lane scores, everyone else loses a recovery.
    a.at(4000, ready);
    EXPECT_EQ(a.progress(1).step, 1u);
    EXPECT_EQ(a.progress(1).misses, 0u);
    for (std::uint32_t id : {2, 3, 4}) {
        EXPECT_EQ(a.progress(id).misses, 1u) << id;
        EXPECT_EQ(a.progress(id).hint, "UNSAFE BUTTON LANE \u00b7 recovery 1/3") << id;
    }
    EXPECT_TRUE(a.state().lanes_live);
    EXPECT_EQ(a.state().presses, 1u) << "the button cannot be pressed during a warning";

    // Live lanes until the first tick at or after T + 3700: a new player in a hazard lane falls.
    a.with({5});
    a.at(4650, {{1, lane(safe)}, {5, lane(unsafe)}});
    EXPECT_EQ(a.progress(5).hint, "ACTIVE BUTTON LANE \u00b7 recovery 1/3");
    EXPECT_EQ(a.progress(1).misses, 0u) << "the safe lane is no hazard";
    a.at(4700, {{1, button}});
    EXPECT_FALSE(a.state().warning_ends);
    EXPECT_FALSE(a.state().lanes_live);
    EXPECT_EQ(a.state().presses, 1u) << "pressed again from the next tick";
    a.at(4750, {{1, button}});
    EXPECT_EQ(a.state().presses, 2u);
    EXPECT_EQ(a.state().safe_lane, mix64(7 ^ 1) % 3) << "the k-th press picks with k";
    EXPECT_EQ(a.state().warning_ends, 7750u);
}

TEST(ButtonMayhem, ALongTickAtTheJudgementIsUnsafe) {
    ArenaRound a(Kind::ButtonMayhem);
    a.with({1});
    a.at(1000, {{1, spot(0, 0.85f, -3)}});
    const std::uint64_t safe = a.state().safe_lane;
    a.at(3000, {{1, lane(safe)}});
    a.at(4001, {{1, lane(safe)}});
    EXPECT_EQ(a.progress(1).misses, 1u);
    EXPECT_EQ(a.progress(1).step, 0u);
}

TEST(LaserAlley, WarningWindowsNeverHurtAndJumpsClear) {
    struct Case {
        const char* what;
        std::uint64_t at;
        float y;
        bool hurt;
    };
    // Laser 0 at z -8 cycles every 3000 ms and is live from phase 800 to 2099.
    const Case cases[] = {
        {"warning", 500, 0.85f, false},      {"live", 900, 0.85f, true},
        {"last live ms", 2099, 1.0f, true},  {"warning again", 2100, 0.85f, false},
        {"jumping over", 1500, 1.8f, false}, {"just under", 1500, 1.79f, true},
    };
    for (const Case& c : cases) {
        ArenaRound a(Kind::LaserAlley);
        a.with({1});
        a.at(c.at, {{1, spot(2, c.y, -8.6f)}});
        EXPECT_EQ(a.progress(1).misses, c.hurt ? 1u : 0u) << c.what;
        if (c.hurt) {
            EXPECT_EQ(a.progress(1).hint, "LASER CONTACT \u00b7 recovery 1/3");
        }
    }
}

TEST(LaserAlley, GatesInOrderSetTheCheckpoint) {
    ArenaRound a(Kind::LaserAlley);
    a.with({1});
    a.at(100, {{1, spot(0, 0.85f, -17)}});
    EXPECT_EQ(a.progress(1).step, 0u) << "gate 1 before gate 0";
    a.at(150, {{1, spot(1.3f, 2.5f, -9)}});
    EXPECT_EQ(a.progress(1).step, 1u);
    EXPECT_EQ(a.player(1).checkpoint, spot(0, 0.85f, -9));
    // Guarded after a recovery, a live laser is passed without a second fall.
    ArenaRound b(Kind::LaserAlley);
    b.with({1});
    b.player(1).guard_until = 2000;
    b.at(900, {{1, spot(0, 0.85f, -8.5f)}});
    EXPECT_EQ(b.progress(1).misses, 0u);
    EXPECT_EQ(b.progress(1).step, 1u) << "the gate still counts";
}

TEST(MeteorShower, EachWaveAimsAtOnePlayerInTurn) {
    ArenaRound a(Kind::MeteorShower);
    a.with({3, 8});
    const Vec3 p3 = spot(1, 0.85f, -10);
    const Vec3 p8 = spot(6, 0.85f, -42);  // clamped into the aim box
    a.at(50, {{3, p3}, {8, p8}});
    EXPECT_EQ(a.state().meteor_aim, (Vec3{p3.x, 0.05f, p3.z}));
    EXPECT_EQ(a.state().aim_wave, 0u);
    a.at(100, {{3, spot(-3, 0.85f, -30)}, {8, p8}});
    EXPECT_EQ(a.state().meteor_aim, (Vec3{p3.x, 0.05f, p3.z})) << "aimed once a wave";
    a.at(4000, {{3, p3}, {8, p8}});
    EXPECT_EQ(a.state().meteor_aim, spot(3.6f, 0.05f, -39.6f));
    EXPECT_EQ(a.state().aim_wave, 1u);
    a.at(8000, {{3, p3}, {8, p8}});
    EXPECT_EQ(a.state().meteor_aim, (Vec3{p3.x, 0.05f, p3.z}));
    const auto course = arena::layout(a.session, a.state());
    EXPECT_EQ(arena::find(course, "meteor").center, (Vec3{p3.x, 0.06f, p3.z}));
}

TEST(MeteorShower, SixWavesSurvivedFinishAt23000) {
    ArenaRound a(Kind::MeteorShower);
    a.with({1});
    // Stand far down the course when each wave is aimed, and by the start when it lands.
    const Vec3 aimed = spot(0, 0.85f, -38);
    const Vec3 landing = spot(0, 0.85f, 3);
    std::vector<Event> events;
    for (std::uint64_t t = 0; t <= 23000; t += 1000) {
        events = a.at(t, {{1, t % 4000 == 0 ? aimed : landing}});
        if (t < 23000) {
            EXPECT_TRUE(events.empty()) << t;
        }
        EXPECT_EQ(a.progress(1).step, std::min<std::uint64_t>((t + 1000) / 4000, 6)) << t;
    }
    EXPECT_EQ(events, (std::vector<Event>{finished(1, 120)}));
    EXPECT_EQ(a.progress(1).misses, 0u);
}

TEST(MeteorShower, LateTicksMissWavesAndAHitEliminates) {
    ArenaRound a(Kind::MeteorShower);
    a.with({1});
    const Vec3 far = spot(0, 0.85f, 3);
    a.at(0, {{1, spot(0, 0.85f, -38)}});
    for (std::uint64_t w = 0; w < 3; ++w) {
        a.at(4000 * w + 2500, {{1, far}});
        const auto events = a.at(4000 * w + 3401, {{1, far}});
        EXPECT_EQ(a.progress(1).misses, w + 1);
        EXPECT_EQ(a.progress(1).step, 0u);
        if (w == 2) {
            EXPECT_EQ(events, (std::vector<Event>{eliminated(1, "METEOR_IMPACTS")}));
        }
    }

    ArenaRound hit(Kind::MeteorShower);
    hit.with({1});
    const Vec3 target = spot(1, 0.85f, -12);
    hit.at(0, {{1, target}});
    hit.at(1000, {{1, target}});
    hit.at(2000, {{1, target}});
    EXPECT_EQ(hit.at(3000, {{1, target + Vec3{2.6f, 0, 0}}}),
              (std::vector<Event>{eliminated(1, "METEOR_IMPACT")}));
    EXPECT_EQ(hit.progress(1).misses, 1u);
}

TEST(RedLightRun, TheAnchorOfEachRedCycle) {
    struct Case {
        const char* what;
        float moved;  // metres from the anchor in a later red tick of the same cycle
        bool violation;
    };
    for (const Case c : {Case{"0.25 m", 0.25f, false}, Case{"0.35 m", 0.35f, true}}) {
        ArenaRound a(Kind::RedLightRun);
        a.with({1});
        const Vec3 p = spot(0, 0.85f, -12);
        a.at(3000, {{1, spot(0, 0.85f, -10.5f)}});
        EXPECT_EQ(a.progress(1).step, 1u) << "gate 0 on green";
        a.player(1).checkpoint = p;
        a.at(4250, {{1, p}});  // the first red tick takes the anchor only
        EXPECT_EQ(a.player(1).anchor, p);
        EXPECT_EQ(a.player(1).anchor_cycle, 0u);
        a.at(4300, {{1, p + Vec3{c.moved, 0, 0}}});
        EXPECT_EQ(a.progress(1).misses, c.violation ? 1u : 0u) << c.what;
        if (c.violation) {
            EXPECT_EQ(a.progress(1).hint, "MOVED ON RED \u00b7 recovery 1/3");
            EXPECT_EQ(a.progress(1).step, 0u);
            EXPECT_EQ(a.progress(1).score, 0);
            EXPECT_FALSE(a.player(1).checkpoint) << "back to the start";
            EXPECT_EQ(a.session.take_respawns().at(0).second, arena::start_spot(a.session, 1));
        }
    }
    // The grace period: from 4000 to 4249 nothing is checked and no gate counts.
    ArenaRound grace(Kind::RedLightRun);
    grace.with({1});
    grace.at(4100, {{1, spot(0, 0.85f, -10)}});
    grace.at(4200, {{1, spot(3, 0.85f, -2)}});
    EXPECT_EQ(grace.progress(1).step, 0u);
    EXPECT_EQ(grace.progress(1).misses, 0u);
    EXPECT_FALSE(grace.player(1).anchor);

    // A new cycle takes a new anchor wherever the player is.
    ArenaRound cycle(Kind::RedLightRun);
    cycle.with({1});
    cycle.at(4250, {{1, spot(0, 0.85f, -5)}});
    cycle.at(6450, {{1, spot(0, 0.85f, -5)}});
    cycle.at(10750, {{1, spot(1, 0.85f, -5)}});
    EXPECT_EQ(cycle.progress(1).misses, 0u);
    EXPECT_EQ(cycle.player(1).anchor, spot(1, 0.85f, -5));
    EXPECT_EQ(cycle.player(1).anchor_cycle, 1u);
}

// A point at distance r along the first beam at time t, relative to the ring centre.
Vec3 on_beam(std::uint64_t t, float r) {
    const float ft = static_cast<float>(t);
    const float a = (ft + ft * ft / 72000.0f) / 1800.0f;
    return spot(std::cos(a) * r, 0.85f, -18.0f - std::sin(a) * r);
}

TEST(NeonSweeper, TheRingsEdgeAndTheThirdHit) {
    ArenaRound edge(Kind::NeonSweeper);
    edge.with({1, 2});
    // Player 1 just inside the 5.4 m ring, player 2 just outside; the beam is far from both.
    const testing::Positions spots{{1, spot(0, 0.85f, -18.0f + 5.39f)},
                                   {2, spot(0, 0.85f, -18.0f - 5.41f)}};
    edge.at(0, spots);
    edge.at(50, spots);
    EXPECT_EQ(edge.contestant(1).control_ms, 50u);
    EXPECT_EQ(edge.contestant(2).control_ms, 0u) << "outside the ring: no time";
    EXPECT_EQ(edge.progress(1).misses + edge.progress(2).misses, 0u);

    ArenaRound a(Kind::NeonSweeper);
    a.with({1});
    std::vector<Event> events;
    for (const std::uint64_t t : {1000, 1100, 2500, 2600, 4100}) {
        events = a.at(t, {{1, on_beam(t, 2.0f)}});
        if (t < 4100) {
            EXPECT_TRUE(events.empty()) << t;
        }
    }
    EXPECT_EQ(events, (std::vector<Event>{eliminated(1, "SWEEPER_HITS")}));
    EXPECT_EQ(a.progress(1).misses, 3u) << "hits at 1000, 2600 and 4100; 1100 and 2500 guarded";
}

TEST(NeonSweeper, TwentySecondsInsideFinish) {
    ArenaRound a(Kind::NeonSweeper);
    a.with({1});
    std::vector<Event> events;
    // Jumping above the beam: 1.8 m and higher is never hit.
    for (std::uint64_t t = 0; t <= 20000 && events.empty(); t += 250)
        events = a.at(t, {{1, spot(2, 1.9f, -18)}});
    EXPECT_EQ(events, (std::vector<Event>{finished(1, 100)}));
    EXPECT_EQ(a.session.elapsed, 20000u);
    EXPECT_EQ(a.progress(1).misses, 0u);
}

}  // namespace
}  // namespace kovali_gameplay
