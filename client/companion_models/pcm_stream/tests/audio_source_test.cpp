// A stream asset played by the engine's audio output: through the mixer driven here, and
// through SDL's dummy device.
#include "kovali/companion/audio_source.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_output.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/audio/playback.hpp>
#include <engine/audio/sink.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/testing/scoped_env.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "wav_builder.hpp"

namespace {

using namespace engine;
using kovali::pcm_stream::PcmPlayer;
using kovali::pcm_stream::PcmStream;

// A valid speech file of equal samples, so the mixer's output can be checked without knowing which
// sample it came from.
kovali::pcm_stream::Bytes speech(std::size_t samples, std::int16_t value) {
    return std::make_shared<const std::vector<std::uint8_t>>(
        wav_test::speech_wav(std::vector<std::int16_t>(samples, value)));
}

struct SpeechApp : testing::Test {
    ScratchFolder folder;
    app::App app;
    ecs::World& world = app.world();

    // Runs before frame() and add(), which need the plugins and the stream's asset store. The
    // output is passed in, so a test can mix by hand or use a device.
    void start(audio::AudioOutput output) {
        app.insert_resource(std::move(output));
        asset::AssetPlugin assets;
        assets.file_path = folder.path().string();
        app.add_plugins(assets, transform::TransformPlugin{}, audio::AudioPlugin{});
        kovali::pcm_stream::register_audio_source(app);
    }
    // A failed ASSERT leaves just this helper: the failure is recorded, but the calling test goes
    // on.
    void frame() { ASSERT_TRUE(app.update()); }
    asset::Handle<PcmStream> add(const PcmStream& stream) {
        return world.resource_mut<asset::Assets<PcmStream>>().add(stream);
    }
    // Pulls frames on the test's own thread. The buffer is interleaved stereo, two floats per
    // frame, so index 200 is the left side of frame 100 and 201 its right side.
    std::vector<float> mix(std::size_t frames) {
        std::vector<float> out(2 * frames);
        world.get_resource<audio::AudioOutput>()->mixer()->mix(out);
        return out;
    }
};

TEST_F(SpeechApp, MixerPlaysTheStreamAndTheSinkRunsEmptyAfterFinish) {
    start(audio::AudioOutput::manual(48'000));
    PcmStream stream;
    ASSERT_TRUE(stream.push_wav(speech(2400, 16384)));  // 0.1 s at half scale
    ecs::Entity voice = world.spawn(PcmPlayer{add(stream)}, audio::PlaybackSettings::once(),
                                    transform::Transform{});
    frame();
    ASSERT_TRUE(world.has<audio::AudioSink>(voice));
    // The player component is used up once its stream has a sink; a player still waiting for its
    // asset keeps it.
    EXPECT_FALSE(world.has<PcmPlayer>(voice));
    const audio::AudioSink& sink = *world.get<audio::AudioSink>(voice);

    // 24 kHz resampled to 48 kHz: 2 output frames per stream sample.
    std::vector<float> out = mix(1000);
    // 16384 / 32768 is 0.5. Frame 100 lies well inside the 4800 output frames that the 2400
    // samples fill, away from the start and the end.
    EXPECT_FLOAT_EQ(out[200], 0.5f);
    EXPECT_FLOAT_EQ(out[201], 0.5f);
    EXPECT_GT(stream.stats().played, 0u);
    EXPECT_GT(stream.amplitude(), 0.0f);

    mix(8000);  // past the queued samples: an open stream keeps the voice with silence
    EXPECT_FALSE(sink.empty());
    EXPECT_EQ(stream.stats().played, 2400u);
    EXPECT_GT(stream.stats().underrun, 0u);
    // Finishing is what lets the voice end: with the queue empty, the reader returns the end
    // instead of more silence, and the next mix sees it.
    stream.finish();
    mix(1000);
    EXPECT_TRUE(sink.empty());
}

TEST_F(SpeechApp, CancelStopsTheVoiceAndRemoveModeCleansUp) {
    start(audio::AudioOutput::manual(48'000));
    PcmStream stream;
    // One second of speech, or 48,000 output frames. The 1100 frames mixed below cannot use it up,
    // so an empty sink can come from the cancel alone.
    ASSERT_TRUE(stream.push_wav(speech(24'000, 1000)));
    ecs::Entity voice = world.spawn(PcmPlayer{add(stream)}, audio::PlaybackSettings::remove(),
                                    transform::Transform{});
    frame();
    mix(100);
    stream.cancel();
    mix(1000);  // the mixer's read-ahead (up to 256 stream samples) plays out first
    ASSERT_TRUE(world.get<audio::AudioSink>(voice)->empty());
    // The mixer has already emptied the sink; it takes an app update to remove the components from
    // the entity.
    frame();
    EXPECT_FALSE(world.has<audio::AudioPlayer>(voice));
    EXPECT_FALSE(world.has<audio::AudioSink>(voice));
    frame();  // nothing left that would start it again
    EXPECT_FALSE(world.has<audio::AudioSink>(voice));
}

TEST_F(SpeechApp, SpatialSettingsGiveASpatialSink) {
    start(audio::AudioOutput::manual(48'000));
    PcmStream stream;
    // The stream stays empty here, since the kind of sink is chosen from the settings and not from
    // the samples.
    audio::PlaybackSettings settings = audio::PlaybackSettings::once();
    settings.spatial = true;
    ecs::Entity voice = world.spawn(PcmPlayer{add(stream)}, settings, transform::Transform{});
    frame();
    EXPECT_TRUE(world.has<audio::SpatialAudioSink>(voice));
}

TEST_F(SpeechApp, PlayerWaitsWhileTheAssetIsNotStored) {
    start(audio::AudioOutput::manual(48'000));
    PcmStream stream;
    auto handle = add(stream);
    // Names the same asset id. The asset itself is taken out on the next line, so the player is
    // spawned with an id that leads to no stream.
    auto weak = handle.clone_weak();
    world.resource_mut<asset::Assets<PcmStream>>().remove(handle.id());
    ecs::Entity voice = world.spawn(PcmPlayer{weak}, audio::PlaybackSettings::once());
    frame();
    EXPECT_TRUE(world.has<PcmPlayer>(voice));
    EXPECT_FALSE(world.has<audio::AudioSink>(voice));
    // Stored under the id the player already holds, so the waiting entity starts on the next frame
    // without being spawned again.
    world.resource_mut<asset::Assets<PcmStream>>().insert(weak.id(), stream);
    frame();
    EXPECT_TRUE(world.has<audio::AudioSink>(voice));
}

TEST_F(SpeechApp, DummyDevicePullsTheWholeStream) {
    ScopedEnv env;
    // Set before the output is opened, because SDL picks its audio driver when its audio starts
    // up.
    env.set("SDL_AUDIODRIVER", "dummy");
    start(audio::AudioOutput::open_default());
    ASSERT_TRUE(world.get_resource<audio::AudioOutput>()->available())
        << world.get_resource<audio::AudioOutput>()->error();
    PcmStream stream;
    ASSERT_TRUE(stream.push_wav(speech(2400, 1000)));
    // Closed before playing: an open stream would go on with silence, and the wait below would run
    // through all its 20,000 sleeps without the sink running empty.
    stream.finish();
    ecs::Entity voice = world.spawn(PcmPlayer{add(stream)}, audio::PlaybackSettings::once());
    frame();
    ASSERT_TRUE(world.has<audio::AudioSink>(voice));
    const audio::AudioSink& sink = *world.get<audio::AudioSink>(voice);
    // The device thread plays in real time; this only waits for it, bounded.
    for (int i = 0; i < 20'000 && !sink.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(sink.empty());
    EXPECT_EQ(stream.stats().played, 2400u);
    EXPECT_EQ(stream.buffered_samples(), 0u);
}

}  // namespace
