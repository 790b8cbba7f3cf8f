/*
 * Checks the real SDL output in two cases: a driver that cannot be opened, and the disk driver,
 * which writes to a file what would go to a device. The environment is set before open_default(),
 * so that it takes effect when the driver is chosen. The second test lets the device thread play a
 * ramp, closes the output, and then looks for the ramp sample for sample in the file.
 */
#include <engine/audio/audio_output.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "kovali/testing/scoped_env.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "test_sources.hpp"

namespace {

using engine::audio::AudioOutput;


TEST(SdlOutput, DeviceThatDoesNotOpenLeavesNoOutput) {
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "no-such-driver");
    AudioOutput output = AudioOutput::open_default();
    EXPECT_FALSE(output.available());
    EXPECT_EQ(output.mixer(), nullptr);
    EXPECT_TRUE(output.error().starts_with("No audio output: ")) << output.error();
}

TEST(SdlOutput, DiskDriverFileHoldsTheMixedSamples) {
    ScratchFolder folder;
    auto file = folder.path() / "out.raw";
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", file.string());
    env.set("SDL_DISKAUDIODELAY", "1");

    // A stereo ramp without zeros, so its start is found in the file.
    constexpr std::size_t kFrames = 4800;
    std::vector<float> samples;
    for (std::size_t i = 0; i < kFrames; ++i) {
        // Left runs from 0.05 to 0.549 and right is its negative, so swapped channels would show.
        float v = 0.05f + 0.001f * static_cast<float>(i % 500);
        samples.push_back(v);
        samples.push_back(-v);
    }
    {
        // The output is destroyed at the end of this block, before the file is read.
        AudioOutput output = AudioOutput::open_default();
        ASSERT_TRUE(output.available()) << output.error();
        // The same rate as the source, so the samples need no resampling and can be compared
        // exactly.
        ASSERT_EQ(output.mixer()->sample_rate(), 48000u);
        auto control = std::make_shared<engine::audio::SinkControl>();
        output.mixer()->play(std::make_unique<audio_test::VectorSource>(samples, 2, 48000),
                             control);
        // Waits for the device thread to play the voice out.
        for (int i = 0; i < 20000 && !control->empty.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(control->empty.load());
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<float> written;
    float value = 0.0f;
    while (in.read(reinterpret_cast<char*>(&value), sizeof value)) {
        written.push_back(value);
    }
    auto first = std::find_if(written.begin(), written.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(first, written.end());
    // An even offset means that the ramp starts on a left sample; the device may have written
    // silence before it.
    ASSERT_EQ((first - written.begin()) % 2, 0);
    ASSERT_GE(written.end() - first, static_cast<std::ptrdiff_t>(samples.size()));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), first));
    EXPECT_TRUE(std::all_of(first + static_cast<std::ptrdiff_t>(samples.size()), written.end(),
                            [](float v) { return v == 0.0f; }));
}

}  // namespace
