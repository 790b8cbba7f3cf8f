/*
 * Checks the mixer by feeding it sources of known samples and comparing the output with worked-out
 * values. A test hands a source to the mixer together with a SinkControl, changes the control or
 * the global volume between calls, and reads the effect from the next mix(). The control works
 * both ways: the test sets speed, volume, mute, pause, looping and stop, and the mixer reports the
 * end of the voice in empty.
 */
#include <engine/audio/mixer.hpp>

#include <gtest/gtest.h>

#include <ostream>

#include "test_sources.hpp"

namespace {

using audio_test::constant;
using engine::audio::Mixer;
using engine::audio::SinkControl;

// Callers may drop the returned control: TwoSources does so and still expects to hear both voices.
std::shared_ptr<SinkControl> play(Mixer& mixer, std::unique_ptr<audio_test::VectorSource> source) {
    auto control = std::make_shared<SinkControl>();
    mixer.play(std::move(source), control);
    return control;
}

struct SumCase {
    const char* name;
    float a;
    float b;
    float sum;
    friend void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }
};

class TwoSources : public testing::TestWithParam<SumCase> {};

TEST_P(TwoSources, AreSummedAndClipped) {
    Mixer mixer(48000);
    play(mixer, constant(GetParam().a, 1000));
    play(mixer, constant(GetParam().b, 1000));
    // Takes 512 of each source's 1000 frames, so neither voice ends inside the buffer.
    std::vector<float> out(2 * 512);
    mixer.mix(out);
    for (float sample : out) {
        ASSERT_FLOAT_EQ(sample, GetParam().sum);
    }
}

INSTANTIATE_TEST_SUITE_P(Mixer, TwoSources,
                         testing::Values(SumCase{"InRange", 0.25f, 0.5f, 0.75f},
                                         SumCase{"ClippedHigh", 0.6f, 0.7f, 1.0f},
                                         SumCase{"ClippedLow", -0.6f, -0.7f, -1.0f}),
                         [](const auto& info) { return info.param.name; });

TEST(Mixer, SpeedTwoHalvesTheDuration) {
    for (float speed : {1.0f, 2.0f}) {
        Mixer mixer(48000);
        auto control = std::make_shared<SinkControl>();
        // Set before play() so that the first frame already runs at this speed; at speed 2, 4800
        // frames last 2400.
        control->speed.store(speed);
        mixer.play(constant(0.5f, 4800), control);
        EXPECT_EQ(audio_test::audible_frames(mixer, control, 48000),
                  static_cast<std::size_t>(4800 / speed))
            << "speed " << speed;
    }
}

TEST(Mixer, ResamplesToTheOutputRate) {
    Mixer mixer(48000);
    // Half a second at 24 kHz lasts half a second at 48 kHz.
    auto control = play(mixer, constant(0.5f, 12000, 24000));
    EXPECT_EQ(audio_test::audible_frames(mixer, control, 96000), 24000u);
}

TEST(Mixer, VolumeMuteAndGlobalVolumeScale) {
    Mixer mixer(48000);
    auto control = play(mixer, constant(0.5f, 48000));
    std::vector<float> out(2);
    control->volume.store(0.5f);
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    mixer.set_global_volume(2.0f);
    // 0.5 from the source, 0.5 from the voice and 2 from the global volume multiply to 0.5.
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    control->muted.store(true);
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

TEST(Mixer, PauseHoldsThePlaceAndStopEmpties) {
    Mixer mixer(48000);
    std::vector<float> ramp(10);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = 0.1f * static_cast<float>(i + 1);
    }
    auto control = std::make_shared<SinkControl>();
    mixer.play(std::make_unique<audio_test::VectorSource>(ramp, 1, 48000), control);
    std::vector<float> out(2);
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    control->paused.store(true);
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FALSE(control->empty.load());
    control->paused.store(false);
    mixer.mix(out);
    // The second ramp value: had the pause used up a frame, this would be 0.3.
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    // Stopping is a request that the mixer honours in its next mix, where it also sets empty and
    // drops the voice.
    control->stop_requested.store(true);
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_TRUE(control->empty.load());
    EXPECT_EQ(mixer.active_voices(), 0u);
}

TEST(Mixer, LoopingStartsAgain) {
    Mixer mixer(48000);
    auto control = std::make_shared<SinkControl>();
    control->looping.store(true);
    mixer.play(constant(0.5f, 100), control);
    std::vector<float> out(2 * 1000);
    mixer.mix(out);
    EXPECT_FALSE(control->empty.load());
    // The left sample of the last frame, reached on the tenth pass over the 100 frames.
    EXPECT_FLOAT_EQ(out[2 * 999], 0.5f);
}

TEST(Mixer, StereoSourceKeepsItsChannelsAndMonoFillsBoth) {
    Mixer mixer(48000);
    play(mixer,
         std::make_unique<audio_test::VectorSource>(std::vector<float>{0.25f, -0.5f}, 2, 48000));
    play(mixer, constant(0.125f, 1));
    std::vector<float> out(2);
    mixer.mix(out);
    // Left is 0.25 + 0.125 and right is -0.5 + 0.125: the mono sample goes to both sides at full
    // level.
    EXPECT_FLOAT_EQ(out[0], 0.375f);
    EXPECT_FLOAT_EQ(out[1], -0.375f);
}

}  // namespace
