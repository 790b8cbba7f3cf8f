/*
 * Drives a Live session with a small recording mode and checks the work Live does around a mode's
 * hooks: enrolment, motion derived from reported positions, falls, absence, the time limit,
 * effects, copying and acts. A tick is given the current time, the elapsed milliseconds, the
 * round's duration and the positions of the pawns that are present, and it returns the events it
 * caused. The recorder's call list shows the order of the hooks, while pawns and fx show the state
 * left behind. Time is passed in by hand, so no test waits on a real clock.
 */
#include "kovali/gameplay/show/live.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace kovali_gameplay::show {
namespace {

// A game that records the order of its hooks and queues effects on demand.
struct Recorder {
    std::vector<std::string> calls;
    // Starts at zero because make() value-initialises the Recorder; only the effects test raises
    // it, through game_mut().
    std::uint32_t fx_per_tick;
    float fall;

    static Recorder make(std::uint64_t) {
        Recorder r{};
        r.fall = -10.0f;
        return r;
    }
    Stage stage() const { return Stage{30.0f, fall, true, false, false, false, false}; }
    void start(World&) { calls.push_back("start"); }
    void tick(World& w) {
        calls.push_back(fmt::format("tick {}", w.t));
        for (std::uint32_t i = 0; i < fx_per_tick; ++i)
            w.fx(FxKind::zap, {}, 1.0f, i);
    }
    // Eliminating here is what turns a fall into an Eliminated event and takes the pawn out of
    // play, so the hook does not run for it again on the next tick.
    void fell(World& w, std::uint32_t id) {
        calls.push_back(fmt::format("fell {}", id));
        w.eliminate(id, "FELL");
    }
    void timeout(World&) { calls.push_back("timeout"); }
    void scene(std::uint64_t, std::optional<std::uint32_t>, Scene&) const {}
    Guide hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const { return {}; }
    std::string banner(std::uint64_t) const { return "b"; }
};

}  // namespace
}  // namespace kovali_gameplay::show

// An explicit specialisation has to be declared in an enclosing namespace and before anything
// instantiates the template for that type, hence the break between the two show blocks, ahead of
// the fixture that boxes a Recorder.
template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::Recorder> {
    static constexpr std::string_view name = "Recorder";
    // Only fx_per_tick is listed as a field; calls and fall stay out of the record.
    static constexpr auto fields =
        std::make_tuple(field("fx_per_tick", &kovali_gameplay::show::Recorder::fx_per_tick));
};

namespace kovali_gameplay::show {
namespace {

using Positions = std::vector<std::pair<std::uint32_t, Vec3>>;

class LiveTest : public ::testing::Test {
  protected:
    LiveTest() : live(std::make_unique<Boxed<Recorder>>(Recorder::make(0))) {}
    const Recorder& game() const { return *state_of<Recorder>(live.mode()); }
    // mode() gives read access only, so the cast lets a test change fx_per_tick between ticks of
    // the same session.
    Recorder& game_mut() { return const_cast<Recorder&>(game()); }

    Live live;
};

TEST_F(LiveTest, EnrolKeepsIdsUniqueTeamsAlternateAndCapsAtSixteen) {
    EXPECT_TRUE(live.enrol(10));
    // Enrolling a known id succeeds without adding a second pawn.
    EXPECT_TRUE(live.enrol(10));
    EXPECT_EQ(live.pawns.size(), 1u);
    // Ids 11 to 25 add fifteen pawns to the first one, which fills the sixteen places; a new id is
    // then refused.
    for (std::uint32_t id = 11; id < 26; ++id)
        EXPECT_TRUE(live.enrol(id));
    EXPECT_FALSE(live.enrol(99));
    EXPECT_EQ(live.pawns.size(), 16u);
    EXPECT_EQ(live.pawns[2].team, 0);
    EXPECT_EQ(live.pawns[3].team, 1);
    EXPECT_EQ(live.slot(12), 2u);
    // An unknown id yields 0, the same value as the first pawn's slot, so the result alone does
    // not prove that a pawn exists.
    EXPECT_EQ(live.slot(99), 0u);
}

TEST_F(LiveTest, StartRunsOnceBeforeFellAndTick) {
    live.enrol(1);
    live.tick(0, 50, 1, 10000, Positions{{1, {0, -11, 0}}});
    live.tick(50, 50, 1, 10000, Positions{{1, {0, -12, 0}}});
    // The first tick runs start, then fell, then tick. The second adds only its tick entry,
    // although the pawn is lower still, because it is already out.
    EXPECT_EQ(game().calls, (std::vector<std::string>{"start", "fell 1", "tick 0", "tick 50"}));
}

TEST_F(LiveTest, FallLineIsStrict) {
    live.enrol(1);
    live.enrol(2);
    const auto events =
        live.tick(0, 50, 1, 10000, Positions{{1, {0, -10, 0}}, {2, {0, -10.01f, 0}}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<Eliminated>(events[0]), (Eliminated{2, "FELL"}));
    // An eliminated pawn below the line is not reported again.
    live.tick(50, 50, 1, 10000, Positions{{2, {0, -20, 0}}});
    EXPECT_EQ(game().calls.back(), "tick 50");
}

TEST_F(LiveTest, MotionUsesClampedDeltaAndZeroDeltaGivesNoVelocity) {
    live.enrol(1);
    live.tick(0, 50, 1, 100000, Positions{{1, {0, 0, 0}}});
    EXPECT_EQ(live.pawns[0].vel, Vec3{});  // not present before
    // A step of 400 ms counts as 250 ms, so 10 m gives 10 / 0.25 = 40 m/s. The pawn is grounded in
    // spite of that speed, since only a change of height ends stillness.
    live.tick(400, 400, 1, 100000, Positions{{1, {10, 0, 0}}});
    EXPECT_EQ(live.pawns[0].vel.x, 40.0f);  // divided by 250 ms, not 400
    EXPECT_TRUE(live.pawns[0].grounded);
    // With no time elapsed there is nothing to divide by: the position is still taken over, but
    // the velocity becomes zero.
    live.tick(400, 0, 1, 100000, Positions{{1, {20, 5, 0}}});
    EXPECT_EQ(live.pawns[0].vel, Vec3{});
    EXPECT_EQ(live.pawns[0].pos, (Vec3{20, 5, 0}));
}

TEST_F(LiveTest, DerivedVelocityStaysFinite) {
    constexpr float big = std::numeric_limits<float>::max();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Jump {
        Vec3 from;
        Vec3 to;
        Vec3 vel;
    };
    // Each axis is limited on its own at 50 ms per step. A NaN in x becomes 0 while y still gives
    // 3 / 0.05 = 60, and the last row stays below the limit with 2 / 0.05 = 40.
    const Jump jumps[] = {
        {{-big, 0, 0}, {big, 0, 0}, {Live::kMaxSpeed, 0, 0}},  // overflows to +infinity
        {{0, big, 0}, {0, -big, 0}, {0, -Live::kMaxSpeed, 0}},
        {{0, 0, 0}, {0, 0, 5000}, {0, 0, Live::kMaxSpeed}},  // finite but beyond any player
        {{inf, 0, 0}, {inf, 0, 0}, {0, 0, 0}},               // inf - inf is NaN
        {{0, 0, 0}, {std::nanf(""), 3, 0}, {0, 60, 0}},
        {{0, 0, 0}, {2, -1, 0.5f}, {40, -20, 10}},  // an ordinary run is untouched
    };
    for (const Jump& jump : jumps) {
        live.enrol(1);
        live.tick(0, 50, 1, 100000, Positions{{1, jump.from}});
        live.tick(50, 50, 1, 100000, Positions{{1, jump.to}});
        EXPECT_EQ(live.pawns[0].vel, jump.vel) << jump.to.x << " " << jump.to.y;
        // Dropping the pawn makes the next enrol start with one that was not present before, so no
        // velocity carries over from the previous row.
        live.pawns.clear();
    }
}

TEST_F(LiveTest, GroundedNeedsHundredMillisecondsOfStillness) {
    live.enrol(1);
    live.tick(0, 50, 1, 100000, Positions{{1, {0, 0, 0}}});
    EXPECT_FALSE(live.pawns[0].grounded);
    // Two ticks of 50 ms at one height reach the 100 ms; a single metre of climb in the next tick
    // sets the count back to zero.
    live.tick(50, 50, 1, 100000, Positions{{1, {0, 0, 0}}});
    EXPECT_TRUE(live.pawns[0].grounded);
    live.tick(100, 50, 1, 100000, Positions{{1, {0, 1, 0}}});
    EXPECT_FALSE(live.pawns[0].grounded);
    EXPECT_EQ(live.pawns[0].still, 0u);
}

TEST_F(LiveTest, AbsentPawnKeepsMotionAndLeavesAfterThreeSeconds) {
    live.enrol(1);
    live.tick(0, 50, 1, 1000000, Positions{{1, {0, 0, 0}}});
    live.tick(50, 50, 1, 1000000, Positions{{1, {1, 0, 0}}});
    const Vec3 vel = live.pawns[0].vel;
    std::uint64_t now = 50;
    // Ticks of 10 s count 250 ms each: twelve of them reach 3000 ms, not more.
    for (int i = 0; i < 12; ++i) {
        now += 10000;
        EXPECT_TRUE(live.tick(now, 10000, 1, 1000000, {}).empty());
    }
    EXPECT_FALSE(live.pawns[0].present);
    EXPECT_EQ(live.pawns[0].pos, (Vec3{1, 0, 0}));
    EXPECT_EQ(live.pawns[0].vel, vel);
    EXPECT_EQ(live.pawns[0].absent, 3000u);
    // The limit is exclusive: at exactly 3000 ms the pawn is still in play, and the next 50 ms
    // remove it.
    const auto events = live.tick(now + 50, 50, 1, 1000000, {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<Eliminated>(events[0]), (Eliminated{1, "LEFT"}));
}

TEST_F(LiveTest, TimeoutAtDurationEliminatesEveryoneInPlay) {
    live.enrol(1);
    live.enrol(2);
    live.tick(0, 50, 1, 1000, Positions{{1, {}}, {2, {}}});
    // Time 1000 equals the duration, so the timeout hook runs in place of tick and both pawns are
    // eliminated, in enrolment order.
    const auto events = live.tick(1000, 50, 1, 1000, Positions{{1, {}}, {2, {}}});
    EXPECT_EQ(game().calls.back(), "timeout");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<Eliminated>(events[1]), (Eliminated{2, "TIME_EXPIRED"}));
    // A tick after the end must not reach the mode's tick hook, which would have left its own
    // entry last.
    live.tick(1050, 50, 1, 1000, {});
    EXPECT_EQ(game().calls.back(), "timeout");
}

TEST_F(LiveTest, EffectsLiveFourSecondsAndAtMostFortyEight) {
    game_mut().fx_per_tick = 1;
    live.tick(1000, 50, 1, 100000, {});
    game_mut().fx_per_tick = 0;
    // The effect was queued at 1000, so at 4999 it is 3999 ms old and kept; at 5000 it reaches
    // 4000 ms and is dropped.
    live.tick(4999, 50, 1, 100000, {});
    EXPECT_EQ(live.fx.size(), 1u);
    live.tick(5000, 50, 1, 100000, {});
    EXPECT_TRUE(live.fx.empty());
    game_mut().fx_per_tick = 60;
    live.tick(6000, 50, 1, 100000, {});
    ASSERT_EQ(live.fx.size(), 48u);
    // Colours number the effects from 0 to 59, so dropping the oldest twelve leaves 12 in front.
    EXPECT_EQ(live.fx.front().color, 12u);  // the newest 48 of the 60 queued
    EXPECT_TRUE(live.cmds.fx.empty());
}

TEST_F(LiveTest, CopyIsDeep) {
    live.enrol(1);
    Live copy = live;
    copy.tick(0, 50, 1, 1000, {});
    EXPECT_TRUE(game().calls.empty());
    // The copy has recorded start and its tick, while the original's mode saw neither; a shared
    // mode would show the calls in both.
    EXPECT_EQ(state_of<Recorder>(copy.mode())->calls.size(), 2u);
    copy.pawns[0].hint = "a \"b\"";
    // The absent count of 50 comes from the one tick without a position, and the quotes inside the
    // hint must come out escaped.
    EXPECT_EQ(fmt::format("{}", copy),
              "Live { pawns: [Pawn { id: 1, pos: [0, 0, 0], vel: [0, 0, 0], present: false, "
              "grounded: false, still: 0, absent: 50, frozen_until: 0, goal: None, riding: false, "
              "out: 0, team: 0, score: 0, step: 0, target: 0, place: 0, hint: \"a \\\"b\\\"\", "
              "hp: 0, hp_max: 0, act: Act { kind: 0, serial: 0, combo: 0, dodging: false, "
              "facing: 0, fire: false, hack: false, aim: [0, 0, 0] }, seen_attack: 0, "
              "bonus_hp: 0 }] }");
}

TEST_F(LiveTest, SetActsCopiesFirstEntryPerPawn) {
    live.enrol(1);
    live.enrol(2);
    const std::vector<std::pair<std::uint32_t, Act>> acts{
        {1, Act{1, 1, 2, false, 0, false, false, {}}},
        {1, Act{3, 3, 3, false, 0, false, false, {}}}};
    // The second entry for pawn 1 is ignored, and pawn 2, which has none, keeps the default Act.
    live.set_acts(acts);
    EXPECT_EQ(live.pawns[0].act.kind, 1);
    EXPECT_EQ(live.pawns[1].act, Act{});
    EXPECT_EQ(fmt::format("{}", live.pawns[0].act),
              "Act { kind: 1, serial: 1, combo: 2, dodging: false, facing: 0, fire: false, "
              "hack: false, aim: [0, 0, 0] }");
}

}  // namespace
}  // namespace kovali_gameplay::show
