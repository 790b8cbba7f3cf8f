/*
 * Checks the hunter drones show from its geometry up: sight lines, routes and sliding round
 * pillars, then the layout and arrival of drones, the hunt, the bots' guide, the drawing and
 * restoring. Most cases build a State by hand with chosen pillars and drones, run a single tick at
 * a fixed time and read the drones, pawns and stand afterwards. The helper drones have all their
 * timers switched off, so a case sets just the clocks it needs. The whole show shares one rule
 * about pillars: a gone time of 0 means no fall is set, and any other value is the moment from
 * which the pillar no longer stands.
 */
#include "kovali/gameplay/show/hunter_drones.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/copied_show.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::hunter_drones {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 80000;
// Stands for a deadline that does not come within a case; the last state test also uses it as the
// top of the clock range.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// Takes the centre and the half sizes, so box(0, 0, 1, 1) reaches from −1 to 1 on both axes. By
// default it is undamaged with no fall set.
Pillar box(float x, float z, float hx, float hz, std::uint64_t gone = 0, std::uint8_t hp = 3) {
    return Pillar{{x, z}, {hx, hz}, hp, gone};
}

Drone drone(std::uint32_t n, Point p, std::uint8_t mode) {
    Drone d{};
    d.n = n;
    d.p = p;
    d.mode = mode;
    // With until, ready and scan out of reach, the drone does not leave its mode by time, start an
    // aim or scan unless a case lowers them. The other fields stay zero or empty.
    d.until = kNever;
    d.ready = kNever;
    d.scan = kNever;
    return d;
}

// Bypasses State::make and start, so the seed and the cap are set here and the layout is exactly
// the given one. Later ticks may still bring new drones, which is why most cases look at
// drones[0], the one they placed.
State with(std::vector<Pillar> pillars, std::vector<Drone> drones = {}) {
    State s{};
    s.seed = 5;
    s.cap = 8;
    s.pillars = std::move(pillars);
    s.drones = std::move(drones);
    // count has to agree with the drones already present, since it runs on as further ones arrive.
    s.count = static_cast<std::uint32_t>(s.drones.size());
    return s;
}

using testing::find;

TEST(HunterDronesSight, FirstBlockTable) {
    struct Case {
        const char* what;
        std::vector<Pillar> pillars;
        std::uint64_t t;
        Point a, b;
        float m;
        // The pillar's index and how far along the line it is entered, from 0 to 1.
        std::optional<Block> hit;
    };
    // Running along an edge does not block, but touching a corner does: the line from (−2, 0) to
    // (0, 2) meets (−1, 1) halfway. With a margin of 0.15 the near edge moves to −1.15, so a 10 m
    // line from −5 is blocked at 3.85 / 10 = 0.385. Of two pillars, the one entered at 6 of 20 m
    // wins over the one at 9 m, whatever their order in the list.
    const Case cases[] = {
        {"zero length inside",
         {box(0, 0, 1, 1)},
         0,
         {0.5f, 0.0f},
         {0.5f, 0.0f},
         0.0f,
         Block{0, 0.0f}},
        {"zero length on the edge",
         {box(0, 0, 1, 1)},
         0,
         {1.0f, 0.0f},
         {1.0f, 0.0f},
         0.0f,
         std::nullopt},
        {"parallel on the edge",
         {box(0, 0, 1, 1)},
         0,
         {-5.0f, 1.0f},
         {5.0f, 1.0f},
         0.0f,
         std::nullopt},
        {"parallel just inside",
         {box(0, 0, 1, 1)},
         0,
         {-5.0f, 0.99f},
         {5.0f, 0.99f},
         0.0f,
         Block{0, 0.4f}},
        {"margin grows the box",
         {box(0, 0, 1, 1)},
         0,
         {-5.0f, 1.1f},
         {5.0f, 1.1f},
         0.15f,
         Block{0, 0.385f}},
        {"the one entered first",
         {box(0, 0, 1, 1), box(-3, 0, 1, 1)},
         0,
         {-10.0f, 0.0f},
         {10.0f, 0.0f},
         0.0f,
         Block{1, 0.3f}},
        {"a tie keeps the earlier",
         {box(0, 0.5f, 1, 1), box(0, -0.5f, 1, 1)},
         0,
         {-10.0f, 0.0f},
         {10.0f, 0.0f},
         0.0f,
         Block{0, 0.45f}},
        {"a grazed corner blocks",
         {box(0, 0, 1, 1)},
         0,
         {-2.0f, 0.0f},
         {0.0f, 2.0f},
         0.0f,
         Block{0, 0.5f}},
        {"short of the box",
         {box(0, 0, 1, 1)},
         0,
         {-5.0f, 0.0f},
         {-1.5f, 0.0f},
         0.0f,
         std::nullopt},
        {"failing still blocks",
         {box(0, 0, 1, 1, 5000)},
         4999,
         {-5.0f, 0.0f},
         {5.0f, 0.0f},
         0.0f,
         Block{0, 0.4f}},
        {"collapsed blocks nothing",
         {box(0, 0, 1, 1, 5000)},
         5000,
         {-5.0f, 0.0f},
         {5.0f, 0.0f},
         0.0f,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto hit = first_block(c.pillars, c.t, c.a, c.b, c.m);
        // Whether there is a hit is settled first, because the index and fraction below exist only
        // when there is one.
        ASSERT_EQ(hit.has_value(), c.hit.has_value()) << c.what;
        if (!hit)
            continue;
        EXPECT_EQ(hit->index, c.hit->index) << c.what;
        EXPECT_NEAR(hit->f, c.hit->f, 1e-5f) << c.what;
    }
}

TEST(HunterDronesSight, RouteRoundsThePillarInTheWay) {
    // Nothing in the way: the target itself, height included.
    EXPECT_EQ(route({}, 0, {0.0f, 0.0f, 0.0f}, {5.0f, 1.7f, 5.0f}), (Vec3{5.0f, 1.7f, 5.0f}));

    // At the deck edge the corners past 28.5 are never taken.
    const std::vector<Pillar> edge = {box(27.0f, 0.0f, 1.0f, 1.0f)};
    // Corners lie 1.7 m out from the pillar's faces, at x = 27 ± 2.7. 29.7 is off the deck, which
    // leaves 24.3; either z will do, hence the absolute value. A corner point is on the floor, so
    // the target's height is dropped.
    const Vec3 w = route(edge, 0, {20.0f, 0.0f, 0.0f}, {28.4f, 1.0f, 0.0f});
    EXPECT_NEAR(w.x, 24.3f, 1e-5f);
    EXPECT_NEAR(std::fabs(w.z), 2.7f, 1e-5f);
    EXPECT_EQ(w.y, 0.0f);

    // Every corner off the deck: the target.
    const std::vector<Pillar> huge = {box(0.0f, 0.0f, 27.0f, 27.0f)};
    // The corners would be at 27 + 1.7 = 28.7, past 28.5 on all four sides, so the drone heads
    // straight for the target.
    EXPECT_EQ(route(huge, 0, {-28.0f, 0.0f, 0.0f}, {28.0f, 1.0f, 0.0f}), (Vec3{28.0f, 1.0f, 0.0f}));

    // Within 0.6 m of a corner: never that corner.
    const std::vector<Pillar> one = {box(0.0f, 0.0f, 1.0f, 1.0f)};
    // The start is 0.2 m from the corner (−2.7, −2.7). Choosing that one would keep the drone
    // where it is, and the corner opposite lies beyond the pillar, so one of the two side corners
    // must come out.
    const Vec3 near = route(one, 0, {-2.9f, 0.0f, -2.7f}, {2.9f, 0.0f, 2.7f});
    EXPECT_NEAR(std::fabs(near.x), 2.7f, 1e-5f);
    EXPECT_NEAR(std::fabs(near.z), 2.7f, 1e-5f);
    EXPECT_FALSE(near.x < 0.0f && near.z < 0.0f);
    EXPECT_TRUE((near.x > 0.0f) != (near.z > 0.0f));
}

TEST(HunterDronesSight, SlideAlongAFaceOutOfABoxAndOnTheDeck) {
    // The pillar falls at 100, so the same step can be tried with it standing and collapsed.
    const State s = with({box(0.0f, 0.0f, 1.0f, 1.0f, 100)});
    struct Case {
        std::uint64_t t;
        Point p, step, out;
    };
    // The axes are handled one by one: a blocked axis loses its step while the other keeps its
    // own, so a drone glides along a face instead of sticking to it. A drone already inside must
    // be able to move, or it could not get out. Positions end at ±28.5.
    const Case cases[] = {
        {0, {-2.5f, 0.5f}, {1.0f, 0.3f}, {-2.5f, 0.8f}},  // x cancelled, z slides on
        {0, {0.5f, -2.5f}, {0.3f, 1.0f}, {0.8f, -2.5f}},  // z cancelled
        {0, {0.5f, 0.5f}, {0.2f, 0.2f}, {0.7f, 0.7f}},    // inside: moves freely
        {0, {28.0f, -28.0f}, {2.0f, -2.0f}, {28.5f, -28.5f}},
        {100, {-2.5f, 0.5f}, {1.0f, 0.3f}, {-1.5f, 0.8f}},  // collapsed: no longer in the way
    };
    for (const Case& c : cases) {
        const Point out = s.slide(c.t, c.p, c.step);
        EXPECT_NEAR(out[0], c.out[0], 1e-5f) << c.p[0] << " " << c.p[1];
        EXPECT_NEAR(out[1], c.out[1], 1e-5f) << c.p[0] << " " << c.p[1];
    }
}

TEST(HunterDronesLayout, ElevenPillarsInTwoRingsWithinTheDeck) {
    bool pattern_zero = false;
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        const State s = State::make(seed);
        ASSERT_EQ(s.pillars.size(), 11u);
        // Building from the same seed twice has to give equal states, or shows could not be
        // repeated.
        EXPECT_EQ(s, State::make(seed));
        for (std::size_t i = 0; i < 11; ++i) {
            const Pillar& p = s.pillars[i];
            // The outer face counts, not the centre: position plus half size stays within 25.5 on
            // both axes.
            EXPECT_LE(std::fabs(p.c[0]) + p.h[0], 25.5f + 1e-5f) << seed << " " << i;
            EXPECT_LE(std::fabs(p.c[1]) + p.h[1], 25.5f + 1e-5f) << seed << " " << i;
            // Square pillars take three hits and oblong ones two.
            EXPECT_EQ(p.hp, p.h[0] == p.h[1] ? 3 : 2);
            EXPECT_EQ(p.gone, 0u);
        }
        // This pick decides the pattern; in pattern 0 the pillars 0, 3, 6 and 9 are squares 4 m
        // wide. The flag makes sure that at least one of the 100 seeds got here.
        if (kit::pick(seed, 3, 3) == 0) {
            pattern_zero = true;
            for (std::size_t i : {0u, 3u, 6u, 9u})
                EXPECT_EQ(s.pillars[i].h, (Point{2.0f, 2.0f})) << seed << " " << i;
        }
    }
    EXPECT_TRUE(pattern_zero);
}

TEST(HunterDronesSpawn, TwoDronesAt2500ThenOneMoreAsTheAllowanceGrows) {
    State s = State::make(12);
    Stand stand;
    for (int i = 0; i < 4; ++i)
        stand.add({-2.0f + static_cast<float>(i), 5.0f, 0.0f});  // out of reach up there
    World w0 = stand.at(0, 50, kDuration);
    s.start(w0);
    EXPECT_EQ(s.cap, 8u);
    EXPECT_EQ(s.banner(0), "Drones inbound · get behind a pillar");
    World early = stand.at(2450, 50, kDuration);
    s.tick(early);
    EXPECT_TRUE(s.drones.empty());
    // The allowance is two from the start, but one tick brings in one drone, so the second appears
    // 50 ms later.
    World first = stand.at(2500, 50, kDuration);
    s.tick(first);
    ASSERT_EQ(s.drones.size(), 1u);
    EXPECT_EQ(s.drones[0].n, 1u);
    EXPECT_EQ(s.drones[0].mode, kInbound);
    // The inbound hold lasts 1800 ms. During it the banner announces the drone but does not count
    // it as hunting.
    EXPECT_EQ(s.drones[0].until, 4300u);
    // The two distances together exceed 27, so the drone comes in away from the middle of the
    // deck.
    EXPECT_GT(std::fabs(s.drones[0].p[0]) + std::fabs(s.drones[0].p[1]), 27.0f);
    EXPECT_EQ(s.banner(2500), "Drone inbound · 0 hunting · break their line of sight");
    World second = stand.at(2550, 50, kDuration);
    s.tick(second);
    ASSERT_EQ(s.drones.size(), 2u);
    World later = stand.at(5000, 50, kDuration);
    s.tick(later);
    EXPECT_EQ(s.drones.size(), 2u);
    EXPECT_EQ(s.drones[0].mode, kSearching);  // out of the inbound hold, not yet looking
    World before = stand.at(14950, 50, kDuration);
    s.tick(before);
    EXPECT_EQ(s.drones.size(), 2u);
    // The third drone is allowed at 15000 and not a tick earlier: the ticks at 5000 and 14950 both
    // leave the number at two.
    World third = stand.at(15000, 50, kDuration);
    s.tick(third);
    EXPECT_EQ(s.drones.size(), 3u);
    EXPECT_EQ(s.count, 3u);
    // stamp holds the time of the last tick; drawing measures from it how far to carry a drone
    // onward.
    EXPECT_EQ(s.stamp, 15000u);

    // With fewer than three players the cap is 6, with nine or more 10.
    State few = State::make(1);
    Stand two;
    two.add({});
    two.add({});
    World wf = two.at(0, 50, kDuration);
    few.start(wf);
    // The cap is fixed when the show starts, from the number of players then present.
    EXPECT_EQ(few.cap, 6u);
}

TEST(HunterDronesHunt, CatchesBelow2Point4AndAimsBelow3) {
    struct Case {
        float y;
        bool caught;
    };
    // The player is half a metre away on the floor plan, so height decides: 2.39 m is caught and
    // 2.4 m is not, though the drone still tracks it there.
    for (const Case c : {Case{2.39f, true}, Case{2.4f, false}}) {
        State s = with({}, {drone(1, {0.0f, 0.0f}, kTracking)});
        Stand stand;
        stand.add({0.5f, c.y, 0.0f});
        World w = stand.at(10000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.eliminated(1) == "DRONE", c.caught) << c.y;
        if (!c.caught) {
            EXPECT_EQ(stand.pawns[0].hint, "Tracked by 1 · break the line");
        }
    }
    // A drone that is still arriving or resting harms nobody, even a player on the ground beside
    // it.
    for (const std::uint8_t mode : {kInbound, kRecovering}) {
        State s = with({}, {drone(1, {0.0f, 0.0f}, mode)});
        Stand stand;
        stand.add({0.5f, 0.0f, 0.0f});
        World w = stand.at(10000, 50, kDuration);
        s.tick(w);
        EXPECT_TRUE(stand.eliminated(1).empty()) << int(mode);
    }

    for (const auto& [y, aims] : {std::pair{2.99f, true}, std::pair{3.0f, false}}) {
        Drone d = drone(1, {0.0f, 0.0f}, kTracking);
        // Allows an aim at once; the helper's default keeps ready out of reach, which is why the
        // close cases above did not end in an aim.
        d.ready = 0;
        State s = with({}, {d});
        Stand stand;
        stand.add({8.0f, y, 0.0f});
        World w = stand.at(10000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.drones[0].mode, aims ? kAiming : kTracking) << y;
        if (aims) {
            // 2 × (9.4 + 2.1 / 6) m along the aim; the aim lasts 1000 − 280 / 6 ms.
            EXPECT_NEAR(s.drones[0].to[0], 19.5f, 1e-4f);
            EXPECT_EQ(s.drones[0].until, 10953u);
            EXPECT_EQ(s.tracked, (std::vector<std::uint32_t>{1}));
        } else {
            EXPECT_GT(s.drones[0].p[0], 0.0f);  // chasing
        }
    }
}

TEST(HunterDronesHunt, PreyIsKeptUnlessARivalIsFarNearer) {
    struct Case {
        std::uint8_t mode;
        float prey_at;
        float rival_at;
        std::uint32_t chosen;
    };
    // A tracking drone with prey at 10 m stays with it when a rival is at 6.1 m and switches at
    // 5.9 m. A searching one with prey at 15 m switches only once the rival is below about 4 m.
    // The margins keep a drone from flitting between two players at similar distances.
    const Case cases[] = {
        {kTracking, 10.0f, -6.1f, 1},
        {kTracking, 10.0f, -5.9f, 2},
        {kSearching, 15.0f, -4.1f, 1},
        {kSearching, 15.0f, -3.9f, 2},
    };
    for (const Case& c : cases) {
        Drone d = drone(1, {0.0f, 0.0f}, c.mode);
        d.prey = 1;
        State s = with({}, {d});
        Stand stand;
        // Prey and rival stand on opposite sides of the drone with no pillar between, so distance
        // alone decides.
        stand.add({c.prey_at, 0.0f, 0.0f});
        stand.add({c.rival_at, 0.0f, 0.0f});
        World w = stand.at(10000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(s.drones[0].prey, c.chosen) << int(c.mode) << " " << c.rival_at;
        EXPECT_EQ(s.drones[0].mode, kTracking);
    }
    // Two equal choices: the earlier in the pawn order.
    State s = with({}, {drone(1, {0.0f, 0.0f}, kSearching)});
    Stand stand;
    // Both are exactly 6 m away; a fixed choice keeps the show repeatable.
    stand.add({0.0f, 0.0f, 6.0f});
    stand.add({0.0f, 0.0f, -6.0f});
    World w = stand.at(10000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(s.drones[0].prey, 1u);
}

TEST(HunterDronesHunt, DashesWearPillarsDownUntilTheyCollapse) {
    for (const auto& [half, dashes] :
         {std::pair{Point{2.0f, 2.0f}, 3}, std::pair{Point{1.0f, 3.6f}, 2}}) {
        State s = with({box(10.0f, 0.0f, half[0], half[1], 0, dashes == 3 ? 3 : 2)});
        Stand stand;
        std::uint64_t now = 10000;
        for (int k = 1; k <= dashes; ++k) {
            // Each blow comes from a fresh drone placed 4 m along the axis, aimed to stop 0.9 m
            // short of the face: x = 7.1 for the square pillar and 8.1 for the oblong one. ram
            // holds the index of the pillar to be hit.
            Drone d = drone(1, {4.0f, 0.0f}, kDashing);
            d.to = {10.0f - half[0] - 0.9f, 0.0f};
            d.ram = 0;
            s.drones = {d};
            now += 3000;
            // The long step of 250 ms lets the dash arrive within one tick.
            World w = stand.at(now, 250, kDuration);
            s.tick(w);
            EXPECT_EQ(s.drones[0].mode, kRecovering);
            // Hitting a standing pillar costs the drone 2200 ms of rest, and ram is cleared so
            // that the same dash cannot strike twice.
            EXPECT_EQ(s.drones[0].until, now + 2200);
            EXPECT_EQ(s.drones[0].ram, std::nullopt);
            // Only the last blow sets the fall, 1400 ms ahead; until then gone stays 0.
            EXPECT_EQ(s.pillars[0].gone, k == dashes ? now + 1400 : 0) << k;
        }
        const std::uint64_t fails = now;
        EXPECT_EQ(s.pillars[0].hp, 0);
        s.drones.resize(1);  // leave out the drones that arrived meanwhile
        EXPECT_EQ(s.banner(fails + 1399), "Pillar failing · find new cover");
        // The pillar stands through the warning and stops at exactly the gone time.
        EXPECT_TRUE(s.pillars[0].standing(fails + 1399));
        EXPECT_FALSE(s.pillars[0].standing(fails + 1400));

        // A dash onto the failing pillar costs the drone its long rest but takes no hit.
        Drone d = drone(1, {4.0f, 0.0f}, kDashing);
        d.to = {10.0f - half[0] - 0.9f, 0.0f};
        d.ram = 0;
        s.drones = {d};
        World again = stand.at(fails + 500, 250, kDuration);
        s.tick(again);
        EXPECT_EQ(s.drones[0].until, fails + 500 + 2200);
        // The blow must not put the fall off, or repeated dashes could hold a failing pillar up.
        EXPECT_EQ(s.pillars[0].gone, fails + 1400);

        // Drops the effects of the earlier dashes so that just those of the fall remain.
        stand.cmds.fx.clear();
        World fall = stand.at(fails + 1400, 50, kDuration);
        s.tick(fall);
        std::vector<FxKind> collapse;
        for (const Fx& f : stand.cmds.fx) {
            // Size and place pick out the collapse, since other drones may add effects in the same
            // tick.
            if (f.size == 6.0f && f.pos.x == 10.0f)
                collapse.push_back(f.kind);
        }
        EXPECT_EQ(collapse, (std::vector<FxKind>{FxKind::blast, FxKind::shock}));

        // Once collapsed a dash there rests the short time.
        s.drones = {d};
        World late = stand.at(fails + 3000, 250, kDuration);
        s.tick(late);
        // With nothing left to ram, the rest is 550 ms instead of 2200, though ram still names the
        // pillar.
        EXPECT_EQ(s.drones[0].until, fails + 3000 + 550);
    }
}

TEST(HunterDronesHunt, HintTextsNameTheThreat) {
    Drone left = drone(1, {-10.0f, 0.0f}, kTracking);
    Drone right = drone(2, {10.0f, 0.0f}, kTracking);
    State s = with({}, {left, right});
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f});
    stand.add({0.0f, 0.0f, 20.0f});
    // The sight lines from x = ±10 to (0, 20) cross z = 10 at x = ±5, inside the pillar's reach of
    // 8, so neither drone sees the second player.
    s.pillars = {box(0.0f, 10.0f, 8.0f, 1.0f)};  // hides the second player from both
    World w = stand.at(10000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].hint, "Tracked by 2 · break the line");
    EXPECT_EQ(stand.pawns[1].hint, "Out of sight · they scan every few seconds");

    Drone aiming = drone(3, {2.9f, 10.0f}, kAiming);
    // The line along x = 2.9 passes 2.9 m from the first player, close enough to warn. This
    // warning takes the place of the tracking text, although both trackers still see the player.
    aiming.to = {2.9f, -10.0f};
    s.drones.push_back(aiming);
    World next = stand.at(10050, 50, kDuration);
    s.tick(next);
    EXPECT_EQ(stand.pawns[0].hint, "Dash line on you · sidestep");
}

TEST(HunterDronesGuide, CoverFromTheDrones) {
    Pawn me;
    me.id = 1;
    me.pos = {0.0f, 0.0f, 0.0f};
    // Only inbound and recovering drones: no guide.
    EXPECT_FALSE(with({}, {drone(1, {5.0f, 0.0f}, kInbound), drone(2, {0.0f, 5.0f}, kRecovering)})
                     .hint(1000, me, {})
                     .goal);
    // Past 24 m and behind a pillar: already covered.
    const Pillar wall = box(0.0f, 12.0f, 3.0f, 1.0f);
    // Both conditions hold here: the drone is 26 m away and the pillar between z = 11 and 13 hides
    // it, so the bot gets no goal.
    EXPECT_FALSE(with({wall}, {drone(1, {0.0f, 26.0f}, kTracking)}).hint(1000, me, {}).goal);
    // One of the three nearest in sight: a guide, on the deck, within ±27.
    const Guide seen =
        with({wall}, {drone(1, {0.0f, 26.0f}, kTracking), drone(2, {26.0f, 0.0f}, kSearching)})
            .hint(1000, me, {});
    // The second drone at (26, 0) has a clear line to the player; its distance does not matter
    // while it can see.
    ASSERT_TRUE(seen.goal);
    EXPECT_EQ(seen.goal->y, 0.0f);
    EXPECT_FALSE(seen.jump);

    // In a corner the candidates are clamped to the deck.
    Pawn corner = me;
    corner.pos = {26.5f, 0.0f, 26.5f};
    const Guide clamped = with({}, {drone(1, {20.0f, 20.0f}, kTracking)}).hint(1000, corner, {});
    ASSERT_TRUE(clamped.goal);
    // A step outward from 26.5 would pass the edge, so candidates are brought back to 27.
    EXPECT_LE(std::fabs(clamped.goal->x), 27.0f);
    EXPECT_LE(std::fabs(clamped.goal->z), 27.0f);

    // Every candidate inside a pillar: stay where you are, height included.
    Pawn boxed = me;
    boxed.pos = {1.0f, 0.5f, 2.0f};
    const Guide stay = with({box(0.0f, 0.0f, 10.0f, 10.0f)}, {drone(1, {5.0f, 5.0f}, kTracking)})
                           .hint(1000, boxed, {});
    ASSERT_TRUE(stay.goal);
    // No free spot is left, so the goal is the bot's own position; it keeps the height of 0.5
    // where a chosen spot would have 0.
    EXPECT_EQ(*stay.goal, boxed.pos);
}

TEST(HunterDronesGuide, LongAimedAndDashingLinesAreAvoided) {
    Pawn me;
    me.id = 1;
    me.pos = {0.0f, 0.0f, 0.0f};
    // A dash line along x through the player: candidates on it (±7, 0) cost 6 more.
    auto guide = [&](std::uint8_t mode, std::uint64_t t) {
        // The drone stands 20 m off and its line runs along z = 0.5, almost through the player.
        Drone d = drone(1, {-20.0f, 0.5f}, mode);
        d.since = 1000;
        d.to = {20.0f, 0.5f};
        // Returns a copy of the goal, as the state it comes from lasts just for this statement.
        return *with({}, {d}).hint(t, me, {}).goal;
    };
    // An aim counts as a danger once it has lasted more than 400 ms: with since at 1000, it is
    // ignored at 1400 and avoided at 1401. A dash counts from its first moment.
    const Vec3 fresh = guide(kAiming, 1400);
    const Vec3 long_aimed = guide(kAiming, 1401);
    const Vec3 dashing = guide(kDashing, 1000);
    // Straight away from the drone, on its line; then the best spot off the line.
    EXPECT_NEAR(fresh.x, 7.0f, 1e-5f);
    EXPECT_LT(std::fabs(fresh.z - 0.5f), 3.0f);
    // Spots closer than 3 m to the line bear the extra cost, so the chosen one has to lie at least
    // that far off.
    EXPECT_GE(std::fabs(long_aimed.z - 0.5f), 3.0f);
    EXPECT_GE(std::fabs(dashing.z - 0.5f), 3.0f);
}

TEST(HunterDronesStage, PillarsWearFailAndFall) {
    const std::uint64_t gone = 10000;
    const State s =
        with({box(0, 0, 2, 2, 0, 3), box(10, 0, 2, 2, 0, 1), box(20, 0, 2, 2, gone, 0)});
    struct Case {
        std::uint64_t t;
        std::uint32_t id;
        bool body;
        std::uint32_t color;
        float body_glow;
        float pad_glow;
    };
    // Colour shows wear before the fall: dark when undamaged, amber with one hit left and red when
    // failing. The pad under it dims as the hits run out. The two failing rows are 140 ms apart
    // and show both halves of the blink. After 900 ms of falling the body is gone and only the pad
    // is drawn.
    const Case cases[] = {
        {gone - 140, 0, true, 0x2a3442, 1.0f, 1.55f},  {gone - 140, 1, true, 0xffb02e, 1.5f, 0.85f},
        {gone - 280, 2, true, 0xff2d43, 1.5f, 0.5f},   // failing, odd phase
        {gone - 140, 2, true, 0xff2d43, 3.0f, 2.5f},   // failing, even phase
        {gone + 450, 2, true, 0xff2d43, 1.0f, 0.25f},  // falling
        {gone + 900, 2, false, 0x2a3442, 0.0f, 0.25f},
    };
    for (const Case& c : cases) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* body = find(scene, 0x10000 + c.id);
        // The pad is drawn even when the body is not, and is not solid, so a fallen pillar leaves
        // a mark that nobody bumps into.
        const Prop* pad = find(scene, 0x20000 + c.id);
        ASSERT_NE(pad, nullptr);
        EXPECT_FALSE(pad->solid);
        EXPECT_NEAR(pad->emissive, c.pad_glow, 1e-5f) << c.t << " " << c.id;
        ASSERT_EQ(body != nullptr, c.body) << c.t << " " << c.id;
        if (!body)
            continue;
        EXPECT_EQ(body->color, c.color) << c.t << " " << c.id;
        EXPECT_NEAR(body->emissive, c.body_glow, 1e-5f) << c.t << " " << c.id;
        // The body loses its solidity when the fall begins, not when it vanishes, in step with
        // sight and movement.
        EXPECT_EQ(body->solid, c.t < gone || c.id != 2);
    }
    Scene falling;
    s.scene(gone + 450, std::nullopt, falling);
    // Halfway through the 900 ms fall the drop is 9 × 0.5² = 2.25 m, slow at first and then
    // faster, while the body fades evenly to 0.5.
    EXPECT_NEAR(find(falling, 0x10002)->center.y, 4.0f - 9.0f * 0.25f, 1e-5f);
    EXPECT_NEAR(find(falling, 0x10002)->alpha, 0.5f, 1e-5f);
}

TEST(HunterDronesStage, DronesAreDrawnByModeAtMost250MsAhead) {
    Drone tracker = drone(1, {0.0f, 0.0f}, kTracking);
    tracker.v = {4.0f, 0.0f};
    Drone idle = drone(3, {5.0f, 5.0f}, kSearching);
    Drone inbound = drone(4, {27.0f, 0.0f}, kInbound);
    inbound.since = 900;
    inbound.until = 2700;
    Drone resting = drone(5, {-5.0f, 0.0f}, kRecovering);
    Drone aiming = drone(6, {0.0f, -5.0f}, kAiming);
    aiming.since = 1000;
    aiming.until = 2000;
    aiming.to = {0.0f, -20.0f};
    State s = with({}, {tracker, idle, inbound, resting, aiming});
    // Drawing starts from the positions at this time and carries them on by speed.
    s.stamp = 1000;
    // 65543 is 65536 + 7, so both ids have the same low 16 bits; the markers are counted further
    // down by their anchors.
    s.tracked = {7, 65543};

    // At 4 m/s the drone is 0.4 m on after 100 ms and 1 m after 250 ms, where it stops, so a late
    // tick cannot send it far off. A time before the stamp leaves it in place instead of moving it
    // back.
    for (const auto& [t, x] : {std::pair{900ull, 0.0f}, std::pair{1100ull, 0.4f},
                               std::pair{1250ull, 1.0f}, std::pair{5000ull, 1.0f}}) {
        Scene scene;
        s.scene(t, std::nullopt, scene);
        EXPECT_NEAR(find(scene, 0x50001)->center.x, x, 1e-5f) << t;
    }
    Scene scene;
    s.scene(1800, std::nullopt, scene);
    // The heading is taken from x over z, so a drone flying along +x is turned by a quarter
    // circle.
    EXPECT_FLOAT_EQ(find(scene, 0x50001)->yaw, std::atan2(4.0f, 0.0f));
    EXPECT_NE(find(scene, 0x70001), nullptr);  // gaze
    EXPECT_FLOAT_EQ(find(scene, 0x50003)->yaw, 3.0f);
    EXPECT_EQ(find(scene, 0x50003)->color, 0xffb02eu);
    // Inbound: the landing disc and the shaft only.
    EXPECT_NE(find(scene, 0x30004), nullptr);
    // 900 of the 1800 ms of the inbound hold have passed at 1800, so the disc is half full.
    EXPECT_FLOAT_EQ(find(scene, 0x30004)->fill, 0.5f);
    EXPECT_NE(find(scene, 0x40004), nullptr);
    EXPECT_EQ(find(scene, 0x50004), nullptr);
    // Recovering: the dark body only.
    EXPECT_EQ(find(scene, 0x50005)->color, 0x2a3442u);
    EXPECT_EQ(find(scene, 0x60005), nullptr);
    // Aiming: blinking every 90 ms, the beam thickening as the aim runs.
    EXPECT_EQ(find(scene, 0x50006)->color, (1800 / 90) % 2 == 1 ? 0xff2d43u : 0xeaf6ffu);
    // 800 of 1000 ms of aiming have passed, so the beam's half width is 0.45 + 0.28 = 0.73 m.
    EXPECT_NEAR(find(scene, 0x70006)->half.x, 0.45f + 0.35f * 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(find(scene, 0x80006)->fill, 0.8f);
    Scene blink;
    s.scene(1890, std::nullopt, blink);
    // 1800 / 90 = 20 is even and 1890 / 90 = 21 is odd, so these two frames fall on opposite
    // colours.
    EXPECT_NE(find(blink, 0x50006)->color, find(scene, 0x50006)->color);
    // One marker per tracked player, anchored to it.
    const Prop* mark = find(scene, 0x90007);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->anchor, 7u);
    EXPECT_EQ(find(scene, 0x90007 + 1), nullptr);
    std::size_t markers = 0;
    for (const Prop& p : scene.props)
        markers += p.anchor.has_value();
    EXPECT_EQ(markers, 2u);
}

TEST(HunterDronesState, HostileStatesAreRefusedOrDrawnSafely) {
    State s = State::make(2);
    Drone d = drone(1, {3.0f, 4.0f}, kDashing);
    d.to = {5.0f, 6.0f};
    s.drones = {d};
    s.count = 1;
    s.tracked = {3};
    const std::string good = json::write(s)->dump();
    const auto restored = games::registry().restore(Kind::HunterDrones, std::string_view(good));
    ASSERT_NE(restored, nullptr);
    // Saving the restored show has to give the same text again, which shows that saved fields
    // survive the round trip.
    EXPECT_EQ(restored->save().dump(), good);
    const State* back = state_of<State>(*restored);
    EXPECT_EQ(back->cap, 0u);
    EXPECT_EQ(back->drones[0].ram, std::nullopt);

    State bad = s;
    bad.drones[0].mode = 9;
    // check reports the unknown mode, and restoring the same state fails too, so a damaged save
    // yields no show at all.
    EXPECT_TRUE(json::Record<State>::check(bad));
    EXPECT_EQ(
        games::registry().restore(Kind::HunterDrones, std::string_view(json::write(bad)->dump())),
        nullptr);

    // Clocks at the top of the range draw without wrapping.
    State late = s;
    // Sums such as the fall time plus its 900 ms pass 2^64 here, and the first of the times below
    // lies before both stamp and since, where a plain unsigned difference would become huge.
    // Either would send positions, fills or fades far out of range.
    late.stamp = kNever - 10;
    late.pillars[0].gone = kNever - 100;
    late.drones[0].mode = kAiming;
    late.drones[0].since = kNever - 50;
    late.drones[0].until = kNever;
    for (std::uint64_t t : {kNever - 60, kNever - 20, kNever}) {
        Scene scene;
        late.scene(t, std::nullopt, scene);
        for (const Prop& p : scene.props)
            EXPECT_TRUE(p.center.finite() && std::isfinite(p.fill) && std::isfinite(p.alpha)) << t;
        EXPECT_FALSE(late.banner(t).empty());
    }
}

TEST(HunterDronesShow, ACopiedShowPlaysOnAsTheOriginal) {
    testing::expect_copy_plays_on(Kind::HunterDrones, 8, 6, 25000);
}

}  // namespace
}  // namespace kovali_gameplay::show::hunter_drones
