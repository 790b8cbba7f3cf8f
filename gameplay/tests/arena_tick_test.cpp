/*
 * Drives arena rounds with hand-written position reports and checks what the shared tick does
 * around the rules of a kind: the time-out, falls and respawns, orbs and combos, finish bonuses
 * and the upkeep at the end of a tick. Arena wraps one session and can swap the built-in rules for
 * hooks that record their calls in the global script. Building an Arena resets that script, so a
 * test sets its script values afterwards. Some tests call recover and step directly, and the last
 * ones run whole bodies through Sim.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/session.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/session_driver.hpp"

namespace kovali_gameplay {
namespace {

using testing::eliminated;
using testing::finished;
using testing::Positions;

// No component is zero, so an origin that is not added, or a height that is added by mistake,
// changes the result.
constexpr Vec3 kOrigin{10.0f, 5.0f, -20.0f};

// What a scripted rule saw, and what it should do, in the test's own tables.
struct Script {
    std::vector<std::string> calls;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> credits;  // (id, credit) per rule call
    // How many course objects the press hook found, to show that the course exists by then.
    std::size_t objects_at_press = 0;
    std::vector<std::uint32_t> live_at_hold;
    std::uint64_t finish_from = UINT64_MAX;  // the rule finishes its contestant from this time on
    // One step is enough by default, so a scripted finish scores 20.
    std::uint32_t finish_total = 1;
};
// The hooks are plain functions that get only the tick's own data, so a test can reach them only
// through file scope.
Script script;

// The recorded name says whether a course was already there, so comparing the call list checks the
// timing along with the order: this hook is expected to run before the objects are built.
void hold(arena::Frame& f) {
    script.calls.push_back(f.objects.empty() ? "hold" : "hold on a course");
    script.live_at_hold = f.live;
}
void aim(arena::Frame& f) {
    script.calls.push_back(f.objects.empty() ? "aim" : "aim on a course");
}
void press(arena::Frame& f) {
    script.calls.push_back("press");
    script.objects_at_press = f.objects.size();
}
// Runs once per contestant and notes the credit before it may finish them. With finish_from left
// at its largest value the comparison does not come true in these rounds.
void rule(arena::Frame& f, arena::Turn& t) {
    script.calls.push_back("rule " + std::to_string(t.id));
    script.credits.emplace_back(t.id, t.credit);
    if (f.now >= script.finish_from)
        arena::step(t.contestant, script.finish_total, f.events);
}

// Built on first use and kept until the program ends, so the returned reference stays valid for
// each session that uses it.
const arena::Table& scripted() {
    static const arena::Table table = [] {
        arena::Table t;
        // Each kind gets the same hooks but keeps the real arena::tick. The kind then still
        // decides the course and the limits, and only the game's own rules are replaced.
        for (arena::Rules& row : t.rows)
            row = arena::Rules{arena::tick, nullptr, hold, aim, press, rule};
        return t;
    }();
    return table;
}

// An arena round at absolute times, on the built-in rules or the scripted ones.
struct Arena {
    explicit Arena(Kind kind, bool scripted_rules = false, std::uint64_t seed = 7)
        : session(kind, "test", kOrigin, seed, show::games::registry(),
                  scripted_rules ? scripted() : arena::table()) {
        // Clears what an earlier round recorded. A second Arena in the same test also wipes the
        // first one's script.
        script = Script{};
    }
    Arena& with(std::initializer_list<std::uint32_t> ids) {
        for (std::uint32_t id : ids)
            session.enrol(id);
        return *this;
    }
    // Tests give absolute times while the session takes the time since its last tick: after
    // at(50), at(450) passes 400. Times must not go backwards, because the unsigned difference
    // would wrap.
    std::vector<Event> at(std::uint64_t t, const Positions& reports) {
        return session.tick(t - session.elapsed, reports);
    }
    // A world position from an offset (heights absolute).
    static Vec3 spot(float x, float y, float z) { return {kOrigin.x + x, y, kOrigin.z + z}; }
    Vec3 start(std::uint32_t id) const { return arena::start_spot(session, id); }
    const Progress& progress(std::uint32_t id) const { return session.contestants.at(id).progress; }
    // Uses at(), which does not create an entry, so asking for an id the round has no record of
    // fails instead of reading defaults. Tests that prepare state use players[id] for that reason.
    arena::Player& player(std::uint32_t id) { return session.arena.players.at(id); }

    Session session;
};

TEST(ArenaShared, BoxStartSpotLimitAndCredit) {
    const Session s(Kind::SkylineObby, "g", kOrigin, 1);
    const auto in = [&](float x, float y, float z) {
        return arena::in_box(s, Arena::spot(x, y, z));
    };
    // The edges belong to the box: 6.8 to either side, heights from 0.25 to 17, and z from 4.8
    // down to -43.5 relative to the origin. The refused probes lie 0.01 or 0.1 outside.
    EXPECT_TRUE(in(6.8f, 1, 0));
    EXPECT_TRUE(in(-6.8f, 1, 0));
    EXPECT_FALSE(in(6.81f, 1, 0));
    EXPECT_TRUE(in(0, 0.25f, 0));
    EXPECT_TRUE(in(0, 17, 0));
    EXPECT_FALSE(in(0, 0.24f, 0));
    EXPECT_FALSE(in(0, 17.01f, 0));
    EXPECT_TRUE(in(0, 1, 4.8f));
    EXPECT_FALSE(in(0, 1, 4.9f));
    EXPECT_TRUE(in(0, 1, -43.5f));
    EXPECT_FALSE(in(0, 1, -43.6f));
    const Session high(Kind::SkylineObby, "g", {0, 60, 0}, 1);
    EXPECT_TRUE(arena::in_box(high, {0, 0.85f, 0})) << "the origin's height is not added";
    EXPECT_FALSE(arena::in_box(high, {0, 60.85f, 0}));

    // Start spots repeat: player 6 gets the offset 1.25 that player 2 has in the simulation tests
    // below.
    EXPECT_EQ(arena::start_spot(s, 6), (Vec3{kOrigin.x + 1.25f, 0.85f, kOrigin.z + 1}));
    EXPECT_EQ(arena::start_spot(s, 4), (Vec3{kOrigin.x - 3.75f, 0.85f, kOrigin.z + 1}));

    EXPECT_EQ(arena::recovery_limit(Kind::SkylineObby), 20u);
    EXPECT_EQ(arena::recovery_limit(Kind::VanishingSteps), 3u);
    EXPECT_EQ(arena::recovery_limit(Kind::NeonMaze), 3u);

    EXPECT_EQ(arena::time_credit(400, true), 250u);
    EXPECT_EQ(arena::time_credit(50, true), 50u);
    // Credit does not level off for long ticks. Up to 1000 ms it is capped at 250, and one
    // millisecond more gives nothing. Without a previous position, the false flag, it is zero too.
    EXPECT_EQ(arena::time_credit(1000, true), 250u);
    EXPECT_EQ(arena::time_credit(1001, true), 0u);
    EXPECT_EQ(arena::time_credit(50, false), 0u);
}

TEST(ArenaShared, LiveAreThePlayersInPlayInsideTheBox) {
    Arena a(Kind::NeonTag);
    a.with({9, 2, 5, 7});
    a.session.contestants.at(5).done = true;
    a.session.positions = {{9, Arena::spot(0, 1, -3)},
                           {5, Arena::spot(0, 1, -3)},
                           {2, Arena::spot(7, 1, -3)},
                           {7, Arena::spot(-1, 1, 2)}};
    // Player 5 is done and player 2 stands at x 7, beyond 6.8. The rest come back sorted by id,
    // although 9 was enrolled before 7.
    EXPECT_EQ(arena::live(a.session), (std::vector<std::uint32_t>{7, 9}));
}

TEST(ArenaTick, TimeOutEliminatesEveryoneStillInPlayAndNothingElse) {
    Arena a(Kind::SkylineObby, true);
    a.with({3, 1, 2});
    a.session.contestants.at(2).done = true;
    script.finish_from = 89950;  // the rule would finish whoever it meets
    const Positions here{{1, Arena::spot(0, 1, 0)}, {3, Arena::spot(0, 1, 0)}};
    EXPECT_EQ(a.at(89900, here), (std::vector<Event>{}));
    script.calls.clear();
    a.session.contestants.at(1).done = false;
    a.session.contestants.at(3).done = false;
    // A copy of the whole arena state, to show that the time-out tick leaves it untouched.
    const ArenaState before = a.session.arena;
    // The rule would finish both players at this time, so a finish in the list would mean it ran
    // before the time-out. Events come in id order, and player 2, who is done, gets none.
    EXPECT_EQ(a.at(90000, here),
              (std::vector<Event>{eliminated(1, "TIME_EXPIRED"), eliminated(3, "TIME_EXPIRED")}));
    EXPECT_TRUE(script.calls.empty()) << "nothing else runs in that tick";
    EXPECT_EQ(a.session.arena, before);
    EXPECT_EQ(a.progress(1).hint, "TIME EXPIRED");
    EXPECT_EQ(a.at(95000, here), (std::vector<Event>{})) << "everyone is out already";
}

TEST(ArenaTick, HooksRunInOrderAroundOneCourse) {
    Arena a(Kind::NeonTag, true);
    a.with({4, 2});
    // Offset x 9 is outside the box, so player 2 counts as fallen before the rules run: absent
    // from the live list and without a rule call. Hold and aim see no objects, press sees the
    // course.
    a.at(50, {{4, Arena::spot(0, 1, -3)}, {2, Arena::spot(9, 1, -3)}});
    EXPECT_EQ(script.calls, (std::vector<std::string>{"hold", "aim", "press", "rule 4"}))
        << "player 2 is outside the box";
    EXPECT_EQ(script.live_at_hold, (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(script.objects_at_press, 3u) << "the three training targets";
}

TEST(ArenaTick, TimeCreditNeedsAPreviousPositionAndAShortTick) {
    Arena a(Kind::CrownChase, true);
    a.with({1});
    const Positions here{{1, Arena::spot(0, 1, -3)}};
    a.at(50, here);    // first report: no previous position
    a.at(450, here);   // 400 ms: capped at 250
    a.at(1451, here);  // 1001 ms: nothing
    a.at(1500, {});    // no report: the previous position is forgotten
    a.at(1550, here);
    a.at(1600, here);
    // Five entries for six ticks, as the one without a report makes no rule call. It also drops
    // the previous position, so 1550 gives 0 and only 1600 earns its 50 ms.
    EXPECT_EQ(script.credits, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{
                                  {1, 0}, {1, 250}, {1, 0}, {1, 0}, {1, 50}}));
    EXPECT_FALSE(a.player(1).respawning);
}

TEST(ArenaTick, LeavingTheBoxUsesUpTheAllowanceOfThree) {
    Arena a(Kind::RooftopRush);
    a.with({6});
    const Vec3 start = a.start(6);
    EXPECT_EQ(start, (Vec3{kOrigin.x + 1.25f, 0.85f, kOrigin.z + 1}));
    const Vec3 outside = Arena::spot(7.5f, 1, -10);
    a.at(50, {{6, Arena::spot(0, 1, -10)}});
    EXPECT_EQ(a.at(100, {{6, outside}}), (std::vector<Event>{}));
    EXPECT_EQ(a.progress(6).misses, 1u);
    EXPECT_EQ(a.progress(6).hint, "LEFT ARENA \u00b7 recovery 1/3");
    EXPECT_TRUE(a.player(6).respawning);
    EXPECT_FALSE(a.player(6).last_pos);
    // The guard lasts 1000 ms from the fall at 100.
    EXPECT_EQ(a.player(6).guard_until, 1100u);
    EXPECT_EQ(a.session.take_respawns(), (std::vector<std::pair<std::uint32_t, Vec3>>{{6, start}}));

    a.at(150, {{6, outside}});
    EXPECT_EQ(a.progress(6).misses, 1u) << "waiting for the respawn: no second fall";
    // Reporting the start spot ends the wait. Until a player arrives, a position outside is not
    // counted as another fall.
    a.at(200, {{6, start}});
    EXPECT_FALSE(a.player(6).respawning);
    a.at(250, {{6, outside}});
    EXPECT_EQ(a.progress(6).hint, "LEFT ARENA \u00b7 recovery 2/3");
    a.at(300, {{6, start}});
    EXPECT_EQ(a.at(350, {{6, outside}}), (std::vector<Event>{eliminated(6, "LEFT_ARENA")}));
    EXPECT_EQ(a.progress(6).misses, 3u);
    EXPECT_EQ(a.progress(6).hint, "LEFT ARENA");
    EXPECT_TRUE(a.session.contestants.at(6).done);
    // Nobody took the respawn queued by the second fall either, so an empty queue also shows that
    // it did not linger.
    EXPECT_TRUE(a.session.take_respawns().empty()) << "the third fall queues no respawn";
}

TEST(ArenaTick, SkylineObbyAllowsNineteenRecoveries) {
    Arena a(Kind::SkylineObby);
    a.with({1});
    std::uint64_t t = 0;
    // Each round first reports the start spot, because a player still waiting to respawn cannot
    // fall again. Height 0.1 is below the box's floor of 0.25, so it counts as leaving.
    for (std::uint32_t fall = 1; fall <= 19; ++fall) {
        EXPECT_TRUE(a.at(t += 50, {{1, a.start(1)}}).empty());
        EXPECT_TRUE(a.at(t += 50, {{1, Arena::spot(0, 0.1f, 0)}}).empty()) << fall;
        EXPECT_EQ(a.progress(1).hint, fmt::format("LEFT ARENA \u00b7 recovery {}/20", fall));
    }
    // The limit of 20 includes the fall that eliminates: nineteen are forgiven and the twentieth
    // ends the run.
    a.at(t += 50, {{1, a.start(1)}});
    EXPECT_EQ(a.at(t += 50, {{1, Arena::spot(0, 0.1f, 0)}}),
              (std::vector<Event>{eliminated(1, "LEFT_ARENA")}));
}

TEST(ArenaTick, RespawningPlayersWaitUntilTheyArrive) {
    Arena a(Kind::SkylineObby, true);
    a.with({1});
    const Vec3 checkpoint = Arena::spot(-1.2f, 2.05f, -3);
    a.session.arena.players[1].checkpoint = checkpoint;
    a.session.arena.players[1].respawning = true;
    struct Report {
        Vec3 at;
        bool arrives;
    };
    // The reports sit on both sides of the limits. Sideways, 1.9 m is too far and 1.72 m, the root
    // of 1.0 squared plus 1.4 squared, is close enough. In height, 1.3 m above and 1.25 m below
    // are both too far.
    const Report reports[] = {
        {{checkpoint.x + 1.9f, checkpoint.y, checkpoint.z}, false},
        {{checkpoint.x, checkpoint.y + 1.3f, checkpoint.z}, false},
        {{checkpoint.x, checkpoint.y - 1.25f, checkpoint.z}, false},
        {{checkpoint.x + 1.0f, checkpoint.y, checkpoint.z - 1.4f}, true},  // 1.72 m away
    };
    std::uint64_t t = 0;
    for (const Report& r : reports) {
        script.calls.clear();
        a.at(t += 50, {{1, r.at}});
        EXPECT_EQ(a.player(1).respawning, !r.arrives);
        // Hold, aim and press run in any case. The fourth call is the rule, which already runs in
        // the tick of the arrival.
        EXPECT_EQ(script.calls.size(), r.arrives ? 4u : 3u) << "the rule runs once arrived";
    }
    // Arriving on the last tick: a height within 1.2 m counts too.
    Arena b(Kind::SkylineObby);
    b.with({2});
    b.session.arena.players[2].respawning = true;
    b.at(50, {{2, {b.start(2).x, 0.85f + 1.15f, b.start(2).z}}});
    EXPECT_FALSE(b.player(2).respawning) << "no checkpoint: the start spot";
}

TEST(ArenaTick, RespawningPlayersTakeNoOrbs) {
    Arena a(Kind::SkylineObby);
    a.with({1});
    // Standing exactly on the orb would otherwise pay 10, so only the pending respawn can explain
    // an empty result.
    const Vec3 orb = arena::orb_spots(a.session)[0].pos;
    a.session.arena.players[1].respawning = true;
    a.at(50, {{1, orb}});
    EXPECT_TRUE(a.progress(1).collected.empty());
    EXPECT_EQ(a.player(1).bonus, 0);
}

TEST(ArenaTick, OrbsChainIntoCombos) {
    Arena a(Kind::RooftopRush);
    a.with({1});
    const auto orbs = arena::orb_spots(a.session);
    ASSERT_EQ(orbs.size(), 13u);
    // Orbs 4.9 s apart keep the combo going; the sixth and later are worth 35 each.
    std::uint64_t t = 1000;
    std::int64_t want = 0;
    // Each orb in a chain is worth 5 more than the one before, from 10 up to 35 at the sixth. The
    // eight together make 205.
    const std::int64_t worth[] = {10, 15, 20, 25, 30, 35, 35, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        a.at(t, {{1, orbs[i].pos}});
        want += worth[i];
        EXPECT_EQ(a.player(1).bonus, want) << "orb " << i;
        EXPECT_EQ(a.player(1).combo, i + 1);
        EXPECT_EQ(a.player(1).combo_until, t + 5000);
        t += 4900;
    }
    // Exactly at the end of the window the combo still holds; a millisecond later it starts over.
    t = a.player(1).combo_until;
    a.at(t, {{1, orbs[8].pos}});
    EXPECT_EQ(a.player(1).combo, 9u);
    a.at(t + 5001, {{1, orbs[9].pos}});
    EXPECT_EQ(a.player(1).combo, 1u);
    // The ninth orb still pays the full 35 and the tenth starts again at 10, for a total of 250.
    // The orb count carries on across the broken chain.
    EXPECT_EQ(a.player(1).bonus, want + 35 + 10);
    EXPECT_EQ(a.player(1).orbs, 10u);
    EXPECT_EQ(a.progress(1).collected.size(), 10u);
    EXPECT_EQ(a.progress(1).collected[0], "lantern-r0");

    // An orb already taken is not taken again.
    a.at(t + 5101, {{1, orbs[9].pos}});
    EXPECT_EQ(a.player(1).orbs, 10u);
    // Nothing has been scored yet, so the performance value is the bonus alone.
    EXPECT_EQ(a.session.performance(1), static_cast<std::uint64_t>(a.player(1).bonus));
}

TEST(ArenaTick, OrbReachAndTheCollectedCap) {
    struct Case {
        const char* what;
        Vec3 offset;
        std::size_t already;  // entries in the collected list before
        bool taken;
    };
    // The cases put the reach between 1.2 and 1.3 m sideways and between 1.45 and 1.6 m in height.
    // The collected list holds 32 entries at most: with 31 the orb is taken, and with 32 it is
    // neither counted nor paid.
    const Case cases[] = {
        {"at the orb", {0, 0, 0}, 0, true},      {"1.2 m aside", {1.2f, 0, 0}, 0, true},
        {"1.3 m aside", {0, 0, 1.3f}, 0, false}, {"1.45 m above", {0, 1.45f, 0}, 0, true},
        {"1.6 m above", {0, 1.6f, 0}, 0, false}, {"the 32nd entry", {0, 0, 0}, 31, true},
        {"a 33rd entry", {0, 0, 0}, 32, false},
    };
    for (const Case& c : cases) {
        Arena a(Kind::LaserAlley);
        a.with({1});
        // Filler ids that match no orb, so the refusal at 32 comes from the length of the list and
        // not from a duplicate.
        for (std::size_t i = 0; i < c.already; ++i)
            a.session.contestants.at(1).progress.collected.push_back(fmt::format("x{}", i));
        const Vec3 orb = arena::orb_spots(a.session)[0].pos;
        a.at(50, {{1, orb + c.offset}});
        EXPECT_EQ(a.player(1).orbs, c.taken ? 1u : 0u) << c.what;
        EXPECT_EQ(a.player(1).bonus, c.taken ? 10 : 0) << c.what;
        EXPECT_EQ(a.progress(1).collected.size(), c.already + (c.taken ? 1 : 0)) << c.what;
    }
}

TEST(ArenaTick, FinishBonusForTheTimeLeft) {
    struct Case {
        std::uint64_t at;
        std::uint32_t misses;
        std::int64_t bonus;
    };
    // The rows fit 120 points scaled by the time left of 90 s and rounded down, plus 40 for a run
    // without misses. At 30000, 60 of 90 s remain: 80 + 40 = 120, or 80 after a miss. At 89999
    // only the 40 are left, and at 50 the 119.93 is cut to 119.
    for (const Case c :
         {Case{30000, 0, 120}, Case{30000, 1, 80}, Case{89999, 0, 40}, Case{50, 2, 119}}) {
        Arena a(Kind::SkyRings, true);
        a.with({5});
        a.session.contestants.at(5).progress.misses = c.misses;
        script.finish_from = c.at;
        // The event carries the score of 20 without the bonus. The performance value below adds
        // the two.
        EXPECT_EQ(a.at(c.at, {{5, Arena::spot(0, 1, -3)}}), (std::vector<Event>{finished(5, 20)}));
        EXPECT_EQ(a.player(5).bonus, c.bonus) << c.at << " " << c.misses;
        EXPECT_EQ(a.session.performance(5), static_cast<std::uint64_t>(20 + c.bonus));
    }
}

TEST(ArenaTick, PlayersWithoutAReportLoseTheirPreviousPosition) {
    Arena a(Kind::NeonMaze);
    a.with({1, 2});
    a.at(50, {{1, Arena::spot(0, 1, -3)}, {2, Arena::spot(0, 1, -3)}});
    EXPECT_TRUE(a.player(2).last_pos);
    a.at(100, {{1, Arena::spot(0, 1, -3)}});
    EXPECT_FALSE(a.player(2).last_pos);
    EXPECT_EQ(a.player(1).last_pos, Arena::spot(0, 1, -3));
    // Done players are passed over before the clean-up for a missing report, so this position
    // stays while player 2's was dropped.
    a.session.contestants.at(1).done = true;
    a.at(150, {});
    EXPECT_TRUE(a.player(1).last_pos) << "finished players are skipped entirely";
}

TEST(ArenaTick, EndOfTickLanesAndCharge) {
    Arena button(Kind::ButtonMayhem);
    button.with({1});
    // Set by hand to skip the wait. The ticks report no positions, so the lanes have to switch
    // without any player taking part.
    button.session.arena.warning_ends = 3000;
    button.at(2950, {});
    EXPECT_FALSE(button.session.arena.lanes_live);
    button.at(3000, {});
    EXPECT_TRUE(button.session.arena.lanes_live) << "the warning ended in this tick";
    button.at(3650, {});
    EXPECT_TRUE(button.session.arena.lanes_live);
    // The lanes go live in the tick that reaches 3000, are still live 650 ms later and are off at
    // 700 ms. The warning time is then cleared.
    button.at(3700, {});
    EXPECT_FALSE(button.session.arena.lanes_live);
    EXPECT_FALSE(button.session.arena.warning_ends);

    // Scripted rules: the charge's own upkeep would arm the fuse and move the holder.
    Arena potato(Kind::HotPotato, true);
    potato.with({1});
    potato.session.arena.holder = 1;
    potato.at(50, {});
    // A fuse that was never armed counts as run out: the holder is dropped and a new fuse set for
    // 50 + 8000, with passing allowed from 50 + 1500.
    EXPECT_FALSE(potato.session.arena.holder) << "an unarmed fuse resets at once";
    EXPECT_EQ(potato.session.arena.fuse_at, 8050u);
    EXPECT_EQ(potato.session.arena.pass_after, 1550u);
    potato.session.arena.holder = 1;
    potato.at(8000, {});
    EXPECT_EQ(potato.session.arena.holder, 1u);
    // Reaching the fuse time exactly is enough. The holder is gone and the next fuse runs from
    // this tick: 8050 + 8000 = 16050.
    potato.at(8050, {});
    EXPECT_FALSE(potato.session.arena.holder);
    EXPECT_EQ(potato.session.arena.fuse_at, 16050u);
}

TEST(ArenaRecover, RespawnAtTheCheckpoint) {
    struct Case {
        Kind kind;
        std::uint32_t step;  // the step counter after the respawn
        std::int64_t score;
    };
    // Step kinds fall back to the checkpoint's step with 20 points for each step kept, 4 x 20 =
    // 80. Rooftop keeps its step 5, and its score is not checked here.
    for (const Case c : {Case{Kind::SkylineObby, 4, 80}, Case{Kind::RisingTide, 4, 80},
                         Case{Kind::RooftopRush, 5, 0}}) {
        Arena a(c.kind);
        a.with({6});
        Contestant& who = a.session.contestants.at(6);
        who.progress.step = 5;
        arena::Player& p = a.session.arena.players[6];
        p.checkpoint = Arena::spot(1.2f, 4.25f, -12.6f);
        p.checkpoint_step = 4;
        // Filled with arbitrary values so that the clearing checked below can be seen.
        p.anchor = Vec3{1, 1, 1};
        p.last_pos = Vec3{1, 1, 1};
        a.session.elapsed = 7000;
        std::vector<Event> events;
        // The limit is passed in by the caller, so the hint reads 1/3 even for the obby, whose own
        // limit is 20. The underscores of the reason become spaces in the hint.
        arena::recover(a.session, a.session.arena, 6, who, "FELL_FROM_STEP", 3, events);
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(who.progress.hint, "FELL FROM STEP \u00b7 recovery 1/3");
        EXPECT_EQ(who.progress.step, c.step) << int(c.kind.value());
        if (c.kind != Kind::RooftopRush) {
            EXPECT_EQ(who.progress.score, c.score);
        }
        EXPECT_FALSE(p.anchor);
        EXPECT_FALSE(p.last_pos);
        EXPECT_EQ(p.guard_until, 8000u);
        EXPECT_EQ(a.session.arena.respawns,
                  (std::vector<std::pair<std::uint32_t, Vec3>>{{6, *p.checkpoint}}));
    }
}

TEST(ArenaRecover, AFallWhileRespawningChangesNothing) {
    Arena a(Kind::GlassCrossing);
    a.with({1});
    Contestant& who = a.session.contestants.at(1);
    std::vector<Event> events;
    arena::recover(a.session, a.session.arena, 1, who, "FRAGILE_GLASS", 3, events);
    const ArenaState after_first = a.session.arena;
    const Progress progress = who.progress;
    // The first call left the player waiting to respawn, so this one returns without a miss, a new
    // hint or a second queue entry. Otherwise one fall noticed by two checks would cost two
    // recoveries.
    arena::recover(a.session, a.session.arena, 1, who, "FELL_FROM_GLASS", 3, events);
    EXPECT_EQ(a.session.arena, after_first);
    EXPECT_EQ(who.progress, progress);
    EXPECT_EQ(a.session.arena.respawns.size(), 1u);
    EXPECT_EQ(a.session.arena.respawns[0].second, a.start(1));
}

TEST(ArenaRecover, VanishingStepsComeBackFromTheCheckpointOn) {
    Arena a(Kind::VanishingSteps);
    a.with({1});
    for (std::size_t i = 0; i < 10; ++i)
        a.session.arena.touched[i] = 100 + i;
    a.session.arena.players[1].checkpoint_step = 3;
    std::vector<Event> events;
    arena::recover(a.session, a.session.arena, 1, a.session.contestants.at(1), "FELL_FROM_STEP", 3,
                   events);
    // Steps 0 to 2 lie before checkpoint step 3 and keep their touch times. From 3 on they are
    // forgotten, so the way ahead is whole again. The score becomes 3 x 20 = 60.
    EXPECT_EQ(a.session.arena.touched,
              (std::map<std::size_t, std::uint64_t>{{0, 100}, {1, 101}, {2, 102}}));
    EXPECT_EQ(a.progress(1).step, 3u);
    EXPECT_EQ(a.progress(1).score, 60);
}

TEST(ArenaStep, FinishesAtTheTotal) {
    Arena a(Kind::HiddenRelic);
    a.with({1, 2});
    std::vector<Event> events;
    arena::step(a.session.contestants.at(1), 1, events);
    EXPECT_EQ(events, (std::vector<Event>{finished(1, 20)}));
    EXPECT_TRUE(a.session.contestants.at(1).done);

    events.clear();
    Contestant& climber = a.session.contestants.at(2);
    // Each step adds 20 points. Nine of ten give 180 and no event; the tenth reaches the total,
    // marks the contestant done and reports 200.
    for (int i = 0; i < 9; ++i)
        arena::step(climber, 10, events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(climber.progress.score, 180);
    EXPECT_FALSE(climber.done);
    arena::step(climber, 10, events);
    EXPECT_EQ(events, (std::vector<Event>{finished(2, 200)}));
}

TEST(ArenaTable, EveryArenaKindRunsTheArenaTick) {
    for (const arena::Rules& row : arena::table().rows)
        EXPECT_EQ(row.tick, &arena::tick);
}

using show::sim::Sim;
using show::sim::Steer;

TEST(ArenaSim, BodiesStartOnTheStreetAtTheirStartSpots) {
    const Sim sim(Kind::NeonMaze, 3, 4);
    EXPECT_EQ(sim.origin, Sim::kArenaOrigin);
    ASSERT_EQ(sim.bodies.size(), 4u);
    // Bodies are listed from player 1 on, so bodies[3] is player 4. They stand at height 0, while
    // the start spots handed to the rules are at 0.85.
    EXPECT_EQ(sim.bodies[0].pos, (Vec3{-1.25f, 0.0f, 1.0f}));
    EXPECT_EQ(sim.bodies[3].pos, (Vec3{-3.75f, 0.0f, 1.0f}));
    EXPECT_EQ(sim.playing(), 4u);
    const auto solids = sim.solids();
    ASSERT_EQ(solids.size(), 5u) << "the five maze walls";
    EXPECT_NEAR(solids[0].center.x, -1.2f, 1e-5f);
    EXPECT_EQ(solids[0].center.y, 1.8f);
    EXPECT_EQ(solids[0].center.z, -6.0f);
    EXPECT_EQ(solids[0].half, (Vec3{4.2f, 1.8f, 0.45f}));
}

TEST(ArenaSim, RunsToTheTimeOut) {
    Sim sim(Kind::SkylineObby, 11, 2);
    // Nobody moves, so nothing but the time-out can end the round, and the clock stops in that
    // same tick.
    sim.run([](std::uint32_t) { return Steer::Hold(); });
    EXPECT_EQ(sim.t, 90000u);
    EXPECT_EQ(sim.events,
              (std::vector<Event>{eliminated(1, "TIME_EXPIRED"), eliminated(2, "TIME_EXPIRED")}));
    EXPECT_EQ(sim.playing(), 0u);
}

TEST(ArenaSim, WallsBlockAndRespawnsComeBackToTheStart) {
    Sim sim(Kind::NeonMaze, 3, 2);
    // Player 1 walks down the course into the first wall, player 2 sideways out of the box.
    const auto policy = [](std::uint32_t id) {
        return id == 1 ? Steer::Move(0, -1) : Steer::Move(1, 0);
    };
    // Nine steps bring player 2 to 1.25 + 9 x 0.6 = 6.65, just inside the edge at 6.8.
    for (int i = 0; i < 9; ++i)
        sim.step(policy);
    EXPECT_EQ(sim.session.contestants.at(2).progress.misses, 0u);
    sim.step(policy);  // 0.6 m a step from x 1.25: out at 7.25
    EXPECT_EQ(sim.session.contestants.at(2).progress.misses, 1u);
    // The step that detects the fall also carries out the respawn, so the body is already back
    // when it returns.
    EXPECT_NEAR(sim.body(2).pos.x, 1.25f, 1e-4f) << "back at the start spot";
    EXPECT_NEAR(sim.body(2).pos.z, 1.0f, 1e-4f);
    // Maze wall 0 spans z -6 +- 0.45, with 0.2 m of clearance: the last free step is at -5.
    EXPECT_NEAR(sim.body(1).pos.z, -5.0f, 1e-4f);
    EXPECT_TRUE(sim.body(1).grounded);
    // Player 2 keeps walking out until the third miss eliminates them. Player 1 stays stuck at the
    // wall, so the time-out is the last event.
    sim.run(policy);
    EXPECT_EQ(sim.session.contestants.at(2).progress.misses, 3u);
    EXPECT_NE(std::find(sim.events.begin(), sim.events.end(), eliminated(2, "LEFT_ARENA")),
              sim.events.end());
    EXPECT_EQ(sim.events.back(), eliminated(1, "TIME_EXPIRED"));
}

}  // namespace
}  // namespace kovali_gameplay
