/*
 * Checks the rising plasma, the tower of platforms above it, the gems and the saved form of a
 * Flood Line show. Tick cases build a State from a seed, overwrite the fields they care about,
 * place players in a Stand, run tick on a World for one clock time and then read pawns, commands
 * and state. Drawing goes straight from a State and a time to a Scene, so it needs no tick first.
 * Gems, aims and prop ids all name a platform by its index in layout().
 */
#include "kovali/gameplay/show/flood_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "support/copied_show.hpp"
#include "support/scene_props.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::flood_line {
namespace {

using testing::Stand;

// In milliseconds, and the same moment at which plasma() reaches its top, so a World at kDuration
// sees the final surface.
constexpr std::uint64_t kDuration = 80000;

using testing::find;

Scene drawn(const State& s, std::uint64_t t) {
    Scene scene;
    s.scene(t, std::nullopt, scene);
    return scene;
}

// The list index of the first spiral platform of the storey that blinks (or does not).
std::size_t spiral(std::uint64_t storey, bool second) {
    // Storeys count from 1 with two spiral platforms each: storey 4 gives 2 * 3 = 6, and 7 for the
    // second one. Storey 10 ends at 19, so the ring starts at index 20.
    return static_cast<std::size_t>(2 * (storey - 1) + (second ? 1 : 0));
}

TEST(FloodLinePlasma, RisesAlongItsCurve) {
    EXPECT_EQ(plasma(0), -3.2f);
    EXPECT_EQ(plasma(80000), 36.5f);
    EXPECT_EQ(plasma(~std::uint64_t{0}), 36.5f);
    // The curve is 39.7 * (t / 80000)^1.4 - 3.2. Half time gives about 11.8 m, less than half of
    // the climb, because the exponent makes the plasma start slowly and gain speed. Past the end
    // the time is clamped, as the line above shows.
    EXPECT_EQ(plasma(40000), 39.7f * std::pow(0.5f, 1.4f) - 3.2f);
    // It passes the deck at about 13.24 s.
    EXPECT_LT(plasma(13230), 0.0f);
    EXPECT_GT(plasma(13250), 0.0f);
}

TEST(FloodLineLayout, StoreysComeOnlineOnTheirTable) {
    const std::uint64_t online[11] = {0,     0,     0,     19998, 29237, 37414,
                                      44926, 51964, 58639, 65022, 71164};
    for (std::uint64_t seed : {1ull, 2ull, 77ull}) {
        const auto plats = State::make(seed).layout();
        for (std::size_t i = 0; i < kPlats; ++i) {
            const Plat& p = plats[i];
            ASSERT_GE(p.level, 1u);
            ASSERT_LE(p.level, 10u);
            EXPECT_EQ(p.y, 3.8f * static_cast<float>(p.level)) << i;
            // Pillars ignore the table and are online from 0 whatever their level; the other
            // platforms follow their storey's entry. Entry 0 is filler, since levels start at 1.
            EXPECT_EQ(p.online_at(), p.pillar ? 0 : online[p.level]) << "seed " << seed << " " << i;
            EXPECT_EQ(p.pillar, i >= 20 && i % 2 == 1) << i;
            EXPECT_EQ(p.blink,
                      i == spiral(4, true) || i == spiral(6, true) || i == spiral(8, true));
            // An online time of 0 has no millisecond before it: the unsigned subtraction below
            // would wrap to the largest time.
            if (p.online_at() > 0) {
                EXPECT_FALSE(p.online(p.online_at() - 1));
                EXPECT_TRUE(p.online(p.online_at()));
            }
        }
    }
}

TEST(FloodLineLayout, SpiralTurnsAndRingClimbsFromItsCorner) {
    State s = State::make(1);
    // The three fields are set by hand so that the expected coordinates don't depend on what the
    // seed draws. layout() works from the fields as they are at the call, so changing them after
    // make() is enough.
    s.q0 = 2;
    s.clockwise = true;
    s.spin = false;
    // d = -1, s = +1, base = -3 + 2 + 2 + 1 = 2: storey 1 at corner 3, storey 2 at corner 0.
    const auto plats = s.layout();
    EXPECT_EQ(plats[0], (Plat{1, 5.0f, 3.8f, -5.0f, 2.6f, false, false}));
    EXPECT_EQ(plats[1], (Plat{1, -5.0f, 3.8f, 5.0f, 2.6f, false, false}));
    EXPECT_GT(plats[2].x, 0.0f);
    EXPECT_GT(plats[2].z, 0.0f);
    EXPECT_FLOAT_EQ(plats[18].half, 1.5f);
    // Ring: from corner 2 (-1, -1) stepping -1; the first ledge sits between corners 3 and 2.
    EXPECT_EQ(plats[20], (Plat{1, 0.0f, 3.8f, -17.0f, 2.6f, false, false}));
    EXPECT_EQ(plats[21], (Plat{2, -12.0f, 7.6f, -12.0f, 5.0f, true, false}));
    EXPECT_EQ(plats[27].half, 2.7f);
    // A hostile corner of 255 counts as 3.
    State far = s;
    far.q0 = 255;
    State three = s;
    three.q0 = 3;
    EXPECT_EQ(far.layout(), three.layout());
}

TEST(FloodLineScene, StoreyThreeGhostsBlinkThenComeOnline) {
    State s = State::make(5);
    const auto plats = s.layout();
    struct Case {
        std::uint64_t t;
        bool solid;
        float alpha;
    };
    // Storey 3 goes online at 19998 and is a ghost until then: drawn, but not solid. The ghost is
    // dim at 18300 and 18450, bright at 18600 and dim again at 18750, so its alpha alternates only
    // near the end of the wait.
    for (const Case& c :
         {Case{18300, false, 0.1f}, Case{18450, false, 0.1f}, Case{18600, false, 0.4f},
          Case{18750, false, 0.1f}, Case{19800, false, 0.4f}, Case{19998, true, 1.0f}}) {
        const Scene scene = drawn(s, c.t);
        for (std::size_t i = 0; i < kPlats; ++i) {
            if (plats[i].level != 3)
                continue;
            const Prop* slab = find(scene, 0x40000 + static_cast<std::uint32_t>(i));
            ASSERT_NE(slab, nullptr) << c.t;
            EXPECT_EQ(slab->solid, c.solid) << c.t << " " << i;
            EXPECT_EQ(slab->alpha, c.alpha) << c.t << " " << i;
            EXPECT_EQ(slab->color, c.solid ? 0x19d3ffu : 0xeaf6ffu);
        }
    }
}

TEST(FloodLineBanner, WindowsOfTheStoreysAndThePlasmaText) {
    const State s = State::make(1);
    struct Case {
        std::uint64_t t;
        const char* text;
    };
    // The storey text holds for 3000 ms from the online time, 19998 to 22997, and then gives way
    // to the plasma height. That height is rounded to the nearest metre: about 3.73 at 22998 reads
    // 4, just under 2.5 at 19997 reads 2, and exactly 36.5 at the end reads 36.
    for (const Case& c : {
             Case{0, "Plasma rising \xc2\xb7 get off the deck"},
             Case{13000, "Plasma rising \xc2\xb7 get off the deck"},
             Case{19997, "Plasma at 2 m \xc2\xb7 stay above the line"},
             Case{19998, "Level 3 online \xc2\xb7 climb"},
             Case{22997, "Level 3 online \xc2\xb7 climb"},
             Case{22998, "Plasma at 4 m \xc2\xb7 stay above the line"},
             Case{58639, "Level 8 online \xc2\xb7 climb"},
             Case{71164, "CROWN ONLINE \xc2\xb7 the last dry ground"},
             Case{79999, "Plasma at 36 m \xc2\xb7 stay above the line"},
             Case{80000, "Plasma at 36 m \xc2\xb7 stay above the line"},
         }) {
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
    }
}

TEST(FloodLineTick, PlasmaTakesWhoeverIsBelowItsSurface) {
    const std::uint64_t t = 30000;
    const float h = plasma(t);
    State s = State::make(1);
    Stand stand;
    stand.add({20.0f, h, 20.0f});
    // One float step under the surface is enough to be taken, while player 1, exactly level with
    // it, stays in. The comparison is therefore strict.
    stand.add({-20.0f, std::nextafter(h, -100.0f), 20.0f});
    stand.add({0.0f, 50.0f, 20.0f});
    World w = stand.at(t, 50, kDuration);
    s.tick(w);
    EXPECT_EQ(stand.eliminated(1), "");
    EXPECT_EQ(stand.eliminated(2), "PLASMA");
    ASSERT_FALSE(stand.cmds.fx.empty());
    EXPECT_EQ(stand.cmds.fx[0].kind, FxKind::zap);
    // The effect takes x and z from the player but its height from the surface, half a metre above
    // it.
    EXPECT_EQ(stand.cmds.fx[0].pos, (Vec3{-20.0f, h + 0.5f, 20.0f}));
    EXPECT_EQ(stand.cmds.fx[0].color, 0xff3d9au);
    // Base score at 30 s: 60 + floor(240 * 30000 / 80000) = 150.
    EXPECT_EQ(stand.pawns[0].score, 150);
    EXPECT_EQ(stand.pawns[0].hint, "0 m above the line \xc2\xb7 gems 0");
}

TEST(FloodLineTick, BlinkingPlatformTurnsRedThenTakesItsGem) {
    State s = State::make(3);
    const std::size_t i = spiral(4, true);  // online from 29237
    // (t + 700 i) mod 5200: 3000 at t = 34500, 3900 at t = 35400.
    ASSERT_EQ(blink_phase(i, 34500), 3000u);
    ASSERT_EQ(blink_phase(i, 35400), 3900u);
    const Scene red = drawn(s, 34500);
    const Prop* slab = find(red, 0x40000 + static_cast<std::uint32_t>(i));
    ASSERT_NE(slab, nullptr);
    EXPECT_TRUE(slab->solid);
    EXPECT_EQ(slab->color, 0xff2d43u);
    const Scene before = drawn(s, 34499);
    EXPECT_EQ(find(before, 0x40000 + static_cast<std::uint32_t>(i))->color, 0x8a5cffu);

    // Standing one storey below, the red platform is no longer offered as the next step.
    const std::size_t below = spiral(3, false);
    const Plat b = s.layout()[below];
    for (std::uint64_t t : {34499ull, 34500ull}) {
        // tick writes the chosen aim into the state, so each time starts from its own copy and the
        // second can't inherit the first one's aim.
        State copy = s;
        Stand stand;
        stand.add({b.x, b.y, b.z});
        World w = stand.at(t, 50, kDuration);
        copy.tick(w);
        ASSERT_TRUE(copy.aim.contains(1)) << t;
        if (t == 34500) {
            EXPECT_NE(copy.aim.at(1), i);
        }
    }

    State gemmed = s;
    gemmed.gems.push_back(Gem{1, static_cast<std::uint8_t>(i)});
    gemmed.count = 1;
    // With the next gem pushed out of reach, an empty list after the tick can only mean that the
    // platform took its gem along.
    gemmed.next_gem = std::numeric_limits<std::uint64_t>::max();
    Stand nobody;
    World gone = nobody.at(35400, 50, kDuration);
    gemmed.tick(gone);
    EXPECT_TRUE(gemmed.gems.empty());
    const Scene later = drawn(s, 35400);
    const Prop* faded = find(later, 0x40000 + static_cast<std::uint32_t>(i));
    ASSERT_NE(faded, nullptr);
    EXPECT_FALSE(faded->solid);
    EXPECT_EQ(faded->alpha, 0.12f);
}

TEST(FloodLineTick, GemsCountUpToFive) {
    const std::uint64_t t = 10000;  // base 90
    State s = State::make(1);
    s.next_gem = std::numeric_limits<std::uint64_t>::max();
    const Plat p = s.layout()[0];
    Stand stand;
    stand.add({p.x, p.y, p.z});
    // Each round puts gem n on platform 0, under the player's feet, and one tick collects it. The
    // sixth gem is still counted in collected but adds no points: 90 + 20 * 5 = 190 for both n = 5
    // and n = 6.
    for (std::uint32_t n = 1; n <= 6; ++n) {
        s.gems = {Gem{n, 0}};
        s.count = n;
        World w = stand.at(t, 50, kDuration);
        s.tick(w);
        EXPECT_TRUE(s.gems.empty()) << n;
        EXPECT_EQ(stand.pawns[0].score, 90 + 20 * std::min<std::int64_t>(n, 5)) << n;
    }
    EXPECT_EQ(s.collected.at(1), 6u);
    World end = stand.at(kDuration, 50, kDuration);
    // The running formula would stop at 300 + 100 = 400 here, so the timeout settles a score of
    // its own and marks the survivor with place 1.
    s.timeout(end);
    EXPECT_EQ(stand.pawns[0].score, 500);
    EXPECT_EQ(stand.pawns[0].out, 1);
}

TEST(FloodLineTick, GemLandsOnOneOfTheThreeLowestEligiblePlatforms) {
    Stand nobody;
    // At 5 s the plasma lies 2.4 m under the deck: no platform lies within 1.8..5 m above it.
    State early = State::make(9);
    World first = nobody.at(5000, 50, kDuration);
    early.tick(first);
    EXPECT_TRUE(early.gems.empty());
    EXPECT_EQ(early.count, 0u);
    // The timer moves on by 3500 ms even when no platform qualified, and count stays 0, so a
    // missed turn uses up no gem number.
    EXPECT_EQ(early.next_gem, 8500u);

    // At 12 s storey 1 qualifies: its two spiral platforms and the first ledge.
    for (std::uint64_t seed = 0; seed < 12; ++seed) {
        State s = State::make(seed);
        s.next_gem = 12000;
        // The plasma is at about -0.41 m, which puts storey 1 (3.8 m) some 4.2 m above it and
        // storey 2 (7.6 m) about 8 m above, beyond the 5 m limit.
        World w = nobody.at(12000, 50, kDuration);
        s.tick(w);
        ASSERT_EQ(s.gems.size(), 1u);
        EXPECT_EQ(s.gems[0].n, 1u);
        EXPECT_EQ(s.count, 1u);
        EXPECT_EQ(s.next_gem, 15500u);
        const std::uint8_t plat = s.gems[0].plat;
        EXPECT_TRUE(plat == 0 || plat == 1 || plat == 20) << int{plat};
        constexpr std::uint8_t kLowest[3] = {0, 1, 20};  // equal heights keep list order
        EXPECT_EQ(plat, kLowest[kit::pick(seed, 101, 3)]);
    }
}

TEST(FloodLineSpawn, EdgePointsAroundTheColumn) {
    const State s = State::make(1);
    // Slots 0 and 1 are a quarter turn apart: (x, z) becomes (-z, x). Slot 4 returns to the first
    // edge with the 1.2 m offset mirrored, and slot 8 starts a second row 2.2 m further out.
    EXPECT_EQ(s.spawn(0), (Vec3{1.2f, 0.1f, 8.5f}));
    EXPECT_EQ(s.spawn(1), (Vec3{-8.5f, 0.1f, 1.2f}));
    EXPECT_EQ(s.spawn(4), (Vec3{-1.2f, 0.1f, 8.5f}));
    EXPECT_EQ(s.spawn(8), (Vec3{1.2f, 0.1f, 10.7f}));
}

TEST(FloodLineRestore, DrawsTheServersState) {
    const std::string saved =
        R"({"seed":1,"q0":2,"clockwise":true,"spin":false,"gems":[{"n":4,"plat":21}],"count":4})";
    const auto mode = games::registry().restore(Kind::FloodLine, std::string_view(saved));
    ASSERT_NE(mode, nullptr);
    State server = State::make(1);
    server.q0 = 2;
    server.clockwise = true;
    server.spin = false;
    server.gems = {Gem{4, 21}};
    server.count = 4;
    // next_gem, collected and aim are not part of the saved text. They are filled here to show
    // that drawing doesn't depend on them, even for viewer 3, whose own entries are set.
    server.next_gem = 9000;
    server.collected[3] = 2;
    server.aim[3] = 5;
    for (std::uint64_t t : {0ull, 20000ull, 34500ull, 71164ull, 90000ull}) {
        Scene replica;
        mode->d_scene(t, 3u, replica);
        EXPECT_EQ(replica, drawn(server, t)) << t;
    }
    EXPECT_EQ(
        mode->save().dump(),
        R"({"clockwise":true,"count":4,"gems":[{"n":4,"plat":21}],"q0":2,"seed":1,"spin":false})");
    // The array forms read too.
    EXPECT_NE(games::registry().restore(Kind::FloodLine,
                                        std::string_view(R"([1,2,true,false,[[4,21]],4])")),
              nullptr);
}

TEST(FloodLineRestore, HostileStatesAreRefusedOrDrawnSafely) {
    struct Case {
        const char* text;
        bool reads;
    };
    for (
        const Case& c : {
            // The limits sit on both sides of the accepted range: q0 has to fit a byte, so 255
            // reads and 256 doesn't, and a gem's platform has to be a real index, so 27 reads and
            // 28 doesn't. The array form also refuses a seventh element.
            Case{R"({"seed":1,"q0":255,"clockwise":true,"spin":true,"gems":[],"count":0})", true},
            Case{
                R"({"seed":1,"q0":0,"clockwise":true,"spin":true,"gems":[{"n":1,"plat":27}],"count":1})",
                true},
            Case{
                R"({"seed":1,"q0":0,"clockwise":true,"spin":true,"gems":[{"n":1,"plat":28}],"count":1})",
                false},
            Case{
                R"({"seed":1,"q0":0,"clockwise":true,"spin":true,"gems":[{"n":1,"plat":200}],"count":1})",
                false},
            Case{R"({"seed":1,"q0":256,"clockwise":true,"spin":true,"gems":[],"count":0})", false},
            Case{R"([1,0,true,true,[],0,7])", false},
        }) {
        const auto mode = games::registry().restore(Kind::FloodLine, std::string_view(c.text));
        EXPECT_EQ(mode != nullptr, c.reads) << c.text;
        if (mode) {
            for (std::uint64_t t : {0ull, 40000ull, ~0ull}) {
                Scene scene;
                mode->d_scene(t, std::nullopt, scene);
                EXPECT_FALSE(scene.props.empty());
                EXPECT_FALSE(mode->d_banner(t).empty());
            }
        }
    }
}

TEST(FloodLineSim, GuidedBotClimbsAboveThePlasma) {
    sim::Sim sim(Kind::FloodLine, 4, 1);
    const auto guided = [](std::uint32_t) { return sim::Steer::Auto(); };
    while (sim.t < 24000 && sim.playing() > 0)
        sim.step(guided);
    ASSERT_EQ(sim.pawn(1).out, 0) << "plasma at " << plasma(sim.t);
    // At 24000 ms the plasma is near 4.2 m, already over storey 1 at 3.8 m, so the bot must have
    // climbed to at least the second storey's height to pass.
    EXPECT_GT(sim.body(1).pos.y, plasma(sim.t));
}

TEST(FloodLineSim, CopiedMidShowRunsAlike) {
    testing::expect_copy_plays_on(Kind::FloodLine, 6, 3, 20000);
}

}  // namespace
}  // namespace kovali_gameplay::show::flood_line
