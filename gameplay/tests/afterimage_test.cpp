/*
 * Exercises the trail game from single points up to whole ticks. The first tests cover recording,
 * packing, walls, touching and steering on their own. The later ones fill a State by hand or
 * through start, place pawns in a Stand, take a World from it at a given clock and step, and call
 * tick; results are then read from the state, the pawns and the queued commands. The last tests
 * check banners, drawn props and states restored from extreme text. Stored points count tenths of
 * a metre and steps of 50 ms.
 */
#include "kovali/gameplay/show/afterimage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kovali/gameplay/show/games.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::afterimage {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 80000;
constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kBottom = std::numeric_limits<std::int32_t>::min();

using testing::find;

// A trail of fixed points: (x, z) in metres and time in ms.
Trail trail_of(std::uint8_t slot, std::vector<std::array<float, 3>> points) {
    Trail t{slot, 0, {}, {}};
    // Points go straight into the list without passing through track, so no vertex rule, limit or
    // expiry thins them out.
    for (const auto& [x, z, ms] : points)
        t.p.list.push_back(Point::at({x, z}, static_cast<std::uint64_t>(ms)));
    return t;
}

TEST(AfterimageDelta, PacksRunningDifferencesThatWrap) {
    const std::vector<Point> points = {{12, -30, 400}, {15, -30, 410}, {15, -22, 420}};
    // The first triple is the point itself and the later ones are differences from the point
    // before: 15 - 12 = 3, -30 - (-30) = 0 and 410 - 400 = 10.
    const std::vector<std::int32_t> packed = {12, -30, 400, 3, 0, 10, 0, 8, 10};
    EXPECT_EQ(delta::serialize(points), packed);
    EXPECT_EQ(delta::deserialize(packed), points);

    // The seventh integer does not complete a triple and is dropped; two integers alone give no
    // point.
    const std::vector<std::int32_t> seven = {12, -30, 400, 3, 0, 10, 99};
    EXPECT_EQ(delta::deserialize(seven), (std::vector<Point>{{12, -30, 400}, {15, -30, 410}}));
    EXPECT_TRUE(delta::deserialize(std::vector<std::int32_t>{1, 2}).empty());

    // Differences wrap modulo 2^32: kBottom - kTop is -(2^32 - 1), which wraps to 1, and 0 -
    // kBottom is 2^31, which wraps to kBottom. Adding them back with the same wrapping restores
    // the points exactly.
    const std::vector<Point> extremes = {{kTop, kBottom, 0}, {kBottom, kTop, -1}, {0, 0, kTop}};
    const auto wrapped = delta::serialize(extremes);
    EXPECT_EQ(wrapped, (std::vector<std::int32_t>{kTop, kBottom, 0, 1, -1, -1, kBottom, kBottom + 1,
                                                  kBottom}));
    EXPECT_EQ(delta::deserialize(wrapped), extremes);
}

TEST(AfterimageDelta, TrailsSaveTheirPointsPacked) {
    // Keys are sorted and there are no spaces, just as dump writes them, so the saved state can be
    // compared with this text byte for byte.
    const std::string text =
        R"({"duration":80000,"phantoms":[],"seed":3,"trails":{"2":{"base":5,"p":[12,-30,400,)"
        R"(3,0,10,0,8,10],"slot":1}},"weak":[]})";
    const auto restored = show::games::registry().restore(Kind::Afterimage, std::string_view(text));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->save().dump(), text);
    const State* s = show::state_of<State>(*restored);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->trails.at(2).p.list.size(), 3u);
    // The running sums give 12 + 3 + 0 = 15, -30 + 0 + 8 = -22 and 400 + 10 + 10 = 420.
    EXPECT_EQ(s->trails.at(2).p.list[2], (Point{15, -22, 420}));
    // Decimetres round halves away from zero and saturate.
    EXPECT_EQ(Point::at({1.25f, -1.25f}, 149), (Point{13, -13, 2}));
    EXPECT_EQ(Point::at({3e9f, -3e9f}, 0), (Point{kTop, kBottom, 0}));
}

TEST(AfterimageTrack, FirstCallStraightRunsBendsAndTheLimit) {
    Trail t{0, 0, {}, {}};
    t.track({1.0f, 2.0f}, 0, 6000, 40);
    // The two equal points are a fixed vertex and the head that later calls move. A trail
    // therefore has a segment from its first call, though one of no length.
    ASSERT_EQ(t.p.list.size(), 2u);
    EXPECT_EQ(t.p.list[0], t.p.list[1]);
    const auto first = t.parts(0, 50, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->a, (Spot{1.0f, 2.0f}));
    EXPECT_EQ(first->b, (Spot{1.0f, 2.0f}));

    // A straight run at 10 m/s: the head moves, a vertex is fixed every 1000 ms.
    Trail run{0, 0, {}, {}};
    for (std::uint64_t now = 0; now <= 1000; now += 50)
        run.track({static_cast<float>(now) / 100.0f, 0.0f}, now, 6000, 40);
    ASSERT_EQ(run.p.list.size(), 3u);
    // The call at 1000 ms fixes the head where it last stood, 9.5 m at 950 ms (step 19), and
    // appends a new head at 10 m.
    EXPECT_EQ(run.p.list[1], (Point{95, 0, 19}));
    EXPECT_EQ(run.p.list[2], (Point{100, 0, 20}));
    EXPECT_TRUE(run.dropped.empty());
    // dropped is empty just after a vertex is fixed; the next straight step moves the head instead
    // and adds one entry.
    run.track({10.5f, 0.0f}, 1050, 6000, 40);
    EXPECT_EQ(run.dropped.size(), 1u);

    // A bend fixes a vertex at once, but never within 150 ms of the last one.
    struct Case {
        std::uint64_t turn;
        std::size_t points;
    };
    // The last vertex is the one at 0 ms. A turn at 100 ms only moves the head, while one at
    // exactly 150 ms adds a point, so the bound is inclusive.
    for (const Case& c : {Case{100, 2}, Case{150, 3}}) {
        Trail bend{0, 0, {}, {}};
        bend.track({0.0f, 0.0f}, 0, 6000, 40);
        bend.track({0.5f, 0.0f}, 50, 6000, 40);
        bend.track({0.5f, 1.0f}, c.turn, 6000, 40);
        EXPECT_EQ(bend.p.list.size(), c.points) << c.turn;
    }

    // With a limit of 16 a 17th point pushes the oldest out, expired or not: 18 points were
    // recorded (the first call records two).
    Trail full{0, 0, {}, {}};
    // The lifetime of 1000000 ms rules out expiry, which leaves the limit as the one thing that
    // can remove points.
    for (std::uint64_t k = 0; k <= 16; ++k)
        full.track({static_cast<float>(k), 0.0f}, 1000 * k, 1000000, 16);
    EXPECT_EQ(full.p.list.size(), 16u);
    // base counts the points that have left the front, here 18 - 16 = 2, so base plus an index
    // numbers a point in the same way for as long as it lives.
    EXPECT_EQ(full.base, 2u);
    EXPECT_EQ(full.p.list.front(), (Point{10, 0, 20}));

    // Expired segments go from the front, down to two points.
    Trail old{0, 0, {}, {}};
    for (std::uint64_t k = 0; k <= 4; ++k)
        old.track({static_cast<float>(k), 0.0f}, 1000 * k, 6000, 40);
    // The loop leaves six points and this call adds a seventh. Two remain although the older of
    // them has long expired, so the trail still has a segment, and base becomes 5.
    old.track({5.0f, 0.0f}, 100000, 6000, 40);
    EXPECT_EQ(old.p.list.size(), 2u);
    EXPECT_EQ(old.base, 5u);
}

TEST(AfterimageWalls, OnesOwnNewestSixMetresAreNoWall) {
    std::map<std::uint32_t, Trail> trails;
    trails[1] = trail_of(0, {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 1000.0f}});
    trails[2] = trail_of(1, {{0.0f, 5.0f, 0.0f}, {4.0f, 5.0f, 1000.0f}});
    // Pawn 3 has no trail here, so nothing is held back and both trails come whole, in key order.
    const auto others = State::walls(trails, kDuration, 1000, 3);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].key, 1u);
    EXPECT_EQ(others[0].b, (Spot{10.0f, 0.0f}));

    const auto own = State::walls(trails, kDuration, 1000, 1);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].key, 1u);
    EXPECT_EQ(own[0].a, (Spot{0.0f, 0.0f}));
    // Pawn 1's trail is 10 m long, so without its newest 6 m the wall ends at x = 4.
    EXPECT_FLOAT_EQ(own[0].b.x, 4.0f);
    // A trail shorter than 6 m has no walls for its owner.
    const auto short_own = State::walls(trails, kDuration, 1000, 2);
    ASSERT_EQ(short_own.size(), 1u);
    EXPECT_EQ(short_own[0].key, 1u);
    // At clock 0 nothing is visible.
    EXPECT_TRUE(State::walls(trails, kDuration, 0, 3).empty());
}

TEST(AfterimageWalls, TouchedReportsTheFirstWallInListOrder) {
    const Wall a{{5.0f, -3.0f}, 1, {5.0f, 3.0f}};
    const Wall b{{6.0f, -3.0f}, 2, {6.0f, 3.0f}};
    const std::vector<Wall> ab = {a, b};
    const std::vector<Wall> ba = {b, a};
    EXPECT_EQ(State::touched(ab, {0.0f, 0.0f}, {10.0f, 0.0f}), 1u);
    // The path crosses both walls. With b first in the list the answer is 2, although a is nearer
    // to the start, so callers must not take the result for the nearest wall.
    EXPECT_EQ(State::touched(ba, {0.0f, 0.0f}, {10.0f, 0.0f}), 2u);
    EXPECT_EQ(State::touched(ab, {0.0f, 0.0f}, {4.0f, 0.0f}), std::nullopt);
    // Standing still only tests proximity.
    EXPECT_EQ(State::touched(ab, {4.6f, 0.0f}, {4.6f, 0.0f}), 1u);
    EXPECT_EQ(State::touched(ab, {4.5f, 0.0f}, {4.5f, 0.0f}), std::nullopt);
}

TEST(AfterimageWalls, SteerTurnsAwayFromAWallAhead) {
    const std::vector<Wall> none;
    const auto [straight, room] = State::steer(none, {0.0f, 0.0f}, 0.0f, std::nullopt, 0);
    EXPECT_EQ(straight, 0.0f);
    EXPECT_FLOAT_EQ(room, 16.0f);
    // Heading 0 points towards +x, so this wall stands 3 m ahead. It is 40 m long, so a turn has
    // to gain room by slanting along it.
    const std::vector<Wall> ahead = {{{3.0f, -20.0f}, 1, {3.0f, 20.0f}}};
    const auto [turned, clear] = State::steer(ahead, {0.0f, 0.0f}, 0.0f, std::nullopt, 0);
    EXPECT_NE(turned, 0.0f);
    EXPECT_GT(clear, 3.0f);
}

TEST(AfterimageShow, ASoloShowGetsThreePhantomsAndTwoLateOnes) {
    State s = State::make(9);
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    World w = stand.at(0, 0, kDuration);
    s.start(w);
    EXPECT_TRUE(s.solo);
    EXPECT_EQ(s.limit, 40u);
    ASSERT_EQ(s.phantoms.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.phantoms[i].back, 1500u + 400u * i);
        EXPECT_FALSE(s.phantoms[i].on);
        const float r =
            std::sqrt(s.phantoms[i].x * s.phantoms[i].x + s.phantoms[i].z * s.phantoms[i].z);
        EXPECT_NEAR(r, 22.0f, 0.001f);
    }
    EXPECT_EQ(s.trails.size(), 1u);
    // The ticks fall just before, on and just after 30 s and 55 s. Ending with five phantoms shows
    // that each moment adds one and that neighbouring ticks do not add it again.
    for (std::uint64_t now : {29950u, 30000u, 30050u, 54950u, 55000u, 55050u}) {
        stand.pawns[0].pos = {0.0f, 0.0f, 0.0f};
        World t = stand.at(now, 50, kDuration);
        s.tick(t);
    }
    EXPECT_EQ(s.phantoms.size(), 5u);

    State many = State::make(9);
    Stand four;
    for (int i = 0; i < 4; ++i)
        four.add({static_cast<float>(i), 0.0f, 0.0f});
    World w4 = four.at(0, 0, kDuration);
    many.start(w4);
    EXPECT_TRUE(many.phantoms.empty());
    EXPECT_FALSE(many.solo);
    EXPECT_EQ(many.limit, 40u);
}

TEST(AfterimageShow, APhantomCrashingAtTheBoundaryStillCutsTheTrailItTouched) {
    State s = State::make(4);
    // start is not called in this test, so the limit, trails and phantom are all set by hand.
    s.limit = 24;
    // Pawn 1's trail runs across the phantom's path just inside the boundary.
    s.trails[1] =
        trail_of(0, {{29.4f, -5.0f, 9000.0f}, {29.4f, 5.0f, 9500.0f}, {10.0f, 5.0f, 9950.0f}});
    // Phantoms move at 10 m/s, so the 50 ms step takes this one from x 28.9 to 29.4: over the
    // boundary at 29 and onto pawn 1's trail in the same tick. The cut has to be credited before
    // the crash ends the phantom's move.
    s.phantoms.push_back(Phantom{28.9f, 0.0f, 0.0f, 9950, true, 0});
    s.trails[kPhantomKey] = trail_of(16, {{20.0f, 0.0f, 9000.0f}, {28.9f, 0.0f, 9950.0f}});
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    World w = stand.at(10000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.cuts.at(1), 1u);
    EXPECT_EQ(s.trails.count(kPhantomKey), 0u);
    EXPECT_FALSE(s.phantoms[0].on);
    EXPECT_EQ(s.phantoms[0].back, 10000u + 5000u);
    ASSERT_FALSE(stand.cmds.fx.empty());
    EXPECT_EQ(stand.cmds.fx.front().kind, FxKind::blast);
    EXPECT_EQ(stand.pawns[0].score, 60 + 42 + 25);

    s.cuts[1] = 30;
    World later = stand.at(10050, 50, kDuration);
    s.tick(later);
    // The score stops at 470 here, below the 500 to which World itself clamps.
    EXPECT_EQ(stand.pawns[0].score, 470);
}

TEST(AfterimageShow, CrossingAnOlderPartOfOnesOwnTrailIsFatalAloftIsNot) {
    struct Case {
        float y;
        std::string_view reason;
    };
    for (const Case& c : {Case{0.0f, "TRAIL"}, Case{1.5f, ""}}) {
        State s = State::make(4);
        s.limit = 24;
        // An old straight stretch along z = 0 from x -10 to 0, then away up to z 8.
        s.trails[1] =
            trail_of(0, {{-10.0f, 0.0f, 8000.0f}, {0.0f, 0.0f, 9000.0f}, {0.0f, 8.0f, 9900.0f}});
        // The pawn was last seen at z = 1 and now stands at z = -1, so its path crosses the old
        // stretch at x = -5, well outside the newest 6 m that do not count against it.
        s.last[1] = {-5.0f, 1.0f};
        Stand stand;
        stand.add({-5.0f, c.y, -1.0f}, {0.0f, 0.0f, -5.0f});
        World w = stand.at(10000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.eliminated(1), c.reason) << c.y;
        // Running into one's own trail earns no cut.
        EXPECT_EQ(s.cuts.count(1), 0u);
    }
}

TEST(AfterimageTexts, BannerAroundTheClosingBoundary) {
    State s = State::make(1);
    s.trails[1] = Trail{};
    s.trails[2] = Trail{};
    // This trail belongs to a phantom, and the banner still says 2 running.
    s.trails[kPhantomKey] = Trail{};
    struct Case {
        std::uint64_t t;
        std::string text;
    };
    for (const Case& c :
         {Case{19999, "Touch no wall \xc2\xb7 2 running \xc2\xb7 walls last 7 s"},
          Case{20000, "Boundary closing \xc2\xb7 2 running \xc2\xb7 walls last 7 s"},
          Case{69999, "Boundary closing \xc2\xb7 2 running \xc2\xb7 walls last 12 s"},
          Case{70000, "Touch no wall \xc2\xb7 2 running \xc2\xb7 walls last 12 s"},
          Case{0, "Touch no wall \xc2\xb7 2 running \xc2\xb7 walls last 6 s"}}) {
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
    }
    EXPECT_FLOAT_EQ(boundary(20000), 29.0f);
    // The boundary closes evenly from 29 m to 17 m between 20 s and 70 s, so halfway it is at (29
    // + 17) / 2 = 23.
    EXPECT_FLOAT_EQ(boundary(45000), 23.0f);
    EXPECT_FLOAT_EQ(boundary(70000), 17.0f);
}

TEST(AfterimageScene, WallsPhantomsAndMarkers) {
    State s = State::make(1);
    s.trails[1] = trail_of(3, {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 1000.0f}});
    s.phantoms.push_back(Phantom{0.0f, 0.0f, 0.0f, 1000, true, 0});
    s.phantoms.push_back(Phantom{5.0f, 5.0f, 0.0f, 0, false, 3000});
    s.weak.push_back(1);

    // A clock behind the newer point still gives the young-wall glow.
    Scene behind;
    s.scene(900, std::nullopt, behind);
    // A segment's id is a base plus 65536 for each slot plus the segment's number, which is 0
    // here; the trail is in slot 3.
    const std::uint32_t segment = 655360 + 3 * 65536;
    const Prop* wall = find(behind, segment);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->shape, shape::bar);
    // At 900 of 1000 ms the wall has reached 9 of its 10 m, and half of that is 4.5.
    EXPECT_FLOAT_EQ(wall->half.z, 4.5f);
    EXPECT_FLOAT_EQ(wall->yaw, std::atan2(9.0f, 0.0f));
    EXPECT_EQ(wall->emissive, 3.0f);
    EXPECT_EQ(wall->alpha, 0.3f);
    EXPECT_EQ(wall->color, 0x35f2a0u);  // slot 3 of the palette
    Scene mine;
    s.scene(900, 1u, mine);
    EXPECT_EQ(find(mine, segment)->color, 0x19d3ffu);

    // Phantoms are drawn at most 500 ms ahead of their last update.
    Scene ahead;
    s.scene(1200, std::nullopt, ahead);
    EXPECT_FLOAT_EQ(find(ahead, 131072)->center.x, 2.0f);
    Scene far;
    s.scene(9000, std::nullopt, far);
    // 8 s after the last update the phantom would be 80 m away; the limit holds it at 10 m/s × 0.5
    // s = 5 m.
    EXPECT_FLOAT_EQ(find(far, 131072)->center.x, 5.0f);

    // The waiting phantom shows its entry column over its last 1.5 s.
    EXPECT_EQ(find(behind, 196608 + 1), nullptr);
    Scene entry;
    s.scene(2250, std::nullopt, entry);
    const Prop* column = find(entry, 196608 + 1);
    ASSERT_NE(column, nullptr);
    // The phantom is due at 3000, so at 2250 half of the 1500 ms has passed. At 900 it was still
    // 2100 ms away and had no column.
    EXPECT_FLOAT_EQ(column->alpha, 0.2f + 0.4f * 0.5f);
    EXPECT_FLOAT_EQ(find(entry, 262144 + 1)->fill, 0.5f);

    // Weak markers blink every 200 ms, anchored to their pawn.
    const Prop* marker = find(behind, 327680 + 3);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->anchor, 1u);
    Scene blink;
    s.scene(1000, std::nullopt, blink);
    EXPECT_EQ(find(blink, 327680 + 3), nullptr);  // an odd blink phase

    // The boundary square.
    const Prop* north = find(blink, 65536);
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(north->center, (Vec3{0.0f, 0.75f, -29.0f}));
}

TEST(AfterimageState, HostileTrailsDrawWithoutFault) {
    // A "p" of 3n + 2 integers reads as n points; extreme values and clocks draw safely.
    const std::string text =
        R"({"duration":0,"phantoms":[{"x":1e30,"z":-1e30,"a":3.0,"t":18446744073709551615,)"
        R"("on":true,"back":0}],"seed":3,"trails":{"1000000":{"base":4294967295,"p":[2147483647,)"
        R"(-2147483648,2147483647,-1,-1,-1,5,5],"slot":255},"7":{"base":0,"p":[1,2],"slot":9}},)"
        R"("weak":[7,7,99]})";
    const auto restored = show::games::registry().restore(Kind::Afterimage, std::string_view(text));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(show::state_of<State>(*restored)->trails.at(kPhantomKey).p.list.size(), 2u);
    // The middle clock is 2147483647 × 50 ms, the time of the trail's first stored point, which is
    // the largest a point can hold.
    for (std::uint64_t t : {std::uint64_t{0}, std::uint64_t{107374182350}, ~std::uint64_t{0}}) {
        Scene scene;
        restored->d_scene(t, 7u, scene);
        (void)restored->d_banner(t);
    }
    // The list form of a state is accepted as well, but a pawn key with a leading zero is refused.
    EXPECT_EQ(show::games::registry().restore(
                  Kind::Afterimage,
                  std::string_view(R"([3,80000,{"01":{"base":0,"p":[],"slot":0}},[],[]])")),
              nullptr);
    // 2147483648 is one more than a 32-bit signed integer can hold, so the whole state is refused
    // instead of the value being wrapped.
    EXPECT_EQ(
        show::games::registry().restore(
            Kind::Afterimage,
            std::string_view(R"([3,80000,{"1":{"base":0,"p":[2147483648],"slot":0}},[],[]])")),
        nullptr);
    EXPECT_NE(show::games::registry().restore(
                  Kind::Afterimage,
                  std::string_view(R"([3,80000,{"1":[0,0,[]]},[[1.0,2.0,3.0,4,true,5]],[]])")),
              nullptr);
}

}  // namespace
}  // namespace kovali_gameplay::show::afterimage
