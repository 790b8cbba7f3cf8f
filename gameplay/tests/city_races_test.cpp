// Street Race and Courier: the two race shows played in the open city.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kovali/gameplay/show/courier.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/street_race.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show {
namespace {

using testing::Stand;

// The length of a show in milliseconds. A time of 90000 is therefore half way, where an arrival
// earns a time bonus of 50.
constexpr std::uint64_t kDuration = 180000;

using testing::find;

// Runs one 50 ms tick of either race at time t. The world is rebuilt for each call, but it works
// on the stand's pawns and commands, so scores, hints and effects can be read from the stand
// afterwards.
template <class S>
void tick_at(S& s, Stand& stand, std::uint64_t t) {
    World w = stand.at(t, 50, kDuration);
    s.tick(w);
}

TEST(StreetRaceStart, DestinationFromTheSites) {
    // Only the site 1000 m out lies in the 700..1300 m band within 1500 m of the start.
    const std::vector<Vec3> sites = {{500.0f, 0.0f, 0.0f},
                                     {0.0f, 0.0f, -1000.0f},
                                     {1400.0f, 0.0f, 0.0f},
                                     {1200.0f, 0.0f, 1200.0f}};
    street_race::State s = street_race::State::make(4);
    Stand stand;
    World w({sites}, 0, 0, 4, kDuration, stand.pawns, stand.cmds, s.stage());
    s.start(w);
    // The sites lie 500, 1000, 1400 and about 1697 m from the start. The first is too near, the
    // third is past 1300 m and the last is past both limits, so the seed has no say here.
    EXPECT_EQ(s.dest, (Vec3{0.0f, 0.0f, -1000.0f}));
    // No site in the band: a seeded point 1000 m out.
    street_race::State none = street_race::State::make(4);
    World empty({}, 0, 0, 4, kDuration, stand.pawns, stand.cmds, none.stage());
    none.start(empty);
    ASSERT_TRUE(none.dest);
    // Only the distance is checked, because the direction depends on the seed. The tolerance
    // allows for rounding in the float coordinates.
    EXPECT_NEAR(std::hypot(none.dest->x, none.dest->z), 1000.0f, 0.01f);
}

// A racer's score is 40 plus 220 times the share of the 1000 m covered, truncated, and it follows
// the closest approach rather than the current position. The step is the same share in percent. At
// 500 m left this gives 40 + 110 = 150 and step 50.
TEST(StreetRaceTick, ClosestApproachScores) {
    street_race::State s = street_race::State::make(1);
    s.dest = Vec3{0.0f, 0.0f, 1000.0f};
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    tick_at(s, stand, 1000);
    EXPECT_EQ(stand.pawns[0].score, 40);
    EXPECT_EQ(stand.pawns[0].step, 0u);
    EXPECT_EQ(stand.pawns[0].hint, "1000 m to the destination");
    EXPECT_EQ(stand.pawns[0].goal, s.dest);
    stand.pawns[0].pos = {0.0f, 0.0f, 187.6f};
    tick_at(s, stand, 2000);
    EXPECT_EQ(stand.pawns[0].score, 40 + 41);  // trunc(220 × 0.1876)
    // The hint shows the current distance in whole metres: 1000 - 187.6 = 812.4 becomes 812.
    EXPECT_EQ(stand.pawns[0].hint, "812 m to the destination");
    stand.pawns[0].pos = {0.0f, 0.0f, 500.0f};
    tick_at(s, stand, 3000);
    EXPECT_EQ(stand.pawns[0].score, 150);
    EXPECT_EQ(stand.pawns[0].step, 50u);
    // Driving away keeps the best approach.
    stand.pawns[0].pos = {0.0f, 0.0f, -300.0f};
    tick_at(s, stand, 4000);
    EXPECT_EQ(stand.pawns[0].score, 150);
    EXPECT_EQ(stand.pawns[0].hint, "1300 m to the destination");
    // The map is keyed by pawn id, and the first pawn added to the stand has id 1. It still holds
    // 500 m although the pawn is now 1300 m away.
    EXPECT_EQ(s.closest[1], 500.0f);
    // Just outside the ring the score nears 260.
    stand.pawns[0].pos = {0.0f, 0.0f, 985.0f};
    tick_at(s, stand, 5000);
    // The pawn is 15 m short: 220 × 0.985 = 216.7, truncated to 216. It has not arrived, so no
    // place or time bonus is added.
    EXPECT_EQ(stand.pawns[0].score, 40 + 216);
    EXPECT_EQ(stand.pawns[0].out, 0);
}

// Pawns that arrive in the same tick are placed in list order, not by distance. The second is
// nearer, about 7.1 m against 10 m, yet it takes place 2. With the bonus of 50 the scores are 400
// + 50 and 340 + 50.
TEST(StreetRaceTick, TwoArrivalsInOneTick) {
    street_race::State s = street_race::State::make(1);
    s.dest = Vec3{0.0f, 0.0f, 1000.0f};
    Stand stand;
    stand.add({0.0f, 0.0f, 990.0f});
    stand.add({5.0f, 0.0f, 1005.0f});
    stand.add({0.0f, 0.0f, 986.0f});  // 14 m: not yet
    tick_at(s, stand, 90000);         // half the time left: a bonus of 50
    EXPECT_EQ(stand.pawns[0].place, 1u);
    EXPECT_EQ(stand.pawns[0].score, 450);
    EXPECT_EQ(stand.pawns[1].place, 2u);
    EXPECT_EQ(stand.pawns[1].score, 390);
    EXPECT_EQ(stand.pawns[2].out, 0);
    // The beacon's spark, then the framework's finishing spark, for each.
    ASSERT_EQ(stand.cmds.fx.size(), 4u);
    EXPECT_EQ(stand.cmds.fx[0].pos, (Vec3{0.0f, 2.0f, 1000.0f}));
    EXPECT_EQ(stand.cmds.fx[0].size, 6.0f);
}

// The scene and the hint must work from a restored state that has never ticked. Without a
// destination three props are drawn; a destination adds three beacon props, whose ids start at
// 0x20000.
TEST(StreetRaceScene, BeaconFromTheSavedDestinationAlone) {
    const auto before = json::read_text<street_race::State>(R"({"seed":3,"dest":null})");
    ASSERT_TRUE(before);
    Scene arch;
    before->scene(0, std::nullopt, arch);
    EXPECT_EQ(arch.props.size(), 3u);
    Pawn p;
    EXPECT_FALSE(before->hint(0, p, {}).goal);
    const auto s = json::read_text<street_race::State>(R"({"seed":3,"dest":[30,0,-900]})");
    ASSERT_TRUE(s);
    // The saved text leaves out the closest approaches, and reading it gives an empty map instead
    // of failing.
    EXPECT_TRUE(s->closest.empty());
    Scene scene;
    s->scene(0, std::nullopt, scene);
    ASSERT_EQ(scene.props.size(), 6u);
    EXPECT_EQ(find(scene, 0x20000)->center, (Vec3{30.0f, 130.0f, -900.0f}));
    EXPECT_EQ(find(scene, 0x20001)->half, (Vec3{14.0f, 0.05f, 14.0f}));
    EXPECT_FLOAT_EQ(find(scene, 0x20002)->fill, 0.75f);  // sin 0: half way up the pulse
    EXPECT_EQ(s->hint(0, p, {}), (Guide{Vec3{30.0f, 0.0f, -900.0f}, false}));
    // Each text breaks one rule: a position needs three numbers, a one-element array is not
    // enough, and the seed is required. The destination may be left out, as the last check shows.
    for (const char* bad : {R"({"seed":3,"dest":[1,2]})", "[1]", R"({"dest":null})"})
        EXPECT_FALSE(json::read_text<street_race::State>(bad)) << bad;
    EXPECT_TRUE(json::read_text<street_race::State>(R"({"seed":3})"));
}

// A fixed route for the tick tests, which never call start. All stops lie far more than the 7 m
// reach apart, so one position can satisfy one stop at most.
courier::State route_east() {
    courier::State s = courier::State::make(1);
    s.route = {{{100.0f, 0.0f, 0.0f}, {300.0f, 0.0f, 0.0f}},
               {{400.0f, 0.0f, 0.0f}, {600.0f, 0.0f, 0.0f}},
               {{700.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 300.0f}}};
    return s;
}

// The expected stops come from the same site_near the test can call directly. It thus pins the
// arguments and the chaining of the runs, not which site is picked.
TEST(CourierStart, EachRunStartsWhereTheLastEnded) {
    std::vector<Vec3> sites;
    for (int i = 0; i < 96; ++i) {
        const float r = static_cast<float>((i % 12) * 105 + 110);
        sites.push_back({r * std::cos(0.7f * static_cast<float>(i)), 0.0f,
                         r * std::sin(0.7f * static_cast<float>(i))});
    }
    courier::State s = courier::State::make(0x5eed5eedull);
    Stand stand;
    World w({sites}, 0, 0, 1, kDuration, stand.pawns, stand.cmds, s.stage());
    s.start(w);
    ASSERT_EQ(s.route.size(), 3u);
    Vec3 from{};
    for (std::uint64_t k = 0; k < 3; ++k) {
        const auto& [pickup, delivery] = s.route[k];
        // The last argument differs for every stop: pickups use 3, 5 and 7, deliveries 4, 6 and 8.
        // Changing this numbering would change the route that a seed gives.
        EXPECT_EQ(pickup, kit::site_near(sites, from, 110.0f, 260.0f, 800.0f, s.seed, 3 + 2 * k));
        EXPECT_EQ(delivery,
                  kit::site_near(sites, pickup, 180.0f, 380.0f, 800.0f, s.seed, 4 + 2 * k));
        from = delivery;
    }
}

// Each leg, a pickup or a delivery, raises the score by 40 once the first pickup has given 80. The
// leg count alone tells what comes next: even means collect, odd means deliver.
TEST(CourierTick, ScoresStepWithEachHalfRun) {
    courier::State s = route_east();
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    tick_at(s, stand, 1000);
    EXPECT_EQ(stand.pawns[0].hint, "Collect package 1/3 \xc2\xb7 100 m");
    EXPECT_EQ(stand.pawns[0].goal, (Vec3{100.0f, 0.0f, 0.0f}));
    const Vec3 stops[] = {{100.0f, 0.0f, 0.0f},
                          {300.0f, 0.0f, 0.0f},
                          {400.0f, 0.0f, 0.0f},
                          {600.0f, 0.0f, 0.0f},
                          {700.0f, 0.0f, 0.0f}};
    const std::int64_t scores[] = {80, 120, 160, 200, 240};
    const char* hints[] = {"Collect package 1/3", "Deliver package 1/3", "Collect package 2/3",
                           "Deliver package 2/3", "Collect package 3/3"};
    for (int i = 0; i < 5; ++i) {
        // 6.9 m off the stop is just within reach; the next test shows that exactly 7 m is not.
        stand.pawns[0].pos = stops[i] + Vec3{0.0f, 0.0f, 6.9f};
        tick_at(s, stand, 2000 + 1000 * static_cast<std::uint64_t>(i));
        EXPECT_EQ(stand.pawns[0].score, scores[i]) << i;
        EXPECT_EQ(s.legs[1], static_cast<std::uint32_t>(i + 1));
        // Hint and step still describe the leg that was under way when the tick began, while score
        // and leg count already include the arrival. Only the start of the hint is compared,
        // because the distance follows it.
        EXPECT_EQ(stand.pawns[0].hint.substr(0, std::string(hints[i]).size()), hints[i]) << i;
        EXPECT_EQ(stand.pawns[0].step, static_cast<std::uint32_t>(i / 2)) << i;
        // The newest effect is amber after a pickup and green after a delivery.
        EXPECT_EQ(stand.cmds.fx.back().color, i % 2 == 0 ? 0xffb02eu : 0x35f2a0u);
    }
    // The third delivery places the courier: first home with 90 of 180 s left.
    stand.pawns[0].pos = {500.0f, 0.0f, 295.0f};
    tick_at(s, stand, 90000);
    EXPECT_EQ(stand.pawns[0].out, 1);
    // 400 for first place plus the bonus of 50; the leg score is replaced, not added to.
    EXPECT_EQ(stand.pawns[0].score, 450);
    EXPECT_EQ(s.legs[1], 6u);
}

// Passing a later stop early gains nothing. The hint keeps pointing back to the first pickup, 200
// m away, and the score stays 0 until a leg is done.
TEST(CourierTick, OnlyTheCurrentTargetCounts) {
    courier::State s = route_east();
    Stand stand;
    stand.add({300.0f, 0.0f, 3.0f});  // at the first delivery, without the package
    tick_at(s, stand, 1000);
    EXPECT_EQ(s.legs[1], 0u);
    EXPECT_EQ(stand.pawns[0].score, 0);
    EXPECT_EQ(stand.pawns[0].hint, "Collect package 1/3 \xc2\xb7 200 m");
    stand.pawns[0].pos = {100.0f, 0.0f, 7.0f};  // 7 m is not within reach
    tick_at(s, stand, 1050);
    EXPECT_EQ(s.legs[1], 0u);
}

TEST(CourierScene, ViewersBeaconAndCarriedGems) {
    const auto s = json::read_text<courier::State>(
        R"({"seed":1,"route":[[[100,0,0],[300,0,0]],[[400,0,0],[600,0,0]],[[700,0,0],[500,0,300]]],)"
        R"("legs":{"3":1,"12":6,"5":2,"9":3,"20":5}})");
    ASSERT_TRUE(s);
    // What a viewer should see; an empty beacon means that none is drawn. A missing or unknown
    // viewer is treated as having done no legs. Viewer 3 has done one and sees the green delivery
    // beacon, viewer 5 has done two and sees the second pickup, and viewer 12 has finished.
    struct Case {
        std::optional<std::uint32_t> viewer;
        std::optional<Vec3> beacon;
        std::uint32_t color;
        bool package;
    };
    const Case cases[] = {
        {std::nullopt, Vec3{100.0f, 100.0f, 0.0f}, 0xffb02e, true},
        {77, Vec3{100.0f, 100.0f, 0.0f}, 0xffb02e, true},
        {3, Vec3{300.0f, 100.0f, 0.0f}, 0x35f2a0, false},
        {5, Vec3{400.0f, 100.0f, 0.0f}, 0xffb02e, true},
        {12, std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        Scene scene;
        s->scene(0, c.viewer, scene);
        const Prop* beacon = find(scene, 0x10000);
        ASSERT_EQ(beacon != nullptr, c.beacon.has_value());
        EXPECT_EQ(find(scene, 0x10002) != nullptr, c.package);
        if (!beacon)
            continue;
        EXPECT_EQ(beacon->center, *c.beacon);
        EXPECT_EQ(beacon->color, c.color);
        EXPECT_EQ(find(scene, 0x10001)->color, c.color);
    }
    // Carriers by their index in key order: 3 (0), 5 (1), 9 (2), 12 (3), 20 (4).
    Scene scene;
    // Viewer 12 has no beacon, so every prop left in this scene must be a gem.
    s->scene(0, 12u, scene);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> gems;
    for (const Prop& p : scene.props) {
        ASSERT_TRUE(p.anchor);
        // A gem hangs on its carrier through the anchor, so its own centre stays zero.
        EXPECT_EQ(p.center, Vec3{});
        EXPECT_EQ(p.shape, shape::gem);
        gems.emplace_back(p.id, *p.anchor);
    }
    // An odd leg count means a package is being carried: 3, 9 and 20 have 1, 3 and 5. The ids skip
    // 0x20001 and 0x20003 because non-carriers still use up an index. The order is numeric,
    // although the saved keys are strings.
    EXPECT_EQ(gems, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                        {0x20000, 3}, {0x20002, 9}, {0x20004, 20}}));
}

}  // namespace
}  // namespace kovali_gameplay::show
