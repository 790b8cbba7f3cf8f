/*
 * Checks the crate game by taking a State through placing, fall, landing, claim or expiry, and the
 * end after the eighth crate. Many cases start from third_drop, whose times are set by hand, so
 * landing at 7000 and expiry at 28500 are their fixed points. tick advances the state and writes
 * scores, hints and effects into the Stand, while banner and scene can be asked about a given time
 * without another tick. Pawn ids start at 1, so pawns[0] is key 1 in taken.
 */
#include "kovali/gameplay/show/drop_zone.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "kovali/gameplay/show/kit.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::drop_zone {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 150000;

// The third drop, placed at 1000 ms at (40, 0, 0), with pawn 1 holding one drop already.
State third_drop() {
    // Only placing time and expiry are set: landing follows 6000 ms after t0, at 7000, which
    // leaves 21.5 s on the ground until 28500.
    State s = State::make(9);
    s.n = 3;
    s.at = Vec3{40.0f, 0.0f, 0.0f};
    s.t0 = 1000;
    s.expires = 1000 + 27500;
    s.taken[1] = 1;
    return s;
}

void tick_at(State& s, Stand& stand, std::uint64_t t) {
    World w = stand.at(t, 50, kDuration);
    s.tick(w);
}

TEST(DropZonePlacing, FirstTickPlacesTheFirstDropFromTheSites) {
    // Only the site 200 m out lies 110..300 m from the origin within 420 m.
    const std::vector<Vec3> sites = {
        {50.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 200.0f}, {500.0f, 0.0f, 0.0f}};
    State s = State::make(4);
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    // The World is built by hand here because the sites have to be passed in. The drop is timed
    // from the tick that places it, so t0 is 2000 and not 0.
    World w({sites}, 2000, 50, 4, kDuration, stand.pawns, stand.cmds, s.stage());
    s.tick(w);
    EXPECT_EQ(s.n, 1u);
    EXPECT_EQ(s.at, (Vec3{0.0f, 0.0f, 200.0f}));
    EXPECT_EQ(s.t0, 2000u);
    EXPECT_EQ(s.expires, 2000u + 30500u);
    EXPECT_EQ(stand.pawns[0].hint, "");  // placing is all that tick does
    EXPECT_EQ(s.banner(2000), "Crate 1/8 inbound \xc2\xb7 get under the beacon");
}

TEST(DropZoneClaims, NoClaimBeforeTheDropLands) {
    State s = third_drop();
    Stand stand;
    stand.add({40.0f, 0.0f, 0.0f});
    tick_at(s, stand, 6999);
    EXPECT_EQ(s.n, 3u);
    EXPECT_EQ(s.taken[1], 1u);
    EXPECT_EQ(s.banner(6999), "Crate 3/8 inbound \xc2\xb7 get under the beacon");
    EXPECT_EQ(s.banner(7000), "Crate 3/8 is down \xc2\xb7 first touch takes it");
    // Landing is inclusive, so 7000 itself allows a claim. The same tick places the fourth drop
    // and becomes its t0; that drop gets 26000 ms, against 30500 for the first.
    tick_at(s, stand, 7000);
    EXPECT_EQ(s.taken[1], 2u);
    EXPECT_EQ(stand.pawns[0].score, 156);  // 60 + 2 × 48
    EXPECT_EQ(s.n, 4u);
    EXPECT_EQ(s.t0, 7000u);
    EXPECT_EQ(s.expires, 7000u + 26000u);
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::spark);
    EXPECT_EQ(stand.cmds.fx[0].pos, (Vec3{40.0f, 1.5f, 0.0f}));
}

TEST(DropZoneClaims, NearestWithinFiveMetresAndTheEarlierOnTies) {
    struct Case {
        const char* name;
        std::vector<Vec3> pawns;
        std::optional<std::uint32_t> claimer;
    };
    // Distance is measured on the ground and must be below 5 m. In the tie both pawns are 3 m
    // away, at 43 and 37, and the first in the list wins. A first drop gives 60 + 1 × 48 = 108.
    for (const Case& c : {
             Case{"tie", {{43.0f, 0.0f, 0.0f}, {37.0f, 0.0f, 0.0f}}, 1u},
             Case{"nearer second", {{44.0f, 0.0f, 0.0f}, {38.0f, 0.0f, 0.0f}}, 2u},
             Case{"5 m is too far", {{45.0f, 0.0f, 0.0f}}, std::nullopt},
             Case{"height does not count", {{40.0f, 30.0f, 4.9f}}, 1u},
         }) {
        State s = third_drop();
        s.taken.clear();
        Stand stand;
        for (const Vec3& p : c.pawns)
            stand.add(p);
        tick_at(s, stand, 8000);
        if (c.claimer) {
            EXPECT_EQ(s.taken, (std::map<std::uint32_t, std::uint32_t>{{*c.claimer, 1}})) << c.name;
            EXPECT_EQ(stand.pawns[*c.claimer - 1].score, 108) << c.name;
        } else {
            EXPECT_TRUE(s.taken.empty()) << c.name;
        }
    }
}

TEST(DropZoneClaims, ExpiryPlacesTheNextDropInTheSameTick) {
    State s = third_drop();
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    tick_at(s, stand, 28499);
    EXPECT_EQ(s.n, 3u);
    // Expiry is inclusive too: 28499 keeps the third drop and 28500 replaces it, with the new t0
    // taken from this tick.
    tick_at(s, stand, 28500);
    EXPECT_EQ(s.n, 4u);
    EXPECT_EQ(s.t0, 28500u);
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::blast);
    EXPECT_EQ(stand.cmds.fx[0].pos, (Vec3{40.0f, 1.0f, 0.0f}));
    EXPECT_EQ(stand.cmds.fx[0].color, 0xff2d43u);
    // The next drop lies 110 to 300 m from the last one.
    ASSERT_TRUE(s.at);
    const float d = ground_distance(*s.at, {40.0f, 0.0f, 0.0f});
    EXPECT_GE(d, 109.99f);
    EXPECT_LE(d, 300.01f);
}

TEST(DropZoneEnd, TheEighthDropEndsTheGameWithTheLeadersBonus) {
    State s = third_drop();
    s.n = 8;
    s.expires = 1000 + 20000;
    s.taken = {{1, 2}, {2, 1}, {3, 1}};
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f}).score = 156;
    stand.add({40.0f, 0.0f, 1.0f}).score = 108;  // claims the eighth: 2 drops, 156
    stand.add({0.0f, 0.0f, 9.0f}).score = 108;
    tick_at(s, stand, 9000);
    EXPECT_TRUE(s.over);
    EXPECT_FALSE(s.at);
    EXPECT_EQ(stand.pawns[0].score, 216);
    // A claim sets the score for the new count instead of adding to it: 108 becomes 60 + 2 × 48 =
    // 156, and the bonus of 60 makes 216. Pawns 1 and 2 tie on two drops and both get the full
    // bonus.
    EXPECT_EQ(stand.pawns[1].score, 216);
    EXPECT_EQ(stand.pawns[2].score, 108);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stand.pawns[i].out, 1) << i;
        // Pawns 1 and 2 are level on score as well, so their places follow list order.
        EXPECT_EQ(stand.pawns[i].place, i + 1) << i;
    }
    EXPECT_EQ(s.banner(9000), "All crates claimed");
    // Nothing more happens, and nothing is drawn.
    tick_at(s, stand, 9050);
    EXPECT_EQ(s.n, 8u);
    Scene scene;
    s.scene(9050, std::nullopt, scene);
    EXPECT_TRUE(scene.props.empty());
}

TEST(DropZoneEnd, NobodyHoldingADropGetsNoBonus) {
    State s = third_drop();
    s.n = 8;
    // With no drops held the highest count is 0, which would match the pawn as a leader. Its score
    // staying at 40 shows that a count of zero earns nothing, though the pawn is still marked out.
    s.taken.clear();
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f}).score = 40;
    tick_at(s, stand, 28500);  // expired
    EXPECT_TRUE(s.over);
    EXPECT_EQ(stand.pawns[0].score, 40);
    EXPECT_EQ(stand.pawns[0].out, 1);
}

TEST(DropZoneEnd, AllUnclaimedRunsIntoTheTimeout) {
    State s = State::make(2);
    Stand stand;
    stand.add({5000.0f, 0.0f, 5000.0f});
    // The last tick is at 149750, one step short of kDuration, so the game is still open and
    // marking the pawn out is left to timeout.
    for (std::uint64_t t = 0; t < kDuration; t += 250)
        tick_at(s, stand, t);
    // The drops expire at 30.5, 59.5, 88, 116 and 143.5 s: the sixth is still out at the end.
    EXPECT_EQ(s.n, 6u);
    EXPECT_FALSE(s.over);
    EXPECT_EQ(stand.pawns[0].out, 0);
    World end = stand.at(kDuration, 250, kDuration);
    s.timeout(end);
    EXPECT_EQ(stand.pawns[0].out, 1);
    EXPECT_EQ(std::get<Finished>(stand.cmds.events.back()).score, 0);
}

TEST(DropZoneHints, TextGoalAndProgress) {
    State s = third_drop();
    Stand stand;
    stand.add({40.0f, 0.0f, 42.3f});
    tick_at(s, stand, 2000);
    EXPECT_EQ(stand.pawns[0].hint, "Crate 3/8 \xc2\xb7 you hold 1 \xc2\xb7 42 m");
    EXPECT_EQ(stand.pawns[0].goal, s.at);
    // Progress counts the drops this pawn holds, out of eight, not the number of the drop in play.
    EXPECT_EQ(stand.pawns[0].step, 1u);
    EXPECT_EQ(stand.pawns[0].target, 8u);
    EXPECT_EQ(s.hint(2000, stand.pawns[0], {}).goal, s.at);
    // A new State has placed no drop yet, so there is no goal to point at.
    EXPECT_FALSE(State::make(1).hint(0, stand.pawns[0], {}).goal);
}

TEST(DropZoneScene, BeaconDiscFillAndTheRedLastQuarter) {
    State s = third_drop();  // lands at 7000, expires at 28500: a window of 21.5 s
    struct Case {
        std::uint64_t t;
        float fill;
        std::uint32_t colour;
        float crate_y;
        bool trail;
    };
    // While falling, the fill is f = (t - 1000) / 6000 and the height 1.2 + 150 × (1 - f)², so
    // 4000 gives 0.5 and 38.7. After landing the fill is the share of the window left: (28500 -
    // 17750) / 21500 = 0.5. Red needs less than a quarter, so 23125, exactly 0.25, is still amber.
    // Past the expiry the fill stays at 0.
    for (const Case& c : {
             Case{1000, 0.0f, 0xffb02e, 151.2f, true},
             Case{4000, 0.5f, 0xffb02e, 38.7f, true},
             Case{7000, 1.0f, 0xffb02e, 1.2f, false},
             Case{17750, 0.5f, 0xffb02e, 1.2f, false},
             Case{23125, 0.25f, 0xffb02e, 1.2f, false},
             Case{23126, 0.25f, 0xff2d43, 1.2f, false},
             Case{40000, 0.0f, 0xff2d43, 1.2f, false},
         }) {
        Scene scene;
        s.scene(c.t, 5u, scene);
        ASSERT_EQ(scene.props.size(), c.trail ? 4u : 3u) << c.t;
        const Prop& beacon = scene.props[0];
        EXPECT_EQ(beacon.id, 0x10000u);
        EXPECT_EQ(beacon.shape, shape::column);
        EXPECT_EQ(beacon.center, (Vec3{40.0f, 110.0f, 0.0f}));
        EXPECT_EQ(beacon.color, c.colour) << c.t;
        EXPECT_EQ(beacon.alpha, 0.45f);
        const Prop& disc = scene.props[1];
        EXPECT_EQ(disc.shape, shape::disc);
        EXPECT_EQ(disc.center, (Vec3{40.0f, 0.12f, 0.0f}));
        EXPECT_NEAR(disc.fill, c.fill, 1e-4f) << c.t;
        EXPECT_EQ(disc.color, c.colour) << c.t;
        const Prop& crate = scene.props[2];
        EXPECT_EQ(crate.shape, shape::wall);
        EXPECT_FALSE(crate.solid);
        EXPECT_NEAR(crate.center.y, c.crate_y, 1e-3f) << c.t;
        if (c.trail) {
            EXPECT_EQ(scene.props[3].shape, shape::beam);
            EXPECT_NEAR(scene.props[3].to.y, c.crate_y + 28.0f, 1e-3f);
            EXPECT_EQ(scene.props[3].alpha, 0.4f);
        }
    }
}

// A saved placing time near the end of the range: the landing saturates instead of wrapping
// round to a time long past, so the drop is still falling and cannot be claimed.
TEST(DropZoneScene, PlacingTimeNearTheEndOfTheRangeStillFalls) {
    State s = third_drop();
    // Adding the 6000 ms fall without a limit would wrap to 5989, and at 20000 the drop would seem
    // to have landed.
    s.t0 = std::numeric_limits<std::uint64_t>::max() - 10;
    s.expires = std::numeric_limits<std::uint64_t>::max();
    Scene scene;
    s.scene(20000, std::nullopt, scene);
    ASSERT_EQ(scene.props.size(), 4u);
    EXPECT_EQ(scene.props[1].fill, 0.0f);
    EXPECT_EQ(scene.props[0].color, 0xffb02eu);
    EXPECT_EQ(s.banner(20000), "Crate 3/8 inbound \xc2\xb7 get under the beacon");
    Stand stand;
    stand.add({40.0f, 0.0f, 0.0f});
    tick_at(s, stand, 20000);
    EXPECT_EQ(s.taken[1], 1u);
    EXPECT_EQ(s.n, 3u);
}

TEST(DropZoneStage, CityStageAndSpawnRows) {
    const State s = State::make(1);
    EXPECT_EQ(s.stage(), (Stage{620.0f, -1000.0f, false, true, false, false, false}));
    EXPECT_EQ(s.spawn(0), (Vec3{-3.5f * 1.6f, 0.1f, 0.0f}));
    // Eight columns 1.6 m apart are centred on x = 0, with rows 2 m apart: index 9 is column 1 of
    // the second row, at x = -4, z = 2.
    EXPECT_EQ(s.spawn(9), (Vec3{(1.0f - 3.5f) * 1.6f, 0.1f, 2.0f}));
}

}  // namespace
}  // namespace kovali_gameplay::show::drop_zone
