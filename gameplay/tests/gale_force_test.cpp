/*
 * Checks the Gale Force show: a seeded plan of gusts, the barriers that give shelter from them,
 * the push on exposed players, and the guide, texts and scene that follow from the plan. A gust
 * runs through fixed phases, a warning from t0 to go and a blow to end; a twin pauses from stop to
 * back and then blows in dir2. Plan and layout cases take State::make as it comes, while the
 * others build small states by hand through with(), single() and twin() so that distances and
 * times can be worked out. Directions are eighths of a turn, with 0 towards +z and 2 towards +x.
 */
#include "kovali/gameplay/show/gale_force.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kovali/gameplay/show/games.hpp"
#include "support/copied_show.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::gale_force {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 75000;

// A gust with one blow sets dir2 to dir and both stop and back to end, so there is no pause and no
// second phase. down is a bit mask: bit k lowers barrier k.
Gust single(std::uint64_t t0, std::uint64_t go, std::uint64_t end, std::uint8_t dir,
            std::uint16_t down = 0) {
    return Gust{t0, go, end, dir, 15.0f, down, dir, end, end};
}

Gust twin(std::uint64_t t0, std::uint8_t dir, std::uint8_t dir2) {
    // Offsets from t0: the warning lasts 1000 ms, the first blow 2000, the pause 1000 and the
    // second blow 2000.
    return Gust{t0, t0 + 1000, t0 + 6000, dir, 15.0f, 0, dir2, t0 + 3000, t0 + 4000};
}

// One barrier along x at the origin (or as given) and the gusts.
State with(std::vector<Gust> gusts, std::vector<Barrier> barriers = {{0.0f, 0.0f, false}}) {
    State s{};
    s.seed = 9;
    s.barriers = std::move(barriers);
    s.gusts = std::move(gusts);
    return s;
}

using testing::find;

std::size_t countering(const State& s, const Gust& g) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < s.barriers.size(); ++k) {
        // A barrier counts only if it stays up during the gust and shelters from both directions,
        // so that one spot behind it can be of use before and after the turn. For a gust with one
        // blow the two direction tests are the same.
        if (!g.lowers(k) && s.barriers[k].counters(g.dir) && s.barriers[k].counters(g.dir2))
            ++n;
    }
    return n;
}

TEST(GaleForcePlan, HoldsItsRulesForEverySeed) {
    std::size_t twins = 0;
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        const State s = State::make(seed);
        ASSERT_EQ(s.barriers.size(), 12u) << seed;
        ASSERT_FALSE(s.gusts.empty()) << seed;
        bool any_twin = false;
        for (std::size_t l = 0; l < s.gusts.size(); ++l) {
            const Gust& g = s.gusts[l];
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " gust " << l);
            EXPECT_LT(g.t0, g.go);
            EXPECT_LE(g.go, g.stop);
            EXPECT_LE(g.stop, g.back);
            EXPECT_LE(g.back, g.end);
            // The last gust is over at least 400 ms before the 75000 ms show ends.
            EXPECT_LE(g.end, 74600u);
            EXPECT_LT(g.dir, 8);
            if (l > 0) {
                EXPECT_GT(g.t0, s.gusts[l - 1].end);
                EXPECT_NE(g.dir, s.gusts[l - 1].dir);
                EXPECT_FALSE(g.twin() && s.gusts[l - 1].twin());
            }
            // The opening gusts are kept simple. The first three blow along an axis, the first two
            // lower no barrier, and none of the first five is a twin.
            if (l < 3) {
                EXPECT_EQ(g.dir % 2, 0);
            }
            if (l < 2) {
                EXPECT_EQ(g.down, 0);
            }
            if (l < 5) {
                EXPECT_FALSE(g.twin());
            }
            if (g.twin()) {
                ++twins;
                any_twin = true;
                EXPECT_EQ(g.stop - g.go, 2000u);
                EXPECT_EQ(g.end - g.back, 2200u);
                // Adding 8 before the remainder keeps the difference from going negative: from 6
                // to 1 is -5 + 8 = 3. The second blow thus turns by 135, 180 or 225 degrees, never
                // by a small angle.
                const int turn = (g.dir2 - g.dir + 8) % 8;
                EXPECT_TRUE(turn == 3 || turn == 4 || turn == 5) << turn;
            } else {
                EXPECT_EQ(g.dir2, g.dir);
            }
            EXPECT_GE(countering(s, g), l < 5 ? 3u : 2u);
        }
        if (!any_twin) {
            EXPECT_EQ(s.gusts.size(), 12u) << seed;
        }
    }
    // Without this the checks on twins could pass simply because no seed produced one.
    EXPECT_GT(twins, 0u);
}

TEST(GaleForcePlan, FirstGustWarnsAt2500AndBlowsFrom5160To7980) {
    for (std::uint64_t seed : {0ull, 1ull, 77ull}) {
        const State s = State::make(seed);
        const Gust& g = s.gusts[0];
        EXPECT_EQ(g.t0, 2500u);
        EXPECT_EQ(g.go, 5160u);
        EXPECT_EQ(g.end, 7980u);
        EXPECT_EQ(g.stop, 7980u);
        EXPECT_EQ(g.back, 7980u);
        // The speed starts at 15 and grows with the gust's t0 as a share of the show, by up to 6:
        // here 15 + 6 / 30 = 15.2.
        EXPECT_FLOAT_EQ(g.v, 15.0f + 6.0f * (2500.0f / 75000.0f));
    }
}

TEST(GaleForceLayout, TenPerimeterAndTwoInnerBarriers) {
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        const State s = State::make(seed);
        std::size_t inner = 0;
        for (std::size_t n = 0; n < s.barriers.size(); ++n) {
            const Barrier& b = s.barriers[n];
            EXPECT_LE(std::fabs(b.x), 20.2f);
            EXPECT_LE(std::fabs(b.z), 20.2f);
            if (std::fabs(b.x) < 8.0f && std::fabs(b.z) < 8.0f)
                ++inner;
            if (n > 0) {
                EXPECT_NE(b.ns, s.barriers[n - 1].ns);
            }  // orientation alternates
        }
        EXPECT_EQ(inner, 2u) << seed;
    }
}

TEST(GaleForceShelter, TheLeeOfABarrier) {
    const State s = with({single(0, 100, 5000, 0)});
    const Gust& g = s.gusts[0];
    struct Case {
        Vec3 p;
        std::uint8_t dir;
        bool sheltered;
    };
    // The barrier runs along x (4.3 m half length, 0.8 m across); wind 0 blows towards +z.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0, false},  // level with the centre: not downwind
        {{0.0f, 0.0f, 0.5f}, 0, true},   {{0.0f, 0.0f, 5.7f}, 0, true},
        {{0.0f, 0.0f, 5.9f}, 0, false},   // 5 m upwind falls short of the footprint
        {{0.0f, 0.0f, -0.5f}, 0, false},  // the windward side
        {{4.3f, 0.0f, 1.0f}, 0, true},   {{4.31f, 0.0f, 1.0f}, 0, false},
        {{0.0f, 2.6f, 1.0f}, 0, true},   {{0.0f, 2.61f, 1.0f}, 0, false},
        {{0.0f, 0.0f, -1.0f}, 4, true},  {{6.0f, 0.0f, 0.0f}, 2, true},
        {{9.5f, 0.0f, 0.0f}, 2, false},  {{3.0f, 0.0f, 3.0f}, 1, true},
        {{-1.0f, 0.0f, 3.0f}, 1, true},  {{-3.0f, 0.0f, 3.0f}, 1, false},
    };
    // A point is sheltered if the line back against the wind meets the barrier within 5 m. For
    // wind 1, (-1, 3) leads back to x = -4 at the barrier's line, inside its 4.3 m, while (-3, 3)
    // leads to x = -6 and misses. For wind 2, 9.5 - 5 = 4.5 falls just short of the end.
    for (const Case& c : cases)
        EXPECT_EQ(s.sheltered(g, c.dir, c.p), c.sheltered)
            << c.p.x << " " << c.p.y << " " << c.p.z << " dir " << int(c.dir);
    // Bit 0 of the mask lowers the only barrier, so a point that was sheltered above no longer is.
    const Gust lowered = single(0, 100, 5000, 0, 1);
    EXPECT_FALSE(s.sheltered(lowered, 0, {0.0f, 0.0f, 0.5f}));
    EXPECT_FALSE(with({}, {}).sheltered(g, 0, {0.0f, 0.0f, 0.5f}));
}

TEST(GaleForceShelter, CountersByOrientation) {
    const Barrier along_x{0.0f, 0.0f, false};
    const Barrier along_z{0.0f, 0.0f, true};
    for (std::uint8_t d = 0; d < 8; ++d) {
        const bool diagonal = d % 2 == 1;
        const bool along_x_wind = d == 2 || d == 6;
        // A barrier is no help against wind that runs along its own length; diagonal winds are
        // countered by both orientations.
        EXPECT_EQ(along_x.counters(d), diagonal || !along_x_wind) << int(d);
        EXPECT_EQ(along_z.counters(d), diagonal || along_x_wind) << int(d);
    }
}

TEST(GaleForceWind, LiftsComeAtMostEvery700MsAndNotEarlyInABlow) {
    State s = with({single(0, 1000, 20000, 2)}, {});
    Stand stand;
    stand.add({0.0f, 0.0f, 0.0f}).grounded = true;
    stand.add({0.0f, 0.0f, 5.0f}, {7.0f, 0.0f, 0.0f}).grounded = true;  // already flying downwind
    std::vector<std::uint64_t> lifts;
    // Steps of 1 ms find the exact lift times. The blow starts at 1000 and the first 400 ms bring
    // no lift, so the first comes at 1401 and the next 700 ms later.
    for (std::uint64_t t = 1350; t <= 2200; t += 1) {
        World w = stand.at(t, 1, kDuration);
        // Emptied before each tick, so that pushes() returns this tick's push and not the sum of
        // earlier ones.
        stand.cmds.push.clear();
        s.tick(w);
        const auto pushes = stand.pushes(1);
        ASSERT_EQ(pushes.size(), 1u) << t;
        if (pushes[0].y == 9.0f)
            lifts.push_back(t);
        ASSERT_EQ(stand.pushes(2).size(), 1u);
        // Player 2 already moves downwind at 7 m/s and is pushed along without ever being lifted.
        EXPECT_EQ(stand.pushes(2)[0].y, 0.0f);
    }
    EXPECT_EQ(lifts, (std::vector<std::uint64_t>{1401, 2101}));
    // The push runs downwind at v · 3.5 per second of tick.
    World w = stand.at(2300, 100, kDuration);
    stand.cmds.push.clear();
    s.tick(w);
    // The push scales with the length of the tick: 15 * 3.5 * 0.1 s = 5.25 for 100 ms. This tick
    // is only 199 ms after the lift at 2101, so it brings no new one.
    EXPECT_NEAR(stand.pushes(1)[0].x, 15.0f * 3.5f * 0.1f, 1e-4f);
    EXPECT_NEAR(stand.pushes(1)[0].z, 0.0f, 1e-5f);
    EXPECT_EQ(stand.pawns[0].hint, "EXPOSED · carried downwind");
}

TEST(GaleForceWind, HintTextsFollowTheGust) {
    // A twin from 1000: warning to 2000, blows to 4000, pauses to 5000, blows to 7000.
    State s = with({twin(1000, 0, 4)});
    Stand stand;
    stand.add({0.0f, 0.0f, 1.0f});   // lee of wind 0
    stand.add({0.0f, 0.0f, -1.0f});  // lee of wind 4
    struct Case {
        std::uint64_t t;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {500, "Calm · watch for the arrows", "Calm · watch for the arrows"},
        {1500, "Sheltered · violet shows where it turns next", "EXPOSED · get behind a barrier"},
        {2500, "Sheltered · hold", "EXPOSED · carried downwind"},
        {4500, "EXPOSED · wind is turning, cross to the lee", "Sheltered · hold here"},
        {5500, "EXPOSED · carried downwind", "Sheltered · hold"},
    };
    // In the pause at 4500 the hints already judge shelter by the second direction. Player 1,
    // covered until then, is told to cross, and player 2 is told to hold although nothing is
    // blowing.
    for (const Case& c : cases) {
        World w = stand.at(c.t, 50, kDuration);
        s.tick(w);
        EXPECT_EQ(stand.pawns[0].hint, c.first) << c.t;
        EXPECT_EQ(stand.pawns[1].hint, c.second) << c.t;
    }
}

TEST(GaleForceWind, ShocksMarkEachBlowAndTheLastStandingWins) {
    State s = with({twin(1000, 0, 4)});
    Stand stand;
    stand.add({0.0f, 0.0f, 1.0f});
    stand.add({0.0f, 0.0f, 1.0f});
    auto shocks = [&] {
        std::size_t n = 0;
        for (const Fx& f : stand.cmds.fx)
            n += f.kind == FxKind::shock && f.size == 26.0f;
        return n;
    };
    // The range takes in both starts, 2000 and 5000, and steps over each only once, hence two
    // shocks.
    for (std::uint64_t t = 1950; t <= 5100; t += 50) {
        World w = stand.at(t, 50, kDuration);
        s.tick(w);
    }
    EXPECT_EQ(shocks(), 2u);
    World w = stand.at(5150, 50, kDuration);
    // fell has to come before tick here: it takes player 2 out, and the tick that follows finds
    // one player left and gives that player place 1.
    s.fell(w, 2);
    EXPECT_EQ(stand.eliminated(2), "BLOWN_OFF");
    s.tick(w);
    EXPECT_EQ(stand.pawns[0].out, 1);

    // Alone on the deck a player is never finished early.
    State solo = with({});
    Stand one;
    one.add({0.0f, 0.0f, 0.0f});
    World alone = one.at(1000, 50, kDuration);
    solo.tick(alone);
    EXPECT_EQ(one.pawns[0].out, 0);
}

TEST(GaleForceBanner, ReadsTheGust) {
    // The second gust carries mask 1, which is what brings up the text about retracting barriers.
    // 7500 lies between the end of the twin at 7000 and the next warning at 8000.
    State s =
        with({twin(1000, 1, 5), single(8000, 9000, 11000, 3, 1), single(12000, 13000, 14000, 2)});
    struct Case {
        std::uint64_t t;
        const char* text;
    };
    const Case cases[] = {
        {0, "Calm · the wind is turning"},
        {1500, "TWIN GUST · amber first, then violet"},
        {2500, "CROSSWIND · stay in the lee"},
        {4500, "WIND TURNING · cross to the new lee"},
        {5500, "CROSSWIND · stay in the lee"},
        {7500, "Calm · the wind is turning"},
        {8500, "Gust building · red barriers are retracting"},
        {12500, "Gust building · read the arrows, get behind a barrier"},
        {13500, "GUST · stay in the lee"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
}

Pawn at(std::uint32_t id, float x, float z) {
    Pawn p;
    p.id = id;
    p.pos = {x, 0.0f, z};
    return p;
}

TEST(GaleForceGuide, GroupsSwitchToCover330MsApart) {
    const State s = with({single(1000, 4000, 8000, 0)});
    // 7 · 2 mod 5 = 4: the last group, 1320 ms into the warning.
    const Pawn p = at(2, 0.0f, 5.0f);
    const float phi = 2.0f * 6.2831855f * 0.0625f * 5.0f;
    // A group waits 330 ms times its number after the warning starts: 1000 + 4 * 330 = 2320. One
    // millisecond earlier the guide still points to the calm spot on the 5 m circle.
    const Guide calm = s.hint(2319, p, {});
    ASSERT_TRUE(calm.goal);
    EXPECT_FLOAT_EQ(calm.goal->x, 5.0f * std::cos(phi));
    EXPECT_FLOAT_EQ(calm.goal->y, 0.1f);
    const Guide cover = s.hint(2320, p, {});
    ASSERT_TRUE(cover.goal);
    EXPECT_NE(*cover.goal, *calm.goal);
    // Near its calm point a player is left alone.
    EXPECT_FALSE(s.hint(500, at(2, 5.0f * std::cos(phi), 5.0f * std::sin(phi)), {}).goal);
}

TEST(GaleForceGuide, FindsCoverAndRoundsTheBarrierInTheWay) {
    const State s = with({single(1000, 4000, 8000, 0)});
    struct Case {
        float x, z;
        std::optional<Vec3> goal;
    };
    const Case cases[] = {
        // Straight through the barrier: round its + end (equal distances), or the nearer end.
        {0.0f, -5.0f, Vec3{5.6f, 0.0f, 0.0f}},
        {-1.0f, -5.0f, Vec3{-5.6f, 0.0f, 0.0f}},
        // From the side the cover spot 2.3 m downwind is reached directly.
        {10.0f, 2.3f, Vec3{3.1f, 0.0f, 2.3f}},
        // Sheltered: edge 1.2 m upwind while clear of the barrier.
        {0.0f, 3.0f, Vec3{0.0f, 0.0f, 1.8f}},
        // Right against it: hold.
        {0.0f, 1.5f, std::nullopt},
    };
    for (const Case& c : cases) {
        // Id 5 falls in group 0 (7 * 5 mod 5), so no waiting time gets in the way. The expected
        // goals follow from the barrier's 4.3 m half length: 1.3 m past an end is 5.6, and cover
        // is kept 1.2 m inside an end, at 3.1.
        const Guide g = s.hint(5000, at(5, c.x, c.z), {});
        ASSERT_EQ(g.goal.has_value(), c.goal.has_value()) << c.x << " " << c.z;
        EXPECT_FALSE(g.jump);
        if (!c.goal)
            continue;
        EXPECT_NEAR(g.goal->x, c.goal->x, 1e-5f) << c.x << " " << c.z;
        EXPECT_EQ(g.goal->y, 0.0f);
        EXPECT_NEAR(g.goal->z, c.goal->z, 1e-5f) << c.x << " " << c.z;
    }
}

TEST(GaleForceGuide, TwinWarningSendsToTheEndsOfBarriersThatCounterBoth) {
    // Wind 0 then 3: the barrier along x counters 0, the diagonal 3 is countered by both.
    const State s = with({twin(1000, 0, 3)}, {{0.0f, 0.0f, false}, {12.0f, 12.0f, true}});
    const Guide g = s.hint(1500, at(5, 0.0f, 3.0f), {});  // sheltered, but the wind will turn
    ASSERT_TRUE(g.goal);
    // Either end of the barrier will do, so only the distance from its middle is checked.
    EXPECT_NEAR(std::fabs(g.goal->x), 3.1f, 1e-5f);
    EXPECT_NEAR(g.goal->z, 2.3f, 1e-5f);
    // Already at such a spot: none.
    EXPECT_FALSE(s.hint(1500, at(5, 3.1f, 2.3f), {}).goal);
}

TEST(GaleForceStage, BarriersSinkRiseAndStayFlatBetweenTwoLowerings) {
    const State s = with({single(1000, 3000, 5000, 0, 1), single(5500, 7000, 9000, 4, 1),
                          single(10000, 11000, 12000, 0, 0)});
    struct Case {
        std::uint64_t t;
        float m;  // 0: no wall
        bool red;
    };
    // The wall stands red at full height for 300 ms of the warning, then sinks until 2100 and is
    // half down at 1700. It takes 900 ms to rise after a gust. Between 5000 and 5500 it stays
    // flat, because the next gust lowers the same barrier and it would hardly be up before sinking
    // again.
    const Case cases[] = {
        {900, 1.0f, false},  {1300, 1.0f, true},  {1700, 0.5f, true}, {2100, 0.0f, true},
        {5000, 0.0f, false}, {5200, 0.0f, false}, {5600, 0.0f, true}, {9000, 0.0f, false},
        {9450, 0.5f, true},  {9900, 1.0f, false},
    };
    for (const Case& c : cases) {
        Scene scene;
        s.scene(c.t, std::nullopt, scene);
        const Prop* wall = find(scene, 0x10000);
        const Prop* plate = find(scene, 0x20000);
        ASSERT_NE(plate, nullptr);
        EXPECT_FALSE(plate->solid);
        if (c.m == 0.0f) {
            EXPECT_EQ(wall, nullptr) << c.t;
            continue;
        }
        ASSERT_NE(wall, nullptr) << c.t;
        EXPECT_TRUE(wall->solid);
        EXPECT_NEAR(wall->half.y, 1.5f * c.m, 1e-5f) << c.t;
        EXPECT_EQ(wall->color, c.red ? 0xff2d43u : 0x19d3ffu) << c.t;
    }
}

TEST(GaleForceStage, ArrowsGaugeStreaksAndTwinPreview) {
    const State s = with({twin(1000, 0, 4)});
    Scene calm;
    s.scene(500, std::nullopt, calm);
    EXPECT_EQ(calm.props.size(), 2u);  // the plate and the wall only

    Scene warning;
    s.scene(1500, std::nullopt, warning);
    const Prop* arrow = find(warning, 0x30000 + 12);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->shape, shape::streak);
    EXPECT_EQ(arrow->color, 0xffb02eu);
    EXPECT_FLOAT_EQ(arrow->alpha, 0.75f);
    EXPECT_NE(find(warning, 0x60000 + 15), nullptr);
    EXPECT_FLOAT_EQ(find(warning, 0x60000)->yaw, 4 * 0.7853982f);
    // During the warning the gauge fills up: 500 of 1000 ms gives 0.5. During a blow it shows what
    // remains, so 400 of 2000 ms at 2400 gives 0.8.
    EXPECT_FLOAT_EQ(find(warning, 0x40000)->fill, 0.5f);
    EXPECT_EQ(find(warning, 0x50000), nullptr);

    Scene blowing;
    s.scene(2000 + 400, std::nullopt, blowing);
    arrow = find(blowing, 0x30000 + 12);
    ASSERT_NE(arrow, nullptr);
    // Arrows stand still in the warning and drift with the wind once it blows. Arrow 12 rests at z
    // = 0, so its z is the distance travelled.
    EXPECT_NEAR(arrow->center.z, 6.0f, 1e-4f);  // 0.4 s at 15 m/s
    EXPECT_EQ(arrow->color, 0xeaf6ffu);
    EXPECT_FLOAT_EQ(find(blowing, 0x40000)->fill, 0.8f);
    std::size_t streaks = 0;
    for (const Prop& p : blowing.props)
        streaks += p.id >= 0x50000 && p.id < 0x50000 + 14;
    EXPECT_GT(streaks, 0u);

    // After the turn the preview is gone and the arrows point the new way.
    Scene second;
    s.scene(5500, std::nullopt, second);
    EXPECT_EQ(find(second, 0x60000), nullptr);
    EXPECT_FLOAT_EQ(find(second, 0x30000 + 12)->yaw, 4 * 0.7853982f);
}

TEST(GaleForceState, HostileStatesReadOrDrawSafely) {
    const State made = State::make(4);
    const std::string good = json::write(made)->dump();
    const auto restored = games::registry().restore(Kind::GaleForce, std::string_view(good));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->save().dump(), good);

    // Twenty barriers under a gust that lowers every one it can name: the last four stand.
    std::vector<Barrier> many;
    for (int k = 0; k < 20; ++k)
        many.push_back({static_cast<float>(k) - 10.0f, 0.0f, k % 2 == 0});
    // The mask has 16 bits, so barriers from index 16 on can't be named by it and have to stay up
    // even when all bits are set.
    State wide = with({single(1000, 2000, 9000, 0, 0xffff)}, many);
    const auto read =
        games::registry().restore(Kind::GaleForce, std::string_view(json::write(wide)->dump()));
    ASSERT_NE(read, nullptr);
    Scene scene;
    read->d_scene(5000, std::nullopt, scene);
    for (std::uint32_t k = 0; k < 20; ++k)
        EXPECT_EQ(find(scene, 0x10000 + k) != nullptr, k >= 16) << k;

    // Clocks at the top of the range neither wrap nor stop the drawing.
    State late =
        with({Gust{~0ull - 100, ~0ull - 50, ~0ull, 1, 20.0f, 1, 5, ~0ull - 20, ~0ull - 10}});
    // The five times fall in the warning, the first blow, the pause, the second blow and the very
    // end. Adding a duration to a time this close to the top would wrap to a small number and pick
    // the wrong phase.
    for (std::uint64_t t : {~0ull - 60, ~0ull - 30, ~0ull - 15, ~0ull - 5, ~0ull}) {
        Scene at;
        late.scene(t, std::nullopt, at);
        for (const Prop& p : at.props)
            EXPECT_TRUE(p.center.finite() && std::isfinite(p.fill)) << t;
        EXPECT_FALSE(late.banner(t).empty());
    }
}

TEST(GaleForceShow, ACopiedShowPlaysOnAsTheOriginal) {
    testing::expect_copy_plays_on(Kind::GaleForce, 3, 5, 20000);
}

}  // namespace
}  // namespace kovali_gameplay::show::gale_force
