/*
 * Drives the manhunt show by hand, from the choice of hunter and drones through pings, catches and
 * endings to what viewers and guided pawns are given. Tests set up a State and a Stand, run one or
 * more ticks at exact times and read scores, hints, eliminations and Finished events from the
 * Stand. Whether the show goes on depends on a hunter in play or on drones, so several cases add a
 * distant drone just to keep it running. scene(), banner() and hint() need no World and are called
 * on hand-made states. Times are in milliseconds and distances in metres.
 */
#include "kovali/gameplay/show/manhunt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::manhunt {
namespace {

using testing::Stand;

// Pings, drone speed and survival pay are all tested against this length.
constexpr std::uint64_t kDuration = 150000;

// Pawns stand 30 m apart along x, out of catching range of one another, with ids from 1. A test
// that wants a catch moves one of them.
Stand players(std::uint32_t n) {
    Stand stand;
    for (std::uint32_t i = 0; i < n; ++i)
        stand.add({static_cast<float>(i) * 30.0f, 0.1f, 0.0f});
    return stand;
}

// Events stay in stand.cmds between ticks, so this tells whether the pawn has finished at some
// point so far.
bool finished(const Stand& stand, std::uint32_t id) {
    for (const Event& e : stand.cmds.events) {
        if (const auto* f = std::get_if<Finished>(&e); f && f->id == id)
            return true;
    }
    return false;
}

struct CountCase {
    std::uint32_t players;
    bool hunter;
    std::size_t drones;
};

TEST(ManhuntStart, PicksTheHunterAndSendsDronesIntoSmallShows) {
    // A lone player gets three drones and no hunter. Shows of two to four get a hunter and one
    // drone, and from five players on the hunter works alone.
    for (const CountCase c : {CountCase{1, false, 3}, CountCase{2, true, 1}, CountCase{4, true, 1},
                              CountCase{5, true, 0}}) {
        State s = State::make(99);
        Stand stand = players(c.players);
        World w = stand.at(0, 50, kDuration);
        s.start(w);
        EXPECT_EQ(s.hunter.has_value(), c.hunter) << c.players;
        ASSERT_EQ(s.drones.size(), c.drones) << c.players;
        if (c.hunter) {
            // The hunter comes from stream 1 of the seed, as an index into the pawns, so a given
            // seed and player count must keep giving the same one.
            EXPECT_EQ(*s.hunter, stand.pawns[kit::pick(99, 1, c.players)].id);
            EXPECT_EQ(stand.pawns[*s.hunter - 1].frozen_until, 10000u);
        }
        for (std::size_t i = 0; i < s.drones.size(); ++i) {
            const Vec3 d = s.drones[i];
            EXPECT_NEAR(std::hypot(d.x, d.z), 140.0f, 1e-3f);
            EXPECT_EQ(d.y, 0.0f);
            // Each drone draws its own angle, from stream 5 upwards, on a circle of 140 m. Reusing
            // a stream would stack drones on one spot.
            const float a = kTwoPi * kit::unit(99, 5 + i);
            EXPECT_NEAR(d.x, 140.0f * std::cos(a), 1e-3f);
        }
    }
}

TEST(ManhuntPings, OnePingOnEachTenSecondMarkWhateverTheTickLength) {
    for (std::uint64_t dt : {50u, 130u, 250u}) {
        State s = State::make(3);
        s.hunter = 1;
        Stand stand = players(6);
        stand.pawns[0].present = false;                // keeps the hunter out of the way
        s.drones.push_back({5000.0f, 0.0f, 5000.0f});  // and the runners in play
        std::vector<std::uint64_t> pings;
        for (std::uint64_t now = 0; now < kDuration; now += dt) {
            World w = stand.at(now, dt, kDuration);
            // A ping shows up as a change of ping_t, which holds the time of the tick that made
            // it.
            const std::uint64_t before = s.ping_t;
            s.tick(w);
            if (s.ping_t != before)
                pings.push_back(s.ping_t);
        }
        // The marks run from 10 s to 140 s; the loop stops before 150 s, so there are 14.
        ASSERT_EQ(pings.size(), 14u) << dt;
        for (std::size_t k = 0; k < pings.size(); ++k) {
            // A ping falls on the first tick at or after its mark. With 130 ms ticks the first
            // comes at 10010, and the next is still due from 20000, so lateness does not add up.
            const std::uint64_t mark = 10000 * (k + 1);
            EXPECT_GE(pings[k], mark) << dt;
            EXPECT_LT(pings[k], mark + dt) << dt;
        }
        // One position for each of the five runners; a new ping replaces the positions of the one
        // before.
        EXPECT_EQ(s.pings.size(), 5u);
    }
}

TEST(ManhuntCatch, AHeldHunterCatchesNothing) {
    State s = State::make(1);
    s.hunter = 1;
    Stand stand = players(5);
    stand.pawns[0].frozen_until = 10000;
    // The runner stands right on the hunter, so the hold is all that prevents the catch at 9950.
    // It ends at exactly 10000, and that tick already catches.
    stand.pawns[1].pos = stand.pawns[0].pos;
    World held = stand.at(9950, 50, kDuration);
    s.tick(held);
    EXPECT_EQ(stand.eliminated(2), "");
    EXPECT_EQ(stand.pawns[0].hint, "You are the hunter \xc2\xb7 released in 1 s");
    World loose = stand.at(10000, 50, kDuration);
    s.tick(loose);
    EXPECT_EQ(stand.eliminated(2), "CAUGHT");
    // caught counts every catch in the show, tagged those the hunter made in person.
    EXPECT_EQ(s.caught, 1u);
    EXPECT_EQ(s.tagged, 1u);
    EXPECT_EQ(stand.pawns[0].score, 110);
}

TEST(ManhuntEnd, TheHunterWinsOutrightWithHalfTheCatchesInPerson) {
    struct Case {
        std::uint32_t tagged;
        std::int64_t score;
    };
    // Half is enough: 3 of 6 lifts the score to 500, while 2 of 6 leaves the 220 it had. The
    // hunter finishes either way.
    for (const Case c : {Case{3, 500}, Case{2, 220}}) {
        State s = State::make(1);
        s.hunter = 1;
        s.caught = 6;
        s.tagged = c.tagged;
        Stand stand = players(7);
        for (std::size_t i = 1; i < 7; ++i)
            stand.pawns[i].out = 2;
        stand.pawns[0].score = 220;
        World w = stand.at(60000, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pawns[0].score, c.score) << c.tagged;
        EXPECT_TRUE(finished(stand, 1));
    }
}

TEST(ManhuntEnd, TheLastCatchEndsTheShowOnTheNextTick) {
    State s = State::make(1);
    s.hunter = 1;
    Stand stand = players(5);
    for (std::size_t i = 2; i < 5; ++i)
        stand.pawns[i].out = 2;
    // The catch below brings these to 4 caught and 3 tagged.
    s.caught = 3;
    s.tagged = 2;
    stand.pawns[1].pos = {0.5f, 0.1f, 0.0f};
    World catching = stand.at(20000, 50, kDuration);
    s.tick(catching);
    EXPECT_EQ(stand.eliminated(2), "CAUGHT");
    // The check for remaining runners comes before the catches within a tick, so the hunter is
    // still in play here and finishes 50 ms later.
    EXPECT_EQ(stand.pawns[0].out, 0);
    World next = stand.at(20050, 50, kDuration);
    s.tick(next);
    EXPECT_EQ(stand.pawns[0].out, 1);
    EXPECT_EQ(stand.pawns[0].score, 500);  // 3 of 4 in person
}

TEST(ManhuntEnd, OneTickWithoutTheHunterEndsAShowWithoutDrones) {
    // Five players and no drones: one tick without the hunter's input ends everyone's show.
    State s = State::make(1);
    s.hunter = 1;
    Stand stand = players(5);
    World present = stand.at(30000, 50, kDuration);
    s.tick(present);
    // While the hunter is present nothing ends, which ties the ending below to its absence alone.
    EXPECT_TRUE(stand.cmds.events.empty());
    stand.pawns[0].present = false;
    World absent = stand.at(30050, 50, kDuration);
    s.tick(absent);
    for (std::uint32_t id = 2; id <= 5; ++id) {
        // An early end by the hunter's absence pays 400, less than the 500 for staying free until
        // the timeout.
        EXPECT_EQ(stand.pawns[id - 1].score, 400) << id;
        EXPECT_TRUE(finished(stand, id)) << id;
    }
    EXPECT_FALSE(finished(stand, 1));
}

TEST(ManhuntEnd, DronesKeepHuntingWhenTheHunterLeaves) {
    State s = State::make(1);
    s.hunter = 1;
    s.drones.push_back({100.0f, 0.0f, 0.0f});
    Stand stand = players(3);
    // The hunter is out for good, but the drone is still a threat, so no runner may be finished.
    // The drone moves from x = 100 towards the nearest runner, at 60.
    stand.pawns[0].out = 2;
    World w = stand.at(30000, 50, kDuration);
    s.tick(w);
    EXPECT_TRUE(stand.cmds.events.empty());
    EXPECT_LT(s.drones[0].x, 100.0f);
}

TEST(ManhuntDrones, ChaseTheNearestRunnerFasterAsTheShowGoesOn) {
    struct Case {
        std::uint64_t now;
        float moved;  // in one 50 ms tick
    };
    // Drones wait until 8000 and then speed up evenly from 8 m/s to 11.3 m/s at the end. At 8050
    // that is 8 + 3.3 * 50 / 142000 = 8.00116 m/s, or 0.400058 m in 50 ms; at 150000 it is 11.3 *
    // 0.05 = 0.565 m.
    for (const Case c : {Case{8000, 0.0f}, Case{8050, 0.400058f}, Case{150000, 0.565f}}) {
        State s = State::make(1);
        s.drones.push_back({0.0f, 0.0f, 0.0f});
        Stand stand;
        stand.add({50.0f, 0.1f, 0.0f});
        stand.add({-20.0f, 0.1f, 0.0f});  // nearer: the target
        World w = stand.at(c.now, 50, kDuration);
        s.tick(w);
        EXPECT_NEAR(s.drones[0].x, -c.moved, 1e-5f) << c.now;
        // The target is at height 0.1, yet the drone stays at 0: it moves in the ground plane.
        EXPECT_EQ(s.drones[0].y, 0.0f);
    }
}

TEST(ManhuntDrones, CatchOnArrival) {
    State s = State::make(1);
    s.drones.push_back({0.0f, 0.0f, 0.0f});
    Stand stand;
    stand.add({2.3f, 0.1f, 0.0f});
    World w = stand.at(20000, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.eliminated(1), "CAUGHT");
    EXPECT_EQ(s.caught, 1u);
    // The order matters: the drone's zap is recorded before the effect that comes with the
    // elimination.
    ASSERT_EQ(stand.cmds.fx.size(), 2u);  // the zap and the elimination's own
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::zap);
}

TEST(ManhuntHints, RunnersCountDownToThePingUnlessAtTheDistrictLimit) {
    struct Case {
        std::uint64_t now;
        float x;
        const char* hint;
        std::int64_t score;
    };
    // The seconds to the next mark are rounded down: at 12345 there are 7655 ms left, shown as 7,
    // and at 19999 the hint reads 0. At 240 m the warning replaces the countdown, but the survival
    // score is the same 105 as a moment earlier.
    for (const Case c : {
             Case{0, 10.0f, "Stay free \xc2\xb7 next ping in 10 s", 60},
             Case{12345, 10.0f, "Stay free \xc2\xb7 next ping in 7 s", 87},
             Case{19999, 234.0f, "Stay free \xc2\xb7 next ping in 0 s", 105},
             Case{20000, 240.0f, "District limit \xc2\xb7 turn back", 105},
         }) {
        State s = State::make(1);
        Stand stand;
        stand.add({c.x, 0.1f, 0.0f});
        // Far behind the runner, this drone keeps the show going without coming near a catch.
        s.drones.push_back({-200.0f, 0.0f, 0.0f});
        World w = stand.at(c.now, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pawns[0].hint, c.hint) << c.now;
        EXPECT_EQ(stand.pawns[0].score, c.score) << c.now;
    }
}

TEST(ManhuntTimeout, FreeRunnersScoreTheMostAndEveryoneFinishes) {
    State s = State::make(1);
    s.hunter = 1;
    Stand stand = players(3);
    stand.pawns[0].score = 170;
    World w = stand.at(kDuration, 50, kDuration);
    s.timeout(w);
    // The hunter keeps what it earned; the timeout rewards the runners who are still free.
    EXPECT_EQ(stand.pawns[0].score, 170);
    EXPECT_EQ(stand.pawns[1].score, 500);
    EXPECT_EQ(stand.pawns[2].score, 500);
    for (std::uint32_t id = 1; id <= 3; ++id)
        EXPECT_TRUE(finished(stand, id));
}

TEST(ManhuntBanner, CountsDownThenNamesTheThreat) {
    State hunted = State::make(1);
    hunted.hunter = 4;
    State droned = hunted;
    droned.drones.push_back({});
    State alone = State::make(1);
    alone.drones.push_back({});
    // This countdown is whole seconds left plus one, so a full 10000 ms reads 11 and the last
    // millisecond reads 1.
    EXPECT_EQ(hunted.banner(0), "Runners scatter \xc2\xb7 hunter released in 11 s");
    EXPECT_EQ(hunted.banner(9999), "Runners scatter \xc2\xb7 hunter released in 1 s");
    EXPECT_EQ(hunted.banner(10000), "Hunter is loose \xc2\xb7 runners pinged every 10 s");
    // Once the hunter is released, drones take over the banner even though the hunter is loose
    // too. With no hunter there is nothing to count down to, so the drone text shows from time 0.
    EXPECT_EQ(droned.banner(10000), "Hunter drones inbound \xc2\xb7 break away and keep moving");
    EXPECT_EQ(alone.banner(0), "Hunter drones inbound \xc2\xb7 break away and keep moving");
}

// The low 16 bits of a prop id hold the index of the ping, so masking them off leaves the kind.
// Each ping draws one prop of either kind, which makes two per ping.
std::size_t ping_props(const State& s, std::uint64_t t, std::optional<std::uint32_t> viewer) {
    Scene scene;
    s.scene(t, viewer, scene);
    return std::count_if(scene.props.begin(), scene.props.end(), [](const Prop& p) {
        return (p.id & 0xffff0000u) == 0x30000 || (p.id & 0xffff0000u) == 0x40000;
    });
}

TEST(ManhuntScene, PingsShowOnlyToTheHunterAndFade) {
    State s = State::make(1);
    s.hunter = 2;
    s.ping_t = 20000;
    s.pings = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    struct Case {
        std::uint64_t t;
        std::optional<std::uint32_t> viewer;
        std::size_t props;
    };
    // A ping lasts 3000 ms and is gone at 23000. Time 19000 lies before the ping: these times are
    // unsigned, so a plain subtraction would wrap to a huge age and hide it, yet it has to show. A
    // scene without a viewer shows what the hunter sees.
    for (const Case c : {Case{20000, std::nullopt, 4}, Case{20000, 2, 4}, Case{20000, 3, 0},
                         Case{22999, 2, 4}, Case{23000, 2, 0}, Case{19000, 2, 4}}) {
        EXPECT_EQ(ping_props(s, c.t, c.viewer), c.props) << c.t << " " << c.viewer.value_or(0);
    }
    State none = s;
    // A ping_t of 0 means that no ping has happened yet, so nothing is drawn although positions
    // are listed.
    none.ping_t = 0;
    EXPECT_EQ(ping_props(none, 100, std::nullopt), 0u);

    Scene half;
    // Halfway through the 3000 ms, so alpha has dropped to 0.5. Prop 0x40001 belongs to the second
    // ping, at (3, 4).
    s.scene(21500, std::nullopt, half);
    const auto ring = std::find_if(half.props.begin(), half.props.end(),
                                   [](const Prop& p) { return p.id == 0x40001; });
    ASSERT_NE(ring, half.props.end());
    EXPECT_FLOAT_EQ(ring->half.x, 7.5f);
    EXPECT_FLOAT_EQ(ring->alpha, 0.5f);
    EXPECT_EQ(ring->center, (Vec3{3.0f, 0.15f, 4.0f}));
}

TEST(ManhuntScene, EdgeMarkerAndDrones) {
    State s = State::make(1);
    s.hunter = 7;
    s.drones = {{10.0f, 0.0f, -5.0f}};
    Scene scene;
    s.scene(5000, std::nullopt, scene);
    // The edge takes 24 props, the hunter's marker one and each drone three.
    ASSERT_EQ(scene.props.size(), 24u + 1 + 3);
    EXPECT_EQ(scene.props[0].center, (Vec3{260.0f, 35.0f, 0.0f}));
    const Prop& marker = scene.props[24];
    EXPECT_EQ(marker.id, 0x20000u);
    EXPECT_EQ(marker.anchor, 7u);
    EXPECT_EQ(marker.shape, shape::marker);
    EXPECT_EQ(scene.props[25].shape, shape::drone);
    // The State keeps drones on the ground at y = 0; the scene draws them 6 m up.
    EXPECT_EQ(scene.props[25].center, (Vec3{10.0f, 6.0f, -5.0f}));
    EXPECT_EQ(scene.props[27].fill, 1.0f);
    for (const Prop& p : scene.props)
        EXPECT_FALSE(p.solid);
}

Pawn at(std::uint32_t id, Vec3 pos) {
    Pawn p;
    p.id = id;
    p.pos = pos;
    p.present = true;
    return p;
}

TEST(ManhuntGuide, RunnersFleeTheNearestThreatAndCircleInsideTheDistrict) {
    struct Case {
        const char* name;
        Vec3 runner;
        Vec3 drone;
        Vec3 goal;
    };
    // The first goal lies 30 m further along the line away from the drone. Right on top of it
    // there is no direction, so the goal is the runner's own place, not a division by zero. At 200
    // m out, fleeing on would leave the district, so the goal turns 30 m along the circle and 40 m
    // inwards.
    for (const Case c : {
             Case{"straight away", {10.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f}},
             Case{"on the drone", {5.0f, 0.1f, 5.0f}, {5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, 5.0f}},
             Case{"tangent at 200 m",
                  {200.0f, 0.1f, 0.0f},
                  {190.0f, 0.0f, 0.0f},
                  {160.0f, 0.0f, 30.0f}},
         }) {
        State s = State::make(1);
        // The second drone is farther away in every case and must not bend the goal.
        s.drones = {c.drone, {-150.0f, 0.0f, 0.0f}};
        const Pawn runner = at(2, c.runner);
        const Pawn pawns[] = {runner};
        const Guide g = s.hint(20000, runner, pawns);
        ASSERT_TRUE(g.goal) << c.name;
        EXPECT_NEAR(g.goal->x, c.goal.x, 1e-4f) << c.name;
        EXPECT_EQ(g.goal->y, 0.0f) << c.name;
        EXPECT_NEAR(g.goal->z, c.goal.z, 1e-4f) << c.name;
        EXPECT_FALSE(g.jump);
    }
}

TEST(ManhuntGuide, TheHunterGoesStraightForTheNearestRunner) {
    State s = State::make(1);
    s.hunter = 1;
    const Pawn pawns[] = {at(1, {0, 0, 0}), at(2, {20, 0, 0}), at(3, {-10, 1, 0})};
    const Guide g = s.hint(20000, pawns[0], pawns);
    // The goal is the runner's exact position, height included; 10 m wins over 20 m.
    EXPECT_EQ(g.goal, (Vec3{-10, 1, 0}));
    // A runner flees the hunter when there are no drones.
    const Guide run = s.hint(20000, pawns[2], pawns);
    EXPECT_EQ(run.goal, (Vec3{-40, 0, 0}));
    Pawn gone[] = {pawns[0], pawns[1]};
    // A hunter that is not present is no threat, and without drones the runner has nothing to flee
    // from.
    gone[0].present = false;
    EXPECT_FALSE(s.hint(20000, gone[1], gone).goal);
}

TEST(ManhuntState, ReadsTheArrayFormAndRefusesOtherLengths) {
    // The values go by position: seed, hunter, drones, pings, ping_t and then the two counts.
    const char* array = R"([5, 3, [[1.5, 0, -2]], [[1, 2], [3, 4]], 20000, 2, 1])";
    const auto read = games::registry().restore(Kind::Manhunt, std::string_view(array));
    ASSERT_NE(read, nullptr);
    const State& s = *state_of<State>(*read);
    EXPECT_EQ(s.hunter, 3u);
    EXPECT_EQ(s.drones.at(0), (Vec3{1.5f, 0.0f, -2.0f}));
    EXPECT_EQ(s.ping_t, 20000u);
    // A wrong length gives null at each level: six or eight values in the state, two in a drone,
    // three or one in a ping.
    for (const char* bad : {
             R"([5, 3, [[1.5, 0, -2]], [[1, 2], [3, 4]], 20000, 2])",
             R"([5, 3, [[1.5, 0, -2]], [[1, 2], [3, 4]], 20000, 2, 1, 0])",
             R"([5, 3, [[1.5, 0]], [[1, 2], [3, 4]], 20000, 2, 1])",
             R"([5, 3, [[1.5, 0, -2]], [[1, 2, 0], [3, 4]], 20000, 2, 1])",
             R"([5, 3, [[1.5, 0, -2]], [[1], [3, 4]], 20000, 2, 1])",
         }) {
        EXPECT_EQ(games::registry().restore(Kind::Manhunt, std::string_view(bad)), nullptr) << bad;
    }
    // The named form may leave hunter out, as for a lone player, and must still be read.
    const char* no_hunter = R"({"seed":1,"drones":[],"pings":[],"ping_t":0,"caught":0,"tagged":0})";
    EXPECT_NE(games::registry().restore(Kind::Manhunt, std::string_view(no_hunter)), nullptr);
}

}  // namespace
}  // namespace kovali_gameplay::show::manhunt
