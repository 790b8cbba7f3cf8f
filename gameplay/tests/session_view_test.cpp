/*
 * Checks what a Session shows to the outside through targets, view, performance and
 * collision_view. Many tests set elapsed by hand and read the result, because targets and cues are
 * worked out from kind, seed, origin and clock when asked for. The relay needs real presses and
 * goes through the Round helper. Show tests use the probe game and change pawns in live before
 * asking for a view. Expected numbers are often written as the formula itself, since the
 * comparisons are exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kovali/gameplay/session.hpp"
#include "support/probe_game.hpp"
#include "support/session_driver.hpp"

namespace kovali_gameplay {
namespace {

using testing::Round;

// The checkpoints run along −z from the origin: 50 − 8 = 42 for the first and 50 − 40 = 10 for the
// fifth. The first two stand 3 to either side in x, and the last is on the centre line.
TEST(Targets, CheckpointSprintLayout) {
    Session s(Kind::CheckpointSprint, "g", {100.0f, 0.0f, 50.0f}, 1);
    const auto t = s.targets();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0], (Target{"target-0", "Checkpoint 1", 97.0f, 42.0f, 1.5f, 0x00e5ff, "checkpoint",
                            true}));
    EXPECT_EQ(t[1].x, 103.0f);
    EXPECT_EQ(t[4].id, "target-4");
    EXPECT_EQ(t[4].label, "Checkpoint 5");
    EXPECT_EQ(t[4].x, 100.0f);
    EXPECT_EQ(t[4].z, 10.0f);
}

// Depth and radius are fixed, and each x is 3 or −3. Two seeds may agree by chance, so it is
// enough that one of seeds 1 to 7 differs from seed 0.
TEST(Targets, SignalHuntSidesFollowTheSeedButNotTheDepths) {
    bool sides_differ = false;
    std::vector<float> first_sides;
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        Session s(Kind::SignalHunt, "g", {}, seed);
        const auto t = s.targets();
        ASSERT_EQ(t.size(), 6u);
        std::vector<float> sides;
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(t[i].z, -7.0f - 6.0f * static_cast<float>(i));
            EXPECT_EQ(std::fabs(t[i].x), 3.0f);
            EXPECT_EQ(t[i].radius, 1.3f);
            EXPECT_EQ(t[i].kind, "collect");
            sides.push_back(t[i].x);
        }
        if (seed == 0)
            first_sides = sides;
        sides_differ = sides_differ || sides != first_sides;
    }
    EXPECT_TRUE(sides_differ);
}

TEST(Targets, EveryKindHasItsLayout) {
    const std::vector<std::pair<Kind, std::size_t>> counts = {
        {Kind::NeonSignal, 1},    {Kind::SafeColour, 4},  {Kind::MemoryCircuit, 1},
        {Kind::BeaconControl, 1}, {Kind::CourierDash, 4}, {Kind::HazardLanes, 5},
        {Kind::TeamRelay, 4},     {Kind::SkylineObby, 1}, {Kind::Rally, 1}};
    for (const auto& [kind, n] : counts)
        EXPECT_EQ(Session(kind, "g", {}, 1).targets().size(), n) << kind.name();
    const auto terminal = Session(Kind::CodeBreaker, "g", {}, 1).targets()[0];
    EXPECT_EQ(terminal,
              (Target{"target-0", "Game terminal", 0.0f, -5.0f, 3.0f, 0xff44bb, "terminal", true}));
    const auto courier = Session(Kind::CourierDash, "g", {}, 1).targets();
    EXPECT_EQ(courier[1].label, "Delivery");
    EXPECT_EQ(courier[1].color, 0xff44bbu);
    EXPECT_EQ(courier[3].z, -36.0f);
    Session hazards(Kind::HazardLanes, "g", {}, 1);
    const float x0 = hazards.targets()[2].x;
    hazards.elapsed = 750;
    // This is target 2 at 750 ms: 1.7 × 2 comes from the index, and 0.5 is 750 / 1500. Each lane
    // thus starts at a different point of the same swing.
    EXPECT_EQ(hazards.targets()[2].x, std::sin(1.7f * 2.0f + 0.5f) * 4.8f);
    EXPECT_NE(hazards.targets()[2].x, x0) << "hazards move with the clock";
    EXPECT_EQ(hazards.targets()[4].label, "Finish");
}

// At 3000 the cue has 2000 ms left, so it ends at 5000. At 6000 the time left must be 0, where an
// unsigned 5000 − 6000 would wrap. The cue is the pad index plus 1, and that pad alone is active.
TEST(SessionView, SafeColourCue) {
    Session s(Kind::SafeColour, "g", {}, 99);
    s.elapsed = 3000;
    const GameView v = s.view();
    const std::uint32_t i = s.safe_colour();
    static const char* names[] = {"Blue", "Pink", "Amber", "Green"};
    EXPECT_EQ(v.stage, std::string("SAFE PAD: ") + names[i]);
    EXPECT_EQ(v.cue, std::vector<std::uint32_t>{i + 1});
    EXPECT_EQ(v.cue_remaining_ms, 2000u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(v.targets[k].active, k == i);
    s.elapsed = 6000;
    EXPECT_EQ(s.view().cue_remaining_ms, 0u);
}

// One row of the table below: with the clock at elapsed, a game of this kind must show this stage
// and this time left.
struct CueCase {
    Kind kind;
    std::uint64_t elapsed;
    std::string stage;
    std::uint64_t remaining;
};

class CueTest : public ::testing::TestWithParam<CueCase> {};

TEST_P(CueTest, StageAndTimeToTheNextEdge) {
    Session s(GetParam().kind, "g", {}, 5);
    s.elapsed = GetParam().elapsed;
    const GameView v = s.view();
    EXPECT_EQ(v.stage, GetParam().stage);
    EXPECT_EQ(v.cue_remaining_ms, GetParam().remaining);
}

// The time left runs to the next beat, not to the end of the current stage: TAP at 3100 has 900
// left and reaches 4000, though 3700 is WAIT again. Pulse rows end on multiples of 1000 and rhythm
// rows on multiples of 1200, as in 1900 + 500 = 2400 and 2500 + 1100 = 3600. The reveal ends at
// 6000, and after that nothing is counted down.
INSTANTIATE_TEST_SUITE_P(Table, CueTest,
                         ::testing::Values(CueCase{Kind::PulseTiming, 2500, "WAIT", 500},
                                           CueCase{Kind::PulseTiming, 3100, "TAP", 900},
                                           CueCase{Kind::PulseTiming, 3700, "WAIT", 300},
                                           CueCase{Kind::RhythmSteps, 1900, "WAIT", 500},
                                           CueCase{Kind::RhythmSteps, 2500, "HIT", 1100},
                                           CueCase{Kind::MemoryCircuit, 5999, "MEMORISE", 1},
                                           CueCase{Kind::MemoryCircuit, 6000, "ENTER_SEQUENCE", 0},
                                           CueCase{Kind::MemoryCircuit, 60000, "ENTER_SEQUENCE", 0},
                                           CueCase{Kind::CheckpointSprint, 1000, "PLAY", 0}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs each to be unique. The elapsed time tells apart the
                             // rows that share a kind.
                             return std::string(info.param.kind.name()) + "_" +
                                    std::to_string(info.param.elapsed);
                         });

TEST(SessionView, RhythmCueIsTheExpectedSymbol) {
    Session s(Kind::RhythmSteps, "g", {}, 5);
    // 1900 / 1200 is 1 in whole numbers, so this is beat 1 and its symbol comes from mix(seed ^ 1)
    // with seed 5.
    s.elapsed = 1900;
    EXPECT_EQ(s.view().cue,
              std::vector<std::uint32_t>{static_cast<std::uint32_t>(mix(5 ^ 1) & 3) + 1});
    EXPECT_EQ(Session(Kind::PulseTiming, "g", {}, 5).view().cue, std::vector<std::uint32_t>{1});
}

TEST(SessionView, CatalogueTextsAndClock) {
    Session s(Kind::CodeBreaker, "g", {}, 5);
    const KindSpec& spec = Kind(Kind::CodeBreaker).spec();
    GameView v = s.view();
    EXPECT_EQ(v.game_id, spec.id);
    EXPECT_EQ(v.title, spec.title);
    EXPECT_EQ(v.instructions, spec.instructions);
    EXPECT_EQ(v.remaining_ms, spec.duration_ms);
    // 5 ms past the end, remaining_ms stops at 0 instead of wrapping, while elapsed_ms still shows
    // the real clock.
    s.elapsed = spec.duration_ms + 5;
    v = s.view();
    EXPECT_EQ(v.remaining_ms, 0u);
    EXPECT_EQ(v.elapsed_ms, spec.duration_ms + 5);
    EXPECT_FALSE(v.arena);
    EXPECT_FALSE(v.show);
}

// 5999 is the last millisecond of the reveal. From 6000 on the view must leave the sequence out,
// or players could go on reading the answer.
TEST(SessionView, MemoryRevealShowsTheSequenceOnlyDuringTheReveal) {
    Session s(Kind::MemoryCircuit, "g", {}, 5);
    s.enrol(1);
    s.elapsed = 5999;
    GameView v = s.view();
    EXPECT_EQ(v.players[0].remember, s.contestants.at(1).sequence);
    EXPECT_EQ(v.players[0].remember.size(), 5u);
    EXPECT_EQ(v.players[0].target, 5u);
    s.elapsed = 6000;
    EXPECT_TRUE(s.view().players[0].remember.empty());
}

TEST(SessionView, RelayShowsTheTeamLegsAndCarrier) {
    // Players 1 and 2 join one after the other and so share a team. Player 1 runs leg 0 and player
    // 2 leg 1, after which the baton is back with player 1.
    Round r(Kind::TeamRelay);
    r.with({1, 2});
    r.at(50, {{1, r.on(0)}, {2, r.on(0)}});
    ASSERT_TRUE(r.press(1, {1}));
    r.at(100, {{1, r.on(1)}, {2, r.on(1)}});
    ASSERT_TRUE(r.press(2, {1}));
    const GameView v = r.session.view();
    // Step, baton holder and goal belong to the team, so both members show the same values. The
    // press counted below is player 2's own.
    for (const Progress& p : v.players) {
        EXPECT_EQ(p.step, 2u);
        EXPECT_EQ(p.baton_holder, 1u);
        EXPECT_EQ(p.target, 4u);
    }
    EXPECT_EQ(v.players[1].attempts, 1u);
}

TEST(SessionView, ClassicTargetsPerKind) {
    // The goal is not the number of targets: SafeColour has 4 pads but a goal of 5, and
    // CodeBreaker has one terminal but a code of 4 symbols.
    const std::vector<std::pair<Kind, std::uint32_t>> goals = {
        {Kind::NeonSignal, 1},  {Kind::CheckpointSprint, 5}, {Kind::SignalHunt, 6},
        {Kind::SafeColour, 5},  {Kind::MemoryCircuit, 5},    {Kind::PulseTiming, 3},
        {Kind::CodeBreaker, 4}, {Kind::BeaconControl, 15},   {Kind::CourierDash, 4},
        {Kind::HazardLanes, 1}, {Kind::RhythmSteps, 8},      {Kind::TeamRelay, 4}};
    for (const auto& [kind, goal] : goals) {
        Session s(kind, "g", {}, 1);
        s.enrol(3);
        EXPECT_EQ(s.view().players.at(0).target, goal) << kind.name();
    }
}

TEST(SessionView, ShowViewListsOutPawnsButNotTheirAgents) {
    const Vec3 origin{100.0f, 60.0f, -40.0f};
    Session s(Kind::MeteorStorm, "g", origin, 3, testing::probe_registry());
    s.enrol(1);
    s.enrol(2);
    s.tick(50, std::vector<std::pair<std::uint32_t, Vec3>>{{1, origin}, {2, origin}});
    // A pawn that is out loses its agent, which leaves only player 2 among the agents, but it
    // stays in the player list.
    s.live->pawns[0].out = 2;
    // A target of 0 must come out of the view as 1, so that step / target stays defined for
    // whoever reads it.
    s.live->pawns[1].target = 0;
    const GameView v = s.view();
    ASSERT_TRUE(v.show);
    EXPECT_TRUE(v.show->live);
    EXPECT_EQ(v.stage, v.show->banner);
    ASSERT_TRUE(v.arena);
    EXPECT_EQ(v.arena->banner, v.show->banner);
    ASSERT_EQ(v.arena->agents.size(), 1u);
    EXPECT_EQ(v.arena->agents[0].player_id, 2u);
    ASSERT_EQ(v.players.size(), 2u);
    EXPECT_EQ(v.players[0].player_id, 1u);
    EXPECT_EQ(v.players[1].target, 1u);
    EXPECT_EQ(v.players[1].team, 1u);
    ASSERT_EQ(v.targets.size(), 1u);
    EXPECT_EQ(v.targets[0].kind, "terminal");
    EXPECT_FALSE(
        Session(Kind::MeteorStorm, "g", origin, 3, testing::probe_registry()).view().show->live)
        << "not live at 0 ms";
}

TEST(SessionView, AgentGoalsAreWorldPointsAboveTheFeet) {
    const Vec3 origin{100.0f, 60.0f, -40.0f};
    Session s(Kind::MeteorStorm, "g", origin, 3, testing::probe_registry());
    s.enrol(1);
    // The probe sends a player standing on a torn tile to the centre with a jump.
    World world({}, 5000, 50, 3, 80000, s.live->pawns, s.live->cmds, Stage{});
    // Ticking the game directly at 5000 ms tears tiles without playing the show up to that point.
    // The session's own clock does not move.
    s.live->mode().d_tick(world);
    const auto* probe = show::state_of<testing::Probe>(s.live->mode());
    ASSERT_FALSE(probe->gone.empty());
    s.live->pawns[0].pos = testing::Probe::cell_center(probe->gone[0].first);
    const ArenaAgent agent = s.view().arena->agents.at(0);
    ASSERT_TRUE(agent.goal);
    // The goal is the centre of the stage at feet height 0, raised by the origin's 60 and by 0.85.
    // The extra 0.05 that spawn points get is not added.
    EXPECT_EQ(*agent.goal, (Vec3{100.0f, 60.0f + 0.85f, -40.0f}));
    EXPECT_TRUE(agent.jump);
}

// The result is kept between 0 and 500, so 620 gives 500 and −5 gives 0. Arena kinds add the bonus
// first: 300 + 150 = 450, and 300 − 1000 ends at 0. An id that is not enrolled scores 0.
TEST(Performance, ClampedScores) {
    Session show(Kind::MeteorStorm, "g", {}, 3, testing::probe_registry());
    show.enrol(1);
    show.live->pawns[0].score = 620;
    EXPECT_EQ(show.performance(1), 500u);
    show.live->pawns[0].score = -5;
    EXPECT_EQ(show.performance(1), 0u);
    EXPECT_EQ(show.performance(2), 0u);

    Session classic(Kind::CheckpointSprint, "g", {}, 3);
    classic.enrol(1);
    classic.contestants.at(1).progress.score = 80;
    EXPECT_EQ(classic.performance(1), 80u);
    EXPECT_EQ(classic.performance(7), 0u);

    Session arena(Kind::NeonTag, "g", {}, 3);
    arena.enrol(1);
    arena.contestants.at(1).progress.score = 300;
    arena.arena.players[1].bonus = 150;
    EXPECT_EQ(arena.performance(1), 450u);
    arena.arena.players[1].bonus = -1000;
    EXPECT_EQ(arena.performance(1), 0u);
    // Scores far outside the usual range saturate instead of overflowing.
    arena.contestants.at(1).progress.score = std::numeric_limits<std::int64_t>::max();
    // Adding two maximum values overflows a signed integer, which is undefined in C++. The sum
    // therefore has to saturate before it is cut to the range.
    arena.arena.players[1].bonus = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(arena.performance(1), 500u);
    arena.contestants.at(1).progress.score = std::numeric_limits<std::int64_t>::min();
    arena.arena.players[1].bonus = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(arena.performance(1), 0u);
}

// A classic kind has nothing to collide with and returns no view. An arena kind returns its
// course, and a show returns the solid props of its stage.
TEST(CollisionView, SolidPropsOfTheShowStage) {
    const Vec3 origin{100.0f, 60.0f, -40.0f};
    Session s(Kind::MeteorStorm, "g", origin, 3, testing::probe_registry());
    EXPECT_FALSE(Session(Kind::CheckpointSprint, "g", origin, 3).collision_view());
    const auto tag = Session(Kind::NeonTag, "g", origin, 3).collision_view();
    ASSERT_TRUE(tag) << "an arena kind collides with its course";
    EXPECT_EQ(tag->objects.size(), 3u) << "the three training targets";
    const auto view = s.collision_view();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->objects.size(), 36u) << "the probe's 36 floor tiles";
    const ArenaObject& first = view->objects[0];
    // 65536 is 0x10000, the id of the tile's prop, written in decimal with an "s" in front.
    EXPECT_EQ(first.id, "s65536");
    EXPECT_EQ(first.shape, "box");
    const Vec3 c = testing::Probe::cell_center(0);
    // The cell centre lies on the top of the tile, so the box centre is lower by the half height
    // of 0.2.
    EXPECT_EQ(first.center, (Vec3{origin.x + c.x, origin.y + c.y - 0.2f, origin.z + c.z}));
    EXPECT_EQ(first.half, (Vec3{2.47f, 0.2f, 2.47f}));
    EXPECT_TRUE(first.solid);
    EXPECT_TRUE(first.active);
    // For a show this view carries only what bodies can hit, so the colour is 0 and there are no
    // agents and no banner.
    EXPECT_EQ(first.color, 0u);
    EXPECT_TRUE(view->agents.empty());
    EXPECT_TRUE(view->banner.empty());
}

}  // namespace
}  // namespace kovali_gameplay
