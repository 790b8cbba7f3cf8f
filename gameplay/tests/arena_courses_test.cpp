// The climbs and crossings and the touch, hold and carry games, one rule at a time on scripted
// reports: checkpoints and falls, the tide, the glass pairs, ring crossings, the maze's order,
// tags, the crown, the charge, lanterns, the king's roof, beacons and the courier's legs.
#include <gtest/gtest.h>

#include <vector>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/session.hpp"
#include "support/arena_round.hpp"

namespace kovali_gameplay {
namespace {

using testing::ArenaRound;
using testing::eliminated;
using testing::finished;
using testing::Positions;

// Each test builds a round of one game kind, enters players by id, then feeds it their positions
// at rising millisecond times; at() plays one tick and returns its events. The checks read each
// player's progress and the state the whole round shares, such as the holder, touched steps or
// broken tiles. Reports build on each other, so their order and spacing matter, and a few tests
// write progress directly to begin mid-game. Many limits are pinned by two values, one just inside
// and one just outside.
constexpr auto spot = ArenaRound::spot;

// Where a player stands on the object with this id in the round's course now.
Vec3 on(ArenaRound& a, std::string_view id) {
    // The layout is rebuilt from the session and state on every call, so the answer can change
    // between ticks. The object's top is center.y + half.y and a standing player's position is
    // 0.85 m above it: step-3 has its top at 4.4, giving y = 5.25.
    const ArenaObject o = arena::find(arena::layout(a.session, a.state()), id);
    return {o.center.x, o.center.y + o.half.y + 0.85f, o.center.z};
}

TEST(StepClimbs, CheckpointAndRespawnOnTheLastOne) {
    ArenaRound a(Kind::SkylineObby);
    a.with({1});
    // Starts the climb at step 3 without playing the first three; only the next step counts, so
    // step-3 would otherwise be ignored.
    a.progress(1).step = 3;
    const Vec3 step3 = on(a, "step-3");
    EXPECT_EQ(step3, spot(1.2f, 4.4f + 0.85f, -12.6f));
    a.at(50, {{1, step3}});
    EXPECT_EQ(a.progress(1).step, 4u);
    EXPECT_EQ(a.player(1).checkpoint, step3);
    EXPECT_EQ(a.player(1).checkpoint_step, 4u);
    // Landing 1.1 m off centre and 0.6 m above standing height still reaches the step. The counter
    // moves to 5 while checkpoint_step stays 4, and this gap is what the fall below has to undo.
    a.at(100, {{1, on(a, "step-4") + Vec3{1.1f, 0.6f, 0}}});
    EXPECT_EQ(a.progress(1).step, 5u);
    EXPECT_EQ(a.player(1).checkpoint_step, 4u) << "step 4 is no checkpoint";
    // More than 1.8 m below step 4's standing height: a fall back to step 3.
    a.at(150, {{1, on(a, "step-4") - Vec3{0, 1.79f, 0}}});
    EXPECT_EQ(a.progress(1).misses, 0u);
    // The fall takes the counter from 5 back to checkpoint_step 4, with the score at 80 to match.
    // One recovery of 20 is used up.
    a.at(200, {{1, on(a, "step-4") - Vec3{0, 1.81f, 0}}});
    EXPECT_EQ(a.progress(1).hint, "FELL FROM STEP \u00b7 recovery 1/20");
    EXPECT_EQ(a.progress(1).step, 4u);
    EXPECT_EQ(a.progress(1).score, 80);
    // The move back is queued as an id and a position for the caller to collect, so the test takes
    // it from the session rather than from a player's position.
    EXPECT_EQ(a.session.take_respawns(), (std::vector<std::pair<std::uint32_t, Vec3>>{{1, step3}}));
}

TEST(StepClimbs, OnlyTheNextStepCounts) {
    ArenaRound a(Kind::SkylineObby);
    a.with({1});
    a.at(50, {{1, on(a, "step-1")}});
    EXPECT_EQ(a.progress(1).step, 0u) << "step 0 skipped";
    // The height limit is 0.65 m above standing height and includes its end: 0.66 is refused here
    // and 0.65 accepted on the next report.
    a.at(100, {{1, on(a, "step-0") + Vec3{0, 0.66f, 0}}});
    EXPECT_EQ(a.progress(1).step, 0u) << "too high above the step";
    a.at(150, {{1, on(a, "step-0") + Vec3{0, 0.65f, 0}}});
    EXPECT_EQ(a.progress(1).step, 1u);
}

TEST(StepClimbs, TheTideCatchesFromBelowItsLevelPlusHalfAMetre) {
    struct Case {
        std::uint64_t at;
        float y;
        bool caught;
    };
    // At 8000 ms the pair 1.6 and 1.59 puts the catch line at exactly 1.6, so the tide's level is
    // 1.1 there, and standing on the line itself is still allowed. At 3000 ms a player at 0.5 is
    // not caught yet.
    for (const Case c : {Case{8000, 1.6f, false}, Case{8000, 1.59f, true}, Case{3000, 0.5f, false},
                         Case{80000, 16.5f, true}}) {
        // A fresh round for each case, because a caught player is eliminated and the times in the
        // list do not rise.
        ArenaRound a(Kind::RisingTide);
        a.with({1});
        const auto events = a.at(c.at, {{1, spot(6, c.y, 3)}});
        EXPECT_EQ(events, c.caught ? std::vector<Event>{eliminated(1, "CAUGHT_BY_TIDE")}
                                   : std::vector<Event>{})
            << c.at << " " << c.y;
    }
}

TEST(StepClimbs, VanishingStepsRecordTouchesOfPlatformsOnly) {
    ArenaRound a(Kind::VanishingSteps);
    a.with({1});
    a.at(1000, {{1, on(a, "step-0")}});
    EXPECT_TRUE(a.state().touched.empty()) << "checkpoints never vanish";
    a.at(1100, {{1, on(a, "step-1")}});
    // The key is the step's index and the value the time of the touch; the vanishing time is
    // counted from it, here 1100 + 900 = 2000.
    EXPECT_EQ(a.state().touched, (std::map<std::size_t, std::uint64_t>{{1, 1100}}));
    EXPECT_EQ(a.progress(1).step, 2u);
    // Standing on it when it vanishes at touch + 900: below the step last reached, a fall.
    const Vec3 step1 = on(a, "step-1");
    // At touch + 850 the step is still there, so standing on it costs nothing.
    a.at(1950, {{1, step1}});
    EXPECT_EQ(a.progress(1).misses, 0u);
    a.at(2000, {{1, spot(1.2f, 0.44f, -6.2f)}});
    EXPECT_EQ(a.progress(1).hint, "FELL FROM STEP \u00b7 recovery 1/3");
    EXPECT_EQ(a.progress(1).step, 1u) << "back to the checkpoint on step 0";
    // Clearing the touch times matters: with the old time of 1100 kept, step 1 would already be
    // gone when the player comes back to it.
    EXPECT_TRUE(a.state().touched.empty()) << "steps from the checkpoint on come back";
}

TEST(Roofs, TheGroundIsAFallOnlyAfterTheFirstRoof) {
    ArenaRound a(Kind::RooftopRush);
    a.with({1});
    a.at(50, {{1, spot(0, 0.85f, -1)}});
    EXPECT_EQ(a.progress(1).misses, 0u) << "before the first roof";
    a.at(100, {{1, on(a, "roof-0")}});
    EXPECT_EQ(a.progress(1).step, 1u);
    EXPECT_EQ(a.player(1).checkpoint, on(a, "roof-0"));
    // Once roof 0 has been reached, a height of 1.49 counts as a fall, though the ground at 0.85
    // was allowed before it.
    a.at(150, {{1, spot(0, 1.49f, -5.6f)}});
    EXPECT_EQ(a.progress(1).hint, "FELL BETWEEN ROOFS \u00b7 recovery 1/3");
    EXPECT_EQ(a.progress(1).step, 1u) << "the roofs keep the step counter";
}

TEST(Glass, TheFragileTileBreaksForEveryone) {
    ArenaRound a(Kind::GlassCrossing);
    a.with({1, 2});
    // Repeats the game's own draw for row 0 to learn which of the two tiles holds; 1 - safe is
    // then the fragile one. If the draw in the rules changes, this line must change with it.
    const std::uint64_t safe = mix64(7 ^ 0) & 1;
    const std::string fragile = fmt::format("glass-0-{}", 1 - safe);
    const std::string sound = fmt::format("glass-0-{}", safe);
    // Taken while the tile is whole, because on() reads the layout with the current state and the
    // tile is about to break.
    const Vec3 fragile_at = on(a, fragile);
    // Player 2 stands on the ground in the same tick, which shows that the break costs only the
    // player who stepped on the tile.
    a.at(50, {{1, fragile_at}, {2, spot(0, 0.85f, 2)}});
    EXPECT_EQ(a.progress(1).hint, "FRAGILE GLASS \u00b7 recovery 1/3");
    EXPECT_TRUE(a.state().broken.contains(fragile));
    EXPECT_EQ(a.progress(2).misses, 0u) << "the ground at step 0 is allowed";
    // Player 2 on the broken tile's spot: nothing to stand on, no fall at step 0.
    a.at(100, {{2, fragile_at}});
    EXPECT_EQ(a.progress(2).misses, 0u);
    EXPECT_EQ(a.progress(2).step, 0u);
    a.at(150, {{2, on(a, sound)}});
    EXPECT_EQ(a.progress(2).step, 1u);
    EXPECT_EQ(a.player(2).checkpoint, on(a, sound));
    // From step 1 on, below 1.35 m is a fall.
    a.at(200, {{2, spot(0, 1.36f, -6)}});
    EXPECT_EQ(a.progress(2).misses, 0u);
    a.at(250, {{2, spot(0, 1.34f, -6)}});
    EXPECT_EQ(a.progress(2).hint, "FELL FROM GLASS \u00b7 recovery 1/3");
}

TEST(Rings, CrossingsCountForwardAndCloseOnly) {
    struct Case {
        const char* what;
        float from_z, to_z;  // offsets of the previous and this tick's positions
        float y;
        bool passes;
    };
    // Ring 0: centre (-2, 2.8, -6), half 1.25 m.
    const Case cases[] = {
        {"forward through", -5.5f, -6.5f, 2.8f, true},
        {"backward", -6.5f, -5.5f, 2.8f, false},
        {"more than 4 m between ticks", -3.9f, -8.1f, 2.8f, false},
        {"just under 4 m", -4.1f, -8.0f, 2.8f, true},
        {"below the opening", -5.5f, -6.5f, 1.7f, false},
        {"ending on the plane", -5.5f, -6.0f, 3.5f, true},
    };
    // The first report only supplies the previous position; the second makes the crossing. The
    // distance cases move 8.1 - 3.9 = 4.2 m and 8.0 - 4.1 = 3.9 m. The height that counts is
    // narrower than the ring's half size: 1.7 is 1.1 m below the centre and fails, while 3.5 is
    // 0.7 m above it and passes.
    for (const Case& c : cases) {
        ArenaRound a(Kind::SkyRings);
        a.with({1});
        a.at(50, {{1, spot(-2, c.y, c.from_z)}});
        a.at(100, {{1, spot(-2, c.y, c.to_z)}});
        EXPECT_EQ(a.progress(1).step, c.passes ? 1u : 0u) << c.what;
    }
    // The approach spot raises the jump cue; landing beyond the ring clears it.
    ArenaRound a(Kind::SkyRings);
    a.with({1});
    a.at(50, {{1, spot(-2.5f, 0.85f, -4.5f)}});
    EXPECT_EQ(a.player(1).cursor, 1u);
    // This passes the ring's plane at z -6 by 0.31 m, but 1.95 m below its centre, so the cue is
    // cleared and no ring is credited.
    a.at(100, {{1, spot(-2, 0.85f, -6.31f)}});
    EXPECT_EQ(a.player(1).cursor, 0u);
    EXPECT_EQ(a.progress(1).step, 0u) << "walked under the ring";
}

TEST(Maze, WaypointsInOrderAndTheEleventhFinishes) {
    ArenaRound a(Kind::NeonMaze);
    a.with({1});
    const std::vector<Vec3> path = arena::maze_path(a.session);
    // An ASSERT, not an EXPECT, since the code below indexes up to path[10] and must not run on a
    // shorter path.
    ASSERT_EQ(path.size(), 11u);
    a.at(50, {{1, path[1]}});
    EXPECT_EQ(a.progress(1).step, 0u) << "waypoint 0 first";
    std::uint64_t t = 100;
    for (std::size_t i = 0; i < 10; ++i) {
        // The offset is about 1.08 m sideways and 0.8 m up, so a waypoint counts when passed
        // nearby. Each one is worth 10, which makes the last total 110.
        EXPECT_TRUE(a.at(t += 50, {{1, path[i] + Vec3{1.0f, 0.8f, 0.4f}}}).empty());
        EXPECT_EQ(a.progress(1).step, i + 1);
        EXPECT_EQ(a.progress(1).score, static_cast<std::int64_t>(10 * (i + 1)));
    }
    EXPECT_EQ(a.at(t += 50, {{1, path[10]}}), (std::vector<Event>{finished(1, 110)}));
}

TEST(NeonTag, TagsPassItAndCannotSwapBackAtOnce) {
    ArenaRound a(Kind::NeonTag);
    a.with({1, 2, 3});
    const Vec3 p1 = spot(0, 0.85f, -10);
    const Vec3 p2 = spot(1.2f, 0.85f, -10);
    const Vec3 p3 = spot(5, 0.85f, -30);
    // One tick does two things in order: the lowest id becomes it, then tags a player in reach.
    // The tag at 1000 blocks the next pass until 1000 + 1500 = 2500, and the tagger is guarded for
    // the same time.
    a.at(1000, {{1, p1}, {2, p2}, {3, p3}});
    EXPECT_EQ(a.state().holder, 2u) << "1 became it and tagged 2 standing 1.2 m away";
    EXPECT_EQ(a.progress(1).step, 1u);
    EXPECT_EQ(a.progress(1).score, 30);
    EXPECT_EQ(a.state().pass_after, 2500u);
    EXPECT_EQ(a.player(1).guard_until, 2500u);
    a.at(2450, {{1, p1}, {2, p2}, {3, p3}});
    EXPECT_EQ(a.state().holder, 2u) << "no swap back for 1500 ms";
    // The block ends at exactly 2500, so player 2, still 1.2 m away, tags player 1 on this tick.
    a.at(2500, {{1, p1}, {2, p2}, {3, p3}});
    EXPECT_EQ(a.state().holder, 1u);
    EXPECT_EQ(a.progress(2).step, 1u);

    // The third tag finishes the tagger with 90; the tagged player becomes it.
    ArenaRound b(Kind::NeonTag);
    b.with({4, 9});
    // Stands for two tags already made at 30 points each, so a single tag brings 3 and 90.
    b.progress(4).step = 2;
    b.progress(4).score = 60;
    EXPECT_EQ(b.at(50, {{4, p1}, {9, p2}}), (std::vector<Event>{finished(4, 90)}));
    EXPECT_EQ(b.state().holder, 9u);
    b.at(100, {{4, p1}, {9, p2}});
    EXPECT_EQ(b.state().holder, 9u) << "a finished tagger is not given it back";
}

TEST(NeonTag, AlonePlayersChaseTrainingTargets) {
    ArenaRound a(Kind::NeonTag);
    a.with({1});
    a.at(50, {{1, spot(-4, 0.85f, -8)}});
    EXPECT_EQ(a.progress(1).step, 1u);
    a.at(100, {{1, spot(4, 0.85f, -18)}});
    EXPECT_EQ(a.progress(1).step, 1u) << "guarded for 1200 ms";
    // The guard from the hit at 50 ends at 50 + 1200 = 1250, and a hit on that very millisecond
    // counts. The last hit at 2450 follows the same spacing.
    a.at(1250, {{1, spot(4, 0.85f, -18)}});
    EXPECT_EQ(a.progress(1).step, 2u);
    EXPECT_EQ(a.at(2450, {{1, spot(-4, 1.8f, -28)}}), (std::vector<Event>{finished(1, 90)}));
}

TEST(CrownChase, DroppedWhereLastSeenAndPickedUpAtOnce) {
    ArenaRound a(Kind::CrownChase);
    a.with({1, 2});
    const Vec3 crown = spot(0, 0.85f, -16);
    // The crown is taken from about 1.28 m away, and passing it on is blocked until 50 + 1200 =
    // 1250.
    a.at(50, {{1, crown + Vec3{1.0f, 0, 0.8f}}, {2, spot(4, 0.85f, 0)}});
    EXPECT_EQ(a.state().holder, 1u);
    EXPECT_EQ(a.state().pass_after, 1250u);
    const Vec3 last = spot(-3, 0.85f, -25);
    a.at(300, {{1, last}, {2, spot(4, 0.85f, 0)}});
    EXPECT_EQ(a.contestant(1).control_ms, 250u);
    // Holding pays 10 points a second, rounded down: 250 ms gives 2.5, so 2. At 12 seconds that
    // makes the 120 of the finish.
    EXPECT_EQ(a.progress(1).score, 2);
    // Player 1 stops reporting: the crown lies where it was last seen in the box.
    a.at(350, {{2, spot(4, 0.85f, 0)}});
    EXPECT_FALSE(a.state().holder);
    EXPECT_EQ(a.state().dropped, last);
    EXPECT_EQ(arena::find(arena::layout(a.session, a.state()), "crown").center, last);
    // Only 400 ms in, well before pass_after at 1250: that delay guards a crown being held, not
    // one lying on the ground.
    a.at(400, {{2, last + Vec3{1.2f, 1.1f, 0.4f}}});
    EXPECT_EQ(a.state().holder, 2u) << "picked up at once, before pass_after";
    EXPECT_FALSE(a.state().dropped);
}

TEST(CrownChase, TwelveSecondsOfHoldingFinish) {
    ArenaRound a(Kind::CrownChase);
    a.with({1});
    std::vector<Event> events;
    // Stops at the first event; the cap of 20000 keeps a round that does not finish from looping
    // for ever. The report at 0 only takes the crown, then 48 ticks of 250 ms add up to 12000.
    for (std::uint64_t t = 0; events.empty() && t < 20000; t += 250)
        events = a.at(t, {{1, spot(0, 0.85f, -16)}});
    EXPECT_EQ(events, (std::vector<Event>{finished(1, 120)}));
    EXPECT_EQ(a.session.elapsed, 12000u) << "no credit for the first report";
}

TEST(HotPotato, TheBurstEliminatesTheHolderAndScoresTheRest) {
    ArenaRound a(Kind::HotPotato);
    a.with({1, 2, 3});
    // Spread too far apart for a touch, so the charge stays with player 1 until the fuse runs out.
    const Positions apart{
        {1, spot(-4, 0.85f, -5)}, {2, spot(4, 0.85f, -5)}, {3, spot(0, 0.85f, -30)}};
    a.at(50, apart);
    EXPECT_EQ(a.state().holder, 1u);
    EXPECT_EQ(a.state().fuse_at, 8000u);
    for (std::uint64_t t = 550; t < 8000; t += 500)
        EXPECT_TRUE(a.at(t, apart).empty()) << t;
    EXPECT_EQ(a.at(8000, apart), (std::vector<Event>{eliminated(1, "CHARGE_BURST")}));
    EXPECT_EQ(a.progress(2).step, 1u);
    EXPECT_EQ(a.progress(3).step, 1u);
    EXPECT_FALSE(a.state().holder);
    // Both times count from the burst at 8000: the next fuse is 8000 + 8000 and the next pass 8000
    // + 1500. The charge has no holder on the burst tick itself and is given out on the following
    // one.
    EXPECT_EQ(a.state().fuse_at, 16000u);
    EXPECT_EQ(a.state().pass_after, 9500u);
    a.at(8050, apart);
    EXPECT_EQ(a.state().holder, 2u) << "the lowest id in play";
    // Passed by touch before the next burst.
    a.at(9500, {{2, spot(0, 0.85f, -30.5f)}, {3, spot(0, 0.85f, -30)}});
    // Player 2 is 0.5 m from player 3 at exactly pass_after, so the charge may move on this tick.
    EXPECT_EQ(a.state().holder, 3u);
}

TEST(HotPotato, AlonePlayersDepositAtTheMovingDisposal) {
    ArenaRound a(Kind::HotPotato);
    a.with({1});
    a.at(50, {{1, spot(0, 0.85f, -3)}});
    std::uint64_t t = 1000;
    std::vector<Event> events;
    for (std::uint32_t deposit = 1; deposit <= 3; ++deposit) {
        // Looked up again for each deposit because the disposal moves; this is its place before
        // the tick at t is played.
        const Vec3 disposal = arena::find(arena::layout(a.session, a.state()), "disposal").center;
        events = a.at(t, {{1, disposal}});
        EXPECT_EQ(a.progress(1).step, deposit);
        // Each deposit restarts the fuse in full, so the one at 1000 moves it to 9000.
        EXPECT_EQ(a.state().fuse_at, t + 8000);
        t += 1000;
    }
    EXPECT_EQ(events, (std::vector<Event>{finished(1, 60)}));
    // The last deposit at 3000 guards for 1000 ms, which is why the loop spaces its deposits 1000
    // ms apart.
    EXPECT_EQ(a.player(1).guard_until, 4000u);
}

TEST(Touches, RelicLanternsRoofAndBeacons) {
    ArenaRound relic(Kind::HiddenRelic);
    relic.with({1});
    const Vec3 at = arena::find(arena::layout(relic.session, relic.state()), "relic").center;
    EXPECT_EQ(relic.at(50, {{1, at + Vec3{0.9f, 0, 0.4f}}}), (std::vector<Event>{finished(1, 20)}));

    ArenaRound lanterns(Kind::LanternHunt);
    lanterns.with({1, 2});
    const Vec3 lantern = spot(-4.5f, 1.1f, -4);
    lanterns.at(50, {{1, lantern}, {2, lantern}});
    lanterns.at(100, {{1, lantern}, {2, spot(0, 0.85f, 0)}});
    EXPECT_EQ(lanterns.progress(1).step, 1u) << "touched twice, counted once";
    EXPECT_EQ(lanterns.progress(1).collected, (std::vector<std::string>{"lantern-0"}));
    EXPECT_EQ(lanterns.progress(2).step, 1u) << "everyone collects their own";

    ArenaRound king(Kind::KingOfRoof);
    king.with({1, 2});
    const Vec3 roof = spot(0, 3.3f + 0.85f, -20);
    king.at(50, {{1, roof}, {2, roof + Vec3{2, 0, 0}}});
    // Control time is measured between reports, so a second tick is needed before a zero means
    // that the roof was contested.
    king.at(300, {{1, roof}, {2, roof + Vec3{2, 0, 0}}});
    EXPECT_EQ(king.contestant(1).control_ms + king.contestant(2).control_ms, 0u)
        << "two kings on the roof: nobody counts";
    // At 2 m from the centre player 2 still contested the roof; at 2.8 m they no longer do, and
    // player 1 alone is credited the 250 ms since the last tick.
    king.at(550, {{1, roof}, {2, roof + Vec3{2.8f, 0, 0}}});
    EXPECT_EQ(king.contestant(1).control_ms, 250u);
    EXPECT_EQ(king.contestant(2).control_ms, 0u);

    ArenaRound beacons(Kind::BeaconChase);
    beacons.with({1});
    std::vector<Event> events;
    for (std::uint64_t t = 0; t < 18000; t += 500)
        EXPECT_TRUE(beacons.at(t, {{1, spot(0, 0.85f, 2)}}).empty()) << t;
    // Each beacon lasts 6000 ms, so the misses fall at 6000 and 12000, and the third at 18000
    // eliminates.
    EXPECT_EQ(beacons.progress(1).misses, 2u);
    EXPECT_EQ(beacons.at(18000, {{1, spot(0, 0.85f, 2)}}),
              (std::vector<Event>{eliminated(1, "MISSED_BEACONS")}));
}

TEST(Touches, BeaconsCaughtInTimeAreNotMissed) {
    ArenaRound a(Kind::BeaconChase);
    a.with({1});
    for (std::uint64_t b = 0; b < 6; ++b) {
        a.at(6000 * b, {{1, spot(0, 0.85f, 2)}});  // the beacon of b is drawn from here
        // Read after the report at 6000 * b, since that tick draws the new beacon; read earlier,
        // it would still be the previous one.
        const Vec3 beacon = arena::find(arena::layout(a.session, a.state()), "beacon").center;
        a.at(6000 * b + 100, {{1, beacon}});
        EXPECT_EQ(a.progress(1).step, b + 1);
    }
    EXPECT_EQ(a.progress(1).misses, 0u);
    // Six beacons caught complete the game.
    EXPECT_TRUE(a.contestant(1).done);
}

TEST(Courier, TheCursorSurvivesARecovery) {
    ArenaRound a(Kind::CrystalCourier);
    a.with({1});
    const std::vector<Vec3> path = arena::courier_path(a.session);
    a.at(50, {{1, path[1]}});
    EXPECT_EQ(a.player(1).cursor, 0u) << "the crystal first";
    a.at(100, {{1, path[0]}});
    EXPECT_TRUE(a.player(1).carrying);
    a.at(150, {{1, path[1]}});
    // Leaving the box costs a recovery after the crystal and point 1 are taken, so the cursor
    // stands at 2. The checks below show that both it and the crystal are kept, and the route
    // resumes at path[2].
    a.at(200, {{1, spot(7, 0.85f, -12)}});  // out of the box
    EXPECT_EQ(a.progress(1).misses, 1u);
    const Vec3 start = arena::start_spot(a.session, 1);
    a.at(250, {{1, start}});
    EXPECT_EQ(a.player(1).cursor, 2u);
    EXPECT_TRUE(a.player(1).carrying);
    std::uint64_t t = 300;
    for (std::size_t i = 2; i <= 5; ++i)
        a.at(t += 50, {{1, path[i]}});
    EXPECT_EQ(a.progress(1).step, 1u) << "delivered at the deposit";
    EXPECT_FALSE(a.player(1).carrying);
    // The cursor counts points passed, so after path[5] it is 6, although the crystal has been
    // handed over.
    EXPECT_EQ(a.player(1).cursor, 6u);
}

}  // namespace
}  // namespace kovali_gameplay
