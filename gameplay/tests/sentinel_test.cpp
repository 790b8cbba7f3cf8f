/*
 * Plays the sentinel show game on hand-made or seeded schedules and compares the resulting state,
 * hints, respawns and drawn props with exact values. Rule tests put pawns on a Stand, let it build
 * a World for a chosen time and step, and pass that World to tick, which changes both the State
 * and the Stand. Drawing and guiding tests call scene or hint on a State whose plan, blocks and
 * who entries were set by hand. The who value counts finished crossings and gives the direction: 0
 * and 2 walk to −z, 1 walks to +z, 3 is done.
 */
#include "kovali/gameplay/show/sentinel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/copied_show.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::sentinel {
namespace {

using testing::Stand;

// Play time in ms given to the Worlds built below. The finish bonus depends on it: at 45000 half
// the show is left, which gives the 50 points on top of 400.
constexpr std::uint64_t kDuration = 90000;
using Plan = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

// A hand-made schedule: away until 1000, watching 1000-5000, away, watching 6000-9000, away.
State fixed(Plan plan = {{0, 0}, {1000, 2}, {5000, 0}, {6000, 2}, {9000, 0}}) {
    // Members not set here stay empty, so there are no blocks and no shade until a test adds them.
    State s{};
    s.plan = std::move(plan);
    s.who[1] = 0;
    return s;
}

using testing::find;

// Ids start at 1 and pawns are stored in the order they were added, so id 1 is at index 0. An id
// of 0 would wrap to a huge index.
std::string hint_of(const Stand& stand, std::uint32_t id) {
    return stand.pawns[id - 1].hint;
}

// Pins exact schedules, so a change in the order or number of random draws fails here even if the
// new schedule would be valid too.
TEST(SentinelPlan, SeedsGiveTheirSchedules) {
    const State one = State::make(1);
    // Each pair is a start time and a phase code: 0 away, 1 turning, 2 watching. The turn at 7333
    // leads to watching at 8676, while the turn at 12585 goes back to away at 13779, which makes
    // it a feint.
    const Plan head1 = {{0, 0},    {1800, 1},  {3170, 2},  {5614, 0},  {7333, 1},
                        {8676, 2}, {11623, 0}, {12585, 1}, {13779, 0}, {14579, 1}};
    ASSERT_EQ(one.plan.size(), 90u);
    EXPECT_EQ(Plan(one.plan.begin(), one.plan.begin() + 10), head1);
    EXPECT_EQ(one.plan.back(), (std::pair<std::uint32_t, std::uint8_t>{153459, 0}));
    ASSERT_EQ(one.blocks.size(), 11u);
    EXPECT_NEAR(one.blocks[0][0], -16.5345f, 1e-4f);
    EXPECT_EQ(one.blocks[0][1], -14.0f);

    const State zero = State::make(0);
    const Plan head0 = {{0, 0}, {1800, 1}, {3096, 2}, {6067, 0}, {7359, 1}};
    ASSERT_EQ(zero.plan.size(), 89u);
    EXPECT_EQ(Plan(zero.plan.begin(), zero.plan.begin() + 5), head0);
    EXPECT_EQ(zero.plan.back(), (std::pair<std::uint32_t, std::uint8_t>{150052, 0}));
}

TEST(SentinelPlan, EverySeedOpensTheSameWayAndOutlastsTheShow) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        const State s = State::make(seed);
        ASSERT_GE(s.plan.size(), 4u) << seed;
        EXPECT_EQ(s.plan[0], (std::pair<std::uint32_t, std::uint8_t>{0, 0})) << seed;
        EXPECT_EQ(s.plan[1], (std::pair<std::uint32_t, std::uint8_t>{1800, 1})) << seed;
        // The last phase has no end, so its start has to lie beyond the show; 150000 is well past
        // the 90000 used here.
        EXPECT_GE(s.plan.back().first, 150000u) << seed;
        // check gives a true value for a state it rejects, so false means the generated schedule
        // passes.
        EXPECT_FALSE(json::Record<State>::check(s)) << seed;
        // The first two turns always lead to watching; a feint never follows a feint.
        std::size_t turns = 0;
        // Entry 0 is the opening away phase, so the walk starts at 1. It stops one short of the
        // end because the body reads entry k + 1.
        for (std::size_t k = 1; k + 1 < s.plan.size(); ++k) {
            if (s.plan[k].second != kTurning)
                continue;
            // The old value of turns is compared, so the first and second turn are checked. For
            // seed 1 these are the entries at 1800 and 7333, followed by watching at 3170 and
            // 8676.
            if (turns++ < 2) {
                EXPECT_EQ(s.plan[k + 1].second, kWatching) << seed << " entry " << k;
            }
        }
    }
}

// A phase holds from its own start up to, but not including, the next one: 999 is still away, 1000
// is already watching. The last phase has nothing after it and reports the largest 64-bit value as
// next.
TEST(SentinelPlan, PhaseLookupAndBanner) {
    const State s = fixed();
    struct Case {
        std::uint64_t t;
        std::uint8_t code;
        std::uint64_t start;
        std::uint64_t next;
        const char* banner;
    };
    const Case cases[] = {
        {0, kAway, 0, 1000, "Eye away. Move."},
        {999, kAway, 0, 1000, "Eye away. Move."},
        {1000, kWatching, 1000, 5000, "Eye on the deck. Freeze, or stay in a shadow."},
        {9000, kAway, 9000, ~0ull, "Eye away. Move."},
    };
    for (const Case& c : cases) {
        const Phase ph = s.index(c.t);
        EXPECT_EQ(ph.code, c.code) << c.t;
        EXPECT_EQ(ph.start, c.start) << c.t;
        EXPECT_EQ(ph.next, c.next) << c.t;
        EXPECT_EQ(s.banner(c.t), c.banner) << c.t;
    }
    EXPECT_EQ(fixed({{0, 0}, {100, 1}}).banner(150), "The eye is turning.");
    // An empty plan has no entry to look up, and the banner falls back to the away text.
    EXPECT_EQ(State{}.banner(5), "Eye away. Move.");
}

// The limit is strict: 250 ms of running in view is allowed, 251 ms is not. Each tick in which the
// pawn runs adds its dt, and a still tick in between neither adds to the sum nor clears it.
TEST(SentinelEye, RunningInViewCatchesAfterMoreThan250Ms) {
    State s = fixed();
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f});
    // Two stretches of one watching phase add up: 100 + 150 = 250 does not catch.
    World a = stand.at(1100, 100, kDuration);
    s.tick(a);
    stand.pawns[0].vel = {};
    World still = stand.at(1200, 100, kDuration);
    s.tick(still);
    // Direction does not matter: this stretch runs along z, the first one ran along x.
    stand.pawns[0].vel = {0.0f, 0.0f, -3.0f};
    World b = stand.at(1350, 150, kDuration);
    s.tick(b);
    EXPECT_EQ(s.exposed[1], 250u);
    EXPECT_TRUE(stand.cmds.respawn.empty());
    EXPECT_EQ(hint_of(stand, 1), "Crossing 1/3 · FREEZE");
    // One more millisecond does.
    World c = stand.at(1351, 1, kDuration);
    s.tick(c);
    ASSERT_EQ(stand.cmds.respawn.size(), 1u);
    EXPECT_EQ(stand.cmds.respawn[0].second, (Vec3{0.0f, 0.1f, 27.5f}));
    EXPECT_EQ(hint_of(stand, 1), "Crossing 1/3 · seen · back to the line");
    ASSERT_EQ(s.zaps.size(), 1u);
    EXPECT_EQ(s.zaps[0].first, 1351u);
    // The entry has to go with the catch. If the 251 ms stayed, the next running step in view
    // would catch the pawn again at once.
    EXPECT_FALSE(s.exposed.contains(1));
    ASSERT_FALSE(stand.cmds.fx.empty());
    EXPECT_EQ(stand.cmds.fx.back().kind, FxKind::zap);
}

// At 4900 the pawn is at the limit but not over it. If the away phase did not clear the map, the
// 100 ms at 6100 would make 350 and catch the pawn.
TEST(SentinelEye, ExposureIsForgottenWhenThePhaseEnds) {
    State s = fixed();
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f});
    World a = stand.at(4900, 250, kDuration);
    s.tick(a);
    EXPECT_EQ(s.exposed[1], 250u);
    World away = stand.at(5100, 200, kDuration);
    s.tick(away);
    EXPECT_TRUE(s.exposed.empty());
    EXPECT_EQ(hint_of(stand, 1), "Crossing 1/3 · move");
    World again = stand.at(6100, 100, kDuration);
    s.tick(again);
    EXPECT_EQ(s.exposed[1], 100u);
    EXPECT_TRUE(stand.cmds.respawn.empty());
}

// With the block at x 0, z 0, the shade reaches 2.3 to either side in x and from 0.6 to 9.6 in z,
// ends included, for heights below 2. The cases sit on these edges and just past them. Crossing 2
// walks like crossing 0, so its shade is on the +z side again.
TEST(SentinelEye, ShadowsLieOnTheFarSideOfABlockOnly) {
    State s = fixed();
    s.blocks = {{0.0f, 0.0f}};
    struct Case {
        float x, y, z;
        std::uint32_t w;
        bool covered;
    };
    // Crossing 1 walks to −z, where the eye is: the shade lies on the +z side.
    const Case cases[] = {
        {0.0f, 0.0f, 5.0f, 0, true},    {0.0f, 0.0f, -5.0f, 0, false},
        {0.0f, 0.0f, -5.0f, 1, true},   {0.0f, 0.0f, 5.0f, 1, false},
        {2.3f, 0.0f, 5.0f, 0, true},    {2.31f, 0.0f, 5.0f, 0, false},
        {0.0f, 0.0f, 0.6f, 0, true},    {0.0f, 0.0f, 0.59f, 0, false},
        {0.0f, 0.0f, 9.6f, 0, true},    {0.0f, 0.0f, 9.61f, 0, false},
        {0.0f, 1.99f, 5.0f, 0, true},   {0.0f, 2.0f, 5.0f, 0, false},
        {-2.3f, 0.0f, -9.6f, 2, false}, {-2.3f, 0.0f, 9.6f, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.covered(c.x, c.y, c.z, c.w), c.covered) << c.x << " " << c.y << " " << c.z;

    // Running in the shade during watching is never caught; the same run on the other side is.
    Stand stand;
    stand.add({0.0f, 0.0f, 5.0f}, {4.0f, 0.0f, 0.0f});
    stand.add({0.0f, 0.0f, -5.0f}, {4.0f, 0.0f, 0.0f});
    s.who[2] = 0;
    // The first 250 ms step only reaches the limit; the step at 1500 brings the pawn in the open
    // to 500 and catches it. All the ticks fall inside the watching phase that ends at 5000.
    for (std::uint64_t t = 1250; t <= 2000; t += 250) {
        World w = stand.at(t, 250, kDuration);
        s.tick(w);
    }
    ASSERT_EQ(stand.cmds.respawn.size(), 1u);
    EXPECT_EQ(stand.cmds.respawn[0].first, 2u);
    EXPECT_EQ(hint_of(stand, 1), "Crossing 1/3 · in cover · keep moving");
}

// The plan is one endless away phase, so crossings are tested without the eye. A line counts only
// with the feet near the deck: pawn 2 has the same z as pawn 1 but y 0.7, and stays on crossing 0.
TEST(SentinelCrossing, LinesFlipTheDirectionAndTheThirdFinishes) {
    State s = fixed({{0, 0}});
    Stand stand;
    stand.add({3.0f, 0.0f, -26.5f});
    stand.add({0.0f, 0.7f, -26.5f});  // jumping over the line: not yet across
    stand.add({0.0f, 0.0f, -27.0f});
    s.who = {{1, 0}, {2, 0}, {3, 2}};
    World w = stand.at(45000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.who[1], 1u);
    EXPECT_EQ(s.who[2], 0u);
    EXPECT_EQ(s.who[3], 3u);
    // Pawn 1 now walks to +z from z −26.5, behind the line: progress 1.0, score 40 + 66.
    EXPECT_EQ(stand.pawns[0].score, 106);
    // step reports finished crossings while the hint names the current one, hence 1 here beside
    // "2/3".
    EXPECT_EQ(stand.pawns[0].step, 1u);
    EXPECT_EQ(hint_of(stand, 1), "Crossing 2/3 · behind the line");
    // Pawn 3 finishes first, half way through the show: 400 + 50.
    EXPECT_EQ(stand.pawns[2].out, 1);
    EXPECT_EQ(stand.pawns[2].score, 450);
    EXPECT_EQ(stand.pawns[2].step, 3u);
    EXPECT_EQ(stand.pawns[2].target, 3u);
    EXPECT_EQ(hint_of(stand, 3), "Across");
    // A finished pawn is left alone from then on.
    World later = stand.at(45050, 50, kDuration);
    s.tick(later);
    EXPECT_EQ(s.who[3], 3u);
}

// Each pawn comes back at the line where its crossing began: −27.5 for crossing 1, 27.5 for
// crossings 0 and 2. Its x is kept within limits, so 40 becomes 27 and −5 stays.
TEST(SentinelCrossing, FallingSendsBackToTheStartOfTheCrossing) {
    State s = fixed();
    Stand stand;
    stand.add({40.0f, -12.0f, 3.0f});
    stand.add({-5.0f, -12.0f, 3.0f});
    stand.add({-5.0f, -12.0f, 3.0f});
    s.who = {{1, 1}, {2, 2}};
    World w = stand.at(1000, 50, kDuration);
    s.fell(w, 1);
    s.fell(w, 2);
    s.fell(w, 3);  // no entry: treated as the first crossing
    ASSERT_EQ(stand.cmds.respawn.size(), 3u);
    EXPECT_EQ(stand.cmds.respawn[0].second, (Vec3{27.0f, 0.1f, -27.5f}));
    EXPECT_EQ(stand.cmds.respawn[1].second, (Vec3{-5.0f, 0.1f, 27.5f}));
    EXPECT_EQ(stand.cmds.respawn[2].second, (Vec3{-5.0f, 0.1f, 27.5f}));
    // A fall leaves no zap, even though 1000 is in a watching phase.
    EXPECT_TRUE(s.zaps.empty());
}

// o is the sign of the z end the viewer walks towards. Viewer 2 is finished with who 3, which is
// odd like 1, so parity alone would turn the eye to the wrong end. Unknown ids and a missing
// viewer get the −z view.
TEST(SentinelStage, EyeAndGoalLineFaceTheViewersEnd) {
    State s = fixed();
    s.who = {{1, 1}, {2, 3}};
    struct Case {
        std::optional<std::uint32_t> viewer;
        float o;
    };
    const Case cases[] = {{std::nullopt, -1.0f}, {1, 1.0f}, {2, -1.0f}, {99, -1.0f}};
    for (const Case& c : cases) {
        Scene scene;
        s.scene(500, c.viewer, scene);
        const Prop* rim = find(scene, 0x70000);
        ASSERT_NE(rim, nullptr);
        EXPECT_EQ(rim->center.z, 36.0f * c.o);
        EXPECT_EQ(rim->shape, shape::hoop);
        // The two lines keep their ids, 0x30000 at +z and 0x30001 at −z; the viewer decides which
        // one is coloured as the goal.
        const Prop* goal = find(scene, c.o > 0 ? 0x30000 : 0x30001);
        const Prop* other = find(scene, c.o > 0 ? 0x30001 : 0x30000);
        EXPECT_EQ(goal->color, 0x35f2a0u);
        EXPECT_EQ(other->color, 0xeaf6ffu);
        EXPECT_EQ(find(scene, 0x40000)->center.z, 28.0f * c.o);
        // The opening away phase: the pupil sits behind the eyeball.
        const Prop* pupil = find(scene, 0x70002);
        // 36 + 3.1 = 39.1, which is on the side of the eye turned away from the deck.
        EXPECT_NEAR(pupil->center.z, 39.1f * c.o, 1e-4f);
        EXPECT_NEAR(pupil->center.y, 13.0f, 1e-4f);
    }
}

TEST(SentinelStage, PhasesColourTheDeckAndTurnThePupil) {
    const State s = fixed({{0, 0}, {1000, 1}, {2000, 2}, {3000, 0}});
    Scene turning;
    s.scene(1650, std::nullopt, turning);
    EXPECT_EQ(find(turning, 0x10000)->color, 0xffb02eu);
    EXPECT_EQ(find(turning, 0x10000)->emissive, 0.75f);  // floor(1650 / 150) is odd
    EXPECT_FALSE(find(turning, 0x10000)->solid);
    const Prop* bar = find(turning, 0x80009);
    ASSERT_NE(bar, nullptr);
    // 650 of the turn's 1000 ms have passed, and 0.65 × 30 = 19.5.
    EXPECT_FLOAT_EQ(bar->to.x, 19.5f);
    EXPECT_EQ(find(turning, 0x80000), nullptr);

    Scene watching;
    s.scene(2000, std::nullopt, watching);
    EXPECT_EQ(find(watching, 0x10000)->color, 0xff2d43u);
    // 36 − 3.1 = 32.9 puts the pupil on the deck side, and 13 − 3.1 × 0.28 = 12.132 tips it down.
    // This must hold from the first millisecond of watching.
    EXPECT_NEAR(find(watching, 0x70002)->center.z, -32.9f, 1e-4f);
    EXPECT_NEAR(find(watching, 0x70002)->center.y, 13.0f - 3.1f * 0.28f, 1e-3f);
    for (std::uint32_t k = 0; k < 5; ++k)
        ASSERT_NE(find(watching, 0x80000 + k), nullptr);
    EXPECT_EQ(find(watching, 0x80009), nullptr);

    // After watching the eye turns away over 450 ms.
    Scene back;
    s.scene(3450, std::nullopt, back);
    EXPECT_NEAR(find(back, 0x70002)->center.z, -39.1f, 1e-4f);
    EXPECT_EQ(find(back, 0x10000)->color, 0x35f2a0u);
}

// For a zap started at 1000, scene draws ages 0 to 449 and tick drops it from the list at age 600.
// At 999 the zap is still in the future; an unsigned age would wrap to a huge value there, so that
// case must count as not drawn.
TEST(SentinelStage, ZapsAreDrawn450MsAndKept600Ms) {
    State s = fixed({{0, 0}});
    s.zaps = {{1000, Vec3{1.0f, 1.0f, 2.0f}}};
    for (const auto& [t, drawn] : std::vector<std::pair<std::uint64_t, bool>>{
             {999, false}, {1000, true}, {1449, true}, {1450, false}}) {
        Scene scene;
        s.scene(t, std::nullopt, scene);
        EXPECT_EQ(find(scene, 0x90000) != nullptr, drawn) << t;
    }
    Stand stand;
    World kept = stand.at(1599, 50, kDuration);
    s.tick(kept);
    EXPECT_EQ(s.zaps.size(), 1u);
    World gone = stand.at(1600, 1, kDuration);
    s.tick(gone);
    EXPECT_TRUE(s.zaps.empty());
}

// The first ids from 1 whose draw in plan entry `index` is late (below 0.06) and on time.
std::pair<std::uint32_t, std::uint32_t> late_and_prompt(std::uint64_t seed, std::uint64_t index) {
    // 0 means not found yet, which works because the search starts at id 1.
    std::uint32_t late = 0;
    std::uint32_t prompt = 0;
    for (std::uint32_t id = 1; (late == 0 || prompt == 0) && id < 100000; ++id) {
        // The key and index must be built just as the guide builds them, or the ids found here
        // would not be the late ones.
        const float w = kit::unit((static_cast<std::uint64_t>(id) << 24) ^ seed, index);
        if (w < 0.06f && late == 0)
            late = id;
        if (w >= 0.06f && prompt == 0)
            prompt = id;
    }
    return {late, prompt};
}

// The draw is made per pawn and per plan entry, so a pawn that is late for the turn, entry 1, can
// be prompt for the gaze, entry 2. That is why two pairs of ids are looked up.
TEST(SentinelGuide, LateReactorsKeepMovingIntoTheTurnAndTheGaze) {
    State s = fixed({{0, 0}, {1000, 1}, {2000, 2}, {5000, 0}});
    s.seed = 42;
    // This block lies behind a pawn heading to −z from z 0 and far to its side, so it gives no
    // shade.
    s.blocks = {{20.0f, 14.0f}};
    const auto [late, prompt] = late_and_prompt(42, 1);
    const auto [late2, prompt2] = late_and_prompt(42, 2);
    ASSERT_NE(late, 0u);
    auto at = [](std::uint32_t id) {
        Pawn p;
        p.id = id;
        p.pos = {0.0f, 0.0f, 0.0f};  // in the open, heading to −z
        return p;
    };
    // Away: everyone has a goal.
    EXPECT_TRUE(s.hint(500, at(prompt), {}).goal);
    // Turning with 500 ms left: still moving; with 200 ms left only a late reactor moves.
    EXPECT_TRUE(s.hint(1500, at(prompt), {}).goal);
    EXPECT_FALSE(s.hint(1800, at(prompt), {}).goal);
    EXPECT_TRUE(s.hint(1800, at(late), {}).goal);
    // Watching: a late reactor moves on for its first 500 ms.
    EXPECT_FALSE(s.hint(2100, at(prompt2), {}).goal);
    // 2499 is 499 ms into watching and 2500 is 500 ms, so the extra time excludes its end.
    EXPECT_TRUE(s.hint(2499, at(late2), {}).goal);
    EXPECT_FALSE(s.hint(2500, at(late2), {}).goal);
}

// In the first case −14 + 1.6 = −12.4, with x 1 kept. The second pawn is only 2 in front of the
// block line at −14, so the goal keeps z and moves x out to −4.1, on the side where the pawn
// already stands.
TEST(SentinelGuide, GoalsLeadIntoTheShadeOfTheBlockAhead) {
    State s = fixed({{0, 0}});
    s.blocks = {{0.0f, -14.0f}, {12.0f, 0.0f}};
    struct Case {
        Vec3 pos;
        std::uint8_t who;
        Vec3 goal;
    };
    const Case cases[] = {
        // Straight behind a block, well back: into its shade, 1.6 m from its face.
        {{1.0f, 0.0f, -5.0f}, 0, {1.0f, 0.0f, -12.4f}},
        // Close to the block's face: step out sideways.
        {{-1.0f, 0.0f, -12.0f}, 0, {-4.1f, 0.0f, -12.0f}},
        // Heading to +z: no block ahead, head for the line.
        {{0.0f, 0.0f, 5.0f}, 1, {0.0f, 0.0f, 28.5f}},
    };
    for (const Case& c : cases) {
        s.who[7] = c.who;
        Pawn p;
        p.id = 7;
        p.pos = c.pos;
        const Guide g = s.hint(100, p, {});
        ASSERT_TRUE(g.goal) << c.pos.x << " " << c.pos.z;
        EXPECT_NEAR(g.goal->x, c.goal.x, 1e-5f) << c.pos.x << " " << c.pos.z;
        EXPECT_NEAR(g.goal->z, c.goal.z, 1e-5f) << c.pos.x << " " << c.pos.z;
        EXPECT_EQ(g.goal->y, 0.0f);
    }
    s.who[7] = 3;
    Pawn done;
    done.id = 7;
    EXPECT_FALSE(s.hint(100, done, {}).goal);
}

// A good state must survive saving and restoring with the same text. A bad one must come back as a
// null pointer, since start times have to rise and phase codes have to be 0, 1 or 2.
TEST(SentinelState, HostileSchedulesAreRefused) {
    State s = State::make(3);
    s.who = {{1, 2}, {10, 0}};
    s.zaps = {{5, Vec3{1.0f, 2.0f, 3.0f}}};
    const std::string good = json::write(s)->dump();
    const auto restored = games::registry().restore(Kind::Sentinel, std::string_view(good));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->save().dump(), good);
    // The unsaved members come back empty.
    const State* back = state_of<State>(*restored);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->seed, 0u);
    EXPECT_EQ(back->who, s.who);

    State unsorted = s;
    std::swap(unsorted.plan[2], unsorted.plan[3]);
    State phase7 = s;
    phase7.plan[4].second = 7;
    for (const State& bad : {unsorted, phase7}) {
        EXPECT_TRUE(json::Record<State>::check(bad));
        EXPECT_EQ(
            games::registry().restore(Kind::Sentinel, std::string_view(json::write(bad)->dump())),
            nullptr);
    }
    // Huge clocks draw without wrapping.
    State late = fixed({{0, 0}, {4000000000u, 2}});
    // The zap is 5 ms old at the time drawn. Its start plus 450 would wrap past the 64-bit limit,
    // while the difference of the two times is simply 5.
    late.zaps = {{~0ull - 10, Vec3{}}};
    Scene scene;
    late.scene(~0ull - 5, 1, scene);
    EXPECT_NE(find(scene, 0x90000), nullptr);
}

TEST(SentinelShow, ACopiedShowPlaysOnAsTheOriginal) {
    testing::expect_copy_plays_on(Kind::Sentinel, 5, 4, 20000);
}

}  // namespace
}  // namespace kovali_gameplay::show::sentinel
