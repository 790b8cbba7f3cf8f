/*
 * Drives the audio plugin through a real app and world, then checks which components the entities
 * hold and which samples the mixer gives. Tests start the app with either an unavailable output or
 * a manual one, spawn a tone with playback settings, and run a frame so that the plugin can attach
 * a sink. With a manual output the test itself pulls samples from the mixer, so a sound advances
 * by just the frames asked for. A further frame lets the plugin react to sounds that have ended or
 * emitters that have moved.
 */
#include <engine/audio/audio_plugin.hpp>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include <ostream>

#include <engine/audio/audio_output.hpp>
#include <engine/audio/playback.hpp>
#include <engine/audio/sink.hpp>
#include <engine/audio/spatial.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "test_sources.hpp"

namespace {

using namespace engine;
using audio::AudioPlayer;
using audio::PlaybackSettings;
using transform::Transform;

// Mono at 48000, the rate the tests give the manual output, so at speed 1 each output frame uses
// one tone frame.
AudioPlayer tone(float value, std::size_t frames) {
    return AudioPlayer::of(audio_test::VectorPlayable(std::vector<float>(frames, value), 1, 48000));
}

struct AudioApp : testing::Test {
    app::App app;
    ecs::World& world = app.world();

    // The output goes in before the plugins, so the test's own one is already in the world when
    // AudioPlugin is added.
    void start(audio::AudioOutput output) {
        app.insert_resource(std::move(output));
        app.add_plugins(transform::TransformPlugin{}, audio::AudioPlugin{});
    }
    // A fatal assertion in a helper leaves only the helper, so the test goes on after a failed
    // update.
    void frame() { ASSERT_TRUE(app.update()); }
    audio::Mixer& mixer() { return *world.get_resource<audio::AudioOutput>()->mixer(); }
    // The buffer is interleaved stereo: the left sample of each frame is at an even index and the
    // right one follows it.
    std::vector<float> mix(std::size_t frames) {
        std::vector<float> out(2 * frames);
        mixer().mix(out);
        return out;
    }
};

TEST_F(AudioApp, WithoutOutputNoSinkIsAttached) {
    start(audio::AudioOutput::unavailable("No audio output: test"));
    ecs::Entity e = world.spawn(tone(0.5f, 100), PlaybackSettings::once());
    frame();
    frame();
    EXPECT_FALSE(world.has<audio::AudioSink>(e));
    EXPECT_FALSE(world.has<audio::SpatialAudioSink>(e));
    EXPECT_FALSE(world.get_resource<audio::AudioOutput>()->available());
    EXPECT_EQ(world.get_resource<audio::AudioOutput>()->error(), "No audio output: test");
}

TEST_F(AudioApp, WithoutOutputSoundsThatCleanUpEndAtOnce) {
    start(audio::AudioOutput::unavailable("No audio output: test"));
    ecs::Entity gone = world.spawn(tone(0.5f, 100), PlaybackSettings::despawn());
    ecs::Entity stripped = world.spawn(tone(0.5f, 100), PlaybackSettings::remove());
    // A looping sound has no end to clean up after, so it keeps its player even without an output.
    ecs::Entity kept = world.spawn(tone(0.5f, 100), PlaybackSettings::looping());
    frame();
    EXPECT_FALSE(world.contains(gone));
    ASSERT_TRUE(world.contains(stripped));
    EXPECT_FALSE(world.has<AudioPlayer>(stripped));
    EXPECT_TRUE(world.has<AudioPlayer>(kept));
}

TEST_F(AudioApp, PlainSinkPlaysAndRunsEmpty) {
    start(audio::AudioOutput::manual(48000));
    ecs::Entity e = world.spawn(tone(0.5f, 100), PlaybackSettings::once());
    frame();
    ASSERT_TRUE(world.has<audio::AudioSink>(e));
    const audio::AudioSink& sink = *world.get<audio::AudioSink>(e);
    EXPECT_FALSE(sink.empty());
    EXPECT_FLOAT_EQ(mix(1)[0], 0.5f);
    // One of the 100 frames is already used, so 200 more run well past the end.
    mix(200);
    EXPECT_TRUE(sink.empty());
    frame();
    EXPECT_TRUE(world.contains(e));  // Once keeps the entity
}

TEST_F(AudioApp, DespawnAndRemoveModesActWhenTheSoundEnds) {
    start(audio::AudioOutput::manual(48000));
    ecs::Entity gone = world.spawn(tone(0.5f, 100), PlaybackSettings::despawn());
    ecs::Entity kept = world.spawn(tone(0.5f, 100), PlaybackSettings::remove());
    frame();
    mix(200);
    // The mixer has run both voices dry; the plugin acts on that in this second update.
    frame();
    EXPECT_FALSE(world.contains(gone));
    ASSERT_TRUE(world.contains(kept));
    EXPECT_FALSE(world.has<AudioPlayer>(kept));
    EXPECT_FALSE(world.has<audio::AudioSink>(kept));
}

TEST_F(AudioApp, SettingsReachTheSinkAndDespawnStopsTheVoice) {
    start(audio::AudioOutput::manual(48000));
    PlaybackSettings settings = PlaybackSettings::looping();
    settings.volume = 0.5f;
    settings.speed = 2.0f;
    settings.paused = true;
    ecs::Entity e = world.spawn(tone(0.5f, 100), settings);
    frame();
    // A copy, not a reference, so that it outlives the entity's component and can hold the voice
    // after the despawn.
    audio::AudioSink sink = *world.get<audio::AudioSink>(e);
    EXPECT_FLOAT_EQ(sink.volume(), 0.5f);
    EXPECT_FLOAT_EQ(sink.speed(), 2.0f);
    EXPECT_TRUE(sink.is_paused());
    EXPECT_FLOAT_EQ(mix(1)[0], 0.0f);
    sink.play();
    sink.set_volume(1.0f);
    EXPECT_FLOAT_EQ(mix(1)[0], 0.5f);
    // At speed 2 these 1000 frames use up 2000 tone frames, twenty passes over the 100.
    mix(1000);  // looping: still playing
    EXPECT_FALSE(sink.empty());
    world.despawn(e);
    mix(1);
    EXPECT_FALSE(sink.empty());  // this copy still holds the voice
    // Overwriting the last copy lets go of the voice, and the mixer drops it in the next mix.
    sink = audio::AudioSink(std::make_shared<audio::SinkControl>());
    mix(1);
    EXPECT_EQ(mixer().active_voices(), 0u);
}

TEST_F(AudioApp, GlobalVolumeScalesTheMix) {
    start(audio::AudioOutput::manual(48000));
    world.resource_mut<audio::GlobalVolume>().volume = 0.5f;
    // No settings are given, so the tone must play without them. 0.5 from the tone times 0.5
    // global gives 0.25.
    world.spawn(tone(0.5f, 100));
    frame();
    EXPECT_FLOAT_EQ(mix(1)[0], 0.25f);
}

// Listener at the origin facing -z; its left is -x. Turned half round, its left is +x.
struct SpatialCase {
    const char* name;
    float listener_turn;  // radians about y
    glm::vec3 emitter;
    bool left_only;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const SpatialCase& c, std::ostream* os) { *os << c.name; }
};

class SpatialPlayback : public AudioApp, public testing::WithParamInterface<SpatialCase> {};

TEST_P(SpatialPlayback, IsPannedTowardTheEmitter) {
    start(audio::AudioOutput::manual(48000));
    const SpatialCase& c = GetParam();
    world.spawn(Transform::from_rotation(glm::angleAxis(c.listener_turn, glm::vec3(0, 1, 0))),
                audio::SpatialListener{.ear_gap = 0.2f});
    PlaybackSettings settings = PlaybackSettings::once();
    settings.spatial = true;
    settings.spatial_scale = glm::vec3(0.5f);
    ecs::Entity e = world.spawn(tone(0.5f, 1000), settings, Transform::from_translation(c.emitter));
    frame();
    ASSERT_TRUE(world.has<audio::SpatialAudioSink>(e));
    std::vector<float> out = mix(1);
    float loud = c.left_only ? out[0] : out[1];
    float quiet = c.left_only ? out[1] : out[0];
    EXPECT_GT(loud, 0.0f);
    EXPECT_NEAR(quiet, 0.0f, 1e-6f);
    // Emitter at 4 m, scaled by 0.5 to 2: a quarter of the level.
    EXPECT_NEAR(loud, 0.5f / 4.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    AudioPlugin, SpatialPlayback,
    testing::Values(SpatialCase{"EmitterOnTheLeft", 0.0f, {-4, 0, 0}, true},
                    SpatialCase{"EmitterOnTheRight", 0.0f, {4, 0, 0}, false},
                    SpatialCase{
                        "TurnedListenerHearsPlusXOnTheLeft", glm::pi<float>(), {4, 0, 0}, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(AudioApp, SpatialGainsFollowTheEmitter) {
    start(audio::AudioOutput::manual(48000));
    world.spawn(Transform{}, audio::SpatialListener{});
    PlaybackSettings settings = PlaybackSettings::once();
    settings.spatial = true;
    ecs::Entity e = world.spawn(tone(0.5f, 10000), settings, Transform::from_xyz(-10, 0, 0));
    frame();
    const audio::SpatialAudioSink& sink = *world.get<audio::SpatialAudioSink>(e);
    EXPECT_NEAR(sink.right_gain(), 0.0f, 1e-6f);
    // Only an update runs between this move and the checks: the gains come from the frame, not
    // from mixing.
    world.get_mut<Transform>(e)->translation = {0, 0, -0.5f};
    frame();
    // Straight ahead and close: both ears at full level.
    EXPECT_FLOAT_EQ(sink.left_gain(), 1.0f);
    EXPECT_FLOAT_EQ(sink.right_gain(), 1.0f);
}

}  // namespace
