// The vitals HUD: its icons and nodes, the tracking of the mirrored state into `Vitals`, and
// what the panel, the opponent card, the hit numbers and the edge glow show.
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/render/frame.hpp>

#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/weapons/vitals_hud.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
namespace hud = kovali::vitals_hud;
using engine::transform::Transform;
using hud::Kind;
using hud::Piece;
using PoliceKind = kovali::vitals::Police::Kind;

// The local player's id ties three inputs together: `WorldState::local_player`, the mission pawn
// that can supply the health, and the spawned player whose own drops must not raise hit numbers.
// `foe_id` is what the local fighter's `foe` points at.
constexpr std::uint32_t local_id = 7;
constexpr std::uint32_t foe_id = 9;

// Pixels lie row by row with four bytes each, alpha last. For column 20, row 1 of a 40 wide icon
// the byte is (1 * 40 + 20) * 4 + 3 = 243. `row` is widened before the multiplication, and the
// caller must keep both coordinates inside the image.
std::uint8_t alpha(const engine::mesh::Image& image, std::uint32_t column, std::uint32_t row) {
    return image.rgba[(std::size_t{row} * image.width + column) * 4 + 3];
}

// Each channel may differ by less than the tolerance, which absorbs float rounding in blended or
// converted colours. A NaN channel makes its comparison false, so it fails the match.
bool near(ui::Color a, ui::Color b, float tolerance = 1e-4F) {
    return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance &&
           std::abs(a.b - b.b) < tolerance && std::abs(a.a - b.a) < tolerance;
}

// Expected colours, written out here instead of being read from the HUD, so a changed palette
// shows up as a failing test. `faint` is white at 16% alpha, the look of an unlit star.
constexpr ui::Color red = ui::Color::srgb(1.0F, 0.3F, 0.38F);
constexpr ui::Color blue = ui::Color::srgb(0.35F, 0.58F, 1.0F);
constexpr ui::Color gold = ui::Color::srgb(1.0F, 0.87F, 0.3F);
constexpr ui::Color pink = ui::Color::srgb(1.0F, 0.34F, 0.72F);
constexpr ui::Color white = ui::Color::srgb(0.97F, 0.98F, 1.0F);
constexpr ui::Color faint = ui::Color::srgb(1.0F, 1.0F, 1.0F, 0.16F);

// A headless app with the vitals HUD, stepped with a settable real-time clock.
class VitalsApp {
  public:
    // The resources go in before the plugin, and one update runs before any test body, so the
    // HUD's nodes already exist when `node()` looks for them. That update happens with a clock
    // that has not been advanced. EXPECT is used because GoogleTest's fatal assertions cannot
    // return from a constructor.
    VitalsApp() {
        const auto core = std::make_shared<engine::asset::detail::HandleCore>();
        app_.insert_resource(hud::ImageStore(core));
        app_.insert_resource(engine::time::RealTime{});
        kovali::WorldState state;
        state.local_player = local_id;
        state.world_ready = true;
        app_.insert_resource(std::move(state));
        support::insert_feature_mirrors(app_);
        app_.insert_resource(kovali::weapons::Armed{});
        app_.add_plugins(hud::VitalsHudPlugin{});
        EXPECT_TRUE(app_.update());
    }

    // The clock moves before the update, so the systems see `dt` within this same frame. A failed
    // ASSERT leaves this function alone; the calling test carries on.
    void frame(double dt = 0.016) {
        world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(std::chrono::duration<double>(dt)));
        ASSERT_TRUE(app_.update());
    }
    // Frames until the clock's elapsed seconds reach `t`.
    void at(double t) {
        // The whole gap is covered by one frame, not by many small ones, so the step may be far
        // above the 0.1 s that the tracking counts per frame. Animations driven by the elapsed
        // time still land on `t`. `t` must not lie before the current time.
        const double now = world().resource<engine::time::RealTime>().elapsed_secs_f64();
        frame(t - now);
    }

    // Without a fighter the entity gets no `Fighter` component at all, and `set_health` must then
    // not be called on it, because that dereferences the component without a check.
    ecs::Entity spawn_player(std::uint32_t id, std::optional<kovali::Fighter> fighter,
                             glm::vec3 at = glm::vec3(0.0F), std::string name = "Player") {
        ecs::Entity e = world().spawn(kovali::Player{std::move(name), {}, "Idle", id},
                                      Transform::from_translation(at));
        if (fighter)
            world().insert(e, *fighter);
        return e;
    }
    void set_health(ecs::Entity e, float health) {
        world().get_mut<kovali::Fighter>(e)->health = health;
    }

    // Finds the entity by comparing its `Piece`, the kind plus an index that stays 0 for pieces
    // that exist once. A missing node records a failure and yields the placeholder entity, since a
    // function that returns a value cannot use ASSERT. Several tests call this just for that
    // existence check.
    ecs::Entity node(Kind kind, std::size_t index = 0) {
        for (auto [entity, piece] : ecs::Query<ecs::Entity, const Piece&>(world()))
            if (piece == Piece{kind, index})
                return entity;
        ADD_FAILURE() << "no node " << static_cast<int>(kind) << " " << index;
        return ecs::Entity::placeholder();
    }
    // Returns a reference to the component, so read it before the next frame changes or moves it.
    // If the component is missing, the failure is recorded and a default value is returned
    // instead; that one is static so the reference stays valid after the call.
    template <class T>
    const T& get(Kind kind, std::size_t index = 0) {
        const T* component = world().get<T>(node(kind, index));
        EXPECT_NE(component, nullptr);
        static const T none{};
        return component ? *component : none;
    }
    // A text without spans gives "?", which keeps it apart from a text that has a span with an
    // empty string. Tests that expect "" therefore also prove that the span is there.
    std::string text(Kind kind, std::size_t index = 0) {
        const auto& t = get<ui::Text>(kind, index);
        return t.spans.empty() ? "?" : t.spans[0].text;
    }
    ui::Color text_colour(Kind kind, std::size_t index = 0) {
        const auto& t = get<ui::Text>(kind, index);
        return t.spans.empty() ? ui::Color{} : t.spans[0].color;
    }
    ui::Visibility visibility(Kind kind, std::size_t index = 0) {
        return get<ui::UiVisibility>(kind, index).value;
    }
    // This is separate from `visibility()`: rows inside the panel, such as the police hint and the
    // weapons, are switched through `display` and give up their space, while whole panels, hit
    // numbers and glow bands are switched through `UiVisibility`.
    bool displayed(Kind kind) { return get<ui::Node>(kind).display == ui::Display::flex; }
    ui::Color tint(Kind kind, std::size_t index = 0) {
        const auto* image = world().get<ui::ImageAsset>(node(kind, index));
        EXPECT_NE(image, nullptr);
        return image ? image->tint : ui::Color{};
    }
    ui::Val width(Kind kind, std::size_t index = 0) { return get<ui::Node>(kind, index).width; }

    ecs::World& world() { return app_.world(); }
    // The three mutable accessors reach the mirrored state that a test writes as input, and
    // `vitals()` reads what the HUD derived from it. A change shows up there after the next
    // `frame()`.
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    kovali::MissionState& mission() { return world().resource_mut<kovali::MissionState>(); }
    const hud::Vitals& vitals() { return world().resource<hud::Vitals>(); }

  private:
    engine::app::App app_;
};

// Health is a fraction of the full amount, not a point count: `fighter(0.42F)` stands for 42 of
// 100 points, and a drop of 0.25 on a fighter with 200 full points is a hit of 50.
kovali::Fighter fighter(float health, float full = 100.0F) {
    kovali::Fighter f;
    f.health = health;
    f.health_full = full;
    return f;
}

TEST(VitalsIcons, HeartStarAndCoinCoverTheirShapes) {
    const auto heart = hud::heart_icon();
    ASSERT_EQ(heart.width, 40U);
    ASSERT_EQ(heart.rgba.size(), 40U * 40U * 4U);
    EXPECT_EQ(alpha(heart, 20, 20), 255);
    for (const auto& [c, r] : {std::pair{0U, 0U}, {39U, 0U}, {0U, 39U}, {39U, 39U}})
        EXPECT_EQ(alpha(heart, c, r), 0);
    EXPECT_EQ(heart.rgba[0], 255);  // white even where transparent

    const auto star = hud::star_icon();
    EXPECT_EQ(alpha(star, 20, 20), 255);
    EXPECT_GT(alpha(star, 20, 1), 0);  // the upper tip, partly covered
    EXPECT_LT(alpha(star, 20, 1), 255);
    EXPECT_EQ(alpha(star, 20, 4), 255);
    EXPECT_EQ(alpha(star, 0, 0), 0);
    EXPECT_EQ(alpha(star, 20, 38), 0);  // between the two lower tips

    const auto coin = hud::coin_icon();
    EXPECT_EQ(alpha(coin, 20, 20), 255);  // the diamond
    EXPECT_EQ(alpha(coin, 30, 19), 0);    // x = 0.55: between ring and diamond
    EXPECT_EQ(alpha(coin, 31, 19), 0);
    EXPECT_EQ(alpha(coin, 36, 19), 255);  // the ring
    EXPECT_EQ(alpha(coin, 0, 0), 0);
    // Partial coverage is a whole number of sixteenths, rounded down.
    for (std::uint32_t c = 0; c < 40; ++c) {
        // Row 10 is scanned across its full width, so clear, partly covered and solid pixels can
        // all occur. The integer division sets the accepted values: 8 hits of 16 give 2040 / 16 =
        // 127, not 128, and 16 hits give 255.
        const int a = alpha(coin, c, 10);
        bool sixteenths = false;
        for (int hits = 0; hits <= 16; ++hits)
            sixteenths = sixteenths || a == 255 * hits / 16;
        EXPECT_TRUE(sixteenths) << c << ": " << a;
    }
}

TEST(VitalsGradients, EdgeGlowAtZeroIsClearAndBandsPastTwoAreCritical) {
    for (std::size_t edge = 0; edge < 8; ++edge) {
        const ui::BackgroundGradient clear = hud::edge_glow(edge, 0.0F);
        for (const auto& stop : clear.gradients.at(0).stops)
            EXPECT_EQ(stop.color.a, 0.0F);
    }
    // Edge indices past the first four reuse the same directions: index 5 must have the angle of
    // index 1. At full intensity the alpha falls from 0.5 at the first stop to 0.14 at 45% of the
    // way.
    const auto glow = hud::edge_glow(5, 1.0F).gradients.at(0);
    EXPECT_FLOAT_EQ(glow.angle, hud::edge_glow(1, 1.0F).gradients.at(0).angle);
    ASSERT_EQ(glow.stops.size(), 3U);
    EXPECT_FLOAT_EQ(glow.stops[0].color.a, 0.5F);
    EXPECT_FLOAT_EQ(glow.stops[1].color.a, 0.14F);
    EXPECT_EQ(glow.stops[1].position, ui::Val::Percent(45.0F));
    // Band 2 is the critical one, and larger indices must fall back to its colours instead of
    // reading past the end. The stop counts are compared first, so the loop can index both lists.
    const auto critical = hud::bar_fill(2).gradients.at(0);
    const auto five = hud::bar_fill(5).gradients.at(0);
    ASSERT_EQ(five.stops.size(), critical.stops.size());
    for (std::size_t i = 0; i < five.stops.size(); ++i)
        EXPECT_EQ(five.stops[i].color, critical.stops[i].color);
    EXPECT_EQ(hud::bar_fill(0).gradients.at(0).stops[0].color, ui::Color::srgb(0.16F, 0.86F, 0.6F));
}

TEST(VitalsLayout, EveryNodeExistsFromTheFirstFrame) {
    VitalsApp app;
    // No `frame()` is called in this test, so the checks see the result of the constructor's
    // single update. Hit numbers and glow bands are a fixed pool of nodes that starts hidden and
    // is filled in later.
    for (std::size_t i = 0; i < hud::hit_slots; ++i)
        EXPECT_EQ(app.visibility(Kind::HitNumber, i), ui::Visibility::hidden);
    for (std::size_t i = 0; i < hud::edge_bands; ++i)
        EXPECT_EQ(app.visibility(Kind::EdgeGlow, i), ui::Visibility::hidden);
    for (std::size_t i = 0; i < 5; ++i)
        app.node(Kind::Star, i);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(app.text(Kind::WeaponKeyText, i), std::to_string(i + 1));
        app.node(Kind::WeaponSlot, i);
        app.node(Kind::WeaponKey, i);
    }
    EXPECT_EQ(app.text(Kind::WeaponName, 0), "FISTS");
    EXPECT_EQ(app.text(Kind::WeaponName, 1), "SWORD");
    EXPECT_EQ(app.text(Kind::WeaponName, 3), "RIFLE");
    EXPECT_EQ(app.visibility(Kind::OpponentPanel), ui::Visibility::hidden);
}

TEST(VitalsLayout, TheBarIsRoundedWithTicksAboveTheFill) {
    VitalsApp app;
    const auto& radius = app.get<ui::BorderRadius>(Kind::HealthBar);
    EXPECT_EQ(radius.top_left, ui::Val::Px(7.5F));
    EXPECT_EQ(radius.bottom_right, ui::Val::Px(7.5F));
    // Child order is drawing order, with later children on top. The trail comes first so the fill
    // covers it and just the lost part shows, and the ticks come last so the fill does not hide
    // them.
    const auto* children = app.world().get<ecs::Children>(app.node(Kind::HealthBar));
    ASSERT_NE(children, nullptr);
    ASSERT_EQ(children->size(), 7U);
    EXPECT_EQ((*children)[0], app.node(Kind::HealthTrail));
    EXPECT_EQ((*children)[1], app.node(Kind::HealthFill));
    for (std::size_t i = 3; i < 7; ++i) {
        const auto* tick = app.world().get<ui::Node>((*children)[i]);
        ASSERT_NE(tick, nullptr);
        // Children 3 to 6 are the four ticks: i = 3 gives 20% and i = 6 gives 80%, which splits
        // the bar into five equal parts.
        EXPECT_EQ(tick->left, ui::Val::Percent(20.0F * static_cast<float>(i - 2)));
        EXPECT_EQ(tick->width, ui::Val::Px(2.0F));
    }
    EXPECT_EQ(app.get<ui::BorderRadius>(Kind::OpponentBar).top_left, ui::Val::Px(6.0F));
}

TEST(VitalsTracking, HealthComesFromTheFighterOrTheMissionPawn) {
    VitalsApp app;
    app.state().local_fighter = fighter(0.42F);
    app.frame();
    EXPECT_EQ(app.vitals().health_now, 42U);
    EXPECT_EQ(app.vitals().health_max, 100U);

    // The fighter with 0.42 health stays in place, so the change to 7 of 12 shows that the mission
    // pawn with the local id takes precedence.
    auto& view = app.mission().view.emplace();
    kovali_gameplay::Pawn pawn;
    pawn.id = local_id;
    pawn.hp = 7;
    pawn.hp_max = 12;
    view.show.pawns.push_back(pawn);
    app.frame();
    EXPECT_EQ(app.vitals().health_now, 7U);
    EXPECT_EQ(app.vitals().health_max, 12U);
    EXPECT_NEAR(app.vitals().health.value, 7.0F / 12.0F, 1e-6F);

    // A pawn with a maximum of zero has no usable fraction. The tracking must report a full 100 of
    // 100 here instead of dividing by zero.
    app.mission().view->show.pawns[0].hp_max = 0;
    app.frame();
    EXPECT_EQ(app.vitals().health_now, 100U);
    EXPECT_EQ(app.vitals().health_max, 100U);
    EXPECT_EQ(app.vitals().health.value, 1.0F);
}

TEST(VitalsTracking, ALongFrameCountsAsATenthOfASecond) {
    VitalsApp app;
    app.state().local_fighter = fighter(0.5F);
    app.frame(0.016);
    const float age = app.vitals().health.age;
    // Half a second passes on the clock, yet the gauge ages by 0.1 s, so a stall does not skip the
    // animation. The trail's hold starts at 0.45 s and both frames count against it: 0.45 - 0.016
    // - 0.1 = 0.334 s.
    app.frame(0.5);
    EXPECT_NEAR(app.vitals().health.age - age, 0.1F, 1e-6F);
    EXPECT_NEAR(app.vitals().health.hold, 0.45F - 0.016F - 0.1F, 1e-6F);
}

TEST(VitalsTracking, ThePoliceStateNeedsTheCityAndAReadyWorld) {
    VitalsApp app;
    // Heat is rounded up to whole stars, so 3.2 lights four. Outside the city both stars and
    // police state are suppressed; a world that is not ready drops the police state but keeps the
    // stars. With no mission view at all, as in other tests here, the police state is still
    // produced.
    app.mission().heat = 3.2F;
    app.mission().view.emplace().city = false;
    app.frame();
    EXPECT_FALSE(app.vitals().police);
    EXPECT_EQ(app.vitals().wanted_stars, 0);

    app.mission().view->city = true;
    app.frame();
    ASSERT_TRUE(app.vitals().police);
    EXPECT_EQ(app.vitals().police->kind, PoliceKind::Noticed);
    EXPECT_EQ(app.vitals().wanted_stars, 4);

    app.state().world_ready = false;
    app.frame();
    EXPECT_FALSE(app.vitals().police);
    EXPECT_EQ(app.vitals().wanted_stars, 4);
}

TEST(VitalsTracking, TheChasingDronesScanAndTheLockCountDown) {
    VitalsApp app;
    app.frame(1.0);
    kovali::PoliceUnit unit;
    unit.id = 31;
    unit.hack = kovali::DroneHack{{}, 0.4F};
    // The list starts with a unit that has no hack, so the scan progress of 0.4 can come just from
    // the unit whose id matches `police_unit`.
    app.state().police = {kovali::PoliceUnit{}, unit};
    app.mission().police_unit = 31;
    app.frame();
    ASSERT_TRUE(app.vitals().police);
    EXPECT_EQ(app.vitals().police->kind, PoliceKind::Scanning);
    EXPECT_FLOAT_EQ(app.vitals().police->progress, 0.4F);

    app.mission().police_unit = 0;
    const double now = app.world().resource<engine::time::RealTime>().elapsed_secs_f64();
    // The lock holds a length of 75 s and its start time. After 10.5 s, 64.5 s remain and show as
    // 64. The countdown has to use the clock, because the capped frame step would have removed a
    // mere 0.1 s. Once the time has run out, the lock counts for nothing even though it is still
    // stored.
    app.mission().hack_lock = kovali::mission_state::HackLock{75, now};
    app.frame(10.5);
    EXPECT_EQ(app.vitals().police->kind, PoliceKind::HackLocked);
    EXPECT_EQ(app.vitals().police->seconds, 64U);  // 64.5 s left, truncated
    app.frame(100.0);
    EXPECT_EQ(app.vitals().police->kind, PoliceKind::Calm);

    kovali::Fighter arrested = fighter(1.0F);
    arrested.arrest = 0.3F;
    app.state().local_fighter = arrested;
    app.mission().officer = 5;
    app.frame();
    EXPECT_EQ(app.vitals().police->kind, PoliceKind::Arrest);
}

TEST(VitalsTracking, AnOpponentSeenLaterStartsWithoutATrail) {
    VitalsApp app;
    kovali::Fighter me = fighter(1.0F);
    me.foe = foe_id;
    app.state().local_fighter = me;
    app.frame();
    EXPECT_FALSE(app.vitals().opponent);
    // The foe's id was known one frame earlier, but without a matching player there is no
    // opponent. On first sight value and trail both start at 0.6, so no loss is shown that the
    // player did not witness. The later drop to 0.3 leaves the trail at 0.6 while it is held.
    const ecs::Entity foe = app.spawn_player(foe_id, fighter(0.6F));
    app.frame();
    ASSERT_TRUE(app.vitals().opponent);
    EXPECT_EQ(app.vitals().opponent->id, foe_id);
    EXPECT_EQ(app.vitals().opponent->gauge.value, 0.6F);
    EXPECT_EQ(app.vitals().opponent->gauge.trail, 0.6F);
    EXPECT_EQ(app.vitals().opponent->gauge.flash(), 1.0F);
    app.set_health(foe, 0.3F);
    app.frame();
    EXPECT_EQ(app.vitals().opponent->gauge.value, 0.3F);
    EXPECT_EQ(app.vitals().opponent->gauge.trail, 0.6F);
    app.mission().view.emplace();
    app.frame();
    EXPECT_FALSE(app.vitals().opponent);
}

TEST(VitalsTracking, OtherPlayersDropsSpawnHitNumbers) {
    VitalsApp app;
    const ecs::Entity brute = app.spawn_player(20, fighter(0.8F, 200.0F), {1, 0, 2});
    const ecs::Entity scratch = app.spawn_player(21, fighter(0.8F));
    const ecs::Entity me = app.spawn_player(local_id, fighter(0.8F));
    // This frame records the starting health of each player. Without it there would be nothing to
    // compare the later values with, and no drop could be detected.
    app.frame();
    EXPECT_TRUE(app.vitals().hit_numbers.empty());
    app.set_health(brute, 0.55F);
    app.set_health(scratch, 0.798F);
    app.set_health(me, 0.2F);
    // The brute loses 0.25 of 200 points and gives the number 50. The scratch is 0.002 of 100, or
    // 0.2 points, too little for a number, and the local player's own loss is left out. The number
    // sits 0.8 above the target's origin and has already aged by the frame that created it.
    app.frame(0.1);
    ASSERT_EQ(app.vitals().hit_numbers.size(), 1U);
    const hud::HitNumber& number = app.vitals().hit_numbers[0];
    EXPECT_EQ(number.amount, 50U);
    EXPECT_FLOAT_EQ(number.position.x, 1.0F);
    EXPECT_FLOAT_EQ(number.position.y, 0.8F);
    EXPECT_FLOAT_EQ(number.age, 0.1F);
    app.set_health(brute, 0.9F);  // a rise
    app.frame(0.1);
    EXPECT_EQ(app.vitals().hit_numbers.size(), 1U);
    // The number was 0.2 s old after the rise. This frame and the eight that follow bring it to
    // 1.1 s, by which time it must have been removed.
    app.frame(0.1);
    for (int i = 0; i < 8; ++i)
        app.frame(0.1);
    EXPECT_TRUE(app.vitals().hit_numbers.empty());
}

TEST(VitalsTracking, NoNumbersDuringAMissionAndAtMostFourteen) {
    VitalsApp app;
    const ecs::Entity target = app.spawn_player(20, fighter(1.0F));
    app.frame();
    app.mission().view.emplace();
    app.set_health(target, 0.9F);
    app.frame();
    EXPECT_TRUE(app.vitals().hit_numbers.empty());
    app.mission().view.reset();
    float health = 0.9F;
    // Fifteen drops of 0.05 take the health from 0.9 to about 0.15, so each one is a real loss.
    // The whole run lasts 0.15 s, too short for a number to expire, so it is the limit that
    // removes the oldest. The front is then the second number, which has lived through 14 frames
    // of 0.01 s.
    for (int i = 0; i < 15; ++i) {
        health -= 0.05F;
        app.set_health(target, health);
        app.frame(0.01);
    }
    ASSERT_EQ(app.vitals().hit_numbers.size(), hud::hit_slots);
    // The first of the fifteen is gone; the newest was pushed when 13 remained.
    EXPECT_NEAR(app.vitals().hit_numbers.back().position.x, 0.3F * std::sin(2.4F * 13.0F), 1e-5F);
    EXPECT_NEAR(app.vitals().hit_numbers.front().age, 0.14F, 1e-4F);
}

TEST(VitalsPanel, HealthBandsColourTheBarTheNumberAndTheFrame) {
    struct Row {
        float health;
        ui::Color number;
        ui::Color frame;
    };
    // The limits belong to the lower band: exactly 0.5 is already gold and exactly 0.25 already
    // red, while 0.2501 is still gold. The frame stays red in each row because the chase sets its
    // colour, not the health.
    const Row rows[] = {
        {0.8F, white, red}, {0.5F, gold, red}, {0.2501F, gold, red}, {0.25F, red, red}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.health);
        VitalsApp app;
        // A chase, at the first half of the blink cycle (red).
        app.mission().officer = 4;
        app.state().local_fighter = fighter(row.health);
        // The blink runs at 2.2 cycles per second, so t = 100 s is exactly 220 cycles and falls at
        // the start of the red half.
        app.at(100.0);
        const int b = hud::band(row.health);
        EXPECT_TRUE(near(app.text_colour(Kind::HealthText), row.number));
        EXPECT_TRUE(near(app.tint(Kind::Heart),
                         std::array{ui::Color::srgb(0.3F, 0.95F, 0.63F), gold, red}[b]));
        const auto& fill = app.get<ui::BackgroundGradient>(Kind::HealthFill);
        EXPECT_EQ(fill.gradients.at(0).stops[0].color,
                  hud::bar_fill(b).gradients.at(0).stops[0].color);
        EXPECT_TRUE(near(app.get<ui::BorderColor>(Kind::VitalsPanel).color, row.frame));
        const auto& shadow = app.get<ui::BoxShadow>(Kind::VitalsPanel);
        const float t = 100.0F;
        // The sine is mapped to 0..1 and then to 0.3..0.8, the range in which the shadow's alpha
        // pulses while health is critical. The other bands keep a steady 0.55.
        const float pulse = (0.5F * std::sin(6.0F * t) + 0.5F) * 0.5F + 0.3F;
        EXPECT_NEAR(shadow.shadows.at(0).color.a,
                    row.health <= 0.25F ? pulse
                    : row.health > 0.5F ? 0.55F
                                        : 0.55F,
                    1e-4F);
        EXPECT_NEAR(app.width(Kind::HealthFill).value, row.health * 100.0F, 1e-4F);
    }
}

TEST(VitalsPanel, LitStarsBlinkRedAndBlueInAChase) {
    VitalsApp app;
    app.mission().heat = 2.5F;  // three stars
    // No unit with this id is in the police list, so there is no scan progress and the state is a
    // drone on its way, not a scan.
    app.mission().police_unit = 31;
    app.at(100.0);  // 2.2 t = 220: the start of a cycle, the red phase
    EXPECT_EQ(app.vitals().police->kind, PoliceKind::DroneComing);
    EXPECT_TRUE(near(app.tint(Kind::Star, 0), red));
    EXPECT_TRUE(near(app.tint(Kind::Star, 1), blue));
    EXPECT_TRUE(near(app.tint(Kind::Star, 2), red));
    EXPECT_TRUE(near(app.tint(Kind::Star, 3), faint));
    EXPECT_TRUE(near(app.tint(Kind::Star, 4), faint));
    // Just the last lit star beats, between 17 and 19 px; the others stay at 17. Negative halves
    // of the sine are cut off. At t = 100 s, sin(300) is about -1, so the expected width here is
    // 17 px.
    const float beat = 17.0F + 2.0F * std::max(std::sin(300.0F), 0.0F);
    EXPECT_EQ(app.get<ui::Node>(Kind::Star, 2).width, ui::Val::Px(beat));
    EXPECT_EQ(app.get<ui::Node>(Kind::Star, 1).width, ui::Val::Px(17.0F));
    EXPECT_EQ(app.text(Kind::PoliceLabel), "DRONE COMING");
    EXPECT_TRUE(near(app.text_colour(Kind::PoliceLabel), pink));
    EXPECT_EQ(app.text(Kind::PoliceHint), "Outrun it, drive off, or hack it (X).");
    EXPECT_TRUE(app.displayed(Kind::PoliceHint));
    EXPECT_FALSE(app.displayed(Kind::PoliceMeter));

    // 0.7 / 2.2 s later the blink is 0.7 of a cycle further, past the midpoint, so the even and
    // odd stars have swapped colours.
    app.at(100.0 + 0.7 / 2.2);  // the second half of the cycle: the blue phase
    EXPECT_TRUE(near(app.tint(Kind::Star, 0), blue));
    EXPECT_TRUE(near(app.tint(Kind::Star, 1), red));

    app.mission().police_unit = 0;
    app.frame();
    EXPECT_TRUE(near(app.tint(Kind::Star, 0), gold));
    EXPECT_EQ(app.text(Kind::PoliceLabel), "NOTICED");
    EXPECT_TRUE(near(app.text_colour(Kind::PoliceLabel), gold));
}

TEST(VitalsPanel, CleanLockedAndScanning) {
    VitalsApp app;
    app.frame();
    EXPECT_EQ(app.text(Kind::PoliceLabel), "CLEAN");
    EXPECT_TRUE(
        near(app.text_colour(Kind::PoliceLabel), ui::Color::srgb(0.7F, 0.76F, 0.94F, 0.55F)));
    EXPECT_FALSE(app.displayed(Kind::PoliceHint));

    const double now = app.world().resource<engine::time::RealTime>().elapsed_secs_f64();
    // 76 s less the 0.5 s frame leaves 75.5 s, which is cut to 75 and written as 1:15. The lock
    // has no hint, so the hint row is taken out of the layout and its text emptied.
    app.mission().hack_lock = kovali::mission_state::HackLock{76, now};
    app.frame(0.5);
    EXPECT_EQ(app.text(Kind::PoliceLabel), "HACKING LOCKED 1:15");
    EXPECT_TRUE(near(app.text_colour(Kind::PoliceLabel), gold));
    EXPECT_FALSE(app.displayed(Kind::PoliceHint));
    EXPECT_EQ(app.text(Kind::PoliceHint), "");

    app.mission().hack_lock.reset();
    kovali::PoliceUnit unit;
    unit.id = 3;
    unit.hack = kovali::DroneHack{{}, 0.25F};
    app.state().police = {unit};
    app.mission().police_unit = 3;
    app.frame();
    EXPECT_EQ(app.text(Kind::PoliceLabel), "SCAN 25%");
    EXPECT_TRUE(app.displayed(Kind::PoliceMeter));
    EXPECT_NEAR(app.width(Kind::PoliceMeterFill).value, 25.0F, 1e-4F);

    // Stars without a police state: the world is not ready yet.
    app.state().police.clear();
    app.mission().police_unit = 0;
    app.mission().heat = 1.0F;
    app.state().world_ready = false;
    app.frame();
    EXPECT_EQ(app.text(Kind::PoliceLabel), "");
}

TEST(VitalsPanel, CreditsShowTheCountAndDashesWhenUnknown) {
    VitalsApp app;
    app.frame();
    EXPECT_EQ(app.text(Kind::CreditsText), "---");
    // The first known balance appears at once, with no count-up from zero and no change text.
    app.arcade().wallet = 1234567;
    app.frame();
    EXPECT_EQ(app.text(Kind::CreditsText), "1,234,567");
    EXPECT_EQ(app.text(Kind::CreditsChange), "");
    app.arcade().wallet = 1234367;
    // After 0.1 s the shown count has covered 140 of the 200 credits, 70% of the way, and stands
    // at 1,234,427. The change text gives the full -200 from the start. When the balance becomes
    // unknown, the count turns to dashes at once, but the last change stays on show for now.
    app.frame(0.1);
    EXPECT_EQ(app.text(Kind::CreditsChange), "-200");
    EXPECT_TRUE(near(app.text_colour(Kind::CreditsChange), red));
    EXPECT_EQ(app.text(Kind::CreditsText), "1,234,427");
    app.arcade().wallet.reset();
    app.frame(0.1);
    EXPECT_EQ(app.text(Kind::CreditsText), "---");
    EXPECT_EQ(app.text(Kind::CreditsChange), "-200");
}

TEST(VitalsPanel, OpenPanelsHideItAndMissionsHideTheWeapons) {
    VitalsApp app;
    app.frame();
    EXPECT_EQ(app.visibility(Kind::VitalsPanel), ui::Visibility::visible);
    kovali::HudState phone;
    phone.phone_open = true;
    app.world().insert_resource(phone);
    app.frame();
    EXPECT_EQ(app.visibility(Kind::VitalsPanel), ui::Visibility::visible);
    // An open phone left the vitals panel visible, whereas open navigation hides it. The opponent
    // card reacts the other way round to the same two inputs.
    app.world().insert_resource(kovali::Navigation{true, ""});
    app.frame();
    EXPECT_EQ(app.visibility(Kind::VitalsPanel), ui::Visibility::hidden);
    app.world().insert_resource(kovali::Navigation{});
    app.world().insert_resource(kovali::HudState{});
    app.world().resource_mut<kovali::HudState>().help_open = true;
    app.frame();
    EXPECT_EQ(app.visibility(Kind::VitalsPanel), ui::Visibility::hidden);
    app.world().resource_mut<kovali::HudState>().help_open = false;
    app.frame();
    EXPECT_EQ(app.visibility(Kind::VitalsPanel), ui::Visibility::visible);

    EXPECT_TRUE(app.displayed(Kind::WeaponRow));
    // The weapon index selects the slot directly: 2 lights the third slot and leaves the first
    // transparent. The name on the lit slot turns dark to stay readable on the bright cyan.
    app.world().resource_mut<kovali::weapons::Armed>().weapon = 2;
    app.frame();
    EXPECT_EQ(app.get<ui::BackgroundColor>(Kind::WeaponSlot, 2).color,
              ui::Color::srgb(0.24F, 0.94F, 1.0F));
    EXPECT_EQ(app.get<ui::BackgroundColor>(Kind::WeaponSlot, 0).color, ui::transparent);
    EXPECT_TRUE(near(app.text_colour(Kind::WeaponName, 2), ui::Color::srgb(0.05F, 0.04F, 0.16F)));
    app.mission().view.emplace();
    app.frame();
    EXPECT_FALSE(app.displayed(Kind::WeaponRow));

    app.world().insert_resource(kovali::hud_visibility::Preference{std::nullopt, false});
    app.frame();
    EXPECT_EQ(app.visibility(Kind::VitalsPanel), ui::Visibility::hidden);
}

TEST(OpponentCard, TagsNameWhatTheOpponentIs) {
    struct Row {
        float value;
        bool law, security;
        std::uint8_t weapon;
        std::string_view text;
        ui::Color colour;
    };
    // The rows fix the order of precedence. Nearly no health, up to at least 0.002, gives DOWN
    // before anything else, then security beats police, and both beat the weapon. Weapon 0 gives
    // no tag and the unknown 9 falls back to FISTS. The colour depends on `law` alone, so even a
    // downed officer stays blue.
    const Row rows[] = {
        {0.001F, true, false, 0, "DOWN", blue},       {0.5F, true, true, 2, "SECURITY", blue},
        {0.5F, true, false, 0, "POLICE", blue},       {0.5F, false, false, 0, "", pink},
        {0.5F, false, false, 1, "LASER SWORD", pink}, {0.5F, false, false, 4, "BATON", pink},
        {0.5F, false, false, 9, "FISTS", pink},       {0.002F, false, false, 3, "DOWN", pink},
    };
    for (const Row& row : rows) {
        kovali::Fighter f;
        f.law = row.law;
        f.security = row.security;
        f.weapon = row.weapon;
        const hud::Tag tag = hud::tag(row.value, &f);
        EXPECT_EQ(tag.text, row.text);
        EXPECT_EQ(tag.color, row.colour);
    }
    EXPECT_EQ(hud::tag(0.5F, nullptr).text, "");
}

TEST(OpponentCard, ShowsTheFoeUntilItIsGone) {
    VitalsApp app;
    kovali::Fighter me = fighter(1.0F);
    me.foe = foe_id;
    app.state().local_fighter = me;
    kovali::Fighter guard = fighter(0.3F);
    guard.law = true;
    guard.security = true;
    guard.weapon = 2;
    const ecs::Entity foe = app.spawn_player(foe_id, guard, {}, "Guard Kim");
    app.frame();
    EXPECT_EQ(app.visibility(Kind::OpponentPanel), ui::Visibility::visible);
    EXPECT_EQ(app.text(Kind::OpponentName), "Guard Kim");
    EXPECT_EQ(app.text(Kind::OpponentTag), "SECURITY");
    EXPECT_TRUE(near(app.text_colour(Kind::OpponentTag), blue));
    // 0.3 lies between the limits 0.25 and 0.5, so the card uses the fill colours of band 1, the
    // same bands as the player's own bar.
    EXPECT_NEAR(app.width(Kind::OpponentFill).value, 30.0F, 1e-4F);
    EXPECT_EQ(app.get<ui::BackgroundGradient>(Kind::OpponentFill).gradients.at(0).stops[0].color,
              hud::bar_fill(1).gradients.at(0).stops[0].color);

    kovali::HudState phone;
    phone.phone_open = true;
    app.world().insert_resource(phone);
    app.frame();
    EXPECT_EQ(app.visibility(Kind::OpponentPanel), ui::Visibility::hidden);
    app.world().insert_resource(kovali::HudState{});
    app.world().insert_resource(kovali::Navigation{true, ""});
    app.frame();
    EXPECT_EQ(app.visibility(Kind::OpponentPanel), ui::Visibility::visible);

    app.world().despawn(foe);
    app.frame();
    EXPECT_EQ(app.visibility(Kind::OpponentPanel), ui::Visibility::hidden);
}

TEST(HitNumbers, PopRiseAndFade) {
    // A new number starts at 1.45 times its settled size and shrinks to it within 0.19 s: for 5
    // points 1.45 * 19 = 27.55. Bigger hits settle larger, 29 for 45 points. The colour steps up
    // with the amount, white at 11, gold from 12 to 19 and pink at 45.
    const hud::NumberLook born = hud::number_look(5, 0.0F);
    EXPECT_NEAR(born.size, 27.55F, 1e-4F);
    EXPECT_EQ(born.rise, 0.0F);
    EXPECT_EQ(born.color, white);
    const hud::NumberLook settled = hud::number_look(5, 0.19F);
    EXPECT_NEAR(settled.size, 19.0F, 1e-4F);
    EXPECT_NEAR(settled.rise, 16.56F, 1e-3F);
    EXPECT_NEAR(hud::number_look(5, 0.8F).color.a, 0.45F, 0.01F);
    EXPECT_NEAR(hud::number_look(45, 0.0F).size, 1.45F * 29.0F, 1e-4F);
    EXPECT_EQ(hud::number_look(45, 0.5F).color, pink);
    EXPECT_EQ(hud::number_look(12, 0.5F).color, gold);
    EXPECT_EQ(hud::number_look(19, 0.5F).color, gold);
    EXPECT_EQ(hud::number_look(11, 0.5F).color, white);
}

TEST(HitNumbers, DrawnOverTheirPointUnlessBehindTheCamera) {
    VitalsApp app;
    engine::window::Window window;
    window.resolution = {1280, 800, 1.0F, std::nullopt};
    app.world().spawn(window, engine::window::PrimaryWindow{});
    // With an identity transform the camera sits at the origin and looks along -Z. The players
    // stand at y = -0.8, which the 0.8 lift of a number cancels, so the first one projects to the
    // window's centre at (640, 400) and the one at z = +10 lies behind the camera.
    app.world().spawn(engine::render::Camera{}, engine::transform::GlobalTransform{});
    const ecs::Entity target = app.spawn_player(20, fighter(1.0F), {0, -0.8F, -10});
    const ecs::Entity behind = app.spawn_player(21, fighter(1.0F), {0, -0.8F, 10});
    app.frame();
    app.set_health(target, 0.95F);
    // A zero step keeps the number at age 0, so its size is the full starting 27.55 and its rise
    // is 0.
    app.frame(0.0);
    ASSERT_EQ(app.vitals().hit_numbers.size(), 1U);
    EXPECT_EQ(app.visibility(Kind::HitNumber, 0), ui::Visibility::visible);
    EXPECT_EQ(app.text(Kind::HitNumber, 0), "5");
    const auto& node = app.get<ui::Node>(Kind::HitNumber, 0);
    EXPECT_EQ(node.left.kind, ui::Val::Kind::px);
    // The node is placed by its top left corner, so the text is moved back to centre it: 0.3 of
    // the font size for its one digit, giving about 631.7, and half the font size upwards, giving
    // about 386.2.
    EXPECT_NEAR(node.left.value, 640.0F - 0.3F * 27.55F, 0.01F);
    EXPECT_NEAR(node.top.value, 400.0F - 0.5F * 27.55F, 0.01F);
    EXPECT_NEAR(app.get<ui::Text>(Kind::HitNumber, 0).spans[0].font.size, 27.55F, 1e-4F);
    EXPECT_EQ(app.visibility(Kind::HitNumber, 1), ui::Visibility::hidden);

    app.set_health(behind, 0.5F);
    app.frame(0.0);
    // The number behind the camera is still tracked and keeps its slot; it is merely not drawn.
    // Slots therefore match positions in `hit_numbers`.
    ASSERT_EQ(app.vitals().hit_numbers.size(), 2U);
    EXPECT_EQ(app.visibility(Kind::HitNumber, 1), ui::Visibility::hidden);
    app.world().insert_resource(kovali::hud_visibility::Preference{std::nullopt, false});
    app.frame(0.0);
    EXPECT_EQ(app.visibility(Kind::HitNumber, 0), ui::Visibility::hidden);
}

TEST(EdgeGlow, FlashesOnAHitAndPulsesWhileCritical) {
    EXPECT_EQ(hud::edge_intensity(1.0F, 0.9F, 3.0F), 1.0F);
    EXPECT_EQ(hud::edge_intensity(0.0F, 0.9F, 3.0F), 0.0F);
    // Critical health, with 0.25 included, pulses as 0.42 + 0.2 * sin(3.6 t). It stays between
    // 0.22 and 0.62, so the glow does not go dark between beats.
    EXPECT_NEAR(hud::edge_intensity(0.0F, 0.25F, 0.0F), 0.42F, 1e-6F);
    EXPECT_NEAR(hud::edge_intensity(0.0F, 0.2F, 1.0F), 0.42F + 0.2F * std::sin(3.6F), 1e-6F);
    // A NaN time makes the pulse NaN. The flash must win in that case, since a NaN alpha would
    // otherwise reach the gradient.
    EXPECT_EQ(hud::edge_intensity(0.3F, 0.2F, NAN), 0.3F);

    VitalsApp app;
    app.state().local_fighter = fighter(0.9F);
    app.frame();
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(app.visibility(Kind::EdgeGlow, i), ui::Visibility::visible);
    EXPECT_FLOAT_EQ(
        app.get<ui::BackgroundGradient>(Kind::EdgeGlow, 2).gradients.at(0).stops[0].color.a, 0.5F);
    // Five steps of 0.1 s are needed, since one frame of 0.5 s would count as just 0.1 s and leave
    // the flash running. At 0.9 health there is no pulse to take over, so the bands are hidden
    // again.
    for (int i = 0; i < 5; ++i)
        app.frame(0.1);
    EXPECT_EQ(app.visibility(Kind::EdgeGlow, 0), ui::Visibility::hidden);

    app.state().local_fighter = fighter(0.2F);
    app.frame(0.1);
    app.frame(0.5);
    EXPECT_EQ(app.visibility(Kind::EdgeGlow, 3), ui::Visibility::visible);
    app.world().insert_resource(kovali::hud_visibility::Preference{std::nullopt, false});
    app.frame(0.1);
    EXPECT_EQ(app.visibility(Kind::EdgeGlow, 3), ui::Visibility::hidden);
}

}  // namespace
