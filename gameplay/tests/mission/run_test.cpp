// The mission run: coordinates in and out, the clock, enrolment, guides, respawns and collision
// boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kovali/gameplay/mission/run.hpp"
#include "kovali/gameplay/show/games.hpp"

namespace kovali_gameplay::mission {

// A mission rule set for the run's own mechanics: it records what it was given, raises a solid
// box with id 65536 and a loose prop, respawns and freezes on cue, and answers a fight code.
struct Rig {
    // Start fills this with the route and each tick adds one entry per body, so with no route set
    // the first body's position is seen[0].
    std::vector<Vec3> seen;  // the route and the positions it was given
    std::uint32_t ticks;

    // The braces matter: ticks has no initialiser of its own, and Rig{} sets it to 0, which the
    // cues at ticks 2 and 3 count from.
    static Rig make(std::uint64_t) { return Rig{}; }
    Stage stage() const { return Stage{40.0f, -10.0f, false, false, false, false, true}; }
    Vec3 spawn(std::uint64_t index) const { return {static_cast<float>(index), 0.0f, 0.0f}; }
    void start(World& w) { seen.assign(w.route.begin(), w.route.end()); }
    // Works in stage coordinates, with the origin already taken off. A player at world x = 70
    // arrives here as 60, which is past 50 and finishes.
    void tick(World& w) {
        ++ticks;
        for (const auto& [id, pos] : w.bodies()) {
            seen.push_back(pos);
            // Compared with == so that the order goes out in one tick only, which lets a test see
            // the queue empty before and after it.
            if (ticks == 2)
                w.respawn(id, {1.0f, 2.0f, 3.0f});
            if (ticks == 3)
                w.freeze(id, 500);
            if (pos.x > 50.0f)
                w.finish(id);
        }
    }
    // The platform's point is its top: y = 1 with a thickness of 1 puts the box's centre at 0.5
    // and its half height at 0.5. The ring is the loose prop, which the collision view must leave
    // out.
    void scene(std::uint64_t, std::optional<std::uint32_t>, Scene& props) const {
        props.platform(65536, {2.0f, 1.0f, -2.0f}, 3.0f, 4.0f, 1.0f).yaw = 0.5f;
        props.ring(7, 0.0f, 0.0f, 0.0f, 2.0f);
    }
    show::Guide hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
        return {Vec3{0.0f, 0.0f, 0.0f}, true};
    }
    std::uint8_t fight(std::uint64_t, const Pawn&, std::span<const Pawn>) const { return 3; }
    std::string banner(std::uint64_t) const { return "rig"; }
};

}  // namespace kovali_gameplay::mission

// A specialisation must be declared before anything instantiates the template for that type, so
// this stands ahead of rig_registry.
template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::Rig> {
    static constexpr std::string_view name = "Rig";
    static constexpr auto fields =
        std::make_tuple(field("ticks", &kovali_gameplay::mission::Rig::ticks));
};

namespace kovali_gameplay::mission {
namespace {

constexpr Vec3 kOrigin{10.0f, 5.0f, -3.0f};

// The rig stands in for a mission that has no rules of its own.
const Registry& rig_registry() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const Registry r = registry().with("signal_theft", show::games::entry<Rig>());
    return r;
}

// EXPECT_TRUE rather than ASSERT_TRUE, since the latter returns without a value and does not
// compile in a function that returns a Run.
mission::Run rig_run() {
    auto run = Run::create("signal_theft", kOrigin, 9, rig_registry());
    EXPECT_TRUE(run);
    return *std::move(run);
}

// Refers into the run's own rules, so it is good only while that run lives.
const Rig& rig(const mission::Run& run) {
    return *show::state_of<Rig>(run.live.mode());
}

TEST(MissionRun, CreateChecksIdRulesAndOrigin) {
    const auto run = Run::create("rooftop_run", kOrigin, 1);
    ASSERT_TRUE(run);
    const MissionView view = run->view();
    EXPECT_EQ(view.id, "rooftop_run");
    EXPECT_EQ(view.title, "Paper Trail");
    EXPECT_EQ(view.duration_ms, 150000u);
    EXPECT_EQ(view.remaining_ms, 150000u);
    EXPECT_TRUE(view.city);
    EXPECT_FALSE(view.show.live);  // nobody in play yet
    EXPECT_EQ(view.show.origin, kOrigin);
    EXPECT_EQ(view.show.state.text, R"({"next":0,"route":[]})");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(Run::create("rooftop_run", {10.0f, nan, -3.0f}, 1));
    EXPECT_FALSE(Run::create("rooftop_run", {inf, 5.0f, -3.0f}, 1));
    EXPECT_FALSE(Run::create("gauntlet", kOrigin, 1));
    // A brief whose row has no rules.
    EXPECT_FALSE(Run::create("drone_nest", kOrigin, 1, registry().with("drone_nest", {})));
    EXPECT_TRUE(Run::create("drone_nest", kOrigin, 1,
                            registry().with("drone_nest", show::games::entry<Rig>())));
}

TEST(MissionRun, CoordinatesBothWays) {
    mission::Run run = rig_run();
    ASSERT_TRUE(run.enrol(4));
    // Going in, a position loses the origin and 0.85 of height: 5.85 - 5 - 0.85 = 0.
    run.tick(50, std::vector<std::pair<std::uint32_t, Vec3>>{{4, {10.0f, 5.85f, -3.0f}}});
    const Vec3 local = rig(run).seen.at(0);
    EXPECT_NEAR(local.x, 0.0f, 1e-6f);
    EXPECT_NEAR(local.y, 0.0f, 1e-6f);
    EXPECT_NEAR(local.z, 0.0f, 1e-6f);
    // Index 0 spawns at the stage origin: 0.85 and then 0.05 above the origin's height.
    const Vec3 spawn = run.spawn_point(4);
    // Compared exactly, so the sum is written in steps: float addition rounds at each one, and
    // 5.0f + 0.9f need not give the same last bit.
    EXPECT_EQ(spawn, (Vec3{10.0f, (5.0f + 0.85f) + 0.05f, -3.0f}));
    EXPECT_NEAR(spawn.y, 5.9f, 1e-6f);
    EXPECT_EQ(run.spawn_point(99), spawn);  // an unknown id takes index 0
    ASSERT_TRUE(run.enrol(5));
    EXPECT_EQ(run.spawn_point(5).x, 11.0f);
}

TEST(MissionRun, NonFiniteInputsAreDropped) {
    mission::Run run = rig_run();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Two of the four points hold a NaN or an infinity and are left out; the others keep their
    // order. The first becomes (10 - 10, 5 - 5, 7 + 3) = (0, 0, 10).
    run.set_route(std::vector<Vec3>{
        {10.0f, 5.0f, 7.0f}, {nan, 0.0f, 0.0f}, {0.0f, -inf, 0.0f}, {12.0f, 6.0f, -3.0f}});
    ASSERT_TRUE(run.enrol(1));
    ASSERT_TRUE(run.enrol(2));
    // Player 2's point is not finite: absent for this tick.
    run.tick(50, std::vector<std::pair<std::uint32_t, Vec3>>{{1, {10.0f, 5.85f, -3.0f}},
                                                             {2, {nan, 1.0f, 1.0f}}});
    const auto& seen = rig(run).seen;
    ASSERT_EQ(seen.size(), 3u);                     // two route points, then player 1 alone
    EXPECT_EQ(seen[0], (Vec3{0.0f, 0.0f, 10.0f}));  // route points take no height offset
    EXPECT_EQ(seen[1], (Vec3{2.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(run.live.pawns[0].present);
    EXPECT_FALSE(run.live.pawns[1].present);
    // Taken after a tick, so there is state to carry over. Different addresses with equal contents
    // show that the rules were cloned, not shared.
    const mission::Run copy = run;  // a copy keeps the route and its own rules
    EXPECT_EQ(copy.live.route, run.live.route);
    EXPECT_NE(&copy.live.mode(), &run.live.mode());
    EXPECT_EQ(rig(copy).seen, seen);
}

TEST(MissionRun, TimesOutAfterItsBrief) {
    auto run = Run::create("rooftop_run", kOrigin, 1);
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->enrol(1));
    ASSERT_TRUE(run->enrol(2));
    std::vector<Event> events;
    // 1500 ticks of 100 ms make exactly 150000. The check comes before each tick, so the run has
    // to stay active up to 149900 and end on the last tick.
    for (int i = 0; i < 1500; ++i) {
        EXPECT_TRUE(run->active());
        const auto e = run->tick(100, std::vector<std::pair<std::uint32_t, Vec3>>{
                                          {1, {10.0f, 5.85f, -3.0f}}, {2, {20.0f, 5.85f, -3.0f}}});
        events.insert(events.end(), e.begin(), e.end());
    }
    EXPECT_EQ(run->elapsed, 150000u);
    EXPECT_EQ(run->view().remaining_ms, 0u);
    EXPECT_FALSE(run->active());
    EXPECT_FALSE(run->view().show.live);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Event{Eliminated{1, "TIME_EXPIRED"}}));
    EXPECT_EQ(events[1], (Event{Eliminated{2, "TIME_EXPIRED"}}));
    EXPECT_EQ(run->score(1), 40);  // the empty route's standing score
    EXPECT_EQ(run->members(), (std::vector<std::uint32_t>{1, 2}));
    // The clock saturates instead of wrapping.
    run->tick(std::numeric_limits<std::uint64_t>::max(), {});
    EXPECT_EQ(run->elapsed, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(run->view().remaining_ms, 0u);
}

TEST(MissionRun, EnrolmentScoresAndBonusHealth) {
    mission::Run run = rig_run();
    // Ids 100 to 115 fill all 16 places. Id 100 is then accepted again although the run is full,
    // because it needs no new place, while 116 is refused.
    for (std::uint32_t id = 100; id < 116; ++id)
        EXPECT_TRUE(run.enrol(id));
    EXPECT_TRUE(run.enrol(100));  // already there
    EXPECT_FALSE(run.enrol(116));
    EXPECT_EQ(run.members().size(), 16u);
    EXPECT_EQ(run.live.pawns[2].team, 0);
    EXPECT_EQ(run.live.pawns[3].team, 1);
    EXPECT_EQ(run.score(116), 0);
    run.live.pawns[0].score = 9000;  // a host bug must not leak out of range
    // The limit of 500 is applied when the score is read, since 9000 was written straight into the
    // pawn.
    EXPECT_EQ(run.score(100), 500);
    // 500 is cut to 200, 150 passes unchanged, and 999 is not enrolled, so that call has to leave
    // the others alone.
    run.set_bonus_health(101, 500);
    run.set_bonus_health(102, 150);
    run.set_bonus_health(999, 50);
    EXPECT_EQ(run.live.pawns[1].bonus_hp, 200);
    EXPECT_EQ(run.live.pawns[2].bonus_hp, 150);
}

TEST(MissionRun, HintsRespawnsFreezesAndActs) {
    mission::Run run = rig_run();
    ASSERT_TRUE(run.enrol(1));
    ASSERT_TRUE(run.enrol(2));
    const auto hint = run.hint(1);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->goal, run.to_world({}));
    EXPECT_TRUE(hint->jump);
    EXPECT_EQ(hint->fight, 3);
    EXPECT_FALSE(run.hint(7));

    const std::vector<std::pair<std::uint32_t, Vec3>> here{{1, {10.0f, 5.85f, -3.0f}},
                                                           {2, {10.0f, 5.85f, -3.0f}}};
    Act act;
    act.hack = true;
    act.aim = {0.0f, 0.0f, 1.0f};
    // Pawn 1 has no entry and keeps the default act. The second entry for player 2 must not wipe
    // out the first.
    run.set_acts(std::vector<std::pair<std::uint32_t, Act>>{{2, act}, {2, Act{}}});
    EXPECT_EQ(run.live.pawns[1].act, act);  // the first entry for the id
    EXPECT_EQ(run.live.pawns[0].act, Act{});
    // The rig's cues count from here: the first tick orders nothing, the second respawns both
    // players, the third freezes them for 500 ms.
    run.tick(50, here);
    EXPECT_TRUE(run.take_respawns().empty());
    run.tick(50, here);
    const auto respawns = run.take_respawns();
    ASSERT_EQ(respawns.size(), 2u);
    EXPECT_EQ(respawns[0].first, 1u);
    EXPECT_EQ(respawns[0].second, run.to_world({1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(run.take_respawns().empty());
    run.tick(50, here);
    EXPECT_TRUE(run.is_frozen(1));
    EXPECT_FALSE(run.is_frozen(9));
    // Ten ticks of 50 ms use up the 500 ms of the freeze.
    for (int i = 0; i < 10; ++i)
        run.tick(50, here);
    EXPECT_FALSE(run.is_frozen(1));

    // A finished pawn has no guide and is never frozen.
    run.tick(50, std::vector<std::pair<std::uint32_t, Vec3>>{{1, {70.0f, 5.85f, -3.0f}}});
    EXPECT_EQ(run.live.pawns[0].out, 1);
    EXPECT_FALSE(run.hint(1));
    EXPECT_TRUE(run.hint(2));
    // Set to the largest time there is, so only being out can make is_frozen say no.
    run.live.pawns[0].frozen_until = ~std::uint64_t{0};
    EXPECT_FALSE(run.is_frozen(1));
}

TEST(MissionRun, RidersReachTheMission) {
    mission::Run run = rig_run();
    ASSERT_TRUE(run.enrol(1));
    ASSERT_TRUE(run.enrol(2));
    run.set_riders(std::vector<std::uint32_t>{2});
    // Nobody has a position in this tick, yet the rider flag still arrives.
    run.tick(50, {});
    EXPECT_FALSE(run.live.pawns[0].riding);
    EXPECT_TRUE(run.live.pawns[1].riding);
    // The new list replaces the one before, so an empty one takes everybody off.
    run.set_riders({});
    run.tick(50, {});
    EXPECT_FALSE(run.live.pawns[1].riding);
}

TEST(MissionRun, CollisionViewOfSolidProps) {
    mission::Run run = rig_run();
    const ArenaView view = run.collision_view();
    ASSERT_EQ(view.objects.size(), 1u);
    const ArenaObject& o = view.objects[0];
    EXPECT_EQ(o.id, "m65536");
    EXPECT_EQ(o.shape, "box");
    EXPECT_EQ(o.center, (Vec3{12.0f, 5.5f, -5.0f}));  // no height offset going out
    EXPECT_EQ(o.half, (Vec3{3.0f, 0.5f, 4.0f}));
    EXPECT_EQ(o.yaw, 0.5f);
    EXPECT_EQ(o.color, 0u);
    EXPECT_EQ(o.emissive, 0.0f);
    EXPECT_TRUE(o.solid);
    EXPECT_TRUE(o.active);
    EXPECT_EQ(o.role, "");
    EXPECT_EQ(o.label, "");
    EXPECT_TRUE(view.agents.empty());
    EXPECT_EQ(view.banner, "");
}

}  // namespace
}  // namespace kovali_gameplay::mission
