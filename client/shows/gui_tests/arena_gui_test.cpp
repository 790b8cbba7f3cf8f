// The arena course and the fight marks drawn on a real GL context: a small course of a solid
// block, a hoop, a crystal on its pedestal, a button and the crown, each seen in its palette
// colour where it stands; a role badge over a player and a hurt fighter's health bar.
#include <algorithm>
#include <cstdlib>

#include <glm/gtc/quaternion.hpp>

#include <engine/time/time.hpp>

#include "kovali/shows/street_fight_visuals.hpp"
#include "support/arena_app.hpp"
#include "support/feature_mirrors.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace av = kovali::arena_visuals;
using arena_test::object;

class ArenaDraw : public render::WorldDrawTest {
  protected:
    void add_plugins_before_render() override {
        app.insert_resource(engine::time::Time{});
        support::MirroredWorld world = arena_test::ready_world();
        world.arcade.joined = true;
        support::insert_mirrored(app, std::move(world));
        app.insert_resource(city_stream::CityStream{});
        app.add_plugins(kovali::ArenaVisualsPlugin{});
        app.add_plugins(kovali::StreetFightVisualsPlugin{});
    }
    kovali::WorldState& state() { return app.world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return app.world().resource_mut<kovali::ArcadeState>(); }
    void sun() {
        render::DirectionalLight light;
        light.illuminance = 3.0F;
        app.world().spawn(light, engine::transform::Transform::from_rotation(glm::quatLookAtRH(
                                     glm::normalize(glm::vec3(0.3F, -1, -0.4F)), {0, 0, 1})));
    }
    // The palette entry a pixel's hue is nearest to, its brightness stretched to full.
    static std::size_t hue_entry(render::Color8 c) {
        const int top = std::max({c.r, c.g, c.b, 1});
        const auto stretch = [&](int v) { return static_cast<std::uint32_t>(v * 255 / top); };
        return av::palette(stretch(c.r) << 16 | stretch(c.g) << 8 | stretch(c.b));
    }
};

struct Probe {
    const char* what;
    glm::vec3 point;
    std::uint32_t colour;
};

TEST_F(ArenaDraw, EachCourseObjectShowsInItsPaletteColourWhereItStands) {
    spawn_camera({0, 9, 11}, {0, 0.5F, -0.5F});
    sun();
    auto hoop = object("hoop", "ring", {-1.4F, 1.8F, 0}, {1.4F, 1.4F, 0.3F}, 0xFF5DCD);
    auto crown =
        object("crown", "sphere", {0, 1.6F, -3.5F}, {1.3F, 1.3F, 1.3F}, 0xFFC84F, false, "crown");
    const kovali_gameplay::ArenaView view = arena_test::arena(
        {arena_test::block("block", {-4.5F, 0.5F, 0}, {1.2F, 0.5F, 1.2F}, 0x694FFF), hoop,
         object("crystal", "sphere", {1.8F, 1.2F, 0}, {0.6F, 0.6F, 0.6F}, 0x50E3A4, false,
                "crystal"),
         object("button", "cylinder", {4.5F, 0.1F, 0}, {0.9F, 0.1F, 0.9F}, 0xF0F8FF, false,
                "button"),
         crown},
        {arena_test::agent(2, "it")});
    settle();
    const render::Image empty = capture();
    arena_test::arena_round(arcade(), view, "neon_tag");
    settle();
    const render::Image drawn = capture();
    EXPECT_EQ(engine::ecs::Query<const av::ArenaVisual&>(app.world()).count(), 5U);

    const Probe probes[] = {
        {"block top", {-4.5F, 1.0F, 0.2F}, 0x694FFF},
        {"hoop side", {-1.4F + 0.91F * 1.4F, 1.8F, 0}, 0xFF5DCD},
        {"crystal", {1.8F, 1.2F, 0.3F}, 0x50E3A4},
        {"button top", {4.5F, 0.2F, 0}, 0xF0F8FF},
        {"crown front", {0, 1.6F, -3.5F + 0.86F * 1.3F}, 0xFFC84F},
    };
    for (const Probe& p : probes) {
        const render::Color8 before = at(empty, p.point);
        const render::Color8 after = at(drawn, p.point);
        EXPECT_GT(render::brightness(after), render::brightness(before) + 40) << p.what;
        EXPECT_EQ(hue_entry(after), av::palette(p.colour))
            << p.what << " " << testing::PrintToString(after);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArenaDraw, ABadgeAndAFightersBarFloatOverTheirPlayers) {
    spawn_camera({0, 2.4F, 3.2F}, {0, 1.6F, 0});
    sun();
    // Player 2 carries the charge: a red ball 2 m above the feet; then player 3 is hurt.
    kovali::Player carrier;
    carrier.id = 2;
    app.world().spawn(std::move(carrier), engine::transform::Transform::from_xyz(-0.8F, 0, 0));
    settle();
    const render::Image empty = capture();
    kovali::Player hurt;
    hurt.id = 3;
    kovali::Fighter fighter;
    fighter.health = 0.45F;  // amber
    app.world().spawn(std::move(hurt), fighter,
                      engine::transform::Transform::from_xyz(0.8F, 0.6F, 0));
    arena_test::arena_round(arcade(), arena_test::arena({}, {arena_test::agent(2, "runner", true)}),
                            "hot_potato");
    settle();
    const render::Image drawn = capture();
    // Seen from +z the bars' +X end is on the viewer's left, at world -x: the fill's middle lies
    // 0.35 (1 - 0.45) m left of the bar's centre line, 0.02 m in front of the background.
    const glm::vec3 fill{0.8F - 0.35F * 0.55F, 0.6F + 0.92F, 0.02F};
    const Probe probes[] = {
        {"charge", {-0.8F, 2.0F, 0.1F}, 0xFF445E},
        {"health fill", fill, 0xFFD94D},  // the amber material's own colour
    };
    for (const Probe& p : probes) {
        const render::Color8 before = at(empty, p.point);
        const render::Color8 after = at(drawn, p.point);
        EXPECT_GT(render::brightness(after), render::brightness(before) + 40) << p.what;
        EXPECT_EQ(hue_entry(after), av::palette(p.colour))
            << p.what << " " << testing::PrintToString(after);
    }
    // The emptied part of the bar, on the viewer's right, shows the dark background.
    const glm::vec3 emptied{0.8F + 0.35F * 0.55F, 0.6F + 0.92F, 0.0F};
    EXPECT_LT(render::brightness(at(drawn, emptied)) * 3, render::brightness(at(drawn, fill)));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
