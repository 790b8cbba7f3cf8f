// The arena game view: the guidance entries of every kind, the banners, the orb hints, the
// kind's targets, and the written view read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/arena/view.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/session.hpp"
#include "support/arena_round.hpp"

namespace kovali_gameplay {
namespace {

using testing::ArenaRound;

// Both names come from the shared fixture, so positions given to a round and goals expected from
// it use the same course coordinates. Most expected goals go through spot; the lane ends and
// corners are written out from kO instead, with their height as an absolute 0.85.
constexpr auto spot = ArenaRound::spot;
constexpr Vec3 kO = ArenaRound::kOrigin;

// Builds the layout afresh from the session on each call, so a lookup made after a case's setup
// reflects the state that setup left. The object is returned by value and so outlives the
// temporary layout it was found in.
ArenaObject object(const ArenaRound& a, std::string_view id) {
    return arena::find(arena::layout(a.session, a.session.arena), id);
}

// The point a player occupies on top of an object: centre plus half height gives the upper face,
// and 0.85 is the same height that the cases use for a player on the floor. An object centred at y
// 1 with a half height of 0.5 gives 1 + 0.5 + 0.85 = 2.35.
Vec3 standing(const ArenaRound& a, std::string_view id) {
    const ArenaObject o = object(a, id);
    return {o.center.x, o.center.y + o.half.y + 0.85f, o.center.z};
}

// Takes a new view and picks out one player's guidance. The view is held in a local because the
// agents reference and the iterator point into it; the result is a copy.
ArenaAgent agent_of(const ArenaRound& a, std::uint32_t id) {
    const GameView v = a.session.view();
    const auto& agents = v.arena->agents;
    const auto it = std::find_if(agents.begin(), agents.end(),
                                 [&](const ArenaAgent& g) { return g.player_id == id; });
    // EXPECT rather than ASSERT, since gtest's fatal assertions can't be used in a function that
    // returns a value. The test therefore carries on after a miss, and the return below must
    // handle the end iterator by giving a default entry.
    EXPECT_NE(it, agents.end()) << "no entry for " << id;
    return it == agents.end() ? ArenaAgent{} : *it;
}

// One guidance expectation. The goal is a function, not a stored point, because many goals depend
// on the layout or start spot of the very round that setup has changed. Rows are
// aggregate-initialised in field order, so role and carrying stay last: a row for a plain runner
// can leave both out.
struct GuideCase {
    const char* what;
    Kind kind;
    std::function<void(ArenaRound&)> setup;  // players 1 to 3 are enrolled before it
    std::uint32_t id;
    std::function<Vec3(const ArenaRound&)> goal;
    bool jump;
    std::string_view role = "runner";
    bool carrying = false;
};

// Writes the position straight into the session. The clock and progress don't move, so a case can
// combine a place with any step, cursor or holder.
void at(ArenaRound& a, std::uint32_t id, Vec3 p) {
    a.session.positions[id] = p;
}

const GuideCase kGuides[] = {
    {"no position: the start spot, x offset 1.25 for player 6", Kind::SkylineObby,
     [](ArenaRound& a) { a.with({6}); }, 6,
     [](const ArenaRound& a) { return standing(a, "step-0"); },
     true},  // 4.8 m from (1.25, 0.85, 1) to step 0
    {"clamped step 9", Kind::SkylineObby, [](ArenaRound& a) { a.progress(1).step = 12; }, 1,
     [](const ArenaRound& a) { return standing(a, "step-9"); }, false},
    {"clamped roof 6", Kind::RooftopRush,
     [](ArenaRound& a) {
         // Step 7 must still lead to roof-6, the last roof, just as step 12 leads to step-9 in the
         // row above.
         a.progress(1).step = 7;
         at(a, 1, spot(0, 2.05f, -31));
     },
     1, [](const ArenaRound& a) { return standing(a, "roof-6"); }, true},
    {"a respawning carrier heads for its respawn point", Kind::HotPotato,
     [](ArenaRound& a) {
         // Holding the charge and respawning at once: the respawn decides the goal, while role and
         // carrying still report the carrier.
         a.state().holder = 1;
         a.player(1).respawning = true;
         at(a, 1, spot(0, 0.85f, -20));
     },
     1, [](const ArenaRound& a) { return arena::start_spot(a.session, 1); }, false, "carrier",
     true},
    {"the charge's carrier chases the first other player in play", Kind::HotPotato,
     [](ArenaRound& a) {
         // The positions separate "first" from "nearest". From player 2, player 3 is about 3.2 m
         // away and player 1 is 5 m away, yet player 1 is the expected target, so the choice goes
         // by order and not by distance.
         a.state().holder = 2;
         at(a, 1, spot(3, 0.85f, -9));
         at(a, 2, spot(0, 0.85f, -5));
         at(a, 3, spot(-3, 0.85f, -6));
     },
     2, [](const ArenaRound&) { return spot(3, 0.85f, -9); }, false, "carrier", true},
    {"no holder yet: the first unfinished player carries", Kind::HotPotato, [](ArenaRound&) {}, 1,
     [](const ArenaRound& a) { return object(a, "disposal").center; }, false, "carrier", true},
    {"the crown's holder runs to the other side", Kind::CrownChase,
     [](ArenaRound& a) {
         // The holder stands at x 1, right of the centre line, so the goal lies on the left at x
         // -4. The next row puts it at exactly 0, which counts as the left side and sends it to
         // +4.
         a.state().holder = 2;
         at(a, 2, spot(1, 0.85f, -10));
     },
     2,
     [](const ArenaRound&) {
         return Vec3{kO.x - 4, 0.85f, kO.z - 20};
     },
     false, "holder", true},
    {"on the centre line the holder runs right", Kind::CrownChase,
     [](ArenaRound& a) {
         a.state().holder = 2;
         at(a, 2, spot(0, 0.85f, -10));
     },
     2,
     [](const ArenaRound&) {
         return Vec3{kO.x + 4, 0.85f, kO.z - 20};
     },
     false, "holder", true},
    {"runners go for the crown", Kind::CrownChase,
     [](ArenaRound& a) {
         // Same scene as the holder's first row, seen by player 3: the goal is the holder's own
         // position, since the crown travels with its holder.
         a.state().holder = 2;
         at(a, 2, spot(1, 0.85f, -10));
     },
     3, [](const ArenaRound&) { return spot(1, 0.85f, -10); }, false},
    {"alone at step 3: training target 2", Kind::NeonTag,
     [](ArenaRound& a) {
         // Players 2 and 3 are enrolled, but this setup places only player 1. With nobody to
         // chase, the goal falls back to a training target.
         a.progress(1).step = 3;
         at(a, 1, spot(0, 0.85f, -3));
     },
     1, [](const ArenaRound& a) { return object(a, "training-2").center; }, false, "it"},
    {"it chases the nearer, the earlier on a tie", Kind::NeonTag,
     [](ArenaRound& a) {
         // Players 2 and 3 are both exactly 3 m away, so only their order can decide, and player 2
         // wins. No holder is set, which makes player 1, the first unfinished one, "it".
         at(a, 1, spot(0, 0.85f, -10));
         at(a, 2, spot(3, 0.85f, -10));
         at(a, 3, spot(-3, 0.85f, -10));
     },
     1, [](const ArenaRound&) { return spot(3, 0.85f, -10); }, false, "it"},
    {"the others flee to the far corner", Kind::NeonTag,
     [](ArenaRound& a) {
         at(a, 1, spot(0, 0.85f, -10));
         at(a, 2, spot(3, 0.85f, -10));
     },
     2,
     [](const ArenaRound&) {
         return Vec3{kO.x + 4.8f, 0.85f, kO.z - 34};
     },
     false},
    {"a row with a broken tile: the other one", Kind::GlassCrossing,
     [](ArenaRound& a) {
         // The step picks the row and the id reads glass-row-side, so with side 0 of row 3 broken
         // the goal has to be side 1.
         a.progress(1).step = 3;
         a.state().broken.insert("glass-3-0");
     },
     1, [](const ArenaRound& a) { return standing(a, "glass-3-1"); }, false},
    {"an intact row: the side by step and player", Kind::GlassCrossing,
     [](ArenaRound& a) { at(a, 2, spot(0, 0.85f, -3)); }, 2,
     [](const ArenaRound& a) { return standing(a, fmt::format("glass-0-{}", mix64(0 ^ 2) & 1)); },
     true},
    {"maze cursor 10 and more: the exit", Kind::NeonMaze,
     [](ArenaRound& a) { a.player(1).cursor = 14; }, 1,
     [](const ArenaRound& a) { return arena::maze_path(a.session)[10]; }, false},
    {"ring approach point, no jump", Kind::SkyRings,
     [](ArenaRound& a) { at(a, 1, spot(-2, 0.85f, -4)); }, 1,
     [](const ArenaRound&) { return spot(-2, 0.85f, -6 + 1.2f); }, false},
    {"in front of the ring after the approach: jump", Kind::SkyRings,
     [](ArenaRound& a) {
         // Cursor 1 marks the approach point as reached. The goal then switches from that point at
         // z -4.8 to the ring at z -7, and the player at z -5.9 is close enough to be told to
         // jump.
         a.player(1).cursor = 1;
         at(a, 1, spot(-2, 0.85f, -5.9f));
     },
     1, [](const ArenaRound&) { return spot(-2, 2.8f, -7); }, true},
    {"below 1.6 m: the lower stair", Kind::KingOfRoof,
     [](ArenaRound& a) { at(a, 1, spot(0, 1.59f, -3)); }, 1,
     [](const ArenaRound& a) { return standing(a, "roof-stair-0"); }, true},
    {"at 1.6 m: the upper stair", Kind::KingOfRoof,
     [](ArenaRound& a) { at(a, 1, spot(0, 1.6f, -3)); }, 1,
     [](const ArenaRound& a) { return standing(a, "roof-stair-1"); }, true},
    {"at 3.8 m: the roof, no jump", Kind::KingOfRoof,
     [](ArenaRound& a) { at(a, 1, spot(0, 3.8f, -3)); }, 1,
     [](const ArenaRound& a) { return standing(a, "king-roof"); }, false},
    {"red light: stand still", Kind::RedLightRun,
     [](ArenaRound& a) {
         // Times are in milliseconds. 4000 is the first red instant, where the goal is the
         // player's own position so that it doesn't move; the next row's 3999 is the last green
         // one.
         a.session.elapsed = 4000;
         at(a, 1, spot(1, 0.85f, -7));
     },
     1, [](const ArenaRound&) { return spot(1, 0.85f, -7); }, false},
    {"green light: the next gate", Kind::RedLightRun,
     [](ArenaRound& a) {
         a.session.elapsed = 3999;
         // Step 5 still leads to gate-3, so the step can't be used as a gate index unchecked.
         a.progress(1).step = 5;
     },
     1, [](const ArenaRound& a) { return object(a, "gate-3").center; }, false},
    {"the button before a warning", Kind::ButtonMayhem, [](ArenaRound&) {}, 1,
     [](const ArenaRound&) { return spot(0, 0.85f, -3); }, false},
    {"the middle of the safe lane during one", Kind::ButtonMayhem,
     [](ArenaRound& a) {
         // A pending warning replaces the button as the goal. Safe lane 2 has its middle at x 4.
         a.state().warning_ends = 3000;
         a.state().safe_lane = 2;
     },
     1, [](const ArenaRound&) { return spot(4, 0.85f, -19); }, false},
    {"a laser gate close ahead: jump", Kind::LaserAlley,
     [](ArenaRound& a) {
         a.progress(1).step = 1;
         at(a, 1, spot(0, 0.85f, -13.1f));
     },
     1, [](const ArenaRound& a) { return object(a, "gate-1").center; }, true},
    {"the far corner from the first meteor", Kind::MeteorShower,
     [](ArenaRound& a) { a.state().meteor_aim = spot(1, 0.05f, -10); }, 1,
     [](const ArenaRound&) {
         return Vec3{kO.x - 4.8f, 0.85f, kO.z - 35};
     },
     false},
    {"the sweeper's path: jump", Kind::NeonSweeper,
     [](ArenaRound& a) { at(a, 1, spot(0, 0.85f, -18 + 2.1f)); }, 1,
     [](const ArenaRound&) { return spot(3, 0.85f, -18); }, true},
    {"the courier's next waypoint", Kind::CrystalCourier,
     [](ArenaRound& a) {
         // Cursor 13 gives entry 3 of the courier path, unlike the maze, where a cursor past 10
         // stays at the exit.
         a.player(1).cursor = 13;
         a.player(1).carrying = true;
     },
     1, [](const ArenaRound& a) { return arena::courier_path(a.session)[3]; }, false, "carrier",
     true},
    {"the beacon", Kind::BeaconChase, [](ArenaRound&) {}, 1,
     [](const ArenaRound& a) { return object(a, "beacon").center; }, false},
    {"the relic around the first wall", Kind::HiddenRelic,
     [](ArenaRound& a) { at(a, 1, spot(0, 0.85f, 0)); }, 1,
     [](const ArenaRound& a) {
         // The expected point comes from nav_walls itself, so this row pins what is passed to it,
         // the player's position and the relic's centre, and not the route that it finds.
         return arena::nav_walls(a.session, spot(0, 0.85f, 0), object(a, "relic").center,
                                 arena::layout(a.session, a.session.arena));
     },
     false},
    {"the nearest lantern not yet taken", Kind::LanternHunt,
     [](ArenaRound& a) {
         // With lantern 0 already collected, the goal moves on to the next nearest.
         a.progress(1).collected = {"lantern-0"};
         at(a, 1, spot(-4.5f, 0.85f, -4));
     },
     1,
     [](const ArenaRound& a) {
         // Lantern 1, 10.8 m away, behind the first wall: its gap first.
         return arena::nav_walls(a.session, spot(-4.5f, 0.85f, -4), spot(4.5f, 1.1f, -10),
                                 arena::layout(a.session, a.session.arena));
     },
     false},
};

TEST(ArenaGuidance, EveryKindsGoalJumpAndRole) {
    for (const GuideCase& c : kGuides) {
        // A new round per row keeps one case's holder, steps and clock out of the next.
        ArenaRound a(c.kind);
        a.with({1, 2, 3});
        c.setup(a);
        const ArenaAgent g = agent_of(a, c.id);
        // Fatal because the goal is dereferenced below; a missing one ends the whole test, not
        // just this row.
        ASSERT_TRUE(g.goal) << c.what;
        // Computed after setup, so it sees the same state as the view.
        const Vec3 want = c.goal(a);
        EXPECT_NEAR(g.goal->x, want.x, 1e-4f) << c.what;
        EXPECT_NEAR(g.goal->y, want.y, 1e-4f) << c.what;
        EXPECT_NEAR(g.goal->z, want.z, 1e-4f) << c.what;
        EXPECT_EQ(g.jump, c.jump) << c.what;
        EXPECT_EQ(g.role, c.role) << c.what;
        EXPECT_EQ(g.carrying, c.carrying) << c.what;
    }
}

TEST(ArenaGuidance, OneEntryPerUnfinishedPlayerInIdOrder) {
    ArenaRound a(Kind::NeonTag);
    a.with({9, 4, 6});
    // Enrolled out of order on purpose: with player 4 finished, the entries must come out as 6,
    // then 9.
    a.contestant(4).done = true;
    const GameView v = a.session.view();
    ASSERT_EQ(v.arena->agents.size(), 2u);
    EXPECT_EQ(v.arena->agents[0].player_id, 6u);
    EXPECT_EQ(v.arena->agents[0].role, "it") << "the first unfinished player";
    EXPECT_EQ(v.arena->agents[1].player_id, 9u);
    EXPECT_EQ(v.players.size(), 3u) << "finished players keep their progress copy";
}

// One banner expectation, at a session time in milliseconds. The round starts without players, so
// a row that needs some enrols them in its setup.
struct BannerCase {
    Kind kind;
    std::uint64_t now;
    std::function<void(ArenaRound&)> setup;
    std::string_view banner;
};

// Countdowns are the end time minus now, never below zero: 8000 at 9000 shows 0.0 s, and 16050 at
// 9000 leaves 7050 ms, shown as 7.1 s. An untouched round's fuse ends at 8000. Neighbouring rows
// sit on either side of a switch: the meteor count goes from 2 to 3 at 8000 and stops at 6, and
// the light turns red 4000 ms into its 6500 ms cycle. The beacon rows fit a 6 s period, as 18000 -
// 13500 leaves 4.5 s.
const BannerCase kBanners[] = {
    {Kind::HotPotato, 2500, [](ArenaRound&) {}, "Fuse \u00b7 5.5 s"},
    {Kind::HotPotato, 9000, [](ArenaRound& a) { a.state().fuse_at = 8000; }, "Fuse \u00b7 0.0 s"},
    {Kind::HotPotato, 9000, [](ArenaRound& a) { a.state().fuse_at = 16050; }, "Fuse \u00b7 7.1 s"},
    {Kind::ButtonMayhem, 3000, [](ArenaRound&) {}, "Press the giant button"},
    {Kind::ButtonMayhem, 3000, [](ArenaRound& a) { a.state().warning_ends = 4200; },
     "Reach the green lane \u00b7 1.2 s"},
    {Kind::ButtonMayhem, 4300,
     [](ArenaRound& a) {
         // The warning ended 100 ms before this row's time of 4300 and the lanes are live, so the
         // countdown gives way to the hazard text.
         a.state().warning_ends = 4200;
         a.state().lanes_live = true;
     },
     "Hazards active \u00b7 stay in the green lane"},
    {Kind::RisingTide, 1000, [](ArenaRound&) {}, "Water rising \u00b7 0.0 m"},
    {Kind::RisingTide, 8000, [](ArenaRound&) {}, "Water rising \u00b7 1.1 m"},
    {Kind::RisingTide, 80000, [](ArenaRound&) {}, "Water rising \u00b7 16.9 m"},
    {Kind::MeteorShower, 7999, [](ArenaRound&) {}, "Impact 2 / 6 \u00b7 avoid orange circles"},
    {Kind::MeteorShower, 8000, [](ArenaRound&) {},
     "Impact 3 / 6 \u00b7 avoid orange circles \u00b7 TWO impacts"},
    {Kind::MeteorShower, 30000, [](ArenaRound&) {},
     "Impact 6 / 6 \u00b7 avoid orange circles \u00b7 TWO impacts"},
    {Kind::RedLightRun, 6500 + 3999, [](ArenaRound&) {}, "GREEN \u00b7 RUN"},
    {Kind::RedLightRun, 6500 + 4000, [](ArenaRound&) {}, "RED \u00b7 STOP"},
    {Kind::BeaconChase, 0, [](ArenaRound&) {}, "Next beacon \u00b7 6.0 s"},
    {Kind::BeaconChase, 13500, [](ArenaRound&) {}, "Next beacon \u00b7 4.5 s"},
    {Kind::NeonTag, 0,
     [](ArenaRound& a) {
         // Without a holder the lowest id is "it", not the first one enrolled.
         a.with({9, 4});
     },
     "Player 4 is IT \u00b7 touch to tag"},
    {Kind::NeonTag, 0, [](ArenaRound& a) { a.state().holder = 9; },
     "Player 9 is IT \u00b7 touch to tag"},
    {Kind::NeonTag, 0, [](ArenaRound&) {}, "Chase training targets"},
    {Kind::CrownChase, 0, [](ArenaRound& a) { a.with({4}); }, "Claim the golden crown"},
    {Kind::CrownChase, 0, [](ArenaRound& a) { a.state().holder = 3; },
     "Player 3 holds the crown \u00b7 touch to steal"},
    {Kind::NeonMaze, 0, [](ArenaRound&) {},
     "Navigate around the alternating solid walls to reach the illuminated exit."},
};

TEST(ArenaView, BannersByKind) {
    for (const BannerCase& c : kBanners) {
        ArenaRound a(c.kind);
        // Set before the row's setup runs, so a setup could still override the time.
        a.session.elapsed = c.now;
        c.setup(a);
        const GameView v = a.session.view();
        ASSERT_TRUE(v.arena);
        EXPECT_EQ(v.arena->banner, c.banner) << c.kind.name() << " at " << c.now;
        EXPECT_EQ(v.stage, c.banner);
    }
}

TEST(ArenaView, OrbInvitationsAndTallies) {
    struct Case {
        const char* what;
        Kind kind;
        std::string hint;
        arena::Player record;
        bool has_record;
        std::string_view want;
    };
    // The three records differ in one field each, against a clock of 1000: chained has a combo of
    // 3 open until 5000, single has a combo of only 1, and late has a window that closed at 999.
    // Only the first may show the combo.
    arena::Player chained;
    chained.bonus = 35;
    chained.orbs = 4;
    chained.combo = 3;
    chained.combo_until = 5000;
    arena::Player single = chained;
    single.combo = 1;
    arena::Player late = chained;
    late.combo_until = 999;
    arena::Player two;
    two.bonus = 10;
    two.orbs = 2;
    // A tally is added after an existing hint and replaces an older one from the star on, so
    // tallies don't pile up. The invitation appears only where the hint is empty and the kind has
    // orbs.
    const Case cases[] = {
        {"a chain", Kind::SkylineObby, "", chained, true,
         "\u2605 4 orbs \u00b7 +35 bonus \u00b7 COMBO \u00d73"},
        {"a single orb in its window", Kind::SkylineObby, "", single, true,
         "\u2605 4 orbs \u00b7 +35 bonus"},
        {"a chain whose window has passed", Kind::SkylineObby, "", late, true,
         "\u2605 4 orbs \u00b7 +35 bonus"},
        {"after a recovery hint", Kind::NeonMaze, "LEFT ARENA \u00b7 recovery 1/3", two, true,
         "LEFT ARENA \u00b7 recovery 1/3 \u2605 2 orbs \u00b7 +10 bonus"},
        {"an old tally replaced", Kind::NeonMaze, "FELL \u2605 1 orbs \u00b7 +5 bonus", two, true,
         "FELL \u2605 2 orbs \u00b7 +10 bonus"},
        {"no orbs yet: the invitation",
         Kind::RooftopRush,
         "",
         {},
         false,
         "Gold orbs: bonus points, chain them for combos"},
        {"a record without bonus: the invitation",
         Kind::LaserAlley,
         "",
         {},
         true,
         "Gold orbs: bonus points, chain them for combos"},
        {"a hint stays", Kind::LaserAlley, "LASER CONTACT", {}, true, "LASER CONTACT"},
        {"no orbs in the kind", Kind::LanternHunt, "", {}, false, ""},
    };
    for (const Case& c : cases) {
        ArenaRound a(c.kind);
        a.with({1});
        a.session.elapsed = 1000;
        a.progress(1).hint = c.hint;
        // Rows without a record leave the player table as enrolment made it, which tells "no
        // record" apart from a record with zero bonus; both get the invitation.
        if (c.has_record)
            a.state().players[1] = c.record;
        EXPECT_EQ(a.session.view().players.at(0).hint, c.want) << c.what;
        EXPECT_EQ(a.progress(1).hint, c.hint) << "the session's own record is unchanged";
    }
}

TEST(ArenaView, TargetsOfEveryKindAndNoRemembering) {
    // Indexed by the kind's value minus SkylineObby's, so the order must follow the kind values. A
    // kind inserted in that range needs its number at the same place here, or the later ones
    // shift.
    const std::uint32_t targets[] = {10, 7,  1, 6, 3,  12, 3, 3,  10, 5,
                                     6,  10, 8, 4, 20, 3,  6, 12, 6,  11};
    for (std::uint8_t k = Kind::SkylineObby; k <= Kind::NeonMaze; ++k) {
        const Kind kind = *Kind::from_value(k);
        ArenaRound a(kind);
        // Enrolled as 2, 1 so that the check for player 1 at the front proves the sorting.
        a.with({2, 1});
        // Filled in the session so that the empty lists expected below show that the view leaves
        // them out.
        a.progress(2).remember = {1, 2, 3};
        const GameView v = a.session.view();
        ASSERT_EQ(v.players.size(), 2u);
        for (const Progress& p : v.players) {
            EXPECT_EQ(p.target, targets[k - Kind::SkylineObby]) << kind.name();
            EXPECT_TRUE(p.remember.empty());
        }
        EXPECT_EQ(v.players[0].player_id, 1u);
        // Arena objects travel in the arena part of the view, and the general target list stays
        // empty.
        EXPECT_TRUE(v.targets.empty());
        EXPECT_EQ(v.arena->objects, arena::layout(a.session, a.session.arena));
        EXPECT_EQ(v.game_id, kind.spec().id);
    }
    EXPECT_EQ(arena::target(Kind::CheckpointSprint), 1u);
}

// With everyone finished, the view still has its arena part and both progress copies but no
// guidance, and the banner is the one shown for a round without players.
TEST(ArenaView, AllFinished) {
    ArenaRound a(Kind::NeonTag);
    a.with({1, 2});
    a.contestant(1).done = true;
    a.contestant(2).done = true;
    const GameView v = a.session.view();
    EXPECT_EQ(v.players.size(), 2u);
    EXPECT_TRUE(v.arena->agents.empty());
    EXPECT_EQ(v.arena->banner, "Chase training targets");
}

TEST(ArenaView, AWrittenViewReadsBackEqual) {
    ArenaRound a(Kind::CrownChase);
    a.with({1, 2, 3});
    // The fixture's own at takes a time and several positions, unlike the helper above. After both
    // calls player 1 holds the crown, which the role check below confirms before the round trip.
    a.at(50, {{1, spot(0, 0.85f, -16)}, {2, spot(2, 0.85f, -3)}});
    a.at(100, {{1, spot(0.5f, 0.85f, -16)}, {2, spot(2, 0.85f, -3)}});
    a.contestant(3).done = true;
    a.state().players[2].bonus = 15;
    a.state().players[2].orbs = 1;
    const GameView v = a.session.view();
    ASSERT_EQ(v.arena->agents.size(), 2u);
    EXPECT_EQ(v.arena->agents[0].role, "holder");
    const auto written = write_game_view(v);
    ASSERT_TRUE(written) << written.error();
    // Goes through the dumped text and not the JSON value, so number formatting and string
    // escaping are part of what must survive for the views to compare equal.
    const auto back = read_game_view(written->dump());
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, v);
}

}  // namespace
}  // namespace kovali_gameplay
