/*
 * Drives the lockdown show by hand: a test builds a State, puts pawns on a Stand, runs ticks at
 * chosen times and reads back the state, the pawns and the recorded commands. Many cases skip
 * start() and write freeze, shield, recharge and drone records straight into the State, so that a
 * rule is met on an exact millisecond. tick(), start() and timeout() act through a World made by
 * the Stand, while banner(), scene() and hint() are read from the State directly. The Stand
 * numbers pawns from 1 in the order they are added, so pawn id n is stand.pawns[n - 1]. Times are
 * in milliseconds and distances in metres.
 */
#include "kovali/gameplay/show/lockdown.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::lockdown {
namespace {

using testing::Stand;

// Length of the show. Expected scores and lunge intervals below divide by a literal 90000, so a
// change here has to be carried into them.
constexpr std::uint64_t kDuration = 90000;

// Events gather in stand.cmds from one tick to the next, so a match may come from an earlier tick
// than the last one. get_if gives null for other event types, which skips them.
bool finished(const Stand& stand, std::uint32_t id) {
    for (const Event& e : stand.cmds.events) {
        if (const auto* f = std::get_if<Finished>(&e); f && f->id == id)
            return true;
    }
    return false;
}

// A show already started with the given pawns as its roster and no drones.
State started(const Stand& stand, std::vector<std::uint32_t> hunters = {}) {
    // start() is not run, so no hunter is moved or held and no drone is placed. A test that wants
    // them sets them itself.
    State s = State::make(5);
    for (const Pawn& p : stand.pawns)
        s.roster.push_back(p.id);
    s.hunters = std::move(hunters);
    return s;
}

// With from left at 0 the drone is awake at whatever time the test ticks. The warm-up test passes
// a later time instead.
Drone drone_at(float x, float z, std::uint64_t from = 0) {
    Drone d{};
    d.x = x;
    d.z = z;
    d.from = from;
    // 2^30 ms is about twelve days, far past the 90 s show.
    d.rearm = 1u << 30;  // no lunges
    return d;
}

// now and dt are independent. A test can jump seconds ahead between two calls while time summed
// from dt, such as outside_ms, grows by 50 only; rules that compare timestamps see the whole jump.
void tick(State& s, Stand& stand, std::uint64_t now, std::uint64_t dt = 50) {
    World w = stand.at(now, dt, kDuration);
    s.tick(w);
}

struct HunterCase {
    std::uint32_t players;
    std::size_t hunters;
    std::size_t drones;
};

TEST(LockdownStart, AQuarterHuntRoundedHalfUpFromTheSeededIndex) {
    // The hunter count is players / 4 with halves going up: 5 gives 1.25 and so 1, 6 gives 1.5 and
    // so 2, 10 gives 2.5 and so 3. Three players would round to 1 but get none, since hunting
    // starts at four; a show without hunters gets two drones instead of one.
    for (const HunterCase c : {HunterCase{1, 0, 2}, HunterCase{3, 0, 2}, HunterCase{4, 1, 1},
                               HunterCase{5, 1, 1}, HunterCase{6, 2, 1}, HunterCase{9, 2, 1},
                               HunterCase{10, 3, 1}, HunterCase{14, 4, 1}, HunterCase{16, 4, 1}}) {
        State s = State::make(21);
        Stand stand;
        for (std::uint32_t i = 0; i < c.players; ++i)
            stand.add({10.0f, 0.1f, static_cast<float>(i)});
        World w = stand.at(0, 50, kDuration);
        s.start(w);
        ASSERT_EQ(s.hunters.size(), c.hunters) << c.players;
        EXPECT_EQ(s.drones.size(), c.drones) << c.players;
        EXPECT_EQ(s.roster.size(), c.players);
        // The same draw that start() must make: seed 21, stream 7, over the number of players.
        // Another stream number or range in start() would move the hunters and break replays of a
        // seed.
        const std::uint64_t first = kit::pick(21, 7, c.players);
        for (std::size_t i = 0; i < s.hunters.size(); ++i) {
            const std::uint32_t id = s.hunters[i];
            // Integer division spreads the hunters over the roster. Ten players and three hunters
            // give the offsets 0, 3 and 6, which are shifted by first, wrapped at ten and raised
            // by 1 to make an id.
            EXPECT_EQ(id, (c.players * i / c.hunters + first) % c.players + 1) << c.players;
            const Pawn& h = stand.pawns[id - 1];
            // Pawns were added at x = 10, so a distance of 3.5 m from the centre shows that
            // start() moved the hunters onto a ring there.
            EXPECT_NEAR(std::hypot(h.pos.x, h.pos.z), 3.5f, 1e-5f);
            // Hunters are held for the first three seconds, the same span in which nobody can be
            // frozen.
            EXPECT_EQ(h.frozen_until, 3000u);
        }
    }
}

TEST(LockdownStart, DronesWaitInTheirCornersAndArmInTurn) {
    State s = State::make(1);
    Stand stand;
    stand.add({});
    World w = stand.at(0, 50, kDuration);
    s.start(w);
    ASSERT_EQ(s.drones.size(), 2u);
    EXPECT_EQ(s.drones[0].x, 26.0f);
    EXPECT_EQ(s.drones[0].z, 26.0f);
    EXPECT_EQ(s.drones[1].x, -26.0f);
    EXPECT_EQ(s.drones[0].from, 3000u);
    // The first lunge is allowed 6000 ms after the drone is placed, plus 1700 ms for each drone
    // before it. The stagger keeps the two from lunging together at first.
    EXPECT_EQ(s.drones[0].rearm, 6000u);
    EXPECT_EQ(s.drones[1].rearm, 7700u);
}

TEST(LockdownDrones, AThirdDroneWithoutHuntersAtFortyFiveSeconds) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    State s = started(stand);
    s.drones = {drone_at(-26, -26), drone_at(26, 26)};
    stand.pawns[0].pos = {20.0f, 0.1f, -20.0f};
    // The drone is added by the tick that reaches 45000: 44990 is still short of it and 45040 is
    // the first one past.
    tick(s, stand, 44990, 50);
    EXPECT_EQ(s.drones.size(), 2u);
    tick(s, stand, 45040, 50);
    ASSERT_EQ(s.drones.size(), 3u);
    // A late drone follows the same schedule as the first two, counted from its own arrival: awake
    // 3000 ms later, first lunge after 6000 + 2 * 1700 = 9400 ms.
    EXPECT_EQ(s.drones[2].from, 48040u);
    EXPECT_EQ(s.drones[2].rearm, 45040u + 9400u);
    EXPECT_EQ(s.drones[2].x, 26.0f);
    EXPECT_EQ(s.drones[2].z, -26.0f);
    // The mark has been passed, so the next tick must not add a fourth.
    tick(s, stand, 45090, 50);
    EXPECT_EQ(s.drones.size(), 3u);
}

TEST(LockdownFreeze, NobodyFreezesBeforeThreeSeconds) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    stand.add({5, 0.1f, 5});
    State s = started(stand);
    s.drones = {drone_at(0, 0)};
    tick(s, stand, 2950);
    EXPECT_TRUE(s.frozen.empty());
    // The drone goes back onto runner 1, so that the clock is what differs between the two ticks.
    s.drones = {drone_at(0, 0)};
    tick(s, stand, 3000);
    EXPECT_TRUE(s.frozen.contains(1));
}

struct TouchCase {
    const char* name;
    Vec3 runner;
    bool frozen;
};

// The limits are strict: 1.59 m freezes and 1.6 m does not. A hunter also misses a runner 2.6 m
// above it, while for a drone the runner's height decides, with 6.49 m caught and 6.5 m free.
TEST(LockdownFreeze, HuntersTouchUnderOnePointSixDronesBelowSixPointFive) {
    for (const TouchCase c : {TouchCase{"hunter 1.59", {1.59f, 0.1f, 0.0f}, true},
                              TouchCase{"hunter 1.6", {1.6f, 0.1f, 0.0f}, false},
                              TouchCase{"hunter above", {1.0f, 2.7f, 0.0f}, false}}) {
        Stand stand;
        stand.add({0, 0.1f, 0});
        stand.add(c.runner);
        // A second runner, far away, stays free. With every present runner frozen the show would
        // end in the same tick or the next and disturb the checks.
        stand.add({-20, 0.1f, -20});
        State s = started(stand, {1});
        tick(s, stand, 5000);
        EXPECT_EQ(s.frozen.contains(2), c.frozen) << c.name;
        if (c.frozen) {
            // A catch costs the hunter 2500 ms of recharge: 5000 + 2500.
            EXPECT_EQ(s.spent.at(1), 7500u);
            EXPECT_EQ(stand.pawns[1].frozen_until, 6000u);  // held on while no one releases it
        }
    }
    for (const TouchCase c : {TouchCase{"drone low", {1.0f, 6.49f, 0.0f}, true},
                              TouchCase{"drone high", {1.0f, 6.5f, 0.0f}, false},
                              TouchCase{"drone 1.8", {1.8f, 0.1f, 0.0f}, false}}) {
        Stand stand;
        stand.add(c.runner);
        stand.add({-20, 0.1f, -20});
        State s = started(stand);
        Drone d = drone_at(0, 0);
        // At 5000 the drone is 100 ms into its 800 ms wind-up. It stays at the origin, so the
        // distance in the table is the one the touch check measures.
        d.lunge = 4900;  // winding up: holds still
        s.drones = {d};
        tick(s, stand, 5000);
        EXPECT_EQ(s.frozen.contains(1), c.frozen) << c.name;
    }
}

TEST(LockdownFreeze, ARechargingHunterFreezesNobody) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    stand.add({1, 0.1f, 0});
    stand.add({-20, 0.1f, -20});
    State s = started(stand, {1});
    // The entry holds the time at which the recharge ends. Its mere presence blocks the touch, and
    // it is dropped after the touch check, so at 5000 the hunter still freezes nobody and the
    // first catch comes at 5050.
    s.spent[1] = 5000;
    tick(s, stand, 4950);
    EXPECT_TRUE(s.frozen.empty());
    EXPECT_TRUE(s.spent.contains(1));
    tick(s, stand, 5000);  // its time has come: dropped at the end of this tick
    EXPECT_TRUE(s.frozen.empty());
    EXPECT_FALSE(s.spent.contains(1));
    tick(s, stand, 5050);
    EXPECT_TRUE(s.frozen.contains(2));
}

TEST(LockdownFreeze, OutsideTheFieldForMoreThanOnePointFiveSeconds) {
    Stand stand;
    // The field still reaches 29 m at this time, so 29.5 is half a metre outside.
    stand.add({29.5f, 0.1f, 0});
    stand.add({-20, 0.1f, -20});
    State s = started(stand);
    std::uint64_t now = 5000;
    for (int i = 0; i < 30; ++i, now += 50)
        tick(s, stand, now);
    // Thirty ticks of 50 ms make exactly 1500, which is not yet over the limit. The extra tick of
    // 1 ms brings 1501, freezes the runner and sets the count back to 0.
    EXPECT_EQ(s.outside_ms.at(1), 1500u);
    EXPECT_FALSE(s.frozen.contains(1));
    tick(s, stand, now, 1);
    EXPECT_TRUE(s.frozen.contains(1));
    EXPECT_EQ(s.outside_ms.at(1), 0u);
}

TEST(LockdownDrones, TheLungeTimeline) {
    Stand stand;
    stand.add({10.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 4.0f});
    stand.add({-20, 0.1f, -20});
    State s = started(stand);
    Drone d = drone_at(0, 0);
    // A lunge may start on the very tick that reaches rearm.
    d.rearm = 6000;
    s.drones = {d};
    tick(s, stand, 6000);
    // Aimed at (10, 2): where the runner will be half a second on, rounded to 0.01 rad.
    ASSERT_EQ(s.drones[0].lunge, 6000u);
    // The runner at (10, 0) moves 4 m/s along z, so half a second puts it at z = 2. atan2(2, 10)
    // is 0.1974, which rounds to 0.2.
    EXPECT_FLOAT_EQ(s.drones[0].aim, 0.2f);
    EXPECT_EQ(s.drones[0].x, 0.0f);
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::spark);
    // Wind-up: holds still.
    stand.pawns[0].pos = {-10.0f, 0.1f, 20.0f};
    for (std::uint64_t now = 6050; now < 6800; now += 50)
        tick(s, stand, now);
    EXPECT_EQ(s.drones[0].x, 0.0f);
    EXPECT_EQ(s.drones[0].z, 0.0f);
    // Dash: 17 m/s along the aim for 900 ms, 15.3 m in all.
    for (std::uint64_t now = 6800; now < 7700; now += 50)
        tick(s, stand, now);
    // The loop makes 18 ticks of 50 ms, each worth 17 * 0.05 = 0.85 m, so 18 * 0.85 = 15.3. The
    // length of the dash must not depend on where the target went.
    EXPECT_NEAR(std::hypot(s.drones[0].x, s.drones[0].z), 15.3f, 1e-3f);
    EXPECT_NEAR(std::atan2(s.drones[0].z, s.drones[0].x), 0.2f, 1e-5f);
    // lunge keeps the start time through wind-up and dash, and both phases are measured from it:
    // wind-up until 6800, dash until 7700. It returns to 0 when the lunge is over.
    EXPECT_EQ(s.drones[0].lunge, 6000u);
    // Over: rearmed for the lunge interval, and chasing again.
    tick(s, stand, 7700);
    EXPECT_EQ(s.drones[0].lunge, 0u);
    // The interval shrinks from 6500 ms towards 4000 ms as the show runs. Here p is 0.0856, which
    // gives 6500 - 213.9 = 6286 after truncation, so the next lunge is allowed from 13986.
    const float p = 7700.0f / 90000.0f;
    EXPECT_EQ(s.drones[0].rearm, 7700u + static_cast<std::uint64_t>(6500.0f - 2500.0f * p));
}

TEST(LockdownDrones, PatrolToTheirCornerWithoutTargets) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    State s = started(stand);
    // The sole runner is frozen, which leaves the drones nothing to chase.
    s.frozen[1] = Ice{0, 0, 3000, 0};
    s.drones = {drone_at(12.2f, 12.0f)};
    tick(s, stand, 3000);
    // The drone is 0.2 m from its post and must land on it exactly, not overshoot. Its velocity is
    // the distance really covered: -0.2 m in 0.05 s is -4 m/s.
    EXPECT_EQ(s.drones[0].x, 12.0f);
    EXPECT_EQ(s.drones[0].z, 12.0f);
    EXPECT_NEAR(s.drones[0].vx, -4.0f, 1e-4f);
}

TEST(LockdownRelease, RescueContactRestartsWhenBrokenAndPassesBetweenRescuers) {
    Stand stand;
    stand.add({0, 0.1f, 0});    // frozen
    stand.add({1, 0.1f, 0});    // rescuer A
    stand.add({20, 0.1f, 20});  // rescuer B, away for now
    stand.add({-20, 0.1f, -20});
    State s = started(stand);
    // The last number of an Ice is rescue, the time at which the present contact began, with 0 for
    // no contact. The two before it are the freeze time and, first, the position.
    s.frozen[1] = Ice{0, 0, 4000, 0};
    tick(s, stand, 5000);
    EXPECT_EQ(s.frozen.at(1).rescue, 5000u);
    stand.pawns[1].pos = {5, 0.1f, 0};  // steps away for one tick
    tick(s, stand, 5500);
    // One tick without any rescuer in reach clears the contact, and the next contact starts from
    // zero. The half second gained since 5000 is lost.
    EXPECT_EQ(s.frozen.at(1).rescue, 0u);
    stand.pawns[1].pos = {1, 0.1f, 0};
    tick(s, stand, 5550);
    EXPECT_EQ(s.frozen.at(1).rescue, 5550u);
    // B takes over while A leaves: contact holds.
    stand.pawns[2].pos = {0, 0.1f, 1.5f};
    tick(s, stand, 5600);
    // B has been in contact since the tick before, so when A leaves the start time of 5550 stands.
    // The contact belongs to the frozen runner, not to one rescuer.
    stand.pawns[1].pos = {10, 0.1f, 0};
    tick(s, stand, 6000);
    EXPECT_EQ(s.frozen.at(1).rescue, 5550u);
    // Contact has lasted 999 ms here and 1000 ms one tick later, which is the moment of release.
    tick(s, stand, 6549);
    EXPECT_TRUE(s.frozen.contains(1));
    tick(s, stand, 6550);
    EXPECT_FALSE(s.frozen.contains(1));
    // A rescue gives 2000 ms of shield. The save goes to pawn 3, who was in contact at the
    // release, and not to the pawn who began it.
    EXPECT_EQ(s.shield.at(1), 8550u);
    EXPECT_EQ(s.saves.at(3), 1);
    EXPECT_EQ(stand.pawns[0].frozen_until, 0u);
}

TEST(LockdownRelease, ALoneRunnerBreaksOutTwiceThenIsLockedDown) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    State s = started(stand);
    // With no other runner there is nobody to rescue this one, so the ice breaks by itself after
    // 3000 ms, at 13000.
    s.frozen[1] = Ice{0, 0, 10000, 0};
    tick(s, stand, 10050);
    // The bytes C2 B7 are the middle dot in UTF-8. A hex escape swallows every hex digit that
    // follows it, so the space after it is needed to end it.
    EXPECT_EQ(stand.pawns[0].hint, "FROZEN \xc2\xb7 breaking out \xc2\xb7 2 left");
    tick(s, stand, 13000);
    EXPECT_FALSE(s.frozen.contains(1));
    // Breaking out alone gives 3000 ms of shield, against 2000 ms after a rescue. thaws counts
    // these escapes, and the hint shows two minus that count.
    EXPECT_EQ(s.shield.at(1), 16000u);
    EXPECT_EQ(s.thaws, 1);
    s.frozen[1] = Ice{0, 0, 20000, 0};
    tick(s, stand, 20050);
    EXPECT_EQ(stand.pawns[0].hint, "FROZEN \xc2\xb7 breaking out \xc2\xb7 1 left");
    tick(s, stand, 23000);
    EXPECT_EQ(s.thaws, 2);
    // Both escapes are used up, so the third freeze ends the show on the next tick with no wait.
    s.frozen[1] = Ice{0, 0, 30000, 0};
    tick(s, stand, 30050);
    EXPECT_EQ(stand.eliminated(1), "LOCKED_DOWN");
    EXPECT_TRUE(s.ended);
}

TEST(LockdownEnd, AnAbsentRunnerDoesNotHoldOffTheLockdown) {
    // Only runners present in the tick count: with the other one's input missing, one frozen
    // runner ends the show, and the absent one is left to the timeout.
    Stand stand;
    stand.add({0, 0.1f, 0});
    stand.add({10, 0.1f, 10});
    stand.add({-10, 0.1f, -10});
    State s = started(stand, {3});
    s.catches[3] = 1;
    s.frozen[1] = Ice{0, 0, 20000, 0};
    tick(s, stand, 20050);
    // Runner 2 is present and free, so one frozen runner is not enough to end the show.
    EXPECT_FALSE(s.ended);
    stand.pawns[1].present = false;
    tick(s, stand, 20100);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(stand.eliminated(1), "LOCKED_DOWN");
    // An empty string means that the pawn was not eliminated.
    EXPECT_EQ(stand.eliminated(2), "");
    // The time bonus is (1 - 0.2233) * 70 = 54.37, cut to 54, which makes 324 in all. The cast has
    // to truncate as the game does.
    EXPECT_EQ(stand.pawns[2].score,
              60 + 60 + 150 + static_cast<std::int64_t>((1.0f - 20100.0f / 90000.0f) * 70.0f));
    EXPECT_TRUE(finished(stand, 3));
    // Ticks after the end must add no event, or pawns would be finished or eliminated twice.
    const std::vector<Event> before = stand.cmds.events;
    tick(s, stand, 20150);
    EXPECT_EQ(stand.cmds.events.size(), before.size());
    // The absent runner comes back and is finished, free, at the timeout.
    stand.pawns[1].present = true;
    // Read just before the timeout, because earlier ticks may already have paid this runner. The
    // check is on the 100 that the timeout adds.
    const std::int64_t score = stand.pawns[1].score;
    World end = stand.at(kDuration, 50, kDuration);
    s.timeout(end);
    EXPECT_EQ(stand.pawns[1].score, score + 100);
    EXPECT_TRUE(finished(stand, 2));
}

TEST(LockdownTimeout, FrozenAndFreeRunnersAndHunters) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    stand.add({10, 0.1f, 10});
    stand.add({-10, 0.1f, -10});
    State s = started(stand, {3});
    s.frozen[1] = Ice{0, 0, 80000, 0};
    // Equal starting scores make the timeout's share visible: 40 for a frozen runner, 100 for a
    // free one and nothing for the hunter.
    for (Pawn& p : stand.pawns)
        p.score = 100;
    World w = stand.at(kDuration, 50, kDuration);
    s.timeout(w);
    EXPECT_EQ(stand.pawns[0].score, 140);
    EXPECT_EQ(stand.pawns[1].score, 200);
    EXPECT_EQ(stand.pawns[2].score, 100);
    for (std::uint32_t id = 1; id <= 3; ++id)
        EXPECT_TRUE(finished(stand, id));
}

TEST(LockdownHints, RolesAndStates) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    stand.add({29.5f, 0.1f, 0});
    stand.add({-10, 0.1f, -10});
    stand.add({10, 0.1f, -10});
    State s = started(stand, {4});
    tick(s, stand, 2000);
    EXPECT_EQ(stand.pawns[3].hint, "HUNTER \xc2\xb7 released in a moment");
    EXPECT_EQ(stand.pawns[0].hint,
              "RUNNER \xc2\xb7 3/3 free \xc2\xb7 stay clear of hunters and drones");
    // The warning about the field takes the place of the usual runner hint, though this runner
    // still counts among the 3/3 free.
    EXPECT_EQ(stand.pawns[1].hint, "OUTSIDE THE FIELD \xc2\xb7 get back in");
    s.frozen[1] = Ice{0, 0, 4000, 0};
    tick(s, stand, 5000);
    EXPECT_EQ(stand.pawns[0].hint, "FROZEN \xc2\xb7 a free runner must hold contact");
    EXPECT_EQ(stand.pawns[2].hint,
              "RUNNER \xc2\xb7 2/3 free \xc2\xb7 hold contact with the frozen to release");
    EXPECT_EQ(stand.pawns[3].hint, "HUNTER \xc2\xb7 1/3 frozen \xc2\xb7 touch to freeze");
    // step and target carry the numbers of the hint as plain values: 1 frozen for the hunter, 2
    // free out of 3 for a runner.
    EXPECT_EQ(stand.pawns[3].step, 1u);
    EXPECT_EQ(stand.pawns[2].step, 2u);
    EXPECT_EQ(stand.pawns[2].target, 3u);
    // The recharge lasts beyond 5050, so the hunter's hint changes. Runner 3 moves next to the
    // frozen one in the same step, so its contact begins in this tick.
    s.spent[4] = 9000;
    stand.pawns[2].pos = {0.5f, 0.1f, 0};
    tick(s, stand, 5050);
    EXPECT_EQ(stand.pawns[0].hint, "FROZEN \xc2\xb7 release in progress");
    EXPECT_EQ(stand.pawns[3].hint, "HUNTER \xc2\xb7 1/3 frozen \xc2\xb7 recharging");
}

TEST(LockdownBanner, ByPhase) {
    State s = State::make(1);
    // The countdown rounds up, from 3 at the start to 1 with a single millisecond left, so it does
    // not show 0.
    EXPECT_EQ(s.banner(0), "Hunters release in 3 \xc2\xb7 runners, spread out");
    EXPECT_EQ(s.banner(2999), "Hunters release in 1 \xc2\xb7 runners, spread out");
    EXPECT_EQ(s.banner(3000),
              "Hunters freeze by touch \xc2\xb7 drones mark their line before they lunge");
    // The banner counts entries in frozen; the roster is empty here.
    s.frozen[4] = Ice{};
    EXPECT_EQ(s.banner(3000), "1 frozen \xc2\xb7 hold contact for a second to release");
    // The closing notice holds from 30000 until just before 80000, the span in which the field
    // shrinks.
    EXPECT_EQ(s.banner(30000), "1 frozen \xc2\xb7 the field is closing");
    EXPECT_EQ(s.banner(80000), "1 frozen \xc2\xb7 hold contact for a second to release");
}

Scene draw(const State& s, std::uint64_t t, std::optional<std::uint32_t> viewer = std::nullopt) {
    Scene scene;
    s.scene(t, viewer, scene);
    return scene;
}

using testing::find;

TEST(LockdownScene, TheFieldStripsCloseFromThirtySeconds) {
    struct Case {
        std::uint64_t t;
        float r;
        float glow;
    };
    // The half-width falls from 29 at 30000 to 20 at 80000. Halfway, at 55000, it is 29 - 9 * 0.5
    // = 24.5. The strips glow at 2 while they move and at 1 before and after.
    for (const Case c : {Case{29999, 29.0f, 1.0f}, Case{30000, 29.0f, 2.0f},
                         Case{55000, 24.5f, 2.0f}, Case{80000, 20.0f, 1.0f}}) {
        const Scene scene = draw(State::make(1), c.t);
        ASSERT_EQ(scene.props.size(), 8u);
        EXPECT_EQ(scene.props[0].center, (Vec3{0.0f, 1.0f, -c.r})) << c.t;
        EXPECT_EQ(scene.props[3].half, (Vec3{0.06f, 1.0f, c.r})) << c.t;
        EXPECT_EQ(scene.props[1].emissive, c.glow) << c.t;
        EXPECT_EQ(scene.props[0].shape, shape::bar);
        EXPECT_TRUE(scene.props[4].solid);
        EXPECT_EQ(scene.props[7].center, (Vec3{-8.0f, 1.5f, -8.0f}));
    }
}

TEST(LockdownScene, FrozenRunnersByViewerAndTheReleaseDisc) {
    State s = State::make(1);
    // Prop ids end in the roster index, not the pawn id. Pawn 2 happens to sit at index 2 here,
    // whereas anchor holds the real pawn id.
    s.roster = {4, 9, 2};
    s.hunters = {4};
    s.frozen[2] = Ice{3, -3, 5000, 6000};
    const Scene runner = draw(s, 6500, 9);
    const Scene hunter = draw(s, 6500, 4);
    const Prop* column = find(runner, 0x30002);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->color, 0x19d3ffu);
    EXPECT_FLOAT_EQ(column->alpha, 0.45f);
    EXPECT_EQ(find(hunter, 0x30002)->color, 0x2f6bffu);
    const Prop* disc = find(runner, 0x40002);
    // Contact began at 6000, so at 6500 half of the 1000 ms is done. Later times are capped at a
    // full disc.
    EXPECT_FLOAT_EQ(disc->fill, 0.5f);
    EXPECT_EQ(disc->color, 0x35f2a0u);
    // The scene is a temporary that lives until the end of this statement, so the pointer into it
    // must be used here and not kept.
    EXPECT_EQ(find(draw(s, 8000), 0x40002)->fill, 1.0f);
    EXPECT_EQ(find(runner, 0x50002)->anchor, 2u);
    ASSERT_EQ(runner.props.size(), hunter.props.size());
    // The colour of the frozen runner's column is all that may differ between a runner's view and
    // a hunter's.
    for (std::size_t i = 0; i < runner.props.size(); ++i) {
        if (runner.props[i].id != 0x30002) {
            EXPECT_EQ(runner.props[i], hunter.props[i]) << i;
        }
    }
    s.frozen[2].rescue = 0;
    EXPECT_EQ(find(draw(s, 6500), 0x40002)->fill, 0.0f);
    EXPECT_EQ(find(draw(s, 6500), 0x40002)->color, 0x19d3ffu);
}

TEST(LockdownScene, ALateJoinerGetsIdsOfItsOwn) {
    State s = State::make(1);
    s.roster = {1, 2};
    s.frozen[1] = Ice{};
    // A pawn outside the roster has no index, so its id is used: 70000 & 0x7fff is 0x1170, and
    // with 0x8000 added the prop is 0x59170. The added bit keeps it apart from roster indexes, and
    // the mask keeps it below the next base.
    s.frozen[70000] = Ice{};
    s.shield[70001] = 9000;
    const Scene scene = draw(s, 5000);
    EXPECT_NE(find(scene, 0x50000), nullptr);
    EXPECT_NE(find(scene, 0x50000 + 0x8000 + (70000 & 0x7fff)), nullptr);
    EXPECT_NE(find(scene, 0x70000 + 0x8000 + (70001 & 0x7fff)), nullptr);
    std::vector<std::uint32_t> ids;
    for (const Prop& p : scene.props)
        ids.push_back(p.id);
    // Once sorted, equal ids would stand side by side, so finding no such pair proves that they
    // are all different.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(LockdownScene, DronesWarmUpThenShowTheirLungeLine) {
    State s = State::make(1);
    Drone d = drone_at(26, 26, 13000);
    s.drones = {d};
    // Warm-up covers the 3000 ms before from, here 10000 to 13000, so 11500 is halfway.
    const Scene waiting = draw(s, 11500);
    EXPECT_FLOAT_EQ(find(waiting, 0x80000)->alpha, 0.15f + 0.35f * 0.5f);
    EXPECT_FLOAT_EQ(find(waiting, 0x90000)->fill, 0.5f);
    EXPECT_EQ(find(waiting, 0xa0000), nullptr);

    s.drones[0].from = 3000;
    s.drones[0].lunge = 20000;
    s.drones[0].aim = 0.0f;
    s.drones[0].t = 20000;
    // During the wind-up the line shows the whole dash of 15.3 m. At 21250 the dash is 450 of 900
    // ms old and 7.65 m remain; at 21700 it is over and the line is gone.
    const Scene wind = draw(s, 20400);
    const Prop* line = find(wind, 0xb0000);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->to.x - line->center.x, 15.3f, 1e-4f);
    EXPECT_FLOAT_EQ(line->emissive, 1.5f);
    // yaw is measured from the z axis, so the arguments are cosine then sine of aim, the reverse
    // of the usual atan2 order.
    EXPECT_FLOAT_EQ(find(wind, 0xa0000)->yaw, std::atan2(1.0f, 0.0f));
    const Scene dash = draw(s, 21250);
    EXPECT_NEAR(find(dash, 0xb0000)->to.x - find(dash, 0xb0000)->center.x, 7.65f, 1e-4f);
    EXPECT_EQ(find(draw(s, 21700), 0xb0000), nullptr);
}

Pawn pawn_at(std::uint32_t id, Vec3 pos) {
    Pawn p;
    p.id = id;
    p.pos = pos;
    p.present = true;
    return p;
}

// The detour lies 3.7 m to the side of the pillar, always on the same hand of the walker: heading
// down z past (8, 8) gives x = 11.7, heading up gives 4.3. A clear path returns the target
// unchanged, height included, and so does one that stops short of the pillar.
TEST(LockdownAround, SteersPastTheFirstPillarInTheWay) {
    struct Case {
        Vec3 from, to, expected;
    };
    for (const Case c :
         {Case{{0, 0, 20}, {0, 1, -20}, {0, 1, -20}}, Case{{8, 0, 20}, {8, 0, -20}, {11.7f, 0, 8}},
          // The first pillar in the list order, not the nearest.
          Case{{8, 0, -20}, {8, 0, 20}, {4.3f, 0, 8}}, Case{{8, 0, 20}, {8, 0, 12}, {8, 0, 12}}}) {
        const Vec3 got = around(c.from, c.to);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
    }
}

TEST(LockdownGuide, RescuesOnlyWhereNoThreatIsWithinEightMetres) {
    // The hunter stands 8 m from the frozen runner in the first case, which still counts as a
    // threat, and 8.01 m in the second.
    for (const auto& [hunter_x, rescues] : {std::pair{18.0f, false}, std::pair{18.01f, true}}) {
        State s = State::make(1);
        s.hunters = {3};
        s.frozen[1] = Ice{10, 0, 5000, 0};
        const Pawn pawns[] = {pawn_at(1, {10, 0.1f, 0}), pawn_at(2, {-12, 0.1f, -5}),
                              pawn_at(3, {hunter_x, 0.1f, 0})};
        const Guide g = s.hint(10000, pawns[1], pawns);
        if (rescues) {
            EXPECT_EQ(g.goal, (Vec3{10, 0, 0}));
        } else {
            EXPECT_FALSE(g.goal);
        }
    }
}

TEST(LockdownGuide, FleesNearThreatsAndComesBackIntoTheField) {
    State s = State::make(1);
    s.hunters = {2};
    struct Case {
        float hunter_x;
        bool flees;
    };
    // A runner flees from a threat nearer than 13 m, and at exactly 13 m it stays.
    for (const Case c : {Case{12.9f, true}, Case{13.0f, false}}) {
        const Pawn pawns[] = {pawn_at(1, {0, 0.1f, -15}), pawn_at(2, {c.hunter_x, 0.1f, -15})};
        const Guide g = s.hint(10000, pawns[0], pawns);
        EXPECT_EQ(g.goal.has_value(), c.flees) << c.hunter_x;
    }
    const Pawn out[] = {pawn_at(1, {20, 0.1f, 30})};
    // At 79000 the field reaches 29 - 9 * 0.98 = 20.18 m, so z = 30 is outside. Both coordinates
    // are brought to 17.5, inside even the final 20 m.
    const Guide back = s.hint(79000, out[0], out);
    EXPECT_EQ(back.goal, (Vec3{17.5f, 0, 17.5f}));
    const Pawn in[] = {pawn_at(1, {10, 0.1f, 0})};
    EXPECT_FALSE(s.hint(79000, in[0], in).goal);
}

TEST(LockdownGuide, HuntersLeadFreeRunnersAndIgnoreTheShielded) {
    State s = State::make(1);
    s.hunters = {1};
    s.shield[2] = 1;  // whatever its time
    Pawn pawns[] = {pawn_at(1, {-20, 0.1f, 20}), pawn_at(2, {-19, 0.1f, 20}),
                    pawn_at(3, {-10, 0.1f, 20})};
    pawns[2].vel = {4, 0, 0};
    // Runner 2 is nearer but shielded, so runner 3 is chosen. Its speed of 4 m/s moves the goal 1
    // m ahead of it, a quarter of a second.
    EXPECT_EQ(s.hint(10000, pawns[0], pawns).goal, (Vec3{-9, 0, 20}));
    // One millisecond of hold left is enough to leave the hunter without a goal.
    pawns[0].frozen_until = 10001;
    EXPECT_FALSE(s.hint(10000, pawns[0], pawns).goal);
}

TEST(LockdownState, ReadsTheArrayFormsAndRefusesOtherLengths) {
    const char* array =
        R"([9, [1, 2], [2], {"1": [1.5, -2, 4000, 0]}, [[1, 2, 0.5, 0, 100, 0, 0.25, 3000]], {"1": 7000}, {}])";
    const auto read = games::registry().restore(Kind::Lockdown, std::string_view(array));
    ASSERT_NE(read, nullptr);
    const State& s = *state_of<State>(*read);
    EXPECT_EQ(s.frozen.at(1), (Ice{1.5f, -2.0f, 4000, 0}));
    EXPECT_EQ(s.drones.at(0).aim, 0.25f);
    EXPECT_EQ(s.drones.at(0).rearm, 0u);
    EXPECT_EQ(s.shield.at(1), 7000u);
    // The array form has no names, so a wrong length could put values into the wrong fields. One
    // element too few or too many gives null, for the state itself, for an Ice (four numbers) and
    // for a drone (eight).
    for (const char* bad : {
             R"([9, [1, 2], [2], {}, [], {}])",
             R"([9, [1, 2], [2], {}, [], {}, {}, 0])",
             R"([9, [1, 2], [2], {"1": [1.5, -2, 4000]}, [], {}, {}])",
             R"([9, [1, 2], [2], {"1": [1.5, -2, 4000, 0, 0]}, [], {}, {}])",
             R"([9, [1, 2], [2], {}, [[1, 2, 0.5, 0, 100, 0, 0.25]], {}, {}])",
             R"([9, [1, 2], [2], {}, [[1, 2, 0.5, 0, 100, 0, 0.25, 3000, 1]], {}, {}])",
         }) {
        EXPECT_EQ(games::registry().restore(Kind::Lockdown, std::string_view(bad)), nullptr) << bad;
    }
}

}  // namespace
}  // namespace kovali_gameplay::show::lockdown
