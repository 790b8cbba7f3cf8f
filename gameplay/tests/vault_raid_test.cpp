/*
 * Checks the rules, the drawn scene and the pawn guidance of a round in which two teams steal
 * cells from each other's vault and bank them at their own. The rule tests place pawns by hand,
 * run the state at chosen times and read back the state, the pawns and the recorded commands; the
 * scene and hint tests fill a State directly and query it without ticking. What one tick writes
 * into the shared State, such as carried cells and immunity times, decides what the next tick
 * allows, so the order of ticks inside a test matters. Near the end, whole simulated rounds check
 * that the number of cells stays constant, and edited save data must be refused.
 */
#include "kovali/gameplay/show/vault_raid.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/hostile_saves.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::vault_raid {
namespace {

using testing::Stand;

// Length of a round in milliseconds. It is passed into the World on each tick, and the score test
// also uses it as the moment the round times out.
constexpr std::uint64_t kDuration = 120000;

// A show on hand-placed pawns; ids from 1, odd ids on team 0 (Cyan, vault at z = +21) and even
// ids on team 1 (Magenta, vault at z = -21).
struct Show {
    State s = State::make(0);
    Stand stand;

    Pawn& add(Vec3 pos) { return stand.add(pos); }
    // Ids start at 1 and the vector at 0, hence the shift. Id 0 would wrap round to a huge index.
    Pawn& pawn(std::uint32_t id) { return stand.pawns[id - 1]; }
    // Builds a fresh World for time t and runs the state once. The state, the pawns and the
    // recorded commands outlive the call, so a second tick sees the carries and freezes left by
    // the first.
    void tick(std::uint64_t t, std::uint64_t dt = 50) {
        World w = stand.at(t, dt, kDuration);
        s.tick(w);
    }
    std::size_t finished() const {
        return static_cast<std::size_t>(
            std::count_if(stand.cmds.events.begin(), stand.cmds.events.end(),
                          [](const Event& e) { return std::holds_alternative<Finished>(e); }));
    }
};

// A time at which the sentry's beam points away from the +x axis, clear of the lanes used below.
constexpr std::uint64_t kQuiet = 3000;

// Pawn 1 starts 1 m from the Magenta vault, near enough to lift a cell in one tick, and later
// stands 2 m from its own vault, near enough to bank. The total stays 16 throughout: 8 + 7 + 1
// carried, then 9 + 7.
TEST(VaultRaidRules, StealingAndBankingMoveOneCell) {
    Show show;
    show.add({0.0f, 0.1f, -20.0f});  // Cyan at the Magenta vault
    show.add({25.0f, 0.1f, 25.0f});
    show.tick(kQuiet);
    // The key is the carrying pawn and the value is the team whose vault the cell came from, so
    // this is pawn 1 holding a Magenta cell.
    EXPECT_EQ(show.s.carry, (std::map<std::uint32_t, std::uint8_t>{{1, 1}}));
    EXPECT_EQ(show.s.cells, (std::array<std::uint8_t, 2>{8, 7}));
    EXPECT_EQ(show.pawn(1).hint, "CARRYING · bank it at your vault · Cyan 8 · Magenta 7");
    EXPECT_EQ(show.pawn(2).hint, "Take a cell from the cyan vault · Magenta 7 · Cyan 8");
    show.pawn(1).pos = {0.0f, 0.1f, 19.0f};
    show.tick(kQuiet + 50);
    EXPECT_TRUE(show.s.carry.empty());
    EXPECT_EQ(show.s.cells, (std::array<std::uint8_t, 2>{9, 7}));
    EXPECT_EQ(show.s.banked[1], 1u);
    EXPECT_EQ(show.pawn(1).score, 80);
    EXPECT_EQ(show.s.banner(kQuiet), "Cyan 9 · Magenta 7 · steal one cell at a time");
}

TEST(VaultRaidRules, TheLastCellEndsTheShowOnlyWhenBanked) {
    Show show;
    show.add({25.0f, 0.1f, 25.0f});
    show.add({0.0f, 0.1f, 20.0f});  // Magenta thief at the Cyan vault
    // Cyan is down to one cell, and 1 + 15 keeps the total at 16. Lifting it leaves the vault
    // empty, but the round must go on because the cell can still come back.
    show.s.cells = {1, 15};
    show.tick(kQuiet);
    EXPECT_EQ(show.s.cells[0], 0);
    EXPECT_FALSE(show.s.concluded);  // carried, not banked
    // A Cyan touch returns it.
    show.pawn(1).pos = show.pawn(2).pos + Vec3{1.0f, 0.0f, 0.0f};
    show.tick(kQuiet + 50);
    EXPECT_EQ(show.s.cells[0], 1);
    EXPECT_EQ(show.s.tags[1], 1u);
    // The freeze counts from the tick in which the tag happened, not from the theft one tick
    // earlier.
    EXPECT_EQ(show.pawn(2).frozen_until, kQuiet + 50 + 1500);
    EXPECT_FALSE(show.s.concluded);
    // Taken again and banked: the show ends at once, Magenta ahead.
    Show bank;
    bank.add({25.0f, 0.1f, 25.0f});
    bank.add({0.0f, 0.1f, -20.0f});
    bank.s.cells = {0, 15};
    // The cell in hand completes the sixteen: 0 + 15 + 1. Pawn 2 stands 1 m from its own vault, so
    // this single tick both banks the cell and concludes the round, long before the timeout.
    bank.s.carry = {{2, 0}};
    bank.tick(kQuiet);
    EXPECT_TRUE(bank.s.concluded);
    EXPECT_EQ(bank.finished(), 2u);
    // 100 for winning, 120 for the margin and the 80 of a pawn with one bank make 300. The loser,
    // with nothing banked, ends on 40.
    EXPECT_EQ(bank.pawn(2).score, 100 + 15 * 8 + 80);
    EXPECT_EQ(bank.pawn(1).score, 40);
}

TEST(VaultRaidRules, ABeamAndATagTogetherFreezeForOneSecondATagAloneForOneAndAHalf) {
    for (const bool beamed : {true, false}) {
        // The beam's tip direction at the tick, so the carrier stands on it or beside it.
        const std::uint64_t t = 10000;
        // The second beam starts at 50 s, so at 10 s this is the lone beam. Half the tip's offset
        // lies on it, and the same point mirrored through the centre lies clear of it.
        const Vec3 tip = beams(t)[0];
        const Vec3 on{tip.x * 0.5f, 0.1f, tip.z * 0.5f};
        const Vec3 off{-tip.x * 0.5f, 0.1f, -tip.z * 0.5f};
        Show show;
        show.add((beamed ? on : off) + Vec3{0.8f, 0.0f, 0.0f});  // Cyan tagger beside it
        show.add(beamed ? on : off);
        show.s.carry = {{2, 0}};
        show.s.cells = {7, 8};
        show.tick(t);
        // When beam and tag land in the same tick the shorter freeze applies: until 11000 instead
        // of 11500. The tag is still credited and the cell still goes home.
        EXPECT_EQ(show.pawn(2).frozen_until, t + (beamed ? 1000 : 1500)) << beamed;
        EXPECT_EQ(show.s.tags[1], 1u);
        EXPECT_EQ(show.s.cells[0], 8);
        EXPECT_EQ(show.s.held[2], t + (beamed ? 1000 : 1500));
        // Immunity runs 800 ms past the end of the freeze: 1000 + 800 or 1500 + 800.
        EXPECT_EQ(show.s.immune[2], t + (beamed ? 1800 : 2300));
    }
}

TEST(VaultRaidRules, AfterAStripThePawnCanNeitherStealNorBeCaughtFor800Ms) {
    Show show;
    show.add({0.0f, 0.1f, -20.0f});
    // Sets by hand what a strip leaves behind. Pawn 1 stands where the first test steals at once,
    // so an empty carry shows that the immunity blocked the theft.
    show.s.immune[1] = kQuiet + 800;
    show.tick(kQuiet);
    EXPECT_TRUE(show.s.carry.empty());
    // Team 1 has nobody: its guards stand round its vault, yet catch no immune pawn.
    ASSERT_EQ(show.s.guards.size(), 2u);
    // Asks the guard where it will be at the time of the coming tick, so that pawn and guard are
    // in contact when that tick runs.
    show.pawn(1).pos = show.s.guards[0].at(kQuiet + 50) + Vec3{0.0f, 0.1f, 0.0f};
    show.tick(kQuiet + 50);
    EXPECT_TRUE(show.stand.pushes(1).empty());
    show.pawn(1).pos = {0.0f, 0.1f, -20.0f};
    // The end of the immunity is exclusive: at exactly the stored time the pawn can steal again.
    show.tick(kQuiet + 800);
    EXPECT_EQ(show.s.carry.size(), 1u);
}

TEST(VaultRaidRules, ATeamWithNobodyInPlayGetsGuardsAndAThirdFromFiftySeconds) {
    Show show;
    // The lone pawn has id 1 and plays for Cyan, which leaves team 1 empty and its vault in need
    // of guards.
    show.add({25.0f, 0.1f, 25.0f});
    show.tick(1000);
    std::vector<std::uint8_t> teams;
    for (const Guard& g : show.s.guards)
        teams.push_back(g.team);
    EXPECT_EQ(teams, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(show.s.guards[0].n, 0);
    EXPECT_EQ(show.s.guards[1].n, 1);
    // One 50 ms step before the third guard is due.
    show.tick(49950);
    EXPECT_EQ(show.s.guards.size(), 2u);
    show.tick(50000);
    ASSERT_EQ(show.s.guards.size(), 3u);
    EXPECT_EQ(show.s.guards[2].n, 2);
    EXPECT_FALSE(show.s.guards[0].hot);
}

TEST(VaultRaidRules, AFallWithACellSendsItHomeAndFreezesThePawnOnItsHalf) {
    Show show;
    show.add({0.0f, -11.0f, 0.0f});
    show.add({0.0f, 0.1f, 0.0f});
    show.s.carry = {{1, 1}};
    show.s.cells = {8, 7};
    World w = show.stand.at(9000, 50, kDuration);
    // Called directly, without a tick, so the outcome comes from the fall handling alone.
    show.s.fell(w, 1);
    // Cyan is put back on the +z half and Magenta at the mirrored point. The freeze is 1 s from
    // the World's 9000, and out stays 0 because a fall does not end the pawn's round. Pawn 2
    // carries nothing and is moved all the same.
    EXPECT_EQ(show.pawn(1).pos, (Vec3{5.0f, 0.1f, 15.75f}));
    EXPECT_EQ(show.pawn(1).frozen_until, 10000u);
    EXPECT_EQ(show.pawn(1).out, 0);
    EXPECT_TRUE(show.s.carry.empty());
    EXPECT_EQ(show.s.cells[1], 8);
    show.s.fell(w, 2);
    EXPECT_EQ(show.pawn(2).pos, (Vec3{5.0f, 0.1f, -15.75f}));
}

TEST(VaultRaidRules, ScoresCountBanksAndTagsThenTheMarginAtTheEnd) {
    Show show;
    show.add({25.0f, 0.1f, 25.0f});
    show.add({-25.0f, 0.1f, -25.0f});
    show.s.banked[1] = 3;
    show.s.tags[1] = 9;
    show.tick(kQuiet);
    EXPECT_EQ(show.pawn(1).score, 240);
    show.s.cells = {13, 3};
    World w = show.stand.at(kDuration, 50, kDuration);
    show.s.timeout(w);
    // A lead of 10 cells adds the same 120 as the lead of 16 in the last-cell test, so the margin
    // bonus has stopped growing by then.
    EXPECT_EQ(show.pawn(1).score, 460);  // 240 + 100 + 15 × 8
    EXPECT_EQ(show.pawn(2).score, 40);
    EXPECT_EQ(show.pawn(1).out, 1);
    show.s.timeout(w);  // concluding twice does nothing
    // Two pawns, one Finished event for each, although timeout ran twice.
    EXPECT_EQ(show.finished(), 2u);
    Show capped;
    capped.add({});
    capped.s.banked[1] = 8;
    capped.s.cells = {16, 0};
    World cw = capped.stand.at(kDuration, 50, kDuration);
    capped.s.conclude(cw);
    // Eight banks and a full vault still stop at 500.
    EXPECT_EQ(capped.pawn(1).score, 500);
}

// The announcement is a half-open window, 46000 included and 54000 not. The beam itself appears at
// 50000, in the middle of it.
TEST(VaultRaidBanner, TheSecondBeamIsAnnouncedFrom46To54Seconds) {
    const State s = State::make(0);
    for (const auto& [t, text] : std::vector<std::pair<std::uint64_t, std::string>>{
             {45999, "Cyan 8 · Magenta 8 · steal one cell at a time"},
             {46000, "SENTRY: SECOND BEAM · Cyan 8 · Magenta 8"},
             {53999, "SENTRY: SECOND BEAM · Cyan 8 · Magenta 8"},
             {54000, "Cyan 8 · Magenta 8 · steal one cell at a time"}}) {
        EXPECT_EQ(s.banner(t), text) << t;
    }
    EXPECT_EQ(beams(49999).size(), 1u);
    EXPECT_EQ(beams(50000).size(), 2u);
}

// Returns a default Prop when the id is absent, so a missing prop reads as id 0 and does not stop
// the test.
Prop find(const Scene& scene, std::uint32_t id) {
    const auto it = std::find_if(scene.props.begin(), scene.props.end(),
                                 [&](const Prop& p) { return p.id == id; });
    return it == scene.props.end() ? Prop{} : *it;
}

TEST(VaultRaidScene, TheViewerSeesTheVaultItHeadsFor) {
    State s = State::make(0);
    s.side = {{1, 0}, {2, 1}};
    s.carry = {{2, 0}};
    struct Lit {
        std::optional<std::uint32_t> viewer;
        float e0;
        float e1;
        float pad_yaw;
    };
    // Viewer 1 carries nothing and heads for the enemy vault; viewer 2 carries a Cyan cell and
    // heads home. Both therefore see vault 1 lit and the pad turned to it. With no viewer, or with
    // id 9 that has no side, neither vault is lit.
    for (const Lit l : {Lit{1, 1.5f, 3.0f, kPi}, Lit{2, 1.5f, 3.0f, kPi},
                        Lit{std::nullopt, 1.5f, 1.5f, 0.0f}, Lit{9, 1.5f, 1.5f, 0.0f}}) {
        Scene scene;
        s.scene(1000, l.viewer, scene);
        EXPECT_EQ(find(scene, 0x10000).emissive, l.e0);
        EXPECT_EQ(find(scene, 0x10001).emissive, l.e1);
        EXPECT_EQ(find(scene, 0x20001).half.y * 2.0f, l.e1 == 3.0f ? 26.0f : 14.0f);
        EXPECT_EQ(find(scene, 0xb0000).yaw, l.pad_yaw);
    }
    // A non-carrier of team 1 looks at the Cyan vault.
    s.carry.clear();
    Scene scene;
    s.scene(1000, 2u, scene);
    EXPECT_EQ(find(scene, 0x10000).emissive, 3.0f);
    EXPECT_EQ(find(scene, 0xb0000).yaw, 0.0f);
}

TEST(VaultRaidScene, AVaultDrawsAtMostSixteenCellsInTwoRings) {
    State s = State::make(0);
    // Counts chosen to exceed the drawing limit, not a state reachable in play: 20 cells must come
    // out as 16 props, while 11 are drawn in full.
    s.cells = {11, 20};
    Scene scene;
    s.scene(1000, std::nullopt, scene);
    std::size_t in0 = 0;
    std::size_t in1 = 0;
    for (const Prop& p : scene.props) {
        in0 += p.id >= 0x40000 && p.id < 0x50000;
        in1 += p.id >= 0x50000 && p.id < 0x60000;
    }
    EXPECT_EQ(in0, 11u);
    EXPECT_EQ(in1, 16u);
    // Index 7 still has the vault's own colour; index 8, the ninth cell, has the other team's and
    // sits 3.3 m from the vault's centre at z = 21.
    EXPECT_EQ(find(scene, 0x40007).color, 0x19d3ffu);
    EXPECT_EQ(find(scene, 0x40008).color, 0xff3d9au);
    EXPECT_NEAR(std::hypot(find(scene, 0x40008).center.x, find(scene, 0x40008).center.z - 21.0f),
                3.3f, 1e-4f);
}

TEST(VaultRaidScene, TheWarningBeamBrightensBeforeTheSecondBeam) {
    State s = State::make(0);
    Scene warn;
    s.scene(47000, std::nullopt, warn);
    const Prop w = find(warn, 0x90001);
    // 47000 is a quarter of the way from the announcement at 46000 to the beam at 50000, so the
    // prop is still dim. At 45999 it does not exist yet.
    EXPECT_FLOAT_EQ(w.emissive, 1.25f);
    EXPECT_FLOAT_EQ(w.alpha, 0.225f);
    Scene full;
    s.scene(50000, std::nullopt, full);
    EXPECT_EQ(find(full, 0x90001).emissive, 3.0f);
    EXPECT_EQ(find(full, 0x90001).alpha, 1.0f);
    Scene early;
    s.scene(45999, std::nullopt, early);
    EXPECT_EQ(find(early, 0x90001).id, 0u);
}

TEST(VaultRaidScene, AHotGuardIsRed) {
    State s = State::make(0);
    s.guards = {Guard{1, 0, 3.0f, -20.0f, 9.0f, 0.0f, 1000, true},
                Guard{1, 1, 5.0f, -25.0f, 0.0f, 0.0f, 1000, false}};
    Scene scene;
    s.scene(1500, std::nullopt, scene);
    EXPECT_EQ(find(scene, 0xd0000).color, 0xff2d43u);
    EXPECT_EQ(find(scene, 0xd0000).emissive, 3.0f);
    // The guard was recorded at 1000 and is drawn at 1500, but the extrapolation stops at 400 ms:
    // 3 + 9 × 0.4 = 6.6, where the full 500 ms would give 7.5.
    EXPECT_FLOAT_EQ(find(scene, 0xd0000).center.x, 3.0f + 9.0f * 0.4f);  // 400 ms ahead at most
    EXPECT_EQ(find(scene, 0xe0000).color, 0xff2d43u);
    EXPECT_EQ(find(scene, 0xd0001).color, 0xff3d9au);
    EXPECT_EQ(find(scene, 0xd0001).emissive, 2.0f);
}

TEST(VaultRaidScene, ALateJoinersMarkersKeepIdsOfTheirOwn) {
    State s = State::make(0);
    // Pawn 12 carries and is held but has no entry here. Pawns 4 and 9 are numbered by their place
    // in side, 0 and 1; an unlisted pawn gets 0x8000 plus its id, which keeps it apart from those
    // small numbers.
    s.side = {{4, 0}, {9, 1}};
    s.carry = {{4, 1}, {9, 0}, {12, 1}};
    s.held = {{4, 5000}, {12, 5000}};
    Scene scene;
    s.scene(1000, std::nullopt, scene);
    std::vector<std::uint32_t> ids;
    for (const Prop& p : scene.props) {
        if (p.anchor)
            ids.push_back(p.id);
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x60000, 0x60001, 0x60000 + 0x8000 + 12, 0x70000,
                                               0x70000 + 0x8000 + 12}));
}

Pawn bot(std::uint32_t id, std::uint8_t team, Vec3 pos) {
    Pawn p;
    p.id = id;
    p.team = team;
    p.present = true;
    p.pos = pos;
    return p;
}

TEST(VaultRaidHint, AThiefHoldsItsPlaceWithoutAGapAndBacksOffWhenClose) {
    State s = State::make(0);
    // A hot guard at the Magenta vault: never a gap.
    s.guards = {Guard{1, 0, 0.0f, -21.0f, 0.0f, 0.0f, 20000, true}};
    const Pawn far = bot(1, 0, {0.0f, 0.1f, -7.0f});  // 14 m from the vault
    EXPECT_FALSE(s.hint(20000, far, std::vector<Pawn>{far}).goal);
    const Pawn near = bot(1, 0, {0.0f, 0.1f, -11.0f});  // 10 m
    const Guide g = s.hint(20000, near, std::vector<Pawn>{near});
    ASSERT_TRUE(g.goal);
    // At 10 m without a gap the thief retreats to z = -7, which is 14 m from the vault at z = -21.
    // That is where the first pawn already stands, so that one gets no goal.
    EXPECT_NEAR(g.goal->z, -7.0f, 1e-4f);
    const Pawn close = bot(1, 0, {0.0f, 0.1f, -15.0f});  // 6 m: straight in
    // Within 6 m it no longer waits for a gap, even with the guard hot.
    EXPECT_EQ(s.hint(20000, close, std::vector<Pawn>{close}).goal, (Vec3{0.0f, 0.0f, -21.0f}));
    Pawn frozen = near;
    frozen.frozen_until = 20001;
    EXPECT_FALSE(s.hint(20000, frozen, std::vector<Pawn>{frozen}).goal);
}

TEST(VaultRaidHint, AFlankerRunsTheLaneUntilElevenMetresIn) {
    const State s = State::make(0);
    for (const auto& [z, lane] :
         std::vector<std::pair<float, bool>>{{-10.9f, true}, {-11.0f, false}}) {
        // At z = -10.9 the goal is the far end of the lane; at exactly -11.0 the pawn has left the
        // lane and gets another goal.
        const Pawn p = bot(3, 0, {-22.0f, 0.1f, z});  // id 3: bit 1 set; heading for z = -21
        const Guide g = s.hint(1000, p, std::vector<Pawn>{p});
        ASSERT_TRUE(g.goal);
        EXPECT_EQ(*g.goal == (Vec3{-22.0f, 0.0f, -12.0f}), lane) << z;
    }
    // Far back and off the lane: first to its near end.
    const Pawn back = bot(3, 0, {5.0f, 0.1f, 14.0f});
    EXPECT_EQ(s.hint(1000, back, std::vector<Pawn>{back}).goal, (Vec3{-22.0f, 0.0f, 12.0f}));
}

TEST(VaultRaidGap, NoGapPastAHotOrStrayGuard) {
    State s = State::make(0);
    const std::uint64_t now = 20000;
    // Both guards start exactly on their patrol points for this moment. Being hot, or 1.5 m away
    // from the point, must close the gap; undoing both must restore the first answer.
    const Vec3 p0 = patrol(1, 0, now);
    const Vec3 p1 = patrol(1, 1, now);
    s.guards = {Guard{1, 0, p0.x, p0.z, 0.0f, 0.0f, now, false},
                Guard{1, 1, p1.x, p1.z, 0.0f, 0.0f, now, false}};
    const Vec3 from{0.0f, 0.1f, -7.0f};
    const bool open = s.gap(from, 1, now);
    s.guards[0].hot = true;
    EXPECT_FALSE(s.gap(from, 1, now));
    s.guards[0].hot = false;
    s.guards[1].x += 1.5f;
    EXPECT_FALSE(s.gap(from, 1, now));
    s.guards[1].x -= 1.5f;
    EXPECT_EQ(s.gap(from, 1, now), open);
}

TEST(VaultRaidSim, TheVaultsAndTheCarriedCellsAlwaysHoldSixteen) {
    const sim::Policy automatic = [](std::uint32_t) { return sim::Steer::Auto(); };
    for (std::uint32_t players : {1u, 4u, 9u}) {
        sim::Sim sim(Kind::VaultRaid, 5, players);
        // Ends when the players are finished or, at the latest, one second past the round's
        // length, so a round that does not conclude cannot loop for ever.
        while (sim.t < kDuration + 1000 && sim.playing() > 0) {
            sim.step(automatic);
            const State* s = state_of<State>(sim.session.live->mode());
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->cells[0] + s->cells[1] + s->carry.size(), 16u)
                << players << " players at " << sim.t;
            // Stops at the first failing step; otherwise the same broken total would be reported
            // on each later one.
            if (HasFailure())
                return;
        }
    }
}

TEST(VaultRaidState, RefusesTeamsBeyondTheTable) {
    State s = State::make(0);
    s.carry = {{3, 1}};
    s.side = {{3, 0}};
    s.guards = {Guard{1, 0, 1.0f, -20.0f, 0.0f, 0.0f, 5, false}};
    const std::string saved = json::write(s)->dump();
    // Team numbers index two-entry tables such as cells, so a stored 2 would point past the end.
    // The search strings must match the dumped JSON exactly, so a change to the save format has to
    // be repeated here.
    testing::expect_edits_refused(Kind::VaultRaid, saved,
                                  {{"carry origin 2", "\"carry\":{\"3\":1}", "\"carry\":{\"3\":2}"},
                                   {"side team 2", "\"side\":{\"3\":0}", "\"side\":{\"3\":2}"},
                                   {"guard team 2", "\"team\":1", "\"team\":2"}});
}

}  // namespace
}  // namespace kovali_gameplay::show::vault_raid
