/*
 * Checks the knockout game, in which a floor fails from the outside in while pawns and drones
 * shove each other. Most tests set up a State by hand, place pawns on a Stand, run a tick at a
 * chosen time and read the pushes, stuns and drone modes it leaves. Others check the timing
 * functions alone, the scene drawn for a given time and the restoring of saved states. Times are
 * absolute milliseconds of the show, and pawns are keyed by ids that start at 1.
 */
#include "kovali/gameplay/show/knockout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/copied_show.hpp"
#include "support/floor_piece.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::knockout {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 80000;
constexpr const char* kHit = "Hit \xc2\xb7 no control until you land";

using testing::find;

// Drawing reads the State without changing it, so one State can be drawn at several times in any
// order.
Scene drawn(const State& s, std::uint64_t t) {
    Scene scene;
    s.scene(t, std::nullopt, scene);
    return scene;
}

// Builds drone 1 in a given mode that lasts from since to until. Target, velocity and the list of
// struck pawns start out empty, and tests fill in what they need.
Bumper drone(std::uint8_t m, std::array<float, 2> p, std::uint64_t since, std::uint64_t until) {
    Bumper b{};
    b.n = 1;
    b.p = p;
    b.mode = m;
    b.since = since;
    b.until = until;
    return b;
}

// The ring shrinks from 26 m at 6 s to 7 m at 60 s, halfway at 33 s. Force grows by 16 over 60 s,
// so 30 s gives 18 + 8 = 26. The countdown in the banner rounds up: with 1 ms left at 5999 it
// still says 1 s, and the text changes exactly at 6000 and 60000.
TEST(KnockoutClock, RingForceAndBanners) {
    EXPECT_EQ(ring_radius(6000), 26.0f);
    EXPECT_EQ(ring_radius(60000), 7.0f);
    EXPECT_EQ(ring_radius(33000), 26.0f - 19.0f * 0.5f);
    EXPECT_EQ(shove_force(0), 18.0f);
    EXPECT_EQ(shove_force(30000), 26.0f);
    EXPECT_EQ(shove_force(60000), 34.0f);
    State s = State::make(1);
    // The count is set by hand because start, which would fill it in from the pawns, is not called
    // here.
    s.left = 5;
    struct Case {
        std::uint64_t t;
        const char* text;
    };
    for (const Case& c : {
             Case{0, "Sprint into rivals to shove them. The floor starts failing in 6 s."},
             Case{5999, "Sprint into rivals to shove them. The floor starts failing in 1 s."},
             Case{6000, "The floor is failing from the outside. 5 left."},
             Case{59999, "The floor is failing from the outside. 5 left."},
             Case{60000, "Final floor. Hits at full force. 5 left."},
         }) {
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
    }
}

TEST(KnockoutFloor, CellsDropFromTheOutsideIn) {
    std::size_t on_deck = 0;
    std::size_t final_floor = 0;
    std::uint64_t first = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < kCells; ++i) {
        // The grid is square but the deck is round, so cells centred beyond 27.5 m are not part of
        // the floor.
        if (ground_distance(cell_center(i), Vec3{}) > 27.5f)
            continue;
        ++on_deck;
        // An empty drop time marks a final-floor cell, which never falls.
        if (const auto g = drop_time(i)) {
            first = std::min(first, *g);
            last = std::max(last, *g);
        } else {
            ++final_floor;
        }
    }
    // Of 192 cells 16 stay, so 176 fall, the first 785 ms after the floor begins to fail and the
    // last 1204 ms before the final floor at 60 s.
    EXPECT_EQ(on_deck, 192u);
    EXPECT_EQ(final_floor, 16u);
    EXPECT_EQ(first, 6785u);
    EXPECT_EQ(last, 58796u);
    // Each deck cell is one prop, and two more are drawn besides. No drones are added, since start
    // was not called.
    EXPECT_EQ(drawn(State::make(1), 0).props.size(), 192u + 2u);
}

TEST(KnockoutFloor, ACellWarnsThenStopsHoldingAtItsDropTime) {
    std::size_t cell = 0;
    // Looks the cell up by its drop time, the latest one on the deck, instead of fixing an index
    // that depends on the grid layout.
    while (drop_time(cell) != std::optional<std::uint64_t>(58796))
        ++cell;
    const std::uint64_t g = 58796;
    const State s = State::make(1);
    // A cell's prop id is 0x10000 plus its index, which is how the scene is searched below.
    const auto id = static_cast<std::uint32_t>(0x10000 + cell);
    // The warning lead near 57 s is about 1650 ms; it flashes amber first, red in its last 40 %.
    for (const testing::PieceLook& c : {testing::PieceLook{g - 2000, true, true, 0x19d3ff},
                                        {g - 1500, true, true, 0xffb02e},
                                        {g - 1, true, true, 0xff2d43},
                                        {g, true, false, 0xff2d43},
                                        {g + 699, true, false, 0xff2d43},
                                        {g + 700, false, false, 0}}) {
        const Scene scene = drawn(s, c.t);
        testing::expect_looks(find(scene, id), c);
    }
    // A final-floor cell holds for ever.
    std::size_t inner = 0;
    while (drop_time(inner))
        ++inner;
    const Prop* kept = find(drawn(s, 79999), static_cast<std::uint32_t>(0x10000 + inner));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->solid);
    EXPECT_EQ(kept->color, 0xeaf6ffu);
}

// One meeting of two pawns 1 m apart. The cooldown and stun are absolute end times, with 0 for
// none, and a zero push1 means that no shove is expected for either pawn.
struct Shove {
    const char* name;
    float left_speed;   // pawn 1 runs +x at this speed
    float right_speed;  // pawn 2 runs -x at this speed
    std::uint64_t cooldown2;
    std::uint64_t stunned1;
    Vec3 push1;
    Vec3 push2;
    bool hit_text1;
};

// Speeds of 10 and 11 count as head-on, and both fly apart at 0.7 of the force, 18.2. A lead of 2
// makes it one-sided: the slower pawn takes the full 26 and the faster recoils at 3. Nothing
// happens when both are below running speed, when the fast pawn is cooling down or when its target
// is already stunned.
TEST(KnockoutShoves, HeadOnOneSidedAndBlocked) {
    const std::uint64_t t = 30000;  // force 26
    const float f = 26.0f;
    for (const Shove& c : {
             Shove{"head_on",
                   10.0f,
                   11.0f,
                   0,
                   0,
                   {-f * 0.7f, 5.0f, 0.0f},
                   {f * 0.7f, 5.0f, 0.0f},
                   false},
             Shove{"one_sided", 10.0f, 12.0f, 0, 0, {-f, 5.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, true},
             Shove{"walking", 5.0f, 8.9f, 0, 0, {}, {}, false},
             Shove{"cooling", 0.0f, 12.0f, t + 1, 0, {}, {}, false},
             Shove{"stunned", 0.0f, 12.0f, 0, t + 1, {}, {}, false},
         }) {
        State s = State::make(1);
        Stand stand;
        stand.add({0.0f, 0.0f, 0.0f}, {c.left_speed, 0.0f, 0.0f});
        stand.add({1.0f, 0.0f, 0.0f}, {-c.right_speed, 0.0f, 0.0f});
        // Entries are written only when a case needs them, so the other cases also cover pawns
        // with no entry in the maps.
        if (c.cooldown2)
            s.cooldown[2] = c.cooldown2;
        if (c.stunned1)
            s.stunned[1] = c.stunned1;
        World w = stand.at(t, 50, kDuration);
        s.tick(w);
        const bool moved = c.push1 != Vec3{};
        ASSERT_EQ(stand.pushes(1).size(), moved ? 1u : 0u) << c.name;
        ASSERT_EQ(stand.pushes(2).size(), moved ? 1u : 0u) << c.name;
        if (!moved)
            continue;
        EXPECT_EQ(stand.pushes(1)[0], c.push1) << c.name;
        EXPECT_EQ(stand.pushes(2)[0], c.push2) << c.name;
        EXPECT_EQ(stand.pawns[0].hint == kHit, c.hit_text1) << c.name;
        EXPECT_NE(stand.pawns[1].hint, kHit) << c.name;
        // Stun and freeze end together: 900 ms for the victim of a one-sided hit, 600 ms head-on.
        // Cooldown outlasts them, so a victim hit at 30000 is free at 30900 but cannot shove
        // before 31100.
        EXPECT_EQ(stand.pawns[0].frozen_until, t + (c.hit_text1 ? 900 : 600)) << c.name;
        EXPECT_EQ(s.stunned.at(1), t + (c.hit_text1 ? 900 : 600));
        EXPECT_EQ(s.cooldown.at(1), t + (c.hit_text1 ? 1100 : 900));
        EXPECT_EQ(s.cooldown.at(2), t + 900);
    }
}

// Fewer players get more drones: three for 1 or 2, two for 3 or 4, one for 5 or 6 and none from 7
// on.
TEST(KnockoutDrones, CountAndEntriesByPlayers) {
    struct Case {
        std::size_t players;
        std::size_t drones;
    };
    for (const Case& c : {Case{1, 3}, Case{2, 3}, Case{3, 2}, Case{4, 2}, Case{5, 1}, Case{6, 1},
                          Case{7, 0}, Case{16, 0}}) {
        State s = State::make(4);
        Stand stand;
        for (std::size_t i = 0; i < c.players; ++i)
            stand.add({});
        stand.pawns.front().out = 2;  // counted whatever its state
        World w = stand.at(0, 50, kDuration);
        s.start(w);
        ASSERT_EQ(s.drones.size(), c.drones) << c.players;
        EXPECT_EQ(s.left, c.players);
        for (std::size_t j = 0; j < c.drones; ++j) {
            EXPECT_EQ(s.drones[j].n, j + 1);
            EXPECT_EQ(s.drones[j].mode, mode::down);
            // Drones start down and enter 18 s apart, the third at 37000.
            EXPECT_EQ(s.drones[j].until, 1000 + 18000 * j);
        }
    }
}

// A lane runs past its target by 7 m, so 5 m away gives 12 m, but the far target's lane is 20.4 m.
// It is then cut 1 m inside the ring: from x = 10 only 15 m remain, ending at 25. A drone already
// outside that limit keeps a share of 0.15: 6.5 - 18.5 * 0.15 = 3.725.
TEST(KnockoutDrones, LaneShortenedAtTheRing) {
    struct Case {
        const char* name;
        std::uint64_t t;
        std::array<float, 2> p0;
        Vec3 target;
        float lane;  // length of the full lane
        float cut;   // the share kept
    };
    // At 60 s the ring is 7 m: lanes end at 6 m. At the start they end at 25 m.
    for (const Case& c : {
             Case{"beyond_the_ring", 60000, {6.5f, 0.0f}, {-5.0f, 0.0f, 0.0f}, 18.5f, 0.15f},
             Case{"far_target",
                  100,
                  {10.0f, 0.0f},
                  {24.0f, 0.0f, 0.0f},
                  20.400002f,
                  15.0f / 20.400002f},
             Case{"inside", 100, {0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 12.0f, 1.0f},
         }) {
        State s = State::make(1);
        // The stalking phase ends at the very time of the tick, so this one tick must switch to
        // aiming and fix the lane.
        s.drones.push_back(drone(mode::stalking, c.p0, 0, c.t));
        Stand stand;
        stand.add(c.target);
        World w = stand.at(c.t, 50, kDuration);
        s.tick(w);
        const Bumper& b = s.drones[0];
        EXPECT_EQ(b.mode, mode::aiming) << c.name;
        const float dir = c.target.x > c.p0[0] ? 1.0f : -1.0f;
        EXPECT_NEAR(b.to[0], c.p0[0] + dir * c.lane * c.cut, 1e-4f) << c.name;
        EXPECT_EQ(b.to[1], 0.0f) << c.name;
        EXPECT_EQ(b.since, c.t);
    }
}

// After moving to x = 0.85 the drone is 0.65 m from pawn 1 and about 0.52 m from pawn 2 on the
// plane, so both are struck although pawn 2 is 5 m up. Pawn 3, nearly 7 m behind, is not. The ids
// in hits keep later ticks of the same charge from striking them again.
TEST(KnockoutDrones, ChargeStrikesEachPawnOnce) {
    State s = State::make(1);
    Bumper b = drone(mode::charging, {0.0f, 0.0f}, 1000, 2400);
    b.to = {10.0f, 0.0f};
    s.drones.push_back(b);
    Stand stand;
    stand.add({1.5f, 0.0f, 0.0f});
    stand.add({1.0f, 5.0f, 0.5f});  // height plays no part
    stand.add({-6.0f, 0.0f, 0.0f});
    World w = stand.at(1500, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.drones[0].p[0], 0.85f);  // 17 m/s over 50 ms
    EXPECT_EQ(s.drones[0].hits, (std::vector<std::uint32_t>{1, 2}));
    const float f = shove_force(1500);
    ASSERT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_EQ(stand.pushes(1)[0], (Vec3{f, 5.0f, 0.0f}));
    EXPECT_EQ(stand.pawns[0].hint, kHit);
    EXPECT_TRUE(stand.pushes(3).empty());
    EXPECT_EQ(s.drones[0].mode, mode::charging);
    // The next tick strikes nobody twice; the stunned keep their text.
    World next = stand.at(1550, 50, kDuration);
    s.tick(next);
    EXPECT_EQ(stand.pushes(1).size(), 1u);
    EXPECT_EQ(stand.pawns[0].hint, kHit);
}

// A guide is a spot to move to. At 1000 the ring is judged 2.5 s ahead, at 3.5 s, where it is
// still 26 m; less a margin of 1.5 m, the pawn at 25 m is sent to the centre. An empty Guide means
// no advice.
TEST(KnockoutGuide, CentreDodgeAndNone) {
    State s = State::make(2);
    Stand stand;
    stand.add({2.0f, 1.5f, 0.0f});   // hovering
    stand.add({25.0f, 0.0f, 0.0f});  // beyond R(3.5 s) - 1.5 = 24.5
    stand.add({0.0f, 0.0f, 10.0f});  // stunned
    stand.add({0.0f, 0.0f, -5.0f});  // in a drone's lane
    // Stun ends exactly at its time: no advice at 1000, but advice again at 2000.
    s.stunned[3] = 2000;
    Bumper b = drone(mode::aiming, {-8.0f, -5.0f}, 0, 5000);
    // The lane lies along z = -5 with the last pawn right on it, so six metres sideways lead to z
    // = 1.
    b.to = {8.0f, -5.0f};
    s.drones.push_back(b);
    const auto& all = stand.pawns;
    EXPECT_EQ(s.hint(1000, all[0], all), (Guide{Vec3{}, false}));
    EXPECT_EQ(s.hint(1000, all[1], all), (Guide{Vec3{}, false}));
    EXPECT_EQ(s.hint(1000, all[2], all), Guide{});
    EXPECT_NE(s.hint(2000, all[2], all), Guide{});
    // The lane runs along +x; the pawn on it (side +1) steps 6 m to +z.
    EXPECT_EQ(s.hint(1000, all[3], all), (Guide{Vec3{0.0f, 0.0f, 1.0f}, false}));
}

// Between ticks a drone is drawn at p + v * (t - stamp), with the gap held between 0 and 250 ms.
// At 10 m/s, 1100 gives 2 + 1 = 3, while 1250 and 9000 both give 4.5; a time before the stamp
// leaves it at 2.
TEST(KnockoutScene, DronesDrawnAtMostAQuarterSecondAhead) {
    State s = State::make(1);
    s.stamp = 1000;
    Bumper b = drone(mode::stalking, {2.0f, 3.0f}, 0, 5000);
    b.v = {10.0f, 0.0f};
    s.drones.push_back(b);
    // The same Bumper is altered and pushed again; the vector holds copies, so the earlier drones
    // keep their values.
    b.n = 2;
    b.mode = 9;  // from outside the rules: drawn as stalking
    s.drones.push_back(b);
    b.n = 3;
    b.mode = mode::down;
    s.drones.push_back(b);
    struct Case {
        std::uint64_t t;
        float x;
    };
    for (const Case& c : {Case{500, 2.0f}, Case{1000, 2.0f}, Case{1100, 3.0f}, Case{1250, 4.5f},
                          Case{9000, 4.5f}}) {
        const Scene scene = drawn(s, c.t);
        for (std::uint32_t n : {1u, 2u}) {
            const Prop* body = find(scene, 0x50000 + n);
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->shape, shape::drone);
            EXPECT_EQ(body->center, (Vec3{c.x, 1.4f, 3.0f})) << c.t;
            EXPECT_EQ(body->color, 0xffb02eu);
            EXPECT_EQ(body->yaw, static_cast<float>(n));
            EXPECT_FALSE(body->solid);
        }
        // A drone that is down has no prop at all.
        EXPECT_EQ(find(scene, 0x50003), nullptr);
    }
}

TEST(KnockoutRestore, HostileStatesAreRefusedOrDrawnSafely) {
    struct Case {
        std::string text;
        bool reads;
    };
    // A drone with an unknown mode, a large number and enormous speeds: it has to load and still
    // be drawable.
    const std::string one =
        R"({"mode":9,"n":70000,"p":[1,2],"since":0,"to":[1,2],"until":0,"v":[1e30,-1e30]})";
    // Odd values are accepted as long as they fit their fields, and a drone may be an object or an
    // array. A fourth drone, a left of 256 and a missing stamp are refused, which restore reports
    // as null.
    for (const Case& c : {
             Case{R"({"drones":[],"left":3,"seed":1,"stamp":18446744073709551615})", true},
             Case{R"({"drones":[)" + one + R"(],"left":0,"seed":1,"stamp":5})", true},
             Case{R"({"drones":[)" + one + "," + one + "," + one + "," + one +
                      R"(],"left":0,"seed":1,"stamp":5})",
                  false},
             Case{R"({"drones":[[1,[0,0],[0,0],2,0,1400,[3,4]]],"left":2,"seed":1,"stamp":7})",
                  true},
             Case{R"({"drones":[],"left":256,"seed":1,"stamp":0})", false},
             Case{R"({"drones":[],"left":1,"seed":1})", false},
         }) {
        const auto mode = games::registry().restore(Kind::Knockout, std::string_view(c.text));
        EXPECT_EQ(mode != nullptr, c.reads) << c.text;
        if (!mode)
            continue;
        // Samples the start, the first failing of the floor, the last drop and the largest
        // possible time, where adding to t or subtracting from it could wrap.
        for (std::uint64_t t : {0ull, 6000ull, 58796ull, ~0ull}) {
            Scene scene;
            mode->d_scene(t, std::nullopt, scene);
            EXPECT_GE(scene.props.size(), 2u);
            EXPECT_FALSE(mode->d_banner(t).empty());
        }
    }
}

TEST(KnockoutSim, CopiedMidShowRunsAlike) {
    testing::expect_copy_plays_on(Kind::Knockout, 6, 2, 25000);
}

}  // namespace
}  // namespace kovali_gameplay::show::knockout
