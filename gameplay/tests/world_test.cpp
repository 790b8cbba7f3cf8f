/*
 * Checks the rules a World applies to pawns and the commands it queues. The fixture owns both: a
 * test fills the pawns with make(), builds a World over them, calls it and then inspects the
 * fixture's own data, where the results appear. Calls name a pawn by id, which is its index plus
 * one, so pawn 1 is `pawns[0]`.
 */
#include "kovali/gameplay/show/world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

namespace kovali_gameplay {
namespace {

// A world over n pawns with ids 1..n, all in play and present.
class WorldTest : public ::testing::Test {
  protected:
    void make(std::size_t n) {
        pawns.clear();
        for (std::size_t i = 0; i < n; ++i) {
            Pawn p;
            p.id = static_cast<std::uint32_t>(i + 1);
            p.present = true;
            p.team = static_cast<std::uint8_t>(i & 1);
            pawns.push_back(p);
        }
    }
    // 1000 is the world's time `t`, the base for effect times and freeze ends. The World also sees
    // changes made to `pawns` after this call.
    World world() { return World({}, 1000, 50, 7, 90000, pawns, cmds, Stage{}); }

    std::vector<Pawn> pawns;
    Cmds cmds;
};

TEST_F(WorldTest, FinishPlacesCountUpAndOnlyOnce) {
    make(3);
    World w = world();
    w.finish(1);
    w.finish(2);
    w.finish(3);
    // The repeated finish gives no new place, event or effect.
    w.finish(1);
    EXPECT_EQ(pawns[0].place, 1u);
    EXPECT_EQ(pawns[1].place, 2u);
    EXPECT_EQ(pawns[2].place, 3u);
    ASSERT_EQ(cmds.events.size(), 3u);
    EXPECT_EQ(std::get<Finished>(cmds.events[0]).id, 1u);
    ASSERT_EQ(cmds.fx.size(), 3u);
    EXPECT_EQ(cmds.fx[0].kind, FxKind::spark);
    EXPECT_EQ(cmds.fx[0].size, 2.5f);
    EXPECT_EQ(cmds.fx[0].color, 0x35f2a0u);
    EXPECT_EQ(cmds.fx[0].pos.y, 1.0f);
    EXPECT_EQ(cmds.fx[0].t, 1000u);
}

TEST_F(WorldTest, PlacesForEightPawns) {
    make(8);
    World w = world();
    w.eliminate(1, "FELL");
    // An eliminated pawn's place is the number of pawns not yet eliminated, itself included.
    EXPECT_EQ(pawns[0].place, 8u);
    w.eliminate(2, "FELL");
    EXPECT_EQ(pawns[1].place, 7u);
    // A finished pawn still counts as not eliminated.
    w.finish(3);
    EXPECT_EQ(pawns[2].place, 1u);
    w.eliminate(4, "LEFT");
    // Two of the eight were eliminated before, so 8 - 2 = 6.
    EXPECT_EQ(pawns[3].place, 6u);
    w.eliminate(3, "FELL");  // finished: cannot be eliminated
    // `out` is 1 for finished and 2 for eliminated; the first outcome stays.
    EXPECT_EQ(pawns[2].out, 1u);
    w.finish(1);  // eliminated: cannot finish
    EXPECT_EQ(pawns[0].out, 2u);
    EXPECT_EQ(pawns[0].place, 8u);
    ASSERT_EQ(cmds.events.size(), 4u);
    EXPECT_EQ(std::get<Eliminated>(cmds.events[3]), (Eliminated{4, "LEFT"}));
    EXPECT_EQ(cmds.fx[0].kind, FxKind::out);
    EXPECT_EQ(cmds.fx[0].size, 2.0f);
    EXPECT_EQ(cmds.fx[0].color, 0xff2d43u);
}

TEST_F(WorldTest, FinishAfterSixtyFourEffectsQueuesEventButNoEffect) {
    make(2);
    World w = world();
    // The last 6 of the 70 effects are dropped at the limit of 64, which does not hold back
    // events.
    for (int i = 0; i < 70; ++i)
        w.fx(FxKind::zap, {}, 1.0f, 1);
    EXPECT_EQ(cmds.fx.size(), 64u);
    w.finish(1);
    w.eliminate(2, "X");
    EXPECT_EQ(cmds.fx.size(), 64u);
    EXPECT_EQ(cmds.events.size(), 2u);
}

TEST_F(WorldTest, ScoreClamps) {
    make(2);
    World w = world();
    w.add_score(1, -1000);
    EXPECT_EQ(pawns[0].score, 0);
    w.add_score(1, 1000);
    EXPECT_EQ(pawns[0].score, 500);
    // Adding this to 500 before clamping would overflow.
    w.add_score(1, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(pawns[0].score, 500);
    w.set_score(2, -3);
    EXPECT_EQ(pawns[1].score, 0);
    w.set_score(2, 250);
    w.finish(2);
    // A finished pawn's score no longer changes.
    w.add_score(2, 10);
    w.set_score(2, 10);
    EXPECT_EQ(pawns[1].score, 250);
}

TEST_F(WorldTest, FreezeClampsAndEnds) {
    make(2);
    World w = world();
    // 45000 is cut to 30000, so the freeze ends at 1000 + 30000 = 31000, when the pawn is already
    // free.
    EXPECT_EQ(w.freeze(1, 45000), 30000u);
    EXPECT_EQ(pawns[0].frozen_until, 31000u);
    EXPECT_TRUE(w.frozen(1));
    EXPECT_EQ(w.freeze(99, 45000), 30000u);
    w.t = 31000;
    EXPECT_FALSE(w.frozen(1));
    w.thaw(1);
    EXPECT_EQ(pawns[0].frozen_until, 0u);
}

TEST_F(WorldTest, PushClampsAndRefusesNonFinite) {
    make(1);
    World w = world();
    w.push(1, {100.0f, -100.0f, 3.0f});
    w.push(1, {std::nanf(""), 0.0f, 0.0f});
    w.push(1, {std::numeric_limits<float>::infinity(), 0.0f, 0.0f});
    w.push(2, {1.0f, 1.0f, 1.0f});
    // Only the first push is queued, each component clamped to 40 either way. A non-finite
    // component drops the whole push, and pawn 2 does not exist.
    ASSERT_EQ(cmds.push.size(), 1u);
    EXPECT_EQ(cmds.push[0].second, (Vec3{40.0f, -40.0f, 3.0f}));
}

TEST_F(WorldTest, RespawnMovesPawnAndGoalNeedsFinitePoint) {
    make(1);
    pawns[0].vel = {1, 2, 3};
    World w = world();
    w.respawn(1, {1, 2, 3});
    w.respawn(1, {std::nanf(""), 0, 0});
    ASSERT_EQ(cmds.respawn.size(), 1u);
    EXPECT_EQ(pawns[0].pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(pawns[0].vel, Vec3{});
    w.goal(1, Vec3{1, 1, 1});
    EXPECT_TRUE(pawns[0].goal);
    // A non-finite point clears the old goal.
    w.goal(1, Vec3{1, std::numeric_limits<float>::infinity(), 1});
    EXPECT_FALSE(pawns[0].goal);
}

TEST_F(WorldTest, HealthRules) {
    make(2);
    pawns[0].bonus_hp = 20;
    World w = world();
    w.set_health(1, 120, 100);
    // The bonus raises the maximum: 100 + 20 = 120.
    EXPECT_EQ(pawns[0].hp_max, 120);
    EXPECT_EQ(pawns[0].hp, 120);
    // Returns the health left, never below 0. A pawn at 0 is still in play and can be healed.
    EXPECT_EQ(w.hurt(1, 200), 0);
    w.heal(1, 50);
    EXPECT_EQ(pawns[0].hp, 50);
    w.heal(1, 500);
    EXPECT_EQ(pawns[0].hp, 120);
    pawns[0].act.dodging = true;
    EXPECT_EQ(w.hurt(1, 30), 120);
    EXPECT_EQ(w.hurt(99, 30), 0);
    w.set_health(2, 10, 10);
    w.eliminate(2, "X");
    // An eliminated pawn gives 0 and keeps its 10.
    EXPECT_EQ(w.hurt(2, 5), 0);
    EXPECT_EQ(pawns[1].hp, 10);
    // 10 + 65535 = 65545 would wrap to 9 in 16 bits.
    pawns[1].bonus_hp = 0xffff;
    w.set_health(2, 10, 10);  // saturates instead of wrapping
    EXPECT_EQ(pawns[1].hp_max, 0xffff);
}

TEST_F(WorldTest, StrikesAreConsumedOnce) {
    make(2);
    // The second number is remembered in `seen_attack`, so the same attack is not reported again.
    // The leading 2 comes back as combo 1; a leading 0 is no strike.
    pawns[0].act = Act{2, 5, 0, false, 1.5f, false, false, {}};
    pawns[1].act = Act{0, 9, 0, false, 0.0f, false, false, {}};
    World w = world();
    const auto first = w.strikes();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].id, 1u);
    EXPECT_EQ(first[0].combo, 1);
    EXPECT_EQ(first[0].facing, 1.5f);
    EXPECT_EQ(pawns[1].seen_attack, 9u);  // consumed although no attack
    EXPECT_TRUE(w.strikes().empty());
}

TEST_F(WorldTest, QueriesFollowJoinOrder) {
    make(4);
    pawns[1].present = false;
    pawns[2].out = 1;
    pawns[3].act.hack = true;
    pawns[3].act.aim = {0.0f, 0.0f, 0.8f};
    pawns[3].present = false;
    World w = world();
    // Pawns 2 and 4 are absent and pawn 3 is out. `playing` ignores presence and counts 1, 2 and
    // 4; `hackers` lists the absent pawn 4 too.
    EXPECT_EQ(w.live(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(w.playing(), 3u);
    const auto hackers = w.hackers();
    ASSERT_EQ(hackers.size(), 1u);
    EXPECT_EQ(hackers[0].from.y, 1.2f);
    EXPECT_EQ(w.pos(99), Vec3{});
    EXPECT_EQ(w.team(2), 1);
}

}  // namespace
}  // namespace kovali_gameplay
