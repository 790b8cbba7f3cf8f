/*
 * Tests audio clips from file to mixer: sox and lame write sound files to a scratch folder, the
 * asset server loads them, and a player entity plays them. The output is manual, so samples are
 * mixed only when a test asks, which lets the mix be compared exactly with samples read straight
 * from the clip. A cut MP3 file covers the failing load.
 */
#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_clip.hpp>
#include <engine/audio/audio_output.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/audio/playback.hpp>
#include <engine/audio/sink.hpp>
#include <engine/transform/transform_plugin.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "kovali/testing/scratch_folder.hpp"

namespace {

using namespace engine;
using audio::AudioClip;

// An app with assets in a scratch folder and a mixer that runs only when the test mixes.
struct AudioAssets : testing::Test {
    // Declared before the app so that it is destroyed after it, and the files outlast everything
    // that may still read them.
    ScratchFolder folder;
    app::App app;
    ecs::World& world = app.world();

    void SetUp() override {
        std::string make = fmt::format(
            "cd '{}' && sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.5 sine 440 gain -3 && "
            "lame --quiet tone.wav tone.mp3 && head -c 5000 tone.mp3 > cut.mp3",
            folder.path().string());
        ASSERT_EQ(std::system(make.c_str()), 0);
        asset::AssetPlugin assets;
        assets.file_path = folder.path().string();
        // The same rate as the generated files, so the exact comparison involves no rate
        // conversion.
        app.insert_resource(audio::AudioOutput::manual(44100));
        app.add_plugins(assets, transform::TransformPlugin{}, audio::AudioPlugin{});
    }

    // Steps frames until the load has finished either way.
    asset::LoadState settle(const asset::Handle<AudioClip>& handle) {
        // Loading needs frames to progress, so each round runs one update before it looks at the
        // state. After ten seconds it gives up and returns Loading, which fails the caller's check
        // instead of hanging the test.
        auto& server = world.resource<asset::AssetServer>();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            EXPECT_TRUE(app.update().has_value());
            asset::LoadState state = server.load_state(handle.untyped_id());
            if (state == asset::LoadState::Loaded || state == asset::LoadState::Failed) {
                return state;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return asset::LoadState::Loading;
    }

    // Everything the mixer plays of the clip, and the clip's own samples, read directly.
    std::pair<std::vector<float>, std::vector<float>> play(const std::string& path) {
        auto handle = world.resource_mut<asset::AssetServer>().load<AudioClip>(path);
        ecs::Entity e =
            world.spawn(audio::AudioPlayer::from_clip(handle), audio::PlaybackSettings::once());
        EXPECT_EQ(settle(handle), asset::LoadState::Loaded);
        // One more frame after the load lets the waiting player get its sink, which is checked
        // next.
        EXPECT_TRUE(app.update().has_value());
        EXPECT_TRUE(world.has<audio::AudioSink>(e));
        const AudioClip* clip = world.resource<asset::Assets<AudioClip>>().get(handle);
        EXPECT_NE(clip, nullptr);
        // Room for a full second of stereo. The half-second tone ends sooner, and the resize keeps
        // just the samples that were read.
        std::vector<float> direct(2 * 44100);
        direct.resize(clip->open()->read(direct));
        std::vector<float> mixed(direct.size());
        world.resource<audio::AudioOutput>().mixer()->mix(mixed);
        return {mixed, direct};
    }
};

TEST_F(AudioAssets, AWavClipPlaysBitExact) {
    auto [mixed, direct] = play("tone.wav");
    // Half a second at 44100 Hz is 22050 frames, each with two samples.
    ASSERT_EQ(direct.size(), 2u * 22050u);
    EXPECT_EQ(mixed, direct);
}

TEST_F(AudioAssets, AnMp3ClipPlaysBitExact) {
    auto [mixed, direct] = play("tone.mp3");
    // An MP3 frame holds 1152 samples per channel and 22050 is no multiple of that, so this count
    // holds only if the encoder's padding is trimmed.
    ASSERT_EQ(direct.size(), 2u * 22050u);
    EXPECT_EQ(mixed, direct);
}

TEST_F(AudioAssets, ACutMp3FailsItsLoadWithTheReason) {
    auto& server = world.resource_mut<asset::AssetServer>();
    auto handle = server.load<AudioClip>("cut.mp3");
    // Spawned before the load has settled, so the entity is already waiting for the clip when it
    // fails.
    ecs::Entity e =
        world.spawn(audio::AudioPlayer::from_clip(handle), audio::PlaybackSettings::despawn());
    EXPECT_EQ(settle(handle), asset::LoadState::Failed);
    EXPECT_EQ(server.load_error(handle.untyped_id()), "MP3 data ends inside a frame");
    // The sound that can never play has ended: Despawn acts.
    EXPECT_TRUE(app.update().has_value());
    EXPECT_FALSE(world.contains(e));
}

}  // namespace
