/*
 * Checks how compose joins a game's stage, its own props and the running effects into one list,
 * and what the scene builders and the boxed game's defaults produce. Plain is a minimal game that
 * draws a single gem, so anything else in the list came from compose. The order is deck, pylons,
 * bars, support column if there is one, the game's props, then effects, and the tests index into
 * the list by it.
 */
#include "kovali/gameplay/show/scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay {

// gtest finds this by argument-dependent lookup, so it has to stand in Prop's namespace and
// outside the unnamed one. Failed comparisons then print the fields, not raw bytes.
void PrintTo(const Prop& p, std::ostream* os) {
    *os << fmt::format(
        "Prop{{id={:#x} shape={} center=({}, {}, {}) half=({}, {}, {}) color={:#x} emissive={} "
        "alpha={} fill={} solid={}}}",
        p.id, p.shape, p.center.x, p.center.y, p.center.z, p.half.x, p.half.y, p.half.z, p.color,
        p.emissive, p.alpha, p.fill, p.solid);
}

namespace {

// A game whose stage is set by the test and which draws one marker prop.
struct Plain {
    Stage st;
    static Plain make(std::uint64_t) { return Plain{}; }
    Stage stage() const { return st; }
    void tick(World&) {}
    void scene(std::uint64_t, std::optional<std::uint32_t>, Scene& props) const {
        props.gem(7, {0, 1, 0});
    }
    show::Guide hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const { return {}; }
    std::string banner(std::uint64_t) const { return {}; }
};

}  // namespace
}  // namespace kovali_gameplay

// A specialisation cannot be written inside the unnamed namespace, so that is closed above and
// reopened below. Plain's one field is a Stage, which has a record of its own.
template <>
struct kovali_gameplay::json::Record<kovali_gameplay::Plain> {
    static constexpr std::string_view name = "Plain";
    static constexpr auto fields = std::make_tuple(field("extent", &kovali_gameplay::Plain::st));
};
template <>
struct kovali_gameplay::json::Record<kovali_gameplay::Stage> {
    static constexpr std::string_view name = "Stage";
    static constexpr auto fields =
        std::make_tuple(field("extent", &kovali_gameplay::Stage::extent));
};

namespace kovali_gameplay {
namespace {

show::Boxed<Plain> game(Stage st) {
    return show::Boxed<Plain>(Plain{st});
}

TEST(Compose, DeckRimAndGameProps) {
    const auto g = game(Stage{30.0f, -10.0f, true, false, false, false, false});
    // The ten props are one floor, four pylons, four bars and the gem. The floor's half size is
    // the stage extent of 30, and its top lies at -0.6 + 0.6 = 0.
    const Scene s = compose(g, 0, std::nullopt, {}, 0.0f);
    ASSERT_EQ(s.props.size(), 10u);
    const Prop& floor = s.props[0];
    EXPECT_EQ(floor.id, 0xff000000u);
    EXPECT_EQ(floor.center, (Vec3{0, -0.6f, 0}));
    EXPECT_EQ(floor.half, (Vec3{30, 0.6f, 30}));
    EXPECT_EQ(floor.color, 0x19d3ffu);
    EXPECT_TRUE(floor.solid);
    const Vec3 pylons[] = {{-31.5f, 15.5f, -31.5f},
                           {31.5f, 15.5f, -31.5f},
                           {31.5f, 15.5f, 31.5f},
                           {-31.5f, 15.5f, 31.5f}};
    for (int i = 0; i < 4; ++i) {
        const Prop& p = s.props[1 + i];
        EXPECT_EQ(p.id, 0xff000001u + i);
        EXPECT_EQ(p.shape, shape::column);
        EXPECT_EQ(p.center, pylons[i]);
        EXPECT_EQ(p.half, (Vec3{0.7f, 18.5f, 0.7f}));
        EXPECT_EQ(p.alpha, 0.8f);
        EXPECT_FALSE(p.solid);
    }
    // Bars lie 7 m beyond the edge, at 30 + 7 = 37. Those on the z sides are long in x and those
    // on the x sides long in z, so the half sizes alternate with i.
    const Vec3 bars[] = {{0, 4.85f, 37}, {37, 4.85f, 0}, {0, 4.85f, -37}, {-37, 4.85f, 0}};
    for (int i = 0; i < 4; ++i) {
        const Prop& p = s.props[5 + i];
        EXPECT_EQ(p.id, 0xff00000au + i);
        EXPECT_EQ(p.shape, shape::bar);
        EXPECT_EQ(p.center, bars[i]);
        EXPECT_EQ(p.half, i % 2 == 0 ? (Vec3{13, 0.15f, 1.6f}) : (Vec3{1.6f, 0.15f, 13}));
        EXPECT_EQ(p.color, 0x8a5cffu);
        EXPECT_EQ(p.emissive, 0.6f);
        EXPECT_EQ(p.alpha, 0.35f);
        EXPECT_FALSE(p.solid);
    }
    EXPECT_EQ(s.props[9].id, 7u);
}

TEST(Compose, HighDeckGetsSupportColumnAfterTheBars) {
    const auto g = game(Stage{30.0f, -10.0f, true, false, false, false, false});
    // The last argument is the deck's height: 4 gives no column, 6 does. The column spans -3.6 ±
    // 2.4, from -6 up to -1.2, which is the underside of the floor.
    EXPECT_EQ(compose(g, 0, std::nullopt, {}, 4.0f).props.size(), 10u);
    const Scene s = compose(g, 0, std::nullopt, {}, 6.0f);
    ASSERT_EQ(s.props.size(), 11u);
    const Prop& column = s.props[9];
    EXPECT_EQ(column.id, 0xff000008u);
    EXPECT_EQ(column.center, (Vec3{0, -3.6f, 0}));
    EXPECT_EQ(column.half, (Vec3{2.2f, 2.4f, 2.2f}));
    EXPECT_EQ(column.alpha, 0.22f);
}

TEST(Compose, CityAndRoomStagesDrawNoRim) {
    // The third stage value, true in the tests above, is false in both of these, so even a height
    // of 12 brings no deck, rim or column.
    for (const Stage st : {Stage{260.0f, -1000.0f, false, true, true, false, false},
                           Stage{30.0f, -10.0f, false, false, false, false, true}}) {
        const Scene s = compose(game(st), 0, std::nullopt, {}, 12.0f);
        ASSERT_EQ(s.props.size(), 1u);
        EXPECT_EQ(s.props[0].id, 7u);
    }
}

TEST(Compose, EffectAgeAndSize) {
    const auto g = game(Stage{30.0f, -10.0f, false, true, false, false, false});
    const std::vector<Fx> fx{{1000, FxKind::shock, {1, 2, 3}, 2.0f, 0x123456},
                             {1000, FxKind::spark, {0, 0, 0}, 2.5f, 1},
                             {2000, FxKind::blast, {0, 0, 0}, 1.0f, 2}};
    // Age 0: the shock is a ring of 2 × 0.35, the spark a burst of 2.5 × 0.2.
    Scene s = compose(g, 1000, std::nullopt, fx, 0.0f);
    ASSERT_EQ(s.props.size(), 3u);
    const Prop& ring = s.props[1];
    EXPECT_EQ(ring.shape, shape::ring);
    EXPECT_EQ(ring.half.x, 2.0f * 0.35f);
    // The id adds the stamp modulo 200, shifted left by 16, and the effect's index in the list
    // passed in. An effect therefore keeps its id from frame to frame as long as its index holds.
    EXPECT_EQ(ring.id, 0xff010000u + (0u << 16) + 0u);
    EXPECT_EQ(ring.center, (Vec3{1, 2, 3}));
    EXPECT_EQ(ring.to, (Vec3{1, 2, 3}));
    EXPECT_EQ(ring.color, 0x123456u);
    EXPECT_EQ(ring.alpha, 1.0f);
    EXPECT_EQ(ring.fill, 0.0f);
    EXPECT_EQ(s.props[2].shape, shape::burst);
    EXPECT_EQ(s.props[2].id, 0xff010001u);

    // At age 450, half of the 900 ms life, the burst has grown from 0.2 to 0.7 of its size, 2.5 ×
    // 0.7 = 1.75, and its fill has dropped to 0.5.
    s = compose(g, 1450, std::nullopt, fx, 0.0f);
    EXPECT_FLOAT_EQ(s.props[2].half.x, 1.75f);
    EXPECT_EQ(s.props[2].fill, 0.5f);

    // The last visible millisecond: alpha is about 1 - 899 / 900 = 0.0011.
    s = compose(g, 1899, std::nullopt, fx, 0.0f);
    ASSERT_EQ(s.props.size(), 3u);
    EXPECT_GT(s.props[1].alpha, 0.0f);
    EXPECT_LT(s.props[1].alpha, 0.002f);
    // At 900 ms the first two are gone; the third is stamped later than t.
    EXPECT_EQ(compose(g, 1900, std::nullopt, fx, 0.0f).props.size(), 1u);
    // Stamped at 2000 (mod 200 = 0), at index 2.
    EXPECT_EQ(compose(g, 2000, std::nullopt, fx, 0.0f).props[1].id, 0xff010002u);
    EXPECT_EQ(compose(g, 999, std::nullopt, fx, 0.0f).props.size(), 1u);
    const std::vector<Fx> late{{1199, FxKind::zap, {}, 1.0f, 0}};
    // 199 is the largest stamp part, and 0xff010000 + (199 << 16) = 0xffc80000 still fits in 32
    // bits.
    EXPECT_EQ(compose(g, 1200, std::nullopt, late, 0.0f).props[1].id, 0xff010000u + (199u << 16));
}

TEST(SceneBuilders, DefaultsAndGeometry) {
    Scene s;
    // fill refers to the prop inside the scene and is not used once more props are added, which
    // may move the stored ones. The results below are copies.
    Prop& fill = s.add(1, shape::box, {}, {1, 1, 1});
    EXPECT_EQ(fill.set_fill(1.7f).fill, 1.0f);
    EXPECT_EQ(fill.set_fill(-0.2f).fill, 0.0f);
    // For tiles and platforms the given y is the top surface: 3 - 0.2 = 2.8 here, and 5 - 2 / 2 =
    // 4 for the platform.
    const Prop tile = s.tile(2, {1, 3, 2}, 2, 4);
    EXPECT_EQ(tile.center, (Vec3{1, 2.8f, 2}));
    EXPECT_EQ(tile.half, (Vec3{2, 0.2f, 4}));
    EXPECT_TRUE(tile.solid);
    const Prop platform = s.platform(3, {0, 5, 0}, 1, 1, 2);
    EXPECT_EQ(platform.center.y, 4.0f);
    EXPECT_EQ(platform.shape, shape::box);
    EXPECT_TRUE(platform.solid);
    const Prop wall = s.wall(4, 1, 2, 1, 0.5f, 3, 4);
    EXPECT_EQ(wall.center, (Vec3{1, 3, 2}));
    EXPECT_EQ(wall.color, 0x2a3442u);
    EXPECT_TRUE(wall.solid);
    // The column spans y 1 to 4, so its middle is 2.5 and its half height 1.5.
    const Prop column = s.column(5, 0, 0, 4, 1, 0.3f);
    EXPECT_EQ(column.center.y, 2.5f);
    EXPECT_EQ(column.half.y, 1.5f);
    EXPECT_EQ(column.alpha, 0.35f);
    const Prop beam = s.beam(6, {1, 1, 1}, {2, 2, 2}, 0.1f);
    EXPECT_EQ(beam.to, (Vec3{2, 2, 2}));
    EXPECT_EQ(beam.color, 0xff2d43u);
    EXPECT_EQ(beam.emissive, 3.0f);
    const Prop disc = s.disc(7, 1, 2, 3, 4);
    EXPECT_EQ(disc.center, (Vec3{1, 3.04f, 2}));
    EXPECT_EQ(disc.half, (Vec3{4, 0.02f, 4}));
    const Prop ring = s.ring(8, 1, 2, 3, 4);
    EXPECT_EQ(ring.center, (Vec3{1, 3.05f, 2}));
    const Prop burst = s.burst(9, {}, 2, 3);
    EXPECT_EQ(burst.fill, 1.0f);
    EXPECT_EQ(burst.color, 0xffb02eu);
    EXPECT_EQ(s.gem(10, {}).emissive, 2.5f);
    EXPECT_EQ(s.orb(11, {}, 0.5f).half, (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(s.flag(12, {}).half, (Vec3{0.5f, 1.6f, 0.5f}));
    EXPECT_EQ(s.props.size(), 12u);
    EXPECT_EQ(s.props[11].to, s.props[11].center);
}

}  // namespace
}  // namespace kovali_gameplay

namespace kovali_gameplay {
namespace {

TEST(GameDefaults, SpawnRingFellFightAndTimeout) {
    show::Boxed<Plain> g(Plain{});
    EXPECT_EQ(g.d_spawn(0), (Vec3{6.0f, 0.1f, 0.0f}));
    // Slot 1 stands 5/16 of a turn, or 112.5 degrees, from slot 0 on a circle of radius 6. The
    // comparison is exact, so the factors keep this grouping; another could change the last bit of
    // the float.
    const float a = ((1.0f * 6.2831855f) * 0.0625f) * 5.0f;
    EXPECT_EQ(g.d_spawn(1), (Vec3{6.0f * std::cos(a), 0.1f, 6.0f * std::sin(a)}));
    std::vector<Pawn> pawns(1);
    pawns[0].id = 4;
    Cmds cmds;
    World w({}, 0, 50, 1, 1000, pawns, cmds, Stage{});
    // Plain defines none of these hooks, so the defaults answer. Start and timeout emit no events
    // and fight gives 0, while a fall eliminates the pawn by its id, 4, and not by its place in
    // the list.
    g.d_start(w);
    g.d_timeout(w);
    EXPECT_TRUE(cmds.events.empty());
    EXPECT_EQ(g.d_fight(0, pawns[0], pawns), 0);
    g.d_fell(w, 4);
    ASSERT_EQ(cmds.events.size(), 1u);
    EXPECT_EQ(std::get<Eliminated>(cmds.events[0]), (Eliminated{4, "FELL"}));
    EXPECT_EQ(g.boxed()->d_stage(), g.d_stage());
}

}  // namespace
}  // namespace kovali_gameplay
