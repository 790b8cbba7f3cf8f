/*
 * Tests how a Session is filled, clocked and ended for its three families of game: classic kinds
 * with contestants, arena kinds that hand ticks and views to a rules table, and show kinds that
 * keep pawns in live. Show tests run on a probe game, so the expected places come from the probe's
 * stage. Many tests set elapsed, live or arena directly to reach a state and then call one method.
 * Points inside a show are relative to the stage origin, and the Session converts them to and from
 * world points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kovali/gameplay/session.hpp"
#include "support/probe_game.hpp"
#include "support/session_driver.hpp"

namespace kovali_gameplay {
namespace {

using testing::probe_registry;

// No component is zero, so leaving out the origin on one axis, or adding it twice, changes a
// result.
constexpr Vec3 kOrigin{100.0f, 60.0f, -40.0f};

Session show_session(std::uint64_t seed = 3) {
    return Session(Kind::MeteorStorm, "show", kOrigin, seed, probe_registry());
}

// Teams are pairs in join order: 7 and 3 form team 0, 9 and 1 form team 1. Enrolling 7 again
// returns true but must not add a fifth contestant or change a team. The view lists players by id,
// not by join order.
TEST(SessionEnrol, JoinOrderMakesTeamsAndRepeatsAreKept) {
    Session s(Kind::TeamRelay, "g", {}, 1);
    for (std::uint32_t id : {7u, 3u, 9u, 1u})
        EXPECT_TRUE(s.enrol(id));
    EXPECT_TRUE(s.enrol(7));
    ASSERT_EQ(s.contestants.size(), 4u);
    EXPECT_EQ(s.contestants.at(7).progress.team, 0u);
    EXPECT_EQ(s.contestants.at(3).progress.team, 0u);
    EXPECT_EQ(s.contestants.at(9).progress.team, 1u);
    EXPECT_EQ(s.contestants.at(1).progress.team, 1u);
    EXPECT_EQ(s.carriers.at(0), 7u) << "the first member of a team carries first";
    EXPECT_EQ(s.carriers.at(1), 9u);
    EXPECT_EQ(s.legs.at(0), 0u);
    EXPECT_EQ(s.legs.at(1), 0u);
    std::vector<std::uint32_t> listed;
    for (const Progress& p : s.view().players)
        listed.push_back(p.player_id);
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{1, 3, 7, 9}));
}

// A full session refuses new ids but still accepts one it already has, so the lookup has to come
// before the limit. The sixteenth to join gets team (16 − 1) / 2 = 7.
TEST(SessionEnrol, SixteenPlayersAtMost) {
    Session s(Kind::CodeBreaker, "g", {}, 1);
    for (std::uint32_t id = 1; id <= 16; ++id)
        ASSERT_TRUE(s.enrol(id));
    EXPECT_FALSE(s.enrol(17));
    EXPECT_TRUE(s.enrol(16));
    EXPECT_EQ(s.contestants.size(), 16u);
    EXPECT_EQ(s.contestants.at(16).progress.team, 7u);

    Session show = show_session();
    for (std::uint32_t id = 1; id <= 16; ++id)
        ASSERT_TRUE(show.enrol(id));
    EXPECT_FALSE(show.enrol(17));
    // Players of a show exist as pawns only. Slots 0 to 3 get teams 0, 1, 0, 1.
    EXPECT_TRUE(show.contestants.empty());
    EXPECT_EQ(show.live->pawns[3].team, 1) << "show teams alternate";
}

TEST(SessionEnrol, SeededSequencesDependOnSeedAndId) {
    Session a(Kind::MemoryCircuit, "a", {}, 0);
    a.enrol(0);
    // With seed and id both 0, symbol i is the low two bits of mix(i) plus 1, so it lies between 1
    // and 4.
    std::vector<std::uint32_t> expected;
    for (std::uint64_t i = 0; i < 5; ++i)
        expected.push_back(static_cast<std::uint32_t>(mix(i) & 3) + 1);
    EXPECT_EQ(a.contestants.at(0).sequence, expected);
    EXPECT_EQ(a.contestants.at(0).code.size(), 4u);

    // Kind and origin differ from the first session, and neither may influence the draws.
    Session b(Kind::CodeBreaker, "b", {5, 5, 5}, 0);
    b.enrol(0);
    EXPECT_EQ(b.contestants.at(0).sequence, a.contestants.at(0).sequence) << "same seed, same id";
    EXPECT_EQ(b.contestants.at(0).code, a.contestants.at(0).code);

    // Over many seeds and ids, a change of either changes the sequences.
    int sequence_changes = 0;
    int code_changes = 0;
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        Session c(Kind::MemoryCircuit, "c", {}, seed);
        c.enrol(0);
        // The seeds start at 1, so this id differs from 0 and a second contestant is really added.
        c.enrol(static_cast<std::uint32_t>(seed));
        sequence_changes += c.contestants.at(0).sequence != expected;
        code_changes += c.contestants.at(0).code != a.contestants.at(0).code;
        sequence_changes += c.contestants.at(static_cast<std::uint32_t>(seed)).sequence !=
                            c.contestants.at(0).sequence;
        for (std::uint32_t s : c.contestants.at(0).code) {
            EXPECT_GE(s, 1u);
            EXPECT_LE(s, 4u);
        }
    }
    // Two comparisons for each of 39 seeds make 78. A few equal pairs are allowed, because there
    // are only 4^5 = 1024 sequences and 4^4 = 256 codes, and different seeds can meet by chance.
    EXPECT_GT(sequence_changes, 70);
    EXPECT_GT(code_changes, 30);
}

TEST(Near, RadiusAndHeightEdgesAreInclusive) {
    const Target t{"target-0", "", 0.0f, 0.0f, 2.0f, 0, "finish", true};
    EXPECT_TRUE(near({2.0f, 1.0f, 0.0f}, t));
    EXPECT_FALSE(near({2.001f, 1.0f, 0.0f}, t));
    EXPECT_TRUE(near({0.0f, 0.3f, 0.0f}, t));
    EXPECT_TRUE(near({0.0f, 3.0f, 0.0f}, t));
    EXPECT_FALSE(near({0.0f, 0.29f, 0.0f}, t));
    EXPECT_FALSE(near({0.0f, 3.01f, 0.0f}, t));
    // Comparisons with NaN are false, so the check must ask whether the point is within the
    // radius. Asking whether it is beyond the radius would let a NaN through.
    EXPECT_FALSE(near({std::nanf(""), 1.0f, 0.0f}, t));
    EXPECT_FALSE(near({0.0f, 1.0f, std::numeric_limits<float>::infinity()}, t));
}

// Clock values from 0 to 7999 share one pad. From 32000 on the pad stays the same, even at the
// largest 64-bit value, and it remains an index below 4.
TEST(SafeColourPad, ChangesEveryEightSecondsUntilThirtyTwo) {
    Session s(Kind::SafeColour, "g", {}, 12345);
    const std::uint32_t first = s.safe_colour();
    for (std::uint64_t t = 0; t < 8000; t += 250) {
        s.elapsed = t;
        EXPECT_EQ(s.safe_colour(), first);
    }
    s.elapsed = 7999;
    EXPECT_EQ(s.safe_colour(), first);
    s.elapsed = 32000;
    const std::uint32_t last = s.safe_colour();
    for (std::uint64_t t : {32000ull, 39999ull, 100000ull, ~0ull}) {
        s.elapsed = t;
        EXPECT_EQ(s.safe_colour(), last);
        EXPECT_LT(s.safe_colour(), 4u);
    }
}

// The first point is about 0.64 from the centre, the root of 0.5² + 0.4², and is left out. The
// others have distances 2, 3 and 3, and the two equal ones keep their input order. Heights 9 and 1
// both become 0.
TEST(SessionShow, SitesDropHeightSkipTheCentreAndSortByDistance) {
    Session s = show_session();
    const std::vector<Vec3> points = {{kOrigin.x + 0.5f, 9.0f, kOrigin.z + 0.4f},
                                      {kOrigin.x + 3.0f, 9.0f, kOrigin.z},
                                      {kOrigin.x, 1.0f, kOrigin.z - 2.0f},
                                      {kOrigin.x - 3.0f, 1.0f, kOrigin.z}};
    s.set_sites(points);
    EXPECT_EQ(s.live->sites, (std::vector<Vec3>{{0, 0, -2}, {3, 0, 0}, {-3, 0, 0}}));

    Session classic(Kind::NeonSignal, "g", {}, 1);
    // On a classic session these calls must have no effect, and above all must not create live.
    classic.set_sites(points);
    classic.set_riders({1});
    EXPECT_FALSE(classic.live.has_value());
}

TEST(SessionShow, RespawnsComeOutOnceInWorldCoordinates) {
    Session s = show_session();
    s.live->cmds.respawn = {{2, {1.0f, 2.0f, 3.0f}}, {1, {0.0f, 0.0f, 0.0f}}};
    const auto first = s.take_respawns();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].first, 2u);
    // The height is the stage height 2, the origin's 60 and a lift of 0.85 + 0.05. It is written
    // as a sum because an exact float comparison needs the same rounding steps.
    EXPECT_EQ(first[0].second, (Vec3{101.0f, 2.0f + 60.0f + 0.85f + 0.05f, -37.0f}));
    EXPECT_TRUE(s.take_respawns().empty());
}

// Of four queued respawns one survives: 3 is enrolled but reported no position, 2 is done and 9
// was never enrolled. Arena points are already world points, so {1, 2, 3} comes out unchanged.
// Taking them clears the dropped ones as well.
TEST(SessionArena, RespawnsOnlyForReportingPlayersInPlay) {
    Session s(Kind::NeonTag, "a", kOrigin, 1);
    for (std::uint32_t id : {1u, 2u, 3u})
        s.enrol(id);
    s.contestants.at(2).done = true;
    s.tick(50, std::vector<std::pair<std::uint32_t, Vec3>>{{1, kOrigin}, {2, kOrigin}});
    // Assigned after the tick, so it replaces whatever the tick may have queued.
    s.arena.respawns = {{3, {}}, {1, {1, 2, 3}}, {2, {}}, {9, {}}};
    const auto out = s.take_respawns();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (std::pair<std::uint32_t, Vec3>{1, {1, 2, 3}}));
    EXPECT_TRUE(s.arena.respawns.empty());
}

TEST(SessionShow, SpawnAndSpectatorPoints) {
    Session s = show_session();
    for (std::uint32_t id = 1; id <= 14; ++id)
        s.enrol(id);
    const Vec3 ring = s.live->mode().d_spawn(2);
    // Ids were enrolled in order from 1, so player 3 has slot 2.
    EXPECT_EQ(*s.spawn_point(3),
              (Vec3{kOrigin.x + ring.x, kOrigin.y + ring.y + 0.85f + 0.05f, kOrigin.z + ring.z}));
    EXPECT_EQ(*s.spawn_point(99), *s.spawn_point(1)) << "unknown ids fall back to slot 0";

    const float e = 15.0f + 7.0f;  // the probe's extent
    const float y = kOrigin.y + 5.0f + 0.85f + 0.05f;
    // The expected offsets along a side fit −9 + 6 × (slot / 4) in whole numbers: slot 0 gives −9,
    // slot 5 gives −3 and slot 13 gives 9. An unknown id is treated as slot 0.
    EXPECT_EQ(*s.spectator_point(6), (Vec3{kOrigin.x + e, y, kOrigin.z - 3.0f}));
    EXPECT_EQ(*s.spectator_point(14), (Vec3{kOrigin.x + e, y, kOrigin.z + 9.0f}));
    EXPECT_EQ(*s.spectator_point(1), (Vec3{kOrigin.x - 9.0f, y, kOrigin.z + e}));
    EXPECT_EQ(*s.spectator_point(99), (Vec3{kOrigin.x - 9.0f, y, kOrigin.z + e}));

    Session classic(Kind::CheckpointSprint, "g", kOrigin, 1);
    EXPECT_FALSE(classic.spawn_point(1));
    EXPECT_FALSE(classic.spectator_point(1));
    EXPECT_FALSE(classic.stage());
    EXPECT_FALSE(classic.is_frozen(1));
    EXPECT_TRUE(classic.expire().empty());
    EXPECT_EQ(s.stage()->extent, 15.0f);
}

// The end time is exclusive: frozen at 499, free at 500. A pawn that is out is not frozen even at
// 0 ms, and neither is an id without a pawn.
TEST(SessionShow, FrozenOnlyWhileInPlay) {
    Session s = show_session();
    s.enrol(1);
    s.live->pawns[0].frozen_until = 500;
    s.elapsed = 499;
    EXPECT_TRUE(s.is_frozen(1));
    s.elapsed = 500;
    EXPECT_FALSE(s.is_frozen(1));
    s.elapsed = 0;
    s.live->pawns[0].out = 2;
    EXPECT_FALSE(s.is_frozen(1));
    EXPECT_FALSE(s.is_frozen(2));
}

TEST(SessionShow, TickHandsStagePositionsToTheRunner) {
    Session s = show_session();
    s.enrol(1);
    s.enrol(2);
    s.tick(50, std::vector<std::pair<std::uint32_t, Vec3>>{
                   {2, {kOrigin.x + 1.0f, kOrigin.y + 0.85f, kOrigin.z + 2.0f}}});
    EXPECT_TRUE(s.live->started);
    EXPECT_EQ(s.live->pawns[1].pos, (Vec3{1.0f, kOrigin.y + 0.85f - kOrigin.y - 0.85f, 2.0f}));
    EXPECT_FALSE(s.live->pawns[0].present);
}

// expire moves the clock up to the play time. Once the clock is past it, the step has to be 0,
// since an unsigned 80000 − 90000 would wrap.
TEST(SessionShow, ExpireEndsTheShowEvenAfterThePlayTime) {
    Session s = show_session();
    s.enrol(1);
    s.enrol(2);
    s.elapsed = 90000;  // beyond the 80 s play time
    const auto events = s.expire();
    EXPECT_EQ(s.elapsed, 90000u) << "a tick of 0 ms";
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<Eliminated>(events[0]).reason, "TIME_EXPIRED");
    EXPECT_EQ(s.live->pawns[1].out, 2);

    Session early = show_session();
    early.enrol(1);
    early.enrol(2);
    early.expire();
    EXPECT_EQ(early.elapsed, Kind(Kind::MeteorStorm).spec().duration_ms);
}

// The event carries the reason unchanged; only the hint swaps underscores for spaces. The score
// reached so far is kept.
TEST(SessionEliminate, HintIsTheReasonWithSpaces) {
    Session s(Kind::SafeColour, "g", {}, 1);
    s.enrol(4);
    s.contestants.at(4).progress.score = 40;
    const Event e = s.eliminate(s.contestants.at(4), "MISSED_SAFE_PAD");
    EXPECT_EQ(e, (Event{Eliminated{4, "MISSED_SAFE_PAD"}}));
    EXPECT_TRUE(s.contestants.at(4).done);
    EXPECT_EQ(s.contestants.at(4).progress.hint, "MISSED SAFE PAD");
    EXPECT_EQ(s.contestants.at(4).progress.score, 40);
}

}  // namespace
}  // namespace kovali_gameplay

namespace kovali_gameplay {
namespace {

// A fake arena rule for Neon Tag: it tags the lowest-id reporting player every tick, queues a
// respawn for it, and adds one solid object and an agent to the view it is handed.
std::vector<Event> tag_tick(Session& s, std::uint64_t dt) {
    // No player with id 0 is enrolled in the tests that use this, so the entry serves as a record
    // of the dt passed in.
    s.arena.players[0].bonus += static_cast<std::int64_t>(dt);
    for (auto& [id, c] : s.contestants) {
        if (!c.done && s.positions.contains(id)) {
            // Queued before the elimination, so the player is already done when respawns are
            // taken, and take_respawns has to drop it.
            s.arena.respawns.emplace_back(id, s.positions.at(id));
            return {s.eliminate(c, "TAGGED")};
        }
    }
    return {};
}

GameView tag_view(const Session& s, GameView base) {
    ArenaView a;
    // Using base.stage here lets the test see that the session filled in the view before handing
    // it over.
    a.banner = base.stage + " TAG";
    a.objects.push_back(
        ArenaObject{"wall", "box", s.origin, {1, 1, 1}, 0, 0, 0, true, true, "", ""});
    a.agents.push_back(ArenaAgent{1, std::nullopt, false, "it", false});
    base.arena = std::move(a);
    return base;
}

arena::Table tag_table() {
    arena::Table t;
    // Rows are counted from SkylineObby, so the difference picks the row of Neon Tag. The other
    // rows stay as they are by default.
    t.rows[Kind::NeonTag - Kind::SkylineObby] = arena::Rules{tag_tick, tag_view};
    return t;
}

TEST(SessionArena, TicksAndViewsGoToTheArenaRules) {
    static const arena::Table table = tag_table();
    Session s(Kind::NeonTag, "a", {1, 2, 3}, 1, show::games::registry(), table);
    s.enrol(4);
    s.enrol(2);
    // Player 2 has the lower id but reports no position, so 4 is tagged.
    const auto events = s.tick(70, std::vector<std::pair<std::uint32_t, Vec3>>{{4, {0, 1, 0}}});
    EXPECT_EQ(s.elapsed, 70u) << "the clock advances before the arena rules run";
    EXPECT_EQ(events, (std::vector<Event>{Eliminated{4, "TAGGED"}}));
    EXPECT_EQ(s.arena.players.at(0).bonus, 70);
    EXPECT_TRUE(s.take_respawns().empty()) << "the tagged player is done";

    const GameView v = s.view();
    EXPECT_EQ(v.stage, "PLAY");
    ASSERT_TRUE(v.arena);
    EXPECT_EQ(v.arena->banner, "PLAY TAG");
    EXPECT_TRUE(v.players.empty()) << "the arena rules fill the players";
    EXPECT_EQ(v.targets.size(), 1u);
    EXPECT_EQ(s.collision_view(), v.arena);

    // No rules were set for this kind, so a tick yields no events and the view has no arena part.
    Session other(Kind::SkylineObby, "a", {}, 1, show::games::registry(), table);
    other.enrol(1);
    EXPECT_TRUE(other.tick(50, std::vector<std::pair<std::uint32_t, Vec3>>{{1, {}}}).empty());
    EXPECT_FALSE(other.view().arena);
}

}  // namespace
}  // namespace kovali_gameplay
