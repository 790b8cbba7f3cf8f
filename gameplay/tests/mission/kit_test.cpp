// The mission kit: the aim pick, the hack step, link drawing, the segment test, the finishing
// score and the room builders.
#include "kovali/gameplay/mission/kit.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kovali_gameplay::mission::kit {
namespace {

// The eye is at the origin, so a target's coordinates are also its offset from the eye.
constexpr Vec3 kEye{0.0f, 0.0f, 0.0f};
constexpr Vec3 kAhead{0.0f, 0.0f, 1.0f};

// A pick must pass the distance limits, the cone and the limit on the lateral miss; the least miss
// wins among those left.
TEST(MissionKitPick, Table) {
    struct Case {
        std::string_view name;
        Vec3 direction;
        std::vector<Target> targets;
        std::optional<std::uint32_t> picked;
    };
    // A target is id, position, range and hold. Both distance limits are inclusive: 0.5 m and the
    // range itself still count. The 40 degree target misses by 0.643 m, well under its limit of
    // 1.26 m, so the cone alone rejects it; doubling the aim raises the dot product from 0.766 to
    // 1.532. The miss_limit target is 2.0 m off with 1.8 m allowed.
    const std::vector<Case> cases{
        {"too_close", kAhead, {{1, {0.0f, 0.0f, 0.49f}, 10.0f, 0}}, std::nullopt},
        {"just_far_enough", kAhead, {{1, {0.0f, 0.0f, 0.5f}, 10.0f, 0}}, 1u},
        {"exactly_at_range", kAhead, {{1, {0.0f, 0.0f, 10.0f}, 10.0f, 0}}, 1u},
        {"beyond_range", kAhead, {{1, {0.0f, 0.0f, 10.01f}, 10.0f, 0}}, std::nullopt},
        {"behind", kAhead, {{1, {0.0f, 0.0f, -5.0f}, 10.0f, 0}}, std::nullopt},
        {"equal_miss_first_wins",
         kAhead,
         {{1, {1.0f, 0.0f, 8.0f}, 20.0f, 0}, {2, {-1.0f, 0.0f, 8.0f}, 20.0f, 0}},
         1u},
        {"least_miss_wins",
         kAhead,
         {{1, {1.0f, 0.0f, 8.0f}, 20.0f, 0}, {2, {0.5f, 0.0f, 8.0f}, 20.0f, 0}},
         2u},
        // 40 degrees off the aim: outside the cone of a unit aim...
        {"off_cone_unit", kAhead, {{1, {0.643f, 0.0f, 0.766f}, 10.0f, 0}}, std::nullopt},
        // ...inside it for an aim of length 2, which the pick does not normalise.
        {"off_cone_long_aim", {0.0f, 0.0f, 2.0f}, {{1, {0.643f, 0.0f, 0.766f}, 10.0f, 0}}, 1u},
        // Lateral miss 1.2 + 0.06 d is the limit (d = 10: 1.8 m), the cone allows more.
        {"miss_limit", kAhead, {{1, {2.0f, 0.0f, 9.8f}, 20.0f, 0}}, std::nullopt},
        {"nothing", kAhead, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = pick(kEye, c.direction, c.targets);
        // Compares ids, with nothing picked as an empty optional, so that a failure prints the id
        // instead of a whole target.
        EXPECT_EQ(t ? std::optional<std::uint32_t>(t->id) : std::nullopt, c.picked) << c.name;
    }
}

Hacker hacker(std::uint32_t id, Vec3 aim = kAhead) {
    return Hacker{id, kEye, aim};
}

TEST(MissionKitHack, Table) {
    // The three lie along z, x and y, 90 degrees apart, so an aim along one axis can pick no
    // other. The last has a hold of 0.
    const std::vector<Target> targets{{3, {0.0f, 0.0f, 5.0f}, 10.0f, 300},
                                      {4, {5.0f, 0.0f, 0.0f}, 10.0f, 300},
                                      {5, {0.0f, 5.0f, 0.0f}, 10.0f, 0}};
    // `before` and `after` are the links around one step of 100 ms, and `done` is what that step
    // reports as completed.
    struct Case {
        std::string_view name;
        std::vector<Link> before;
        std::vector<Hacker> hackers;
        std::vector<Link> after;
        std::vector<Hack> done;
    };
    const Vec3 t3{0.0f, 0.0f, 5.0f};
    const Vec3 t4{5.0f, 0.0f, 0.0f};
    // A link is hacker, target, milliseconds held, eye and target position. 200 + 100 reaches the
    // hold of 300, so the link goes and the hack is reported. Switching to target 4 starts at 100,
    // not 300: time is not carried over. In the last case hacker 2 gets to 350 and completes while
    // hacker 1 begins on the same target, so progress belongs to a hacker and is not shared.
    const std::vector<Case> cases{
        {"first_tick", {}, {hacker(1)}, {{1, 3, 100, kEye, t3}}, {}},
        {"holds_on", {{1, 3, 100, kEye, t3}}, {hacker(1)}, {{1, 3, 200, kEye, t3}}, {}},
        {"completes_at_hold", {{1, 3, 200, kEye, t3}}, {hacker(1)}, {}, {{1, 3}}},
        {"switch_restarts",
         {{1, 3, 200, kEye, t3}},
         {hacker(1, {1.0f, 0.0f, 0.0f})},
         {{1, 4, 100, kEye, t4}},
         {}},
        {"aim_away_loses_link", {{1, 3, 200, kEye, t3}}, {hacker(1, {-1.0f, 0.0f, 0.0f})}, {}, {}},
        {"absent_hacker_dropped",
         {{2, 3, 200, kEye, t3}, {1, 3, 100, kEye, t3}},
         {hacker(1)},
         {{1, 3, 200, kEye, t3}},
         {}},
        {"hold_zero_completes_at_once", {}, {hacker(1, {0.0f, 1.0f, 0.0f})}, {}, {{1, 5}}},
        {"two_hackers_in_order",
         {{2, 3, 250, kEye, t3}},
         {hacker(2), hacker(1)},
         {{1, 3, 100, kEye, t3}},
         {{2, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<Link> links = c.before;
        // Must run before the next check, because the step rewrites the links in place.
        EXPECT_EQ(hack_among(links, c.hackers, 100, targets), c.done) << c.name;
        EXPECT_EQ(links, c.after) << c.name;
    }
}

TEST(MissionKitHack, HoldSaturatesAndWorldTick) {
    // Five below the largest 32-bit value, with a step of the largest 64-bit one. Wrapping would
    // leave the time below the hold of ~0u and nothing would complete; stopping at the maximum
    // reaches the hold exactly.
    std::vector<Link> links{{1, 3, std::numeric_limits<std::uint32_t>::max() - 5, kEye, {}}};
    const std::vector<Target> never{{3, {0.0f, 0.0f, 5.0f}, 10.0f, ~0u}};
    EXPECT_EQ(hack_among(links, std::vector<Hacker>{hacker(1)}, ~std::uint64_t{0}, never),
              (std::vector<Hack>{{1, 3}}));

    // Through the world: only pawns in play with the hack flag and a long enough aim hack.
    std::vector<Pawn> pawns(3);
    // The three pawns start out alike and able to hack; the next lines then rule out the second by
    // its short aim and the third by being out.
    for (std::uint32_t i = 0; i < 3; ++i) {
        pawns[i].id = i + 1;
        pawns[i].act.hack = true;
        pawns[i].act.aim = kAhead;
    }
    pawns[1].act.aim = {0.0f, 0.0f, 0.7f};  // squared length 0.49
    pawns[2].out = 1;
    Cmds cmds;
    // The 50 is the tick's length in milliseconds, which is what a link gains per call.
    const World w({}, 1000, 50, 1, 9000, pawns, cmds, Stage{});
    std::vector<Link> held;
    // Nodes come as id and position; the range of 10 m and the hold of 100 ms are passed once for
    // the whole list.
    const std::vector<std::pair<std::uint32_t, Vec3>> nodes{{8, {0.0f, 1.2f, 6.0f}}};
    EXPECT_TRUE(hack(w, held, nodes, 10.0f, 100).empty());
    ASSERT_EQ(held.size(), 1u);
    // The link starts 1.2 m above the pawn's position, level with this node, so the flat aim hits
    // it dead centre.
    EXPECT_EQ(held[0], (Link{1, 8, 50, {0.0f, 1.2f, 0.0f}, {0.0f, 1.2f, 6.0f}}));
    // The second tick brings the link from 50 to 100 ms, which meets the hold.
    EXPECT_EQ(hack(w, held, nodes, 10.0f, 100), (std::vector<Hack>{{1, 8}}));
    EXPECT_TRUE(held.empty());
}

TEST(MissionKitDrawLinks, FirstEightWithProgress) {
    std::vector<Link> links;
    for (std::uint32_t i = 0; i < 9; ++i)
        links.push_back({i, 1, i * 100, {0.0f, 1.0f, 0.0f}, {static_cast<float>(i), 2.0f, 3.0f}});
    Scene scene;
    draw_links(scene, 0x30000, links, 400);
    // Eight links with two props each, the beam at an even index and its orb right after it; the
    // ninth link is left out.
    ASSERT_EQ(scene.props.size(), 16u);
    const Prop& beam = scene.props[2];  // link 1: x = 0.25
    EXPECT_EQ(beam.id, 0x30002u);
    EXPECT_EQ(beam.shape, shape::beam);
    EXPECT_EQ(beam.center, (Vec3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(beam.to, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(beam.half, (Vec3{0.035f, 0.035f, 0.035f}));
    EXPECT_EQ(beam.color, 0x35f2a0u);
    EXPECT_EQ(beam.emissive, 2.2f);
    // Progress 0.25 fits 0.5 + 0.4 * 0.25, and the same rule gives the 0.9 of a complete link
    // further down.
    EXPECT_FLOAT_EQ(beam.alpha, 0.6f);
    const Prop& orb = scene.props[3];
    EXPECT_EQ(orb.id, 0x30003u);
    EXPECT_EQ(orb.shape, shape::orb);
    EXPECT_EQ(orb.center, beam.to);
    // 0.2 + 0.45 * 0.25: the orb grows with progress, up to 0.65 when complete.
    EXPECT_FLOAT_EQ(orb.half.x, 0.3125f);
    EXPECT_EQ(orb.alpha, 0.6f);
    EXPECT_EQ(orb.emissive, 2.5f);
    // 700 of 400 ms would be 1.75; without the cap the orb would go on growing.
    EXPECT_FLOAT_EQ(scene.props[15].half.x, 0.65f);  // link 7 is past the hold: x = 1

    Scene instant;
    // With a hold of 0 the progress cannot be a plain division, as 0 / 0 has no usable value; it
    // counts as complete.
    draw_links(instant, 0, links, 0);
    ASSERT_EQ(instant.props.size(), 16u);
    EXPECT_FLOAT_EQ(instant.props[0].alpha, 0.9f);  // even a link with 0 ms is complete
    EXPECT_FLOAT_EQ(instant.props[1].half.x, 0.65f);
}

// The test works on the floor plan: the heights of the two ends differ in some cases and play no
// part.
TEST(MissionKitCrossesBox, Table) {
    struct Case {
        std::string_view name;
        Vec3 a;
        Vec3 b;
        bool crosses;
    };
    // The rectangle x in [-2, 2], z in [9, 11].
    for (const Case& c : {
             Case{"inside", {-1.0f, 0.0f, 9.5f}, {1.0f, 5.0f, 10.5f}, true},
             Case{"through", {-5.0f, 0.0f, 10.0f}, {5.0f, 0.0f, 10.0f}, true},
             Case{"diagonal_through", {-3.0f, 0.0f, 8.0f}, {3.0f, 0.0f, 12.0f}, true},
             Case{"short_of_it", {-5.0f, 0.0f, 10.0f}, {-2.5f, 0.0f, 10.0f}, false},
             Case{"beside", {3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 20.0f}, false},
             Case{"along_x_edge", {2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 20.0f}, true},
             Case{"diagonal_past_corner", {1.0f, 0.0f, 5.0f}, {6.0f, 0.0f, 10.0f}, false},
             Case{"point_inside", {0.5f, 3.0f, 10.5f}, {0.5f, -1.0f, 10.5f}, true},
             Case{"point_outside_z", {0.5f, 0.0f, 11.5f}, {0.5f, 0.0f, 11.5f}, false},
             Case{"point_outside_x", {2.5f, 0.0f, 10.0f}, {2.5f, 0.0f, 10.0f}, false},
         }) {
        EXPECT_EQ(crosses_box(c.a, c.b, 0.0f, 10.0f, 2.0f, 1.0f), c.crosses) << c.name;
    }
}

// The score is 250 plus up to 250 for the share of time left, less the penalty, kept between 100
// and 500.
TEST(MissionKitFinishScore, Table) {
    struct Case {
        std::uint64_t left;
        std::uint64_t duration;
        std::int64_t penalty;
        std::int64_t score;
    };
    constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
    // 90000 of 120000 gives 250 + 187.5, cut down to 437. Half the time less 1000 stops at 100,
    // and a negative penalty cannot lift the score above 500. The extreme penalties and the
    // largest time left would overflow in plain 64-bit arithmetic, so they have to be limited
    // before they are combined.
    for (const Case& c : {
             Case{150000, 150000, 0, 500},
             Case{75000, 150000, 0, 375},
             Case{90000, 120000, 0, 437},
             Case{0, 150000, 0, 250},
             Case{0, 0, 0, 250},  // a duration of 0 counts as 1 ms
             Case{5, 0, 0, 500},
             Case{75000, 150000, 1000, 100},
             Case{75000, 150000, 50, 325},
             Case{75000, 150000, -1000, 500},
             Case{75000, 150000, kMax64, 100},
             Case{75000, 150000, kMin64, 500},
             Case{~std::uint64_t{0}, 1, 0, 500},
         }) {
        EXPECT_EQ(finish_score(c.left, c.duration, c.penalty), c.score)
            << c.left << "/" << c.duration << " less " << c.penalty;
    }
}

// Builds one of each room part in a single scene, with uneven numbers so that swapped arguments
// show up in the centres or half sizes.
TEST(MissionKitRoom, Builders) {
    Scene s;
    block(s, 1, {2.0f, 3.0f, 4.0f}, 1.0f, 2.0f, 3.0f);
    floor(s, 2, {0.0f, 1.0f, 0.0f}, 5.0f, 6.0f, 0x112233);
    strip(s, 3, {0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, 0x445566);
    // Centre (1, 2), half sizes 8 and 6, base 0.5, height 4. It takes four ids in a row, 10 to 13,
    // for the sides at z = -4 and 8 and at x = -7 and 9, so a caller must keep those free.
    walls(s, 10, 1.0f, 2.0f, 8.0f, 6.0f, 0.5f, 4.0f);
    // The ends are given in reverse, from 6 to 2; the half length must still come out as +2 around
    // x = 4.
    wall_x(s, 20, 6.0f, 2.0f, -3.0f, 1.0f, 2.0f);
    wall_z(s, 21, 1.0f, 5.0f, 7.0f, 0.0f, 3.0f);
    ceiling(s, 22, 0.0f, 0.0f, 9.0f, 9.0f, 5.0f);
    // Has to stop the test on a wrong count, since the loop below uses the scene's size to index
    // the expected table.
    ASSERT_EQ(s.props.size(), 10u);

    struct Expect {
        std::uint32_t id;
        std::uint8_t shape;
        Vec3 center;
        Vec3 half;
        std::uint32_t color;
        bool solid;
    };
    // Heights are turned into centres: the floor's top is at 1.0, so its centre is 0.3 lower,
    // while the ceiling's underside is at 5.0 and its centre 0.3 higher. The strip is the one part
    // that is not solid.
    const Expect expected[] = {
        {1, shape::wall, {2.0f, 1.5f, 4.0f}, {1.0f, 1.5f, 2.0f}, 0x2a3442, true},
        {2, shape::box, {0.0f, 0.7f, 0.0f}, {5.0f, 0.3f, 6.0f}, 0x112233, true},
        {3, shape::beam, {0.0f, 0.0f, 0.0f}, {0.06f, 0.06f, 0.06f}, 0x445566, false},
        {10, shape::wall, {1.0f, 2.5f, -4.0f}, {8.0f, 2.0f, 0.4f}, 0x2a3442, true},
        {11, shape::wall, {1.0f, 2.5f, 8.0f}, {8.0f, 2.0f, 0.4f}, 0x2a3442, true},
        {12, shape::wall, {-7.0f, 2.5f, 2.0f}, {0.4f, 2.0f, 6.0f}, 0x2a3442, true},
        {13, shape::wall, {9.0f, 2.5f, 2.0f}, {0.4f, 2.0f, 6.0f}, 0x2a3442, true},
        {20, shape::wall, {4.0f, 2.0f, -3.0f}, {2.0f, 1.0f, 0.4f}, 0x2a3442, true},
        {21, shape::wall, {7.0f, 1.5f, 3.0f}, {0.4f, 1.5f, 2.0f}, 0x2a3442, true},
        {22, shape::wall, {0.0f, 5.3f, 0.0f}, {9.0f, 0.3f, 9.0f}, 0x2a3442, true},
    };
    for (std::size_t i = 0; i < s.props.size(); ++i) {
        const Prop& p = s.props[i];
        EXPECT_EQ(p.id, expected[i].id);
        EXPECT_EQ(p.shape, expected[i].shape) << p.id;
        EXPECT_EQ(p.center, expected[i].center) << p.id;
        EXPECT_EQ(p.half, expected[i].half) << p.id;
        EXPECT_EQ(p.color, expected[i].color) << p.id;
        EXPECT_EQ(p.solid, expected[i].solid) << p.id;
        EXPECT_EQ(p.yaw, 0.0f);
    }
    EXPECT_EQ(s.props[1].emissive, 0.7f);
    EXPECT_EQ(s.props[2].to, (Vec3{4.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.props[2].emissive, 1.6f);
    EXPECT_EQ(s.props[2].alpha, 0.9f);
    // A part that is not a beam has its end point at its own centre.
    EXPECT_EQ(s.props[0].to, s.props[0].center);
}

TEST(MissionKitLink, ReadsBothFormsAndWrites) {
    // The object form takes its keys in any order and ignores one it does not know.
    const auto obj = json::read_text<Link>(
        R"({"to":[4,5,6],"id":1,"target":2,"ms":3,"from":[1,2,3],"note":"x"})");
    ASSERT_TRUE(obj) << obj.error().text();
    const Link expected{1, 2, 3, {1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(*obj, expected);
    // The array form goes by position: id, target, ms, from, to. It must have all five elements,
    // as the next error shows.
    const auto arr = json::read_text<Link>("[1,2,3,[1,2,3],[4,5,6]]");
    ASSERT_TRUE(arr);
    EXPECT_EQ(*arr, expected);
    EXPECT_EQ(json::read_text<Link>("[1,2,3,[1,2,3]]").error().text(),
              "invalid length 4, expected struct Link with 5 elements at line 1 column 1");
    // A missing field is noticed when the object closes, so column 41 is that of the closing
    // brace.
    EXPECT_EQ(json::read_text<Link>(R"({"id":1,"target":2,"ms":3,"from":[1,2,3]})").error().text(),
              "missing field `to` at line 1 column 41");
    // Keys are written in alphabetical order, not in the order of the fields, and whole
    // coordinates keep their decimal point while the integers have none.
    EXPECT_EQ(json::write(expected).value().dump(),
              R"({"from":[1.0,2.0,3.0],"id":1,"ms":3,"target":2,"to":[4.0,5.0,6.0]})");
}

}  // namespace
}  // namespace kovali_gameplay::mission::kit
