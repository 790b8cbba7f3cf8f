// The three missions that take their course from the run's route, played on the mission harness.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kovali/gameplay/mission/hot_delivery.hpp"
#include "kovali/gameplay/mission/rooftop_run.hpp"
#include "kovali/gameplay/mission/run.hpp"
#include "kovali/gameplay/mission/sim.hpp"
#include "kovali/gameplay/mission/street_race.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::mission {
namespace {

using show::sim::Steer;

const Sim::Policy kHold = [](std::uint32_t) { return Steer::Hold(); };
const Sim::Policy kAuto = [](std::uint32_t) { return Steer::Auto(); };

// Steers toward the guide point the mission shows the player (its pawn's goal).
Sim::Policy follow_goal(const Sim& sim) {
    // Keeps a reference to sim and reads it at each call, so the policy must not outlive the
    // harness it was made for.
    return [&sim](std::uint32_t id) {
        const Pawn pawn = sim.pawn(id);
        if (!pawn.goal)
            return Steer::Hold();
        const Vec3 d = *pawn.goal - sim.body(id).pos;
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        // Within 0.3 m the player stops, so it does not jitter around the point and len is never
        // zero in the divisions.
        return len > 0.3f ? Steer::Move(d.x / len, d.z / len) : Steer::Hold();
    };
}

// State has to be the state type of the mission that sim runs. The result refers into the live
// run, so the tests ask for it again after a step.
template <class State>
const State& state(const Sim& sim) {
    return *show::state_of<State>(sim.mission.live.mode());
}

// Steps with nobody moving until the run's clock reaches `t`.
void hold_until(Sim& sim, std::uint64_t t) {
    // Ends on the first step at or past t. Steps are 50 ms, so the multiples of 50 used below are
    // met exactly, and a time already reached runs no step.
    while (sim.mission.elapsed < t)
        sim.step(kHold);
}

// Moves the player at once, with no travel between. The mission notices at the next step, so each
// call is followed by one before anything is checked.
void place(Sim& sim, std::uint32_t id, Vec3 feet) {
    sim.body(id).pos = feet;
}

// Keeps the order in which the run reported them, since the tests also check who finished first.
std::vector<Event> finished(const Sim& sim) {
    std::vector<Event> out;
    for (const Event& e : sim.events) {
        if (std::holds_alternative<Finished>(e))
            out.push_back(e);
    }
    return out;
}

std::vector<Vec3> line(std::size_t n, float spacing) {
    std::vector<Vec3> points;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back({spacing * static_cast<float>(i + 1), 0.0f, 0.0f});
    return points;
}

TEST(RooftopRun, KeepsTenBeaconsAndPlaysToTheEnd) {
    Sim sim("rooftop_run", 3, 3);
    // Twelve points go in and ten are kept, so the target and the banner count to 10.
    sim.set_route(line(12, 12.0f));
    sim.step(kAuto);
    ASSERT_EQ(state<rooftop_run::State>(sim).route.size(), 10u);
    EXPECT_EQ(sim.pawn(1).target, 10u);
    EXPECT_EQ(sim.pawn(1).hint, "Climb, glide and grapple. Beacons must be touched in order.");
    EXPECT_EQ(sim.mission.view().show.banner, "ROOFTOP BEACONS · 0/10");
    sim.run(kAuto);
    EXPECT_EQ(state<rooftop_run::State>(sim).next, 10u);
    ASSERT_EQ(finished(sim).size(), 3u);
    for (std::uint32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(sim.pawn(id).out, 1);
        // By the scoring seen in LastBeaconScoresByTimeLeft, 250 plus up to 250 for the share of
        // 150 s left, more than 400 means finishing within 60 s.
        EXPECT_GT(sim.pawn(id).score, 400);  // done well before half time
    }
    EXPECT_EQ(sim.mission.view().show.banner, "ROOFTOP BEACONS · 10/10");
}

TEST(RooftopRun, TouchRadiusAndHeight) {
    struct Case {
        Vec3 feet;
        bool touches;
    };
    // The beacon stands 3.4 m above the street.
    for (const Case& c : {Case{{4.49f, 0.0f, 0.0f}, true}, Case{{4.5f, 0.0f, 0.0f}, false},
                          Case{{0.0f, 0.0f, -4.49f}, true}, Case{{3.2f, 0.0f, 3.2f}, false}}) {
        Sim sim("rooftop_run", 1, 1);
        sim.set_route(std::vector<Vec3>{{0.0f, 3.4f, 0.0f}, {50.0f, 0.0f, 0.0f}});
        place(sim, 1, c.feet);
        sim.step(kHold);
        EXPECT_EQ(state<rooftop_run::State>(sim).next, c.touches ? 1u : 0u) << c.feet.x;
    }
    Sim high("rooftop_run", 1, 1);
    // 3.6 m up is out of reach where 3.4 m was not, so the height limit lies between the two.
    high.set_route(std::vector<Vec3>{{0.0f, 3.6f, 0.0f}, {50.0f, 0.0f, 0.0f}});
    high.step(kHold);
    EXPECT_EQ(state<rooftop_run::State>(high).next, 0u);
}

TEST(RooftopRun, TwoBeaconsInOneTickAndTheSharedChain) {
    Sim sim("rooftop_run", 1, 3);
    sim.set_route(line(10, 20.0f));
    place(sim, 1, {20.0f, 0.0f, 0.0f});
    place(sim, 2, {40.0f, 0.0f, 0.0f});
    place(sim, 3, {200.0f, 0.0f, 0.0f});
    // Players are checked in id order against one shared counter. Player 1 takes the beacon at 20
    // m, which makes the one at 40 m next in time for player 2. Player 3 stands at the tenth
    // beacon, which is not next, and is guided to the third like everyone else.
    sim.step(kHold);
    EXPECT_EQ(state<rooftop_run::State>(sim).next, 2u);
    EXPECT_EQ(sim.pawn(3).step, 2u);
    EXPECT_EQ(sim.pawn(3).goal, (Vec3{60.0f, 0.0f, 0.0f}));
    EXPECT_EQ(sim.mission.live.fx.size(), 2u);
    EXPECT_EQ(sim.mission.live.fx[1].pos, (Vec3{40.0f, 1.2f, 0.0f}));
    place(sim, 3, {60.0f, 0.0f, 0.0f});
    place(sim, 1, {80.0f, 0.0f, 0.0f});
    sim.step(kHold);  // player 1 comes first: beacon 4 is not next yet when it is checked
    EXPECT_EQ(state<rooftop_run::State>(sim).next, 3u);
    // Nobody moves here: player 1 is still at 80 m, and that beacon has become the next one.
    sim.step(kHold);
    EXPECT_EQ(state<rooftop_run::State>(sim).next, 4u);
    EXPECT_EQ(sim.pawn(2).score, 40 + 80);  // 4 of 10 touched
    const auto hint = sim.mission.hint(2);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->jump);
    // The pawn's goal is in mission coordinates while the hint is in world coordinates, so the
    // expected point goes through to_world.
    EXPECT_EQ(hint->goal, sim.mission.to_world({100.0f, 0.0f, 0.0f}));
}

TEST(RooftopRun, LastBeaconScoresByTimeLeft) {
    Sim sim("rooftop_run", 1, 2);
    sim.set_route(std::vector<Vec3>{{30.0f, 0.0f, 0.0f}});
    // Stops one step short of 75000, half of the 150 s run, so the touch is scored at exactly
    // half: 250 + 250 × 0.5 = 375. One tick later the share left is 74950/150000, which gives
    // 374.9 and is cut to 374.
    hold_until(sim, 74950);
    EXPECT_TRUE(finished(sim).empty());
    place(sim, 2, {30.0f, 0.0f, 0.0f});
    sim.step(kHold);
    EXPECT_EQ(sim.mission.elapsed, 75000u);
    // Player 2 touches the last beacon; player 1, checked before it, finishes a tick later.
    EXPECT_EQ(finished(sim), (std::vector<Event>{Finished{2, 375}}));
    sim.step(kHold);
    EXPECT_EQ(finished(sim), (std::vector<Event>{Finished{2, 375}, Finished{1, 374}}));
    EXPECT_FALSE(sim.mission.active());
    EXPECT_EQ(sim.pawn(2).place, 1u);
}

TEST(RooftopRun, EmptyRouteRunsOutTheClock) {
    Sim sim("rooftop_run", 1, 1);
    // With no beacons, next equals the route's size from the start. That must not pass for a
    // finished chain, so the run ends by time alone.
    sim.run(kAuto);
    EXPECT_EQ(sim.mission.view().show.banner, "ROOFTOP BEACONS · 0/0");
    EXPECT_EQ(sim.events, (std::vector<Event>{Eliminated{1, "TIME_EXPIRED"}}));
    EXPECT_FALSE(sim.pawn(1).goal);
}

TEST(RooftopRun, NoGuidePointAtABeaconThatIsNotFinite) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const Vec3 bad :
         {Vec3{kNan, 0.0f, 0.0f}, Vec3{0.0f, kInf, 0.0f}, Vec3{0.0f, 0.0f, -kInf}}) {
        rooftop_run::State s = rooftop_run::State::make(0);
        s.route = {bad, {50.0f, 0.0f, 0.0f}};
        testing::Stand stand;
        Pawn& pawn = stand.add({200.0f, 0.0f, 0.0f});
        // Given a goal beforehand, so the check shows that the tick clears an old guide point and
        // does not merely leave an empty one alone.
        pawn.goal = Vec3{};
        World world = stand.at(1000, 50, 150000);
        s.tick(world);
        EXPECT_FALSE(pawn.goal) << bad.x << " " << bad.y << " " << bad.z;
        EXPECT_EQ(pawn.step, 0u);
        // Steps past the bad beacon by hand, to show that guidance returns as soon as the next
        // beacon is finite.
        s.next = 1;
        s.tick(world);
        EXPECT_EQ(pawn.goal, (Vec3{50.0f, 0.0f, 0.0f}));
    }
}

// A lap of four gates around a 200 m square: 800 m.
const std::vector<Vec3> kSquare{
    {0.0f, 0.0f, 50.0f}, {200.0f, 0.0f, 50.0f}, {200.0f, 0.0f, 250.0f}, {0.0f, 0.0f, 250.0f}};

TEST(StreetRaceMission, OnlyRidersPassGates) {
    Sim sim("street_race", 1, 2);
    sim.set_route(kSquare);
    sim.set_riders(std::vector<std::uint32_t>{1});
    // Both players stand 15.9 m from the first gate, just inside its 16 m radius, so only riding
    // sets them apart.
    place(sim, 1, {15.9f, 0.0f, 50.0f});
    place(sim, 2, {0.0f, 0.0f, 34.1f});
    sim.step(kHold);
    EXPECT_EQ(state<street_race::State>(sim).passed, 1u);
    EXPECT_EQ(sim.pawn(1).hint, "Every gate in order, then back to the start.");
    EXPECT_EQ(sim.pawn(2).hint, "Get in a car: V beside one. Gates only count from a car.");
    // A player on foot is still guided to the gate that comes next.
    EXPECT_EQ(sim.pawn(2).goal, kSquare[1]);
    EXPECT_EQ(sim.pawn(1).score, 70);
    EXPECT_EQ(sim.mission.live.fx.at(0).pos, (Vec3{0.0f, 2.0f, 50.0f}));

    // Player 1's pass above had already moved the race on, so the walker gets a run alone: at the
    // same 15.9 m nothing is passed and the clock stays unset.
    Sim walker("street_race", 1, 1);
    walker.set_route(kSquare);
    place(walker, 1, {15.9f, 0.0f, 50.0f});
    walker.step(kHold);
    EXPECT_EQ(state<street_race::State>(walker).passed, 0u);
    EXPECT_FALSE(state<street_race::State>(walker).started);
    walker.set_riders(std::vector<std::uint32_t>{1});
    place(walker, 1, {16.0f, 0.0f, 50.0f});  // 16 m is outside the gate
    walker.step(kHold);
    EXPECT_EQ(walker.pawn(1).hint, "Drive through the start gate to start the clock.");
    EXPECT_EQ(walker.mission.view().show.banner, "BLOCK SPRINT · DRIVE TO THE START GATE");
    EXPECT_EQ(state<street_race::State>(walker).passed, 0u);
}

TEST(StreetRaceMission, EightGatesNinePasses) {
    Sim sim("street_race", 1, 1);
    std::vector<Vec3> gates;
    // Nine gates go in and eight are kept. A lap then takes nine passes, the ninth being gate 0
    // again, which is what pass % 8 gives for pass 8.
    for (int i = 0; i < 9; ++i)
        gates.push_back({100.0f * static_cast<float>(i), 0.0f, 40.0f});
    sim.set_route(gates);
    sim.set_riders(std::vector<std::uint32_t>{1});
    hold_until(sim, 1000);
    ASSERT_EQ(state<street_race::State>(sim).route.size(), 8u);
    for (int pass = 0; pass < 9; ++pass) {
        ASSERT_EQ(sim.pawn(1).out, 0) << pass;
        place(sim, 1, gates[static_cast<std::size_t>(pass % 8)]);
        sim.step(kHold);
        sim.step(kHold);  // a second tick at the same gate does not count twice
        if (pass == 0) {
            // The first pass only starts the clock, so step runs one behind passed: 0 after one
            // pass, 7 after eight and 8 at the finish.
            EXPECT_EQ(sim.pawn(1).step, 0u);
            EXPECT_EQ(state<street_race::State>(sim).started, 1050u);
            // The clock started at 1050 and the second step ends at 1100, so 50 ms have run, shown
            // rounded as 0.1 s.
            EXPECT_EQ(sim.mission.view().show.banner, "BLOCK SPRINT · GATE 0/8 · 0.1 s");
        }
        if (pass == 7) {
            EXPECT_EQ(sim.pawn(1).step, 7u);
        }
    }
    EXPECT_EQ(state<street_race::State>(sim).passed, 9u);
    EXPECT_EQ(sim.pawn(1).out, 1);
    EXPECT_EQ(sim.pawn(1).step, 8u);
    EXPECT_EQ(sim.events.size(), 1u);
}

TEST(StreetRaceMission, LapScoreBySpeed) {
    Sim sim("street_race", 1, 1);
    sim.set_route(kSquare);
    sim.set_riders(std::vector<std::uint32_t>{1});
    sim.step(kHold);
    // The length includes the closing leg from the last gate back to the first: 4 × 200 m.
    EXPECT_FLOAT_EQ(state<street_race::State>(sim).length, 800.0f);
    place(sim, 1, kSquare[0]);
    sim.step(kHold);
    const std::uint64_t t0 = *state<street_race::State>(sim).started;
    for (std::size_t g = 1; g < 4; ++g) {
        place(sim, 1, kSquare[g]);
        sim.step(kHold);
        // The centre of the square is about 141 m from each gate, so waiting there passes nothing.
        place(sim, 1, {100.0f, 0.0f, 150.0f});  // between the gates, clear of all of them
        hold_until(sim, t0 + 10000 * g);
    }
    EXPECT_EQ(state<street_race::State>(sim).passed, 4u);
    // One step before 40 s, so the closing pass lands on t0 + 40000: 800 m in 40 s is 20 m/s.
    hold_until(sim, t0 + 39950);
    place(sim, 1, kSquare[0]);
    sim.step(kHold);
    EXPECT_EQ(finished(sim), (std::vector<Event>{Finished{1, 433}}));

    struct Case {
        float length;
        std::uint64_t ms;
        std::int64_t score;
    };
    // The score grows with average speed from 250 at 9 m/s to 500 at 24 m/s and is held to that
    // range. At 20 m/s it is 250 + 250 × 11/15 = 433.3, cut to 433. A time of zero is accepted,
    // and a length that is not a number scores 0.
    for (const Case& c :
         {Case{800.0f, 40000, 433}, Case{90.0f, 10000, 250}, Case{0.0f, 0, 250},
          Case{240.0f, 10000, 500}, Case{1e30f, 0, 500}, Case{std::nanf(""), 1000, 0}}) {
        EXPECT_EQ(street_race::lap_score(c.length, c.ms), c.score) << c.length;
    }
}

TEST(StreetRaceMission, TwoRidersAtTheStartInOneTick) {
    Sim sim("street_race", 1, 2);
    sim.set_route(kSquare);
    sim.set_riders(std::vector<std::uint32_t>{1, 2});
    place(sim, 1, kSquare[0]);
    place(sim, 2, kSquare[0]);
    // Player 1 passes the start gate first, so by player 2's turn the next gate is the second one.
    // Two cars on one gate give one pass.
    sim.step(kHold);
    EXPECT_EQ(state<street_race::State>(sim).passed, 1u);
    EXPECT_EQ(sim.pawn(2).goal, kSquare[1]);
}

TEST(StreetRaceMission, ClosingLegAndAFullLapOnGuides) {
    Sim sim("street_race", 4, 2);
    const std::vector<Vec3> three{{0.0f, 0.0f, 30.0f}, {60.0f, 0.0f, 30.0f}, {60.0f, 0.0f, 110.0f}};
    sim.set_route(three);
    sim.set_riders(std::vector<std::uint32_t>{1, 2});
    sim.run(follow_goal(sim));
    // The last term is the closing leg, from (60, 110) back to (0, 30): √(60² + 80²) = 100 m.
    EXPECT_FLOAT_EQ(state<street_race::State>(sim).length, 60.0f + 80.0f + 100.0f);
    ASSERT_EQ(finished(sim).size(), 2u);
    EXPECT_EQ(sim.pawn(1).out, 1);
    EXPECT_EQ(sim.pawn(2).out, 1);
    EXPECT_GE(sim.pawn(1).score, 250);
}

TEST(StreetRaceMission, RoutesTooShortForALap) {
    // A single gate would close the lap on its own on the next tick; it counts as no route.
    for (std::size_t points : {0u, 1u}) {
        Sim sim("street_race", 1, 1);
        sim.set_route(std::vector<Vec3>(points, Vec3{}));
        sim.set_riders(std::vector<std::uint32_t>{1});
        sim.step(kHold);
        EXPECT_TRUE(state<street_race::State>(sim).route.empty());
        EXPECT_EQ(sim.pawn(1).score, 40);
        EXPECT_EQ(sim.pawn(1).hint, "Drive through the start gate to start the clock.");
        // With no lap to drive, the full 240 s run out and the rider is eliminated instead of
        // finishing.
        sim.run(kHold);
        EXPECT_EQ(sim.events, (std::vector<Event>{Eliminated{1, "TIME_EXPIRED"}})) << points;
        EXPECT_EQ(sim.mission.elapsed, 240000u);
    }
}

const Vec3 kDoor{30.0f, 0.0f, 40.0f};

TEST(HotDelivery, OnFootOnly) {
    Sim sim("hot_delivery", 1, 2);
    sim.set_route(std::vector<Vec3>{kDoor, {0.0f, 0.0f, 0.0f}});
    sim.set_riders(std::vector<std::uint32_t>{1});
    // Player 1 is 1 m from the door but in a car, so the hand-over is refused and only the hint
    // changes. The same spot counts one step after it gets out.
    place(sim, 1, kDoor + Vec3{1.0f, 0.0f, 0.0f});
    sim.step(kHold);
    EXPECT_EQ(sim.pawn(1).hint, "Park near the door and get out to hand it over.");
    EXPECT_EQ(sim.pawn(2).hint, "Any way you like: run, roofs, or a car.");
    EXPECT_EQ(sim.pawn(1).out, 0);
    EXPECT_EQ(sim.pawn(1).goal, kDoor);
    EXPECT_EQ(sim.pawn(1).score, 40);
    EXPECT_EQ(state<hot_delivery::State>(sim).courier, 1u);
    EXPECT_EQ(sim.mission.view().show.banner, "HOT DELIVERY · TAKE IT TO THE MARKED DOOR");
    sim.set_riders({});
    sim.step(kHold);
    EXPECT_EQ(sim.pawn(1).out, 1);
    EXPECT_TRUE(state<hot_delivery::State>(sim).delivered);
}

TEST(HotDelivery, ScoresByTimeAndTwoAtOnce) {
    Sim sim("hot_delivery", 1, 3);
    sim.set_route(std::vector<Vec3>{kDoor});
    // At 30000 ms the score of 437 fits 250 + 250 × 0.75 = 437.5 with the fraction cut.
    hold_until(sim, 29950);
    // The reach is 3.5 m, edge excluded: 3.4 m and about 2.83 m deliver, exactly 3.5 m does not.
    // The first delivery does not shut out the second in the same tick.
    place(sim, 1, kDoor + Vec3{0.0f, 0.0f, 3.4f});
    place(sim, 2, kDoor + Vec3{-2.0f, 0.0f, 2.0f});
    place(sim, 3, kDoor + Vec3{0.0f, 0.0f, 3.5f});
    sim.step(kHold);
    EXPECT_EQ(finished(sim), (std::vector<Event>{Finished{1, 437}, Finished{2, 437}}));
    EXPECT_EQ(sim.pawn(3).out, 0);
    // step belongs to the shared delivery, so it reads 1 for player 3 too, who has not finished.
    EXPECT_EQ(sim.pawn(3).step, 1u);
}

TEST(HotDelivery, GuidesWalkersToTheDoor) {
    Sim sim("hot_delivery", 8, 4);
    sim.set_route(std::vector<Vec3>{{-60.0f, 0.0f, 25.0f}});
    sim.run(kAuto);
    EXPECT_EQ(finished(sim).size(), 4u);
    EXPECT_FALSE(sim.mission.active());
}

TEST(HotDelivery, LateJoinerIsNeverTheCourier) {
    // Drives a Run directly, without the harness, so that the test can choose who is present on
    // each tick.
    auto run = Run::create("hot_delivery", {0.0f, 0.0f, 0.0f}, 1);
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->enrol(5));
    ASSERT_TRUE(run->enrol(6));
    // Pawn 5 is absent on the first tick: the first pawn present carries the order.
    run->tick(50, std::vector<std::pair<std::uint32_t, Vec3>>{{6, {0.0f, 0.85f, 0.0f}}});
    ASSERT_TRUE(run->enrol(7));
    // Pawn 6 is missing from this tick while 5 and 7 are there, and the order still stays with 6:
    // the courier is picked once.
    run->tick(50, std::vector<std::pair<std::uint32_t, Vec3>>{{5, {0.0f, 0.85f, 0.0f}},
                                                              {7, {0.0f, 0.85f, 0.0f}}});
    const auto& s = *show::state_of<hot_delivery::State>(run->live.mode());
    EXPECT_EQ(s.courier, 6u);
    EXPECT_FALSE(s.door);  // no route: no door, nobody can finish
    const Scene scene = run->live.scene(100, {});
    // Without a door the one thing drawn is the gem anchored to the courier.
    ASSERT_EQ(scene.props.size(), 1u);
    EXPECT_EQ(scene.props[0].anchor, 6u);
    EXPECT_EQ(scene.props[0].shape, shape::gem);
    EXPECT_FALSE(run->hint(5)->goal);
}

}  // namespace
}  // namespace kovali_gameplay::mission
