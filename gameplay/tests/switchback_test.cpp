#include "kovali/gameplay/show/switchback.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::switchback {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 100000;

using testing::find;

void tick_at(State& s, Stand& stand, std::uint64_t t) {
    World w = stand.at(t, 50, kDuration);
    s.tick(w);
}

// The first missing tread of every gap of a lane, in order.
std::vector<std::uint64_t> gaps(const State& s, std::uint64_t r, std::uint64_t lane) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t k = 0; k < kTreads; ++k) {
        if (s.gap({r, lane, k}) && (k == 0 || !s.gap({r, lane, k - 1})))
            out.push_back(k);
    }
    return out;
}

TEST(SwitchbackCourse, GapsPerFlight) {
    for (std::uint64_t seed : {1ull, 0x5eed5eedull}) {
        const State s = State::make(seed);
        for (std::uint64_t r = 0; r < kFlights; ++r) {
            for (std::uint64_t lane = 0; lane < lanes(r); ++lane) {
                const std::vector<std::uint64_t> starts = gaps(s, r, lane);
                const std::uint64_t g1 = kit::pick(seed, 40 + 10 * r + lane, 5);
                if (r == 0) {
                    EXPECT_TRUE(starts.empty());
                    continue;
                }
                ASSERT_GE(starts.size(), 1u) << seed << " " << r;
                EXPECT_EQ(starts[0], g1 + 3);
                EXPECT_TRUE(s.gap({r, lane, g1 + 4}));
                if (r < 3) {
                    EXPECT_EQ(starts.size(), 1u) << seed << " " << r;
                    continue;
                }
                ASSERT_EQ(starts.size(), 2u) << seed << " " << r;
                EXPECT_EQ(starts[1], g1 + kit::pick(seed, 80 + 10 * r + lane, 4) + 9);
                EXPECT_GE(starts[1], 9u);
                EXPECT_LE(starts[1], 16u);
            }
        }
    }
    // The two seeds lay different courses.
    bool differ = false;
    for (std::uint64_t r = 1; r < kFlights; ++r)
        differ = differ || gaps(State::make(1), r, 0) != gaps(State::make(0x5eed5eedull), r, 0);
    EXPECT_TRUE(differ);
    // Lanes and treads.
    EXPECT_EQ(lane_z(0, 0), 19.8f);
    EXPECT_EQ(lane_z(2, 1), 1.1f);
    EXPECT_EQ(tread_x(1, 0), 15.675f);
    EXPECT_EQ(tread_top(4, 19), 30.0f);
    EXPECT_EQ(tread_key({3, 1, 7}), 207);
}

TEST(SwitchbackTreads, TimelineOfATouchedTread) {
    // Flight 1, fuse 1500: red until +1500, gone until +5700, ghostly until +6500.
    State s = State::make(1);
    std::uint64_t k = 0;
    while (s.gap({1, 0, k}))
        ++k;
    const Tread tr{1, 0, k};
    const std::uint32_t id = 0x10000 + tread_key(tr);
    s.touch(tr, 10000);
    struct Case {
        std::uint64_t t;
        bool drawn;
        bool solid;
        std::uint32_t color;
        float alpha;
        bool sound;
    };
    const Case cases[] = {
        {9999, true, true, 0x19d3ff, 1.0f, true},     {10000, true, true, 0xff2d43, 1.0f, true},
        {11299, true, true, 0xff2d43, 1.0f, true},    {11300, true, true, 0xff2d43, 1.0f, false},
        {11500, false, false, 0, 0.0f, false},        {15699, false, false, 0, 0.0f, false},
        {15700, true, false, 0x19d3ff, 0.25f, false}, {16299, true, false, 0x19d3ff, 0.25f, false},
        {16300, true, false, 0x19d3ff, 0.25f, false}, {16500, true, true, 0x19d3ff, 1.0f, true},
    };
    for (const Case& c : cases) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* p = find(scene, id);
        EXPECT_EQ(s.sound(tr, c.t), c.sound) << c.t;
        ASSERT_EQ(p != nullptr, c.drawn) << c.t;
        if (!p)
            continue;
        EXPECT_EQ(p->solid, c.solid) << c.t;
        EXPECT_EQ(p->color, c.color) << c.t;
        EXPECT_EQ(p->alpha, c.alpha) << c.t;
    }
    // The tick drops the entry once the tread is back; then a new first touch counts.
    Stand stand;
    stand.add({0.0f, -5.0f, 0.0f});
    tick_at(s, stand, 16499);
    EXPECT_EQ(s.burn.size(), 1u);
    tick_at(s, stand, 16500);
    EXPECT_TRUE(s.burn.empty());
    // Out-of-range treads and gaps are never sound.
    EXPECT_FALSE(s.sound({5, 0, 0}, 0));
    EXPECT_FALSE(s.sound({2, 2, 0}, 0));
    EXPECT_FALSE(s.sound({0, 0, 20}, 0));
}

TEST(SwitchbackTreads, StandingAgainGivesNoSecondFuse) {
    State s = State::make(1);
    Stand stand;
    const Vec3 top = tread_point({0, 1, 4});
    stand.add(top).grounded = true;
    tick_at(s, stand, 3000);
    ASSERT_EQ(s.burn.size(), 1u);
    EXPECT_EQ(s.burn[0], (std::pair<std::uint16_t, std::uint32_t>{tread_key({0, 1, 4}), 3000}));
    ASSERT_EQ(stand.cmds.fx.size(), 1u);
    EXPECT_EQ(stand.cmds.fx[0].color, 0xffb02eu);
    tick_at(s, stand, 4000);
    EXPECT_EQ(s.burn.size(), 1u);
    EXPECT_EQ(s.burn[0].second, 3000u);
    EXPECT_EQ(stand.cmds.fx.size(), 1u);
}

TEST(SwitchbackDrones, CountsByPlayers) {
    for (const auto& [players, drones] :
         {std::pair{1, 2}, {2, 2}, {3, 1}, {5, 1}, {6, 0}, {16, 0}}) {
        State s = State::make(1);
        Stand stand;
        for (int i = 0; i < players; ++i)
            stand.add({});
        World w = stand.at(0, 0, kDuration);
        s.start(w);
        EXPECT_EQ(s.pacers, drones) << players;
    }
}

TEST(SwitchbackDrones, HomeAt22AndAbout25Point9Seconds) {
    State s = State::make(1);
    s.pacers = 2;
    struct Case {
        std::uint64_t t;
        std::uint64_t home;
        const char* banner;
    };
    const Case cases[] = {
        {21999, 0,
         "Beat the pace drones to the top \xc2\xb7 their treads drop too \xc2\xb7 violet steps are "
         "solid"},
        {22000, 1, "1 pace drone home \xc2\xb7 reach the top"},
        {25800, 1, "1 pace drone home \xc2\xb7 reach the top"},
        {25900, 2, "2 pace drones home \xc2\xb7 reach the top"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.drones_home(c.t), c.home) << c.t;
        EXPECT_EQ(s.banner(c.t), c.banner) << c.t;
    }
    EXPECT_EQ(s.drone(0, 22000), (Vec3{17.7f, 30.0f, -22.0f}));
    EXPECT_EQ(s.drone(0, 60000), (Vec3{17.7f, 30.0f, -22.0f}));
    // Start of the course: flight 0's first tread, on the first-half lane.
    const std::uint64_t q = kit::pick(1, 7, 3);
    EXPECT_EQ(s.drone(0, 0), (Vec3{-16.5f, 0.0f, lane_z(0, q)}));
    EXPECT_EQ(s.drone_tread(0, 0), (Tread{0, q, 0}));
    EXPECT_EQ(s.drone_tread(1, 2000), (Tread{0, q, 10}));
    EXPECT_EQ(s.drone_tread(1, 1000), (Tread{0, (q + 2) % 3, 5}));
    EXPECT_EQ(s.drone_tread(0, 2000), (Tread{0, (q + 1) % 3, 12}));
    EXPECT_FALSE(s.drone_tread(0, 3500));  // on the first landing
    s.pacers = 0;
    EXPECT_EQ(s.banner(30000),
              "Race to the top \xc2\xb7 a tread drops 1.5 s after its first touch \xc2\xb7 violet "
              "steps are solid");
}

TEST(SwitchbackTick, FinishedDronesPushPlacesDown) {
    // 77000 of 100000 ms left: a bonus of 77.
    struct Case {
        std::uint8_t pacers;
        std::uint64_t t;
        int before;
        std::int64_t score;
    };
    const Case cases[] = {
        {0, 23000, 0, 477}, {1, 23000, 0, 417}, {2, 23000, 0, 417},
        {2, 26000, 0, 374}, {2, 26000, 1, 344}, {1, 21000, 0, 479},
    };
    for (const Case& c : cases) {
        State s = State::make(1);
        s.pacers = c.pacers;
        Stand stand;
        for (int i = 0; i < c.before; ++i)
            stand.add({0.0f, -50.0f, 0.0f}).out = 1;
        const std::uint32_t id = stand.add({20.0f, 30.0f, -22.0f}).id;
        s.best[id] = {4, 0.8f};
        tick_at(s, stand, c.t);
        EXPECT_EQ(stand.pawns.back().out, 1) << c.t;
        EXPECT_EQ(stand.pawns.back().score, c.score) << int{c.pacers} << " " << c.t;
        EXPECT_EQ(stand.pawns.back().step, 5u);
    }
}

TEST(SwitchbackTick, CatchFreezesAFallDoesNot) {
    State s = State::make(1);
    s.best[1] = {2, 0.4f};
    Stand stand;
    stand.add({-10.0f, 9.9f, 0.0f});
    tick_at(s, stand, 5000);
    ASSERT_EQ(stand.cmds.respawn.size(), 1u);
    EXPECT_EQ(stand.cmds.respawn[0].second, (Vec3{-19.5f, 12.1f, 0.0f}));
    EXPECT_EQ(stand.pawns[0].frozen_until, 5500u);
    // 1.9 m below is not caught.
    stand.pawns[0].pos = {-10.0f, 10.1f, 0.0f};
    stand.pawns[0].frozen_until = 0;
    tick_at(s, stand, 6000);
    EXPECT_EQ(stand.cmds.respawn.size(), 1u);
    // A fall below the fall line goes back without the freeze.
    World w = stand.at(7000, 50, kDuration);
    s.best[1] = {1, 0.3f};
    s.fell(w, 1);
    ASSERT_EQ(stand.cmds.respawn.size(), 2u);
    EXPECT_EQ(stand.cmds.respawn[1].second, (Vec3{19.5f, 6.1f, 11.0f}));
    EXPECT_EQ(stand.pawns[0].frozen_until, 0u);
    for (const auto& [o, at] : {std::pair<std::uint64_t, Vec3>{0, {-19.5f, 0.1f, 22.0f}},
                                {3, {19.5f, 18.1f, -11.0f}},
                                {4, {-19.5f, 24.1f, -22.0f}}})
        EXPECT_EQ(checkpoint(o), at) << o;
}

TEST(SwitchbackTick, LandingsProgressAndHints) {
    State s = State::make(1);
    s.pacers = 1;
    Stand stand;
    stand.add({20.0f, 6.0f, 18.2f}).grounded = true;  // landing 0
    tick_at(s, stand, 1000);
    EXPECT_EQ(s.best[1].landings, 1u);
    EXPECT_EQ(s.best[1].progress, 0.2f);
    EXPECT_EQ(stand.pawns[0].score, 40 + 52);
    EXPECT_EQ(stand.pawns[0].step, 1u);
    EXPECT_EQ(stand.pawns[0].hint, "Flight 2/5 \xc2\xb7 ahead of the pace drones");
    tick_at(s, stand, 10000);  // drone 0 is 100 m up: 0.45 of the way
    EXPECT_EQ(stand.pawns[0].hint, "Flight 2/5 \xc2\xb7 1 pace drone ahead");
    s.pacers = 2;
    tick_at(s, stand, 10050);
    EXPECT_EQ(stand.pawns[0].hint, "Flight 2/5 \xc2\xb7 2 pace drones ahead");
    s.pacers = 0;
    tick_at(s, stand, 10100);
    EXPECT_EQ(stand.pawns[0].hint, "Flight 2/5 \xc2\xb7 treads drop behind the leader");
}

TEST(SwitchbackHint, WaitsWhileTheChosenLaneWillNotHold) {
    State s = State::make(1);
    Pawn p;
    p.id = 1;
    p.grounded = true;
    p.pos = {-18.0f, 0.1f, lane_z(0, 1)};
    // Tread 1 of every lane drops 304 ms from now: wait.
    for (std::uint64_t lane = 0; lane < 3; ++lane)
        s.touch({0, lane, 1}, 3000 + 304 - 1500);
    EXPECT_FALSE(s.hint(3000, p, {}).goal);
    EXPECT_TRUE(s.hint(2799, p, {}).goal);  // 200 ms to spare
    // Tread 2 of lane 1 only: id 1's favourite lane loses its longer run to another.
    State one = State::make(1);
    one.touch({0, 1, 2}, 3000 + 441 - 1500);
    const Guide g = one.hint(3000, p, {});
    ASSERT_TRUE(g.goal);
    EXPECT_NE(g.goal->z, lane_z(0, 1));
    // Every lane sound: the seeded spread (id + 7 lane) mod 3 picks lane 1 for id 1, lane 0 for
    // id 2. Lined up with the lane: onto its first tread; else along the foot of the flight.
    State clean = State::make(1);
    p.pos = {-18.0f, 0.1f, lane_z(0, 1)};
    EXPECT_EQ(clean.hint(1000, p, {}), (Guide{Vec3{-14.025f, 0.6f, lane_z(0, 1)}, false}));
    p.pos = {-18.0f, 0.1f, lane_z(0, 0)};
    EXPECT_EQ(clean.hint(1000, p, {}), (Guide{Vec3{-18.1f, 0.1f, lane_z(0, 1)}, false}));
    p.id = 2;
    EXPECT_EQ(clean.hint(1000, p, {}), (Guide{Vec3{-14.025f, 0.6f, lane_z(0, 0)}, false}));
    p.id = 1;
    // Above the finish: no guide.
    p.pos = {20.0f, 30.0f, -22.0f};
    EXPECT_FALSE(clean.hint(1000, p, {}).goal);
}

TEST(SwitchbackHint, RunsTwoTreadsAheadOrJumpsAGap) {
    State s = State::make(1);
    Pawn p;
    p.id = 1;
    p.grounded = true;
    p.pos = tread_point({0, 1, 5});
    EXPECT_EQ(s.hint(1000, p, {}), (Guide{tread_point({0, 1, 7}), false}));
    // Treads 6..8 of the middle lane drop in time: the guide moves to a sound lane.
    for (std::uint64_t k : {6u, 7u, 8u})
        s.touch({0, 1, k}, 0);
    const Guide g = s.hint(1000, p, {});
    ASSERT_TRUE(g.goal);
    EXPECT_NE(g.goal->z, lane_z(0, 1));
    // Near the top of a flight: onto the landing.
    p.pos = tread_point({2, 0, 18});
    EXPECT_EQ(s.hint(1000, p, {}), (Guide{Vec3{18.5f, p.pos.y, p.pos.z}, false}));
}

TEST(SwitchbackSearch, EntryKeysSplitTiesBySpread) {
    const State s = State::make(1);
    // Every lane of flight 0 sound: the key's second part decides, (0 + 7 lane) mod 3 for id 0.
    const Choice<EntryKey> lane0 = s.entry_lane(0, 1000, 0, 0, 1);
    EXPECT_EQ(lane0, (Choice<EntryKey>{{6, 0}, 0}));
    const Choice<EntryKey> lane1 = s.entry_lane(0, 1000, 0, 1, 2, lane0);
    EXPECT_EQ(lane1, (Choice<EntryKey>{{6, 1}, 1}));
    EXPECT_EQ(s.entry_lane(0, 1000, 0, 2, 3, lane1), (Choice<EntryKey>{{6, 2}, 2}));
    EXPECT_EQ(s.entry_lane(0, 1000, 0, 0, 3), (Choice<EntryKey>{{6, 2}, 2}));
    // The spread wraps in 32 bits: id 2^32 - 1 gives (2^32 - 1 + 7) mod 2^32 = 6 for lane 1.
    EXPECT_EQ(s.entry_lane(0, 1000, 0xffffffffu, 1, 2).key, (EntryKey{6, 0}));
    // A lane whose fourth tread drops on arrival runs 3 and loses.
    State burnt = State::make(1);
    burnt.touch({0, 2, 3}, 1000 + 579 - 1500);
    EXPECT_EQ(burnt.entry_lane(0, 1000, 0, 0, 3), (Choice<EntryKey>{{6, 1}, 1}));
    EXPECT_EQ(burnt.entry_lane(0, 1000, 0, 2, 3).key, (EntryKey{3, 2}));
}

TEST(SwitchbackSearch, RunLaneKeepsTheCurrentLaneAmongEquals) {
    State s = State::make(1);
    EXPECT_EQ(s.run_lane(0, 5, 1, 1000, 0, 3), (Choice<RunKey>{{4, true}, 1}));
    EXPECT_EQ(s.run_lane(0, 5, 7, 1000, 0, 3), (Choice<RunKey>{{4, false}, 2}));
    // A broken next row: ahead 0, beaten by any lane whose next row holds.
    s.touch({0, 2, 6}, 0);
    EXPECT_EQ(s.ahead(0, 2, 5, 1500), 0u);
    EXPECT_EQ(s.run_lane(0, 5, 2, 1500, 0, 3), (Choice<RunKey>{{4, false}, 1}));
    // Never past the top tread.
    EXPECT_EQ(s.ahead(0, 0, 17, 1000), 2u);
    EXPECT_EQ(s.ahead(0, 0, 19, 1000), 0u);
}

// The lane choice that counts every tread past the top one as sound, capped at 4.
std::uint64_t lane_counting_past_the_top(const State& s, std::uint64_t r, std::uint64_t k,
                                         std::uint64_t current, std::uint64_t t) {
    std::uint64_t chosen = 0;
    RunKey top{};
    for (std::uint64_t lane = 0; lane < lanes(r); ++lane) {
        std::uint64_t count = 0;
        for (std::uint64_t m = 1; m <= 4; ++m) {
            if (k + m >= kTreads) {
                count = 4;
                break;
            }
            if (!s.sound({r, lane, k + m}, t + travel(m)))
                break;
            ++count;
        }
        const RunKey key{count, lane == current};
        if (lane == 0 || key >= top) {
            top = key;
            chosen = lane;
        }
    }
    return chosen;
}

TEST(SwitchbackSearch, RowsNearTheTopRankAsCountingPastIt) {
    // Sound lanes, and lanes broken one, two or three rows ahead, near the top of flight 1.
    const std::uint64_t t = 20000;
    for (std::uint64_t k = 14; k <= 17; ++k) {
        for (std::uint64_t broken = 0; broken < 8; ++broken) {
            State fixture = State::make(0x5eed5eedull);
            for (std::uint64_t lane = 0; lane < 3; ++lane) {
                const std::uint64_t row = k + 1 + (broken >> lane & 1) * (lane + 1);
                if (broken >> lane & 1 && row < kTreads)
                    fixture.touch({1, lane, row}, t - 1500);
            }
            for (std::uint64_t current = 0; current < 4; ++current) {
                EXPECT_EQ(fixture.run_lane(1, k, current, t, 0, 3).lane,
                          lane_counting_past_the_top(fixture, 1, k, current, t))
                    << k << " " << broken << " " << current;
            }
        }
    }
}

TEST(SwitchbackSearch, EscapeTileTriesOnlyTheRowsAhead) {
    State s = State::make(1);
    // From row 17 only rows 18 and 19 are tried: with both gone on every lane there is none.
    for (std::uint64_t lane = 0; lane < 2; ++lane) {
        s.touch({2, lane, 18}, 0);
        s.touch({2, lane, 19}, 0);
    }
    EXPECT_FALSE(s.escape_tile(2, 17, 2000, 18));
    EXPECT_EQ(State::make(1).escape_tile(2, 17, 2000, 18), (Tread{2, 0, 18}));
    // From row 18 to row 19 the row after it is row 19 itself, tested now. Lane 0's top tread,
    // touched at 1000, is gone over [2400, 7400): gone at 7300, back on arrival 137 ms later.
    State edge = State::make(1);
    edge.touch({2, 0, 19}, 1000);
    const std::uint64_t now = 7300;
    EXPECT_FALSE(edge.sound({2, 0, 19}, now));
    EXPECT_TRUE(edge.sound({2, 0, 19}, now + travel(1)));
    EXPECT_EQ(edge.escape_tile(2, 18, now, 19), (Tread{2, 1, 19}));
}

TEST(SwitchbackSearch, PurgesWhenTheTreadIsBack) {
    struct Case {
        std::uint64_t flight;
        std::uint64_t t;
        bool kept;
    };
    const Case cases[] = {
        {2, 16399, true},  {2, 16400, false}, {0, 16499, true},
        {0, 16500, false}, {4, 16199, true},  {4, 16200, false},
    };
    for (const Case& c : cases) {
        const auto key = tread_key({c.flight, 0, 5});
        EXPECT_EQ(keep_touched({key, 10000}, c.t), c.kept) << c.flight << " " << c.t;
    }
    // Keys past the last flight use its fuse.
    EXPECT_TRUE(keep_touched({65535, 10000}, 16199));
    EXPECT_FALSE(keep_touched({65535, 10000}, 16200));
}

TEST(SwitchbackRecord, RefusesAThirdDrone) {
    EXPECT_TRUE(json::read_text<State>(R"({"seed":3,"burn":[[5,100]],"pacers":2})"));
    EXPECT_FALSE(json::read_text<State>(R"({"seed":3,"burn":[],"pacers":3})"));
    EXPECT_FALSE(games::registry().restore(Kind::Switchback,
                                           std::string_view(R"({"seed":3,"burn":[],"pacers":3})")));
    // A burn entry far past the clock and a tread key off the course draw safely.
    const auto odd = json::read_text<State>(R"([9,[[65535,4294967295],[21,4294967295]],1])");
    ASSERT_TRUE(odd);
    Scene scene;
    odd->scene(~0ull, 1u, scene);
    EXPECT_FALSE(scene.props.empty());
}

}  // namespace
}  // namespace kovali_gameplay::show::switchback
