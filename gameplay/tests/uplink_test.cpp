/*
 * Checks a zone-holding game: a lone occupant scores, rivals contest, drones jam, and sprinting
 * players throw each other out of the zone. Zones follow a plan made from the seed, which gives
 * each zone one site per 15 s slot. The tests set pawns, drones or timers directly in the state,
 * run one tick at a chosen time, and read back the zone status, scores, hints and pushes. The
 * scene and bot guide are worked out from the same state and clock, so they are tested without a
 * running show.
 */
#include "kovali/gameplay/show/uplink.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "support/hostile_saves.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::uplink {
namespace {

using testing::Stand;

// At 15 s a slot, 100 s gives slots 0 to 6, the last one starting at 90000 and cut short at 10 s.
constexpr std::uint64_t kDuration = 100000;

// Joins one seeded state to one stand. Tests that call tick without start play with a single zone
// and only the drones they add themselves.
struct Show {
    State s = State::make(21);
    Stand stand;

    Pawn& add(Vec3 pos, Vec3 vel = {}) { return stand.add(pos, vel); }
    // Ids are handed out from 1 in the order of adding, so id - 1 is the index.
    Pawn& pawn(std::uint32_t id) { return stand.pawns[id - 1]; }
    void start() {
        World w = stand.at(0, 0, kDuration);
        s.start(w);
    }
    void tick(std::uint64_t t, std::uint64_t dt = 250) {
        World w = stand.at(t, dt, kDuration);
        s.tick(w);
    }
};

TEST(UplinkPlan, EveryZoneMovesEachStepAndNoTwoShareASite) {
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
        // The multiplication wraps in 64 bits, and because the factor is odd, different loop
        // values still give different seeds.
        const State s = State::make(seed * 0x9e3779b97f4a7c15ull + 3);
        ASSERT_EQ(s.plan.size(), 4u);
        EXPECT_EQ(s.plan[0][0], 0);
        EXPECT_EQ(s.plan[1][0], 6);
        for (std::size_t b = 0; b < 7; ++b) {
            std::vector<std::uint8_t> slot;
            for (const auto& zone : s.plan) {
                ASSERT_EQ(zone.size(), 7u);
                ASSERT_LT(zone[b], kSites);
                slot.push_back(zone[b]);
                if (b > 0) {
                    EXPECT_NE(zone[b], zone[b - 1]) << seed << " step " << b;
                }
            }
            // After sorting, equal sites end up side by side, so one pass over neighbours finds a
            // shared site: 0, 6, 3, 0 becomes 0, 0, 3, 6.
            std::sort(slot.begin(), slot.end());
            EXPECT_EQ(std::adjacent_find(slot.begin(), slot.end()), slot.end())
                << seed << " slot " << b;
            // Zone 0 climbs onto a platform on even steps when it stands on the ground.
            if (b > 0 && b % 2 == 0 && s.plan[0][b - 1] < 6) {
                EXPECT_GE(s.plan[0][b], 6) << seed << " step " << b;
            }
        }
    }
}

TEST(UplinkPlan, AMissingOrOutOfTableEntryPlacesTheZoneAtTheCentre) {
    State s = State::make(4);
    // One zone with two slots: slot 2 lies past the end of its row and zone 3 has no row. Both
    // must give the centre site instead of reading outside the plan.
    s.plan = {{7, 8}};
    EXPECT_EQ(s.zone(0, 1), kSiteList[8]);
    EXPECT_EQ(s.zone(0, 2), kSiteList[0]);
    EXPECT_EQ(s.zone(3, 0), kSiteList[0]);
    EXPECT_EQ(s.active(), 1u);
}

struct StartCase {
    std::uint32_t players;
    std::uint8_t zones;
    float rate;
    std::vector<std::uint64_t> births;
};

TEST(UplinkStart, ZonesRateAndDronesFollowTheHeadcount) {
    // The rate follows how crowded each zone is, not the headcount alone: 7 players in 2 zones
    // earn 19.5 a second, while 8 in 3 zones drop back to 14.3. Drones appear only in the small
    // shows; from 4 players on there are none.
    const StartCase cases[] = {
        {1, 1, 6.5f, {2500, 2500, 30000, 60000}},
        {3, 1, 6.5f * 2.2f, {2500, 50000}},
        {4, 2, 9.75f, {}},
        {7, 2, 19.5f, {}},
        {8, 3, 6.5f * 2.2f, {}},
        {12, 4, 6.5f * 2.2f, {}},
    };
    for (const StartCase& c : cases) {
        Show show;
        for (std::uint32_t i = 0; i < c.players; ++i)
            show.add({});
        show.start();
        EXPECT_EQ(show.s.zones, c.zones) << c.players;
        EXPECT_FLOAT_EQ(show.s.rate, c.rate) << c.players;
        std::vector<std::uint64_t> births;
        for (const Drone& d : show.s.drones) {
            births.push_back(d.born);
            // Drones wait on a circle 27 m from the centre, and with equal start and end points
            // they stand still until a tick sends them somewhere.
            EXPECT_NEAR(std::hypot(d.from.x, d.from.z), 27.0f, 1e-4f);
            EXPECT_EQ(d.from, d.to);
        }
        EXPECT_EQ(births, c.births) << c.players;
    }
}

struct ThrowCase {
    const char* what;
    float va;  // pawn 1 along +x, toward pawn 2
    float vb;
    bool a_held;  // pawn 1 held a zone alone just now
    // An empty list means this pawn was not pushed.
    std::vector<Vec3> push_a;
    std::vector<Vec3> push_b;
};

TEST(UplinkThrows, TheFasterRunnerThrowsTheOther) {
    // A throw needs at least about 6 m/s, and the full push is 22 away from the thrower. When both
    // are fast enough and equal, each is pushed by only 14. A lead of 2 decides the clash for the
    // faster one, but 6 against 5 throws nobody: the slower is below throwing speed and a lead of
    // 1 is not enough.
    const ThrowCase cases[] = {
        {"charge", 7.0f, 0.0f, false, {}, {{22.0f, 5.0f, 0.0f}}},
        {"too slow", 5.9f, 0.0f, false, {}, {}},
        {"counter-charge", 0.0f, -7.0f, false, {{-22.0f, 5.0f, 0.0f}}, {}},
        {"head-on", 7.0f, -7.0f, false, {{-14.0f, 5.0f, 0.0f}}, {{14.0f, 5.0f, 0.0f}}},
        {"head-on after a hold", 7.0f, -7.0f, true, {}, {{22.0f, 5.0f, 0.0f}}},
        {"head-on, the other much faster", 6.0f, -8.0f, false, {{-22.0f, 5.0f, 0.0f}}, {}},
        {"a runner against a slow one", 6.0f, -5.0f, false, {}, {}},
    };
    for (const ThrowCase& c : cases) {
        Show show;
        show.add({10.0f, 0.0f, 10.0f}, {c.va, 0.0f, 0.0f});
        show.add({11.0f, 0.0f, 10.0f}, {c.vb, 0.0f, 0.0f});
        if (c.a_held)
            show.s.recent_hold[1] = 20000;
        show.tick(19000);
        EXPECT_EQ(show.stand.pushes(1), c.push_a) << c.what;
        EXPECT_EQ(show.stand.pushes(2), c.push_b) << c.what;
        // Whoever is pushed is locked out in the same tick, and nobody else is.
        EXPECT_EQ(show.s.is_locked(1, 19001), !c.push_a.empty()) << c.what;
        EXPECT_EQ(show.s.is_locked(2, 19001), !c.push_b.empty()) << c.what;
    }
}

TEST(UplinkThrows, GuardsKeepAThrownPlayerAndATiredOrLockedThrowerApart) {
    struct Guard {
        const char* what;
        std::uint64_t victim_safe;
        std::uint64_t thrower_rest;
        bool thrower_locked;
        bool thrown;
    };
    // The end times are exclusive: a victim protected until 19000 can be thrown by the tick at
    // 19000, but one protected until 19001 cannot.
    for (const Guard g :
         {Guard{"no guard", 0, 0, false, true}, Guard{"victim just thrown", 19001, 0, false, false},
          Guard{"victim safe until now", 19000, 0, false, true},
          Guard{"thrower resting", 0, 19001, false, false},
          Guard{"thrower locked out", 0, 0, true, false}}) {
        Show show;
        show.add({10.0f, 0.0f, 10.0f}, {8.0f, 0.0f, 0.0f});
        show.add({11.0f, 0.0f, 10.0f});
        // For each pawn id, `clash` holds two end times: first until when it cannot be thrown,
        // second until when it cannot throw.
        show.s.clash[2].first = g.victim_safe;
        show.s.clash[1].second = g.thrower_rest;
        if (g.thrower_locked)
            show.s.locked.emplace_back(1, 20000);
        show.tick(19000);
        EXPECT_EQ(!show.stand.pushes(2).empty(), g.thrown) << g.what;
    }
    // After a throw: the victim is safe for lock + 500 ms and the thrower rests 700 ms.
    Show show;
    show.add({10.0f, 0.0f, 10.0f}, {8.0f, 0.0f, 0.0f});
    show.add({11.0f, 0.0f, 10.0f});
    show.tick(19000);
    // The lock lasts 2500 ms, to 21500, and the protection 500 ms more, to 22000, so a player who
    // gets back in cannot be thrown again at once.
    EXPECT_EQ(show.s.clash[2].first, 22000u);
    EXPECT_EQ(show.s.clash[1].second, 19700u);
    EXPECT_EQ(show.s.locked, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{2, 21500}}));
}

TEST(UplinkZones, AThrownPlayerIsNoOccupant) {
    Show show;
    show.add({-0.5f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f});
    show.add({0.5f, 0.0f, 0.0f});
    show.tick(1000);
    ASSERT_EQ(show.s.status.size(), 1u);
    // Throws are settled before occupants are counted. In the other order both pawns would be in
    // the zone and this tick would be contested.
    EXPECT_EQ(show.s.status[0], (std::pair<std::uint8_t, std::uint32_t>{kHeld, 1}));
    EXPECT_EQ(show.pawn(2).hint, "LOCKED OUT · thrown, the uplink ignores you for a moment");
    // Without the throw both count: contested.
    Show still;
    still.add({-0.5f, 0.0f, 0.0f});
    still.add({0.5f, 0.0f, 0.0f});
    still.tick(1000);
    EXPECT_EQ(still.s.status[0].first, kContested);
    EXPECT_EQ(still.pawn(1).hint, "CONTESTED · sprint into a rival to throw them out");
    EXPECT_EQ(still.pawn(1).score, 30);  // the first entry only
}

TEST(UplinkZones, ASoleHolderGainsOneOrTwoPointsATick) {
    Show show;
    show.add({1.0f, 0.0f, 1.0f});
    std::vector<std::int64_t> gains;
    std::int64_t before = 0;
    for (std::uint64_t t = 250; t <= 2000; t += 250) {
        show.tick(t);
        gains.push_back(show.pawn(1).score - before);
        before = show.pawn(1).score;
    }
    // 30 for the first entry, then 6.5 points a second: 1.625 a tick carried over.
    EXPECT_EQ(gains, (std::vector<std::int64_t>{31, 2, 1, 2, 2, 1, 2, 2}));
    EXPECT_EQ(show.s.status[0], (std::pair<std::uint8_t, std::uint32_t>{kHeld, 1}));
    EXPECT_EQ(show.pawn(1).hint, "UPLINK HELD · scoring");
    // A sole hold is remembered for 1500 ms after the last tick, 2000 + 1500, and this is the time
    // that decides head-on clashes.
    EXPECT_EQ(show.s.recent_hold[1], 3500u);
}

TEST(UplinkZones, ADroneInTheFirstZoneJamsIt) {
    Show show;
    show.add({1.0f, 0.0f, 1.0f});
    // The fields are start, end, departure time, speed, end of stun and birth time. About 6 m from
    // the pawn, this drone is inside the zone but out of touching range.
    show.s.drones.push_back(Drone{{-5.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}, 0, 5.0f, 0, 0});
    show.tick(1000);
    EXPECT_EQ(show.s.status[0], (std::pair<std::uint8_t, std::uint32_t>{kJammed, 0}));
    // A jam stops the points per second, but the entry bonus is still paid.
    EXPECT_EQ(show.pawn(1).score, 30);
    EXPECT_EQ(show.pawn(1).hint, "JAMMED · touch the drone to knock it out");
    // The drone sets off for its spot inside the zone.
    EXPECT_EQ(show.s.drones[0].t0, 1000u);
    // Drones get faster during the show: 8 plus 3 times the share that has passed, here 1000 /
    // 100000.
    EXPECT_FLOAT_EQ(show.s.drones[0].speed, 8.0f + 3.0f * 0.01f);
    // A knocked-out drone jams nothing.
    show.s.drones[0].stun = 5000;
    show.tick(1250);
    EXPECT_EQ(show.s.status[0].first, kHeld);
}

TEST(UplinkZones, ATouchKnocksADroneBeyondTheZoneEdge) {
    Show show;
    show.add({2.0f, 0.0f, 0.0f});
    show.s.drones.push_back(Drone{{3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, 0, 5.0f, 0, 0});
    show.tick(50000);
    const Drone& d = show.s.drones[0];
    EXPECT_EQ(d.from, (Vec3{3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(d.speed, 26.0f);
    // The stun gets shorter as the show goes on, and half of the show has passed at 50000.
    EXPECT_EQ(d.stun, 50000u + 1700u);  // 2200 - 1000 × 0.5
    // Away from the body, 6 m beyond the edge of zone 0 (at its slot-3 site), kept on the deck.
    const Vec3 c = show.s.zone(0, 3);
    // The drone is straight along +x from the pawn, so only x moves. The clamp to 28 keeps a drone
    // knocked out near the rim from landing off the deck.
    EXPECT_EQ(d.to, (Vec3{std::clamp(c.x + radius(3) + 6.0f, -28.0f, 28.0f), c.y,
                          std::clamp(c.z, -28.0f, 28.0f)}));
}

TEST(UplinkHints, CountDownBeforeAMoveAndNotAfterNinetySeconds) {
    struct HintCase {
        std::uint64_t t;
        Vec3 at;
        const char* hint;
    };
    Show show;
    show.add({});
    const Vec3 z3 = show.s.zone(0, 5);
    // Slot 5 ends at 90000, so 86000 has 4 s left and counts down while 85000 has 5 s and does
    // not. Slot 6 has no next site, so even 99000, one second before the end, shows no countdown.
    for (const HintCase& c : {HintCase{86000, show.s.zone(0, 5), "UPLINK HELD · moves in 4 s"},
                              HintCase{85000, show.s.zone(0, 5), "UPLINK HELD · scoring"},
                              HintCase{91000, show.s.zone(0, 6), "UPLINK HELD · scoring"},
                              HintCase{86000, z3 + Vec3{20.0f, 0.0f, 0.0f},
                                       "Zone moves in 4 s · next position is marked"},
                              HintCase{99000, show.s.zone(0, 6) + Vec3{20.0f, 0.0f, 0.0f},
                                       "Get into the uplink zone"}}) {
        // The same pawn is moved and the clock even goes backwards between rows, so the hint must
        // depend only on the current tick's time and position.
        show.pawn(1).pos = c.at;
        show.tick(c.t);
        EXPECT_EQ(show.pawn(1).hint, c.hint) << c.t;
    }
    EXPECT_EQ(show.s.banner(86000), "UPLINK MOVING in 4 s · next position is marked");
    EXPECT_EQ(show.s.banner(85000), "Hold the uplink zone alone · a contested zone pays nobody");
    EXPECT_EQ(show.s.banner(90000), "FINAL UPLINK · hold it alone");
}

TEST(UplinkRules, AFallReturnsToTheCentreFrozenAndTheTimeoutFinishesEveryone) {
    Show show;
    show.add({5.0f, -12.0f, 5.0f});
    show.add({});
    World w = show.stand.at(4000, 250, kDuration);
    show.s.fell(w, 1);
    // A fall does not end the game for the pawn: it lands just above the centre, frozen for 1500
    // ms, and stays in until the timeout.
    EXPECT_EQ(show.pawn(1).pos, (Vec3{0.0f, 0.1f, 0.0f}));
    EXPECT_EQ(show.pawn(1).frozen_until, 5500u);
    EXPECT_EQ(show.pawn(1).out, 0);
    show.s.timeout(w);
    EXPECT_EQ(show.pawn(1).out, 1);
    EXPECT_EQ(show.pawn(2).out, 1);
}

// Gives a default Prop when nothing matches, so the tests below read an id of 0 as "not drawn".
Prop find(const Scene& scene, std::uint32_t id) {
    const auto it = std::find_if(scene.props.begin(), scene.props.end(),
                                 [&](const Prop& p) { return p.id == id; });
    return it == scene.props.end() ? Prop{} : *it;
}

TEST(UplinkScene, AHeldZoneIsGreenOnlyForItsHolder) {
    State s = State::make(3);
    // The viewer decides the colour of a held zone: green for the holder, amber for a rival and
    // for a scene drawn without a viewer. The other states look the same to everybody.
    for (const auto& [code, holder, viewer, color] : std::vector<
             std::tuple<std::uint8_t, std::uint32_t, std::optional<std::uint32_t>, std::uint32_t>>{
             {kEmpty, 0, 2, 0x19d3ff},
             {kHeld, 2, 2, 0x35f2a0},
             {kHeld, 2, 3, 0xffb02e},
             {kHeld, 2, std::nullopt, 0xffb02e},
             {kContested, 0, 2, 0xff2d43},
             {kJammed, 0, 2, 0xff3d9a}}) {
        s.status = {{code, holder}};
        Scene scene;
        s.scene(5000, viewer, scene);
        EXPECT_EQ(find(scene, 0x20000).color, color) << int(code);
        EXPECT_EQ(find(scene, 0x40000).half.x, code == kHeld ? 1.3f : 0.9f);
        // The marker is attached to the holder's pawn id and exists only while the zone is held.
        EXPECT_EQ(find(scene, 0xb0000).anchor, code == kHeld ? std::optional(2u) : std::nullopt);
    }
}

TEST(UplinkScene, TheNextPositionShowsDuringTheLastFourSeconds) {
    State s = State::make(3);
    Scene early;
    s.scene(10000, std::nullopt, early);
    EXPECT_EQ(find(early, 0x50000).id, 0u);
    // The fill is the share of the slot still left: 10 s into 15 s leaves a third. In the last
    // slot it still counts against 15 s, so 9 s in shows 0.4 although the show ends sooner.
    EXPECT_FLOAT_EQ(find(early, 0x30000).fill, 1.0f - 10000.0f / 15000.0f);
    Scene warn;
    s.scene(13000, std::nullopt, warn);
    const Prop ring = find(warn, 0x50000);
    EXPECT_EQ(ring.center, (s.zone(0, 1) + Vec3{0.0f, 0.05f, 0.0f}));
    EXPECT_FLOAT_EQ(ring.emissive, 1.5f);
    // Two of the four warning seconds have passed.
    EXPECT_FLOAT_EQ(find(warn, 0x60000).fill, 0.5f);
    EXPECT_EQ(find(warn, 0x80000).to, (s.zone(0, 1) + Vec3{0.0f, 14.0f, 0.0f}));
    Scene last;
    s.scene(99000, std::nullopt, last);
    EXPECT_EQ(find(last, 0x50000).id, 0u);
    EXPECT_FLOAT_EQ(find(last, 0x30000).fill, 1.0f - 9000.0f / 15000.0f);
    // Knocked-out drones are dark and ringless; unborn ones are not drawn.
    s.drones = {Drone{{1, 0, 1}, {1, 0, 1}, 0, 5, 9000, 0}, Drone{{}, {}, 0, 5, 0, 20000}};
    Scene drones;
    s.scene(5000, std::nullopt, drones);
    EXPECT_EQ(find(drones, 0x90000).color, 0x2a3442u);
    EXPECT_EQ(find(drones, 0xa0000).id, 0u);
    EXPECT_EQ(find(drones, 0x90001).id, 0u);
}

TEST(UplinkHint, BotsLeaveForTheNextSiteByTheirId) {
    State s = State::make(8);
    s.zones = 1;
    // The lead time differs by id so that bots do not all leave at once: 600, 2000 and 1300 ms
    // before the move, each a multiple of 350 below 2000.
    for (const auto& [id, early] : std::vector<std::pair<std::uint32_t, std::uint64_t>>{
             {5, 600}, {2, 2000}, {1, 2000 - 350 * 2}}) {
        Pawn p;
        p.id = id;
        p.present = true;
        p.pos = {0.0f, 0.0f, 0.0f};
        const std::vector<Pawn> all{p};
        const Vec3 next = s.zone(0, 1);
        // The goal need not be the exact site, so the test asks which of the two sites it is
        // nearer to. It expects a goal at all times, even for a bot already standing in its zone.
        auto heads_next = [&](std::uint64_t t) {
            const Guide g = s.hint(t, p, all);
            return ground_distance(*g.goal, next) < ground_distance(*g.goal, s.zone(0, 0));
        };
        // For id 5 the bot stays at 14399 and leaves at 14400.
        EXPECT_FALSE(heads_next(15000 - early - 1)) << id;
        EXPECT_TRUE(heads_next(15000 - early)) << id;
    }
}

TEST(UplinkHint, ABotOnTheFloorClimbsTheStepToTheHighPlatform) {
    State s = State::make(8);
    // Site 8 is the high platform. It is too high to reach from the floor, so the route goes over
    // a step at height 3.5 and then up to 7.
    s.plan = {{8}};
    Pawn p;
    p.id = 1;
    p.present = true;
    p.grounded = true;
    p.pos = {5.0f, 0.0f, -15.0f};
    Guide g = s.hint(1000, p, std::vector<Pawn>{p});
    EXPECT_EQ(g.goal, (Vec3{8.5f, 3.5f, -18.0f}));
    // The step is about 4.6 m away, close enough to jump; from the centre it is about 20 m.
    EXPECT_TRUE(g.jump);
    p.pos = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(s.hint(1000, p, std::vector<Pawn>{p}).jump);  // too far from the step
    p.pos = {8.5f, 3.5f, -18.0f};
    g = s.hint(1000, p, std::vector<Pawn>{p});
    EXPECT_NEAR(g.goal->y, 7.0f, 1e-6f);
    EXPECT_TRUE(g.jump);
}

TEST(UplinkState, RefusesPlanEntriesAndStatusCodesBeyondTheTables) {
    State s = State::make(3);
    // Needed so that the saved text contains "status":[[3, for the edit to find. The plan edit
    // relies on zone 0 starting at site 0.
    s.status = {{kJammed, 0}};
    const std::string saved = json::write(s)->dump();
    // 3 is the highest status code and 8 the highest site, so each edit goes exactly one past its
    // table.
    testing::expect_edits_refused(Kind::Uplink, saved,
                                  {{"plan entry 9", "\"plan\":[[0,", "\"plan\":[[9,"},
                                   {"status code 4", "\"status\":[[3,", "\"status\":[[4,"}});
}

}  // namespace
}  // namespace kovali_gameplay::show::uplink
