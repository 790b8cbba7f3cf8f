// The stage's effects in a headless app: each fires once, within its window, with its sound,
// debris and flash; and the debris and flashes live out their time.
#include <limits>

#include <gtest/gtest.h>

#include <engine/audio/playback.hpp>

#include "kovali/shows/show_visuals.hpp"
#include "support/props_game.hpp"
#include "support/show_fixtures.hpp"

namespace {

namespace sv = kovali::show_visuals;
using kovali_gameplay::Fx;
using kovali_gameplay::FxKind;

// Lets a test place its clock close to where unsigned time arithmetic would wrap.
constexpr std::uint64_t far_future = std::numeric_limits<std::uint64_t>::max();

// fire() draws an empty stage first and adds the effects in a second frame, so what the tests
// count comes from the effects alone. Debris, flashes and sounds are separate entities, and the
// tests count each kind with its own query. The stage remembers the keys of effects it has dealt
// with in seen_fx.
class Effects : public ::testing::Test {
  protected:
    // A stage at `t` in countdown, so its clock stays at `t`; then the same stage with `fx`.
    void fire(std::vector<Fx> fx, std::uint64_t t = 10000) {
        show_test::show_round(app.arcade(), show_test::props_view({}, t), 3, "round-1",
                              show_test::props_id);
        app.frame();
        // The effects are written straight into the view already in place, with its time
        // unchanged, so an effect's age is simply t minus its own time.
        app.arcade().view->show->fx = std::move(fx);
        app.frame();
    }
    template <class C>
    std::size_t count() {
        return engine::ecs::Query<const C&>(app.world()).count();
    }
    // Each sound played is an entity with its settings, so the length is the number of sounds.
    // Tests that expect different volumes sort them first.
    std::vector<float> volumes() {
        std::vector<float> out;
        for (const auto& s :
             engine::ecs::Query<const engine::audio::PlaybackSettings&>(app.world()))
            out.push_back(s.volume);
        return out;
    }

    // The second argument gives the app an audio store; without one the cues are empty and no
    // sound could be counted.
    show_test::ShowApp app{show_test::props_rules(), true};
};

// The height comes last here but in the middle of the position, so blast(t, 5, 0, 9) is nine
// metres up.
Fx blast(std::uint64_t t, float x = 0.0F, float z = 0.0F, float y = 0.0F) {
    return {t, FxKind::blast, {x, y, z}, 3.0F, 0xff8000};
}

TEST(EffectWindows, EarlyAndLate) {
    struct Case {
        const char* name;
        std::uint64_t t;
        bool fires;
    };
    // Both ends of the window belong to it: with the clock at 10000, times from 8500 to 10200
    // fire.
    const Case cases[] = {
        {"200 ms ahead fires now", 10200, true},
        {"201 ms ahead waits", 10201, false},
        {"1500 ms late still fires", 8500, true},
        {"1501 ms late is only marked", 8499, false},
    };
    for (const Case& c : cases) {
        // A new app for each case, so no seen key or flash carries over.
        show_test::ShowApp app{show_test::props_rules(), true};
        show_test::show_round(app.arcade(), show_test::props_view({}, 10000), 3, "round-1",
                              show_test::props_id);
        app.frame();
        app.arcade().view->show->fx = {blast(c.t)};
        app.frame();
        EXPECT_EQ(engine::ecs::Query<const sv::Flash&>(app.world()).count(), c.fires ? 1U : 0U)
            << c.name;
        // An effect that came too late is marked so that it is not looked at again; one that is
        // too early stays unmarked, or it could never fire when its time comes.
        EXPECT_EQ(app.stage().seen_fx.contains(sv::fx_key(blast(c.t))), c.t <= 10200) << c.name;
    }
}

TEST_F(Effects, ABlastThrowsThirtyPiecesAndAFlashThatFades) {
    fire({blast(10000, 2.0F, -1.0F)});
    ASSERT_EQ(count<sv::Debris>(), 30U);
    std::size_t white = 0;
    // debris_of works from the effect alone, so the pieces can be checked without looking them up
    // in the world.
    for (const auto& piece : sv::debris_of(blast(10000))) {
        EXPECT_GT(piece.velocity.y, 0.0F);
        EXPECT_GE(piece.life, 1.3F * 0.6F);
        EXPECT_LE(piece.life, 1.3F);
        white += piece.color == 0xFFFFFFU ? 1 : 0;
    }
    EXPECT_EQ(white, 8U) << "pieces 0, 4, ..., 28";
    EXPECT_EQ(sv::debris_of(blast(10000))[4].color, 0xFFFFFFU);
    EXPECT_EQ(sv::debris_of(blast(10000))[5].color, 0xff8000U);
    EXPECT_EQ(volumes().size(), 1U);
    ASSERT_EQ(count<sv::Flash>(), 1U);
    auto lights =
        engine::ecs::Query<const engine::render::PointLight&, const engine::transform::Transform&>(
            app.world());
    for (auto [light, place] : lights) {
        EXPECT_FLOAT_EQ(light.intensity, 700000.0F);
        EXPECT_FLOAT_EQ(light.range, 18.0F);
        EXPECT_FALSE(light.shadows);
        // The light hangs 1.5 above the blast's own point.
        EXPECT_EQ(place.translation, glm::vec3(2.0F, 1.5F, -1.0F));
    }
    // After 0.15 of its 0.45 seconds two thirds of the flash's time is left, and the light falls
    // with the square of that: 4/9 of 700000, about 311111.
    app.frame(0.15);
    for (auto [light, place] : lights)
        EXPECT_NEAR(light.intensity, 700000.0F * (0.3F / 0.45F) * (0.3F / 0.45F), 1.0F);
    // This brings the age to the full 0.45 seconds, where the flash is removed.
    app.frame(0.3);
    EXPECT_EQ(count<sv::Flash>(), 0U);
}

TEST_F(Effects, SixInAFrameSoundFourAndAllThrowDebris) {
    std::vector<Fx> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(blast(10000, static_cast<float>(i)));
    fire(six);
    // The limit of four holds for sounds only; lights and debris come from all six, 6 * 30 pieces.
    EXPECT_EQ(volumes().size(), 4U);
    EXPECT_EQ(count<sv::Flash>(), 6U);
    EXPECT_EQ(count<sv::Debris>(), 180U);
}

TEST_F(Effects, KeysDecideWhatFiresOnce) {
    // A key is made of the time and the rounded x and z. The last two blasts differ only in
    // height, share a key and fire as one.
    fire({blast(10000, 1.24F), blast(10000, 1.26F), blast(10000, 5.0F, 0, 0),
          blast(10000, 5.0F, 0, 9.0F)});
    EXPECT_EQ(count<sv::Flash>(), 3U) << "1.24 and 1.26 differ, a height alone does not";
    // A rebuilt view with the same effects fires nothing again.
    app.arcade().view->show->t = 10001;
    app.frame();
    EXPECT_EQ(count<sv::Flash>(), 3U);
}

TEST_F(Effects, KindsAndVolumes) {
    fire({{10000, FxKind::shock, {0, 0, 0}, 1, 0xffffff},
          {10000, FxKind::spark, {1, 0, 0}, 1, 0xffffff},
          {10000, FxKind::out, {2, 0, 0}, 1, 0x123456},
          {10000, FxKind::zap, {3, 0, 0}, 1, 0xffffff}});
    // Forty pieces in all, while a single one of the four effects gives a light.
    EXPECT_EQ(count<sv::Debris>(), 12U + 18U + 10U);
    EXPECT_EQ(count<sv::Flash>(), 1U) << "the zap";
    for (const auto& light : engine::ecs::Query<const engine::render::PointLight&>(app.world()))
        EXPECT_FLOAT_EQ(light.intensity, 300000.0F);
    // No camera: every effect sounds as from 20 m.
    auto got = volumes();
    std::sort(got.begin(), got.end());
    // Volume falls with distance d as 1 / (d / 30 + 1), which is 0.6 at 20 m, so the four sounds
    // play at 0.36, 0.42, 0.42 and 0.48.
    const float at20 = 1.0F / (20.0F / 30.0F + 1.0F);
    const std::vector<float> want{0.6F * at20, 0.7F * at20, 0.7F * at20, 0.8F * at20};
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6F);
}

TEST_F(Effects, ThePortraitCameraIsNotTheListener) {
    const auto place = [](glm::vec3 p) {
        return engine::transform::Transform::from_translation(p);
    };
    // The global transform is given at spawn as well, so the camera's place is already right on
    // the first frame.
    const auto at = [&place](glm::vec3 p) {
        return engine::transform::GlobalTransform::from(place(p));
    };
    // The portrait camera is spawned first and stands far closer. Taken as the listener it would
    // give about 0.97, while 60 m gives 1 / (60 / 30 + 1).
    app.world().spawn(engine::render::Camera{}, place({1, 0, 0}), at({1, 0, 0}),
                      kovali::PortraitCamera{});
    app.world().spawn(engine::render::Camera{}, place({60, 0, 0}), at({60, 0, 0}));
    fire({blast(10000)});
    ASSERT_EQ(volumes().size(), 1U);
    EXPECT_NEAR(volumes()[0], 1.0F / 3.0F, 1e-6F) << "60 m from the game camera";
}

TEST_F(Effects, DebrisLivesOutItsLife) {
    // Steps that are exact in binary, so the age reaches the life exactly.
    const auto piece = app.world().spawn(sv::Debris{{0, 0, 0}, {0, 0, 0}, 0.5F, 1.0F, 0.5F},
                                         engine::transform::Transform{});
    // 15/32 of a second, leaving 0.03125 of the life of 0.5. That is below the floor of 0.05, so
    // the floor sets the scale.
    app.frame(0.46875);
    const auto* place = app.world().get<engine::transform::Transform>(piece);
    ASSERT_TRUE(place);
    EXPECT_NEAR(place->scale.x, 0.5F * 0.05F, 1e-6F) << "the floor, not 0.03";
    // The piece starts at rest and falls in one long step, so the speed gained in a step must
    // already count in that step's movement.
    EXPECT_NEAR(place->translation.y, -16.0F * 0.46875F * 0.46875F, 1e-5F) << "falling";
    // The age is now 0.484375; the next step of the same size makes it exactly 0.5, and reaching
    // the life is enough to end the piece.
    app.frame(0.015625);
    EXPECT_TRUE(app.world().contains(piece)) << "short of its life";
    app.frame(0.015625);
    EXPECT_FALSE(app.world().contains(piece)) << "despawned at its life";
}

TEST_F(Effects, TheSeenSetIsPrunedAbove512Keys) {
    // 512 keys are still kept whatever their age; the 513th starts the pruning.
    for (const std::size_t keys : {512U, 513U}) {
        fire({});
        auto& seen = app.stage().seen_fx;
        // The same app serves both rounds of the loop, so what the first left behind has to go.
        seen.clear();
        for (std::size_t i = 0; i < keys; ++i)
            seen.insert({i % 2 == 0 ? 4000U : 4001U, static_cast<std::int32_t>(i), 0});
        app.frame();
        // Keys at 4000 are 6000 ms old at 10000; those at 4001 not yet.
        EXPECT_EQ(app.stage().seen_fx.size(), keys == 512 ? 512U : 256U) << keys;
    }
}

TEST_F(Effects, TimesNearTheEndOfTheCounterFireWithoutWrapping) {
    const std::uint64_t t = far_future - 1000;
    // The blast's time is 1500 below the largest value, so a sum such as its time plus 6000 would
    // wrap round to a small number and make a fresh effect look long past. Ages have to be
    // compared without such a sum.
    fire({blast(t - 500)}, t);
    EXPECT_EQ(count<sv::Flash>(), 1U);
    EXPECT_TRUE(app.stage().seen_fx.contains(sv::fx_key(blast(t - 500))));
}

TEST(ShowSoundsPlay, VolumesAreClampedAndNothingSpatial) {
    show_test::ShowApp app{show_test::probe_rules(), true};
    app.frame();
    const auto& sounds = app.world().resource<sv::ShowSounds>();
    ASSERT_EQ(sounds.cues.size(), 7U);
    struct Case {
        float volume, want;
    };
    for (const Case c : {Case{1.7F, 1.0F}, Case{-0.2F, 0.0F}, Case{0.4F, 0.4F}}) {
        // play() only queues the spawn; the sound exists once the queue is applied to the world.
        engine::ecs::CommandQueue queue;
        engine::ecs::Commands commands(app.world(), queue);
        sounds.play(commands, sv::Cue::Tick, c.volume);
        app.world().apply(queue);
    }
    std::vector<float> got;
    for (auto [settings, player] :
         engine::ecs::Query<const engine::audio::PlaybackSettings&,
                            const engine::audio::AudioPlayer&>(app.world())) {
        // The sound's entity removes itself when it has played, so repeated cues do not pile up in
        // the world.
        EXPECT_EQ(settings.mode, engine::audio::PlaybackMode::Despawn);
        EXPECT_FALSE(settings.spatial);
        EXPECT_FALSE(settings.paused);
        EXPECT_EQ(settings.speed, 1.0F);
        EXPECT_EQ(player.clip, sounds.cues.at(sv::Cue::Tick));
        got.push_back(settings.volume);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<float>{0.0F, 0.4F, 1.0F}));
    // Without the audio store the cues are empty and play does nothing.
    show_test::ShowApp silent;
    silent.frame();
    EXPECT_TRUE(silent.world().resource<sv::ShowSounds>().cues.empty());
}

}  // namespace
