// The animation of dressed city pieces: the tick gate, texture offsets, the emissive rows, the
// change test, the sweep and its log line.
#include <gtest/gtest.h>

#include <chrono>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/system.hpp>
#include <engine/log/capture.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/time/time.hpp>

#include "kovali/city/glow_rules.hpp"
#include "kovali/environment/city_animation.hpp"
#include "kovali/environment/city_fx.hpp"

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using kovali::city_fx::CityFx;
using kovali::city_fx::Variant;
using kovali::city_fx::VariantKey;
using kovali::city_fx::VariantLook;
using kovali::city_fx::VariantUser;
using kovali::city_fx::WaterLayer;
using kovali::city_glow::GlowClass;
using kovali::city_glow::Motion;
using kovali::city_glow::MotionKind;

// Runs the animate system in a small app whose clock is moved by hand. RealTime is inserted as a
// plain resource and at() advances it, so a test decides when a tick falls. The hour is fixed at
// 0.
class Animated {
  public:
    Animated() {
        app_.add_plugins(engine::asset::AssetPlugin{}, mesh::MeshPlugin{});
        app_.insert_resource(engine::time::RealTime{});
        kovali::EnvironmentState state;
        state.hour = 0.0F;
        app_.insert_resource(state);
        app_.insert_resource(CityFx{});
        app_.add_systems(engine::app::Update, ecs::system<&kovali::city_fx::animate>());
    }
    ecs::World& world() { return app_.world(); }
    CityFx& fx() { return world().resource_mut<CityFx>(); }
    engine::asset::Assets<mesh::StandardMaterial>& materials() {
        return world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
    }
    // Moves the real clock to `t` seconds and runs a frame.
    void at(double t) {
        auto& clock = world().resource_mut<engine::time::RealTime>();
        // t is an absolute time, so the clock advances by the difference; the tests pass rising
        // values.
        const double now = clock.elapsed_secs_f64();
        // Rounded to the clock's step, so whole times are met exactly.
        clock.advance_by(
            std::chrono::round<engine::time::Duration>(std::chrono::duration<double>(t - now)));
        ASSERT_TRUE(app_.update());
    }
    // A cached variant with its own material, and an entity using it.
    VariantKey add(Motion motion, std::array<float, 4> emissive = {2, 1, 0.5F, 1},
                   GlowClass glow_class = GlowClass::Sign) {
        // A new look number per call gives two variants with the same motion separate keys, and so
        // separate entries in the cache.
        const VariantKey key{next_look_++, motion};
        fx().variants.emplace(key, Variant{.emissive = emissive,
                                           .material = materials().add(mesh::StandardMaterial{}),
                                           .glow_class = glow_class});
        // Without an entity holding the key, a sweep would drop the variant.
        world().spawn(VariantUser{key});
        return key;
    }
    Variant& variant(const VariantKey& key) { return fx().variants.at(key); }
    const mesh::StandardMaterial& material(const VariantKey& key) {
        return *materials().get(variant(key).material.id());
    }

  private:
    engine::app::App app_;
    std::uint64_t next_look_ = 1;
};

TEST(CityAnimation, TicksAtMostFifteenTimesASecond) {
    Animated app;
    app.add({MotionKind::Steady, 0});
    app.at(1.0);
    EXPECT_TRUE(app.fx().variants.begin()->second.written);
    const std::uint64_t writes = app.fx().writes;
    EXPECT_DOUBLE_EQ(app.fx().next_tick, 1.0 + 1.0 / 15.0);
    // Half a tick later the gate is still closed, so next_tick has not moved.
    app.at(1.0 + 1.0 / 30.0);
    EXPECT_DOUBLE_EQ(app.fx().next_tick, 1.0 + 1.0 / 15.0);
    app.at(1.0 + 1.0 / 15.0);
    // The clock was rounded to its own step, so this time is compared with a tolerance.
    EXPECT_NEAR(app.fx().next_tick, 1.0 + 2.0 / 15.0, 1e-6);
    EXPECT_EQ(app.fx().writes, writes) << "a steady sign is written once";
}

TEST(CityAnimation, TickerOffsetsStepEveryThreeQuartersOfASecond) {
    struct Case {
        double t;
        float u;
    };
    // A step lasts 0.75 s and moves the texture by 1/32: 23.25 / 0.75 is step 31, or 0.96875, and
    // step 32 at 24 s wraps to 0. A negative time gives 0.
    for (const Case c : {Case{0.74, 0.0F}, Case{0.75, 0.03125F}, Case{23.25, 0.96875F},
                         Case{24.0, 0.0F}, Case{-5.0, 0.0F}}) {
        EXPECT_EQ(kovali::city_fx::ticker_offset(c.t), c.u) << c.t;
    }
    Animated app;
    const VariantKey led = app.add({MotionKind::Ticker, 0});
    app.at(0.74);
    EXPECT_EQ(app.fx().writes, 1U);
    // glm indexes columns first, so [2][0] is the horizontal shift and [2][1] the vertical one.
    EXPECT_EQ(app.material(led).uv_transform[2][0], 0.0F);
    // The offset for 0.75 is a new one, but the tick at 0.74 keeps the gate closed until about
    // 0.807.
    app.at(0.75);
    EXPECT_EQ(app.fx().writes, 1U) << "within the tick gate";
    app.at(0.74 + 1.0 / 15.0);
    EXPECT_EQ(app.fx().writes, 2U);
    EXPECT_EQ(app.material(led).uv_transform[2][0], 0.03125F);
    // About 0.873 s, still inside the step that began at 0.75.
    app.at(0.74 + 2.0 / 15.0);
    EXPECT_EQ(app.fx().writes, 2U) << "same offset, same brightness";
}

TEST(CityAnimation, SlideshowShowsItsCell) {
    Animated app;
    const VariantKey screen = app.add({MotionKind::Slideshow, 0});
    app.at(10.9);
    // 0.1 s is longer than the 1/15 s gate, so this frame ticks as well and the cell below is the
    // one for 11.0.
    app.at(11.0);
    EXPECT_EQ(app.variant(screen).last_offset, (std::array{0.25F, 0.25F}));
    EXPECT_EQ(app.material(screen).uv_transform[2][0], 0.25F);
    EXPECT_EQ(app.material(screen).uv_transform[2][1], 0.25F);
}

TEST(CityAnimation, EmissiveRowsWithAndWithoutAtmosphericLighting) {
    Variant sign;
    sign.emissive = {2, 1, 0.5F, 1};
    sign.exposure_weight = 0.4F;
    sign.glow_class = GlowClass::Sign;
    const Motion steady{MotionKind::Steady, 0};
    const VariantLook off = kovali::city_fx::variant_look(sign, steady, 0.0F, false, 5.0);
    EXPECT_EQ(off.emissive, (std::array{2.0F, 1.0F, 0.5F, 1.0F}));
    EXPECT_EQ(off.exposure_weight, 0.4F);
    EXPECT_EQ(off.tone, 1.0F);

    const VariantLook on = kovali::city_fx::variant_look(sign, steady, 0.0F, true, 5.0);
    // The peak is 2 * 60 = 120, which is 102 above the knee of 18. The excess is divided by 102 /
    // 30 + 1 = 4.4, and the resulting 41.18 over 120 is the factor for the whole row.
    const float knee = (18.0F + 102.0F / 4.4F) / 120.0F;
    EXPECT_NEAR(knee, 0.34318F, 1e-5F);
    const float scale = knee * 0.11965606F;
    // The display factor is taken from the glow rules, so what this test pins down is the soft
    // cap, the weight and their product.
    const float d = kovali::city_glow::display_scale(120.0F * scale, 1.0F, true);
    EXPECT_NEAR(on.emissive[0], 120.0F * scale * d, 1e-4F);
    EXPECT_NEAR(on.emissive[1], 60.0F * scale * d, 1e-4F);
    EXPECT_NEAR(on.emissive[2], 30.0F * scale * d, 1e-4F);
    // The fourth value goes through the same scaling as the colours, starting from 1 * 60.
    EXPECT_NEAR(on.emissive[3], 60.0F * scale * d, 1e-4F);
    EXPECT_EQ(on.exposure_weight, 0.0F);
    EXPECT_NEAR(on.tone, std::min(kovali::city_glow::aces(on.peak), 1.0F), 1e-6F);
}

TEST(CityAnimation, SmallChangesAreNotWritten) {
    Variant v;
    v.written = true;
    v.last_peak = 1.0F;
    v.last_tone = 1.0F;
    const auto look = [](float peak, std::array<float, 2> offset = {0, 0}) {
        // std::min(NAN, 1.0F) returns NAN, so that look has neither a usable peak nor a usable
        // tone.
        return VariantLook{.offset = offset, .peak = peak, .tone = std::min(peak, 1.0F)};
    };
    // Both looks have a tone of 1, so the peak alone decides: a rise from 1 to 1.25 is left alone,
    // one to 1.3 is written.
    EXPECT_FALSE(kovali::city_fx::needs_write(v, look(1.25F)));
    EXPECT_TRUE(kovali::city_fx::needs_write(v, look(1.3F)));
    EXPECT_TRUE(kovali::city_fx::needs_write(v, look(1.0F, {0.03125F, 0})));
    EXPECT_TRUE(kovali::city_fx::needs_write(v, look(NAN)));
    // A variant that has not been written yet needs a write even when nothing differs.
    v.written = false;
    EXPECT_TRUE(kovali::city_fx::needs_write(v, look(1.0F)));
}

TEST(CityAnimation, SweepsDropWhatNoEntityUsesButTheWater) {
    Animated app;
    const VariantKey key = app.add({MotionKind::Breathe, 0});
    const ecs::Entity water = app.world().spawn(WaterLayer{});
    app.fx().water_material = app.materials().add(mesh::StandardMaterial{});
    // The first frame ticks and sweeps, which fills in the counts. The next sweep falls after 4.0
    // and by 4.5.
    app.at(0.5);
    EXPECT_EQ(app.fx().variant_count, 1U);
    EXPECT_EQ(app.fx().water_layer_count, 1U);
    ASSERT_TRUE(app.fx().water_material);
    EXPECT_EQ(app.materials().get(app.fx().water_material->id())->uv_transform[2][1],
              static_cast<float>(1.0 - 0.1))
        << "posed on the tick";
    // Removes the variant's one user, and with it the reason to keep the variant.
    for (auto [e, user] : ecs::Query<ecs::Entity, const VariantUser&>(app.world())) {
        (void)user;
        app.world().despawn(e);
        break;
    }
    app.world().despawn(water);
    app.at(4.0);
    EXPECT_TRUE(app.fx().variants.contains(key)) << "not yet the next sweep";
    app.at(4.5);
    EXPECT_FALSE(app.fx().variants.contains(key));
    EXPECT_TRUE(app.fx().water_material) << "kept, readied, for the fountains to come";
    EXPECT_EQ(app.fx().water_layer_count, 0U);
    EXPECT_EQ(app.fx().user_count, 0U);
}

TEST(CityAnimation, LogsOneLineWhenTheCountsChange) {
    engine::log::Capture capture;
    Animated app;
    app.add({MotionKind::Breathe, 0});
    app.add({MotionKind::Ticker, 0});
    const auto lines = [&] {
        int n = 0;
        for (const auto& line : capture.lines()) {
            n += line.target == "city_fx" && line.message.starts_with("CITY_FX ");
        }
        return n;
    };
    // Frames 0.1 s apart get through the 1/15 s gate. The ticker changes its offset several times
    // in these three seconds, yet that adds no line, as the counts stay the same.
    for (double t = 0.0; t < 3.0; t += 0.1) {
        app.at(t);
    }
    EXPECT_EQ(lines(), 1);
    // The expected text stops before the write rate, whose value depends on timing.
    EXPECT_TRUE(capture.contains(engine::log::Level::Info, "city_fx",
                                 "CITY_FX variants=2 users=2 water_layers=0 palettes=0 "
                                 "writes_per_second="));
    EXPECT_TRUE(capture.contains(engine::log::Level::Info, "city_fx", " hour=0.00"));
    for (auto [e, user] : ecs::Query<ecs::Entity, const VariantUser&>(app.world())) {
        (void)user;
        app.world().despawn(e);
        // Stopping after one leaves the other user alive, so the count drops to 1 rather than 0.
        break;
    }
    // Long enough for a later sweep to find the missing user and drop its variant.
    for (double t = 3.0; t < 9.5; t += 0.1) {
        app.at(t);
    }
    EXPECT_EQ(lines(), 2);
    EXPECT_TRUE(
        capture.contains(engine::log::Level::Info, "city_fx", "CITY_FX variants=1 users=1 "));
}

}  // namespace
