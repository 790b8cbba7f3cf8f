/*
 * Checks each path of the resampler against values worked out separately in the test: direct
 * conversion at 16 kHz, means at 48 and 44.1 kHz, interpolation at 8 kHz, and the inputs that give
 * nothing. ramp supplies uneven input and pcm the expected rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kovali/chat/capture.hpp"

namespace {

using kovali::mic_audio::resample;

// Climbs from -1.0 to 0.99 in steps of 0.01 and starts again every 200 samples.
std::vector<float> ramp(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = static_cast<float>(i % 200) / 100.0f - 1.0f;
    return samples;
}

// Does not clamp, so it fits only values within -1..1.
std::int16_t pcm(float value) {
    return static_cast<std::int16_t>(std::round(value * 32767.0f));
}

TEST(Resample, SixteenBitConversion) {
    struct Case {
        float value;
        std::int16_t expected;
    };
    // 0.5 * 32767 is 16383.5, which rounds away from zero to 16384, and likewise to -16384 below
    // it.
    const Case cases[] = {
        {1.0f, 32767}, {-1.0f, -32767}, {0.5f, 16384},   {-0.5f, -16384},
        {0.0f, 0},     {2.0f, 32767},   {-2.0f, -32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::vector<float> in{c.value};
        EXPECT_EQ(resample(in, 16000), (std::vector<std::int16_t>{c.expected}));
    }
}

TEST(Resample, FortyEightKilohertzTakesTheMeanOfThree) {
    const std::vector<float> in = ramp(48000);
    const auto out = resample(in, 48000);
    ASSERT_EQ(out.size(), 16000u);
    for (std::size_t i : {0u, 1u, 777u, 15999u}) {
        SCOPED_TRACE(i);
        const float mean = (in[3 * i] + in[3 * i + 1] + in[3 * i + 2]) / 3.0f;
        EXPECT_EQ(out[i], pcm(mean));
    }
}

TEST(Resample, FortyFourPointOneKilohertzTakesMeansOfTwoOrThree) {
    const std::vector<float> in = ramp(44100);
    const auto out = resample(in, 44100);
    ASSERT_EQ(out.size(), 16000u);
    const double ratio = 44100.0 / 16000.0;
    std::size_t twos = 0;
    std::size_t threes = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto start = static_cast<std::size_t>(std::floor(i * ratio));
        const auto end = static_cast<std::size_t>(std::floor((i + 1) * ratio));
        // With a ratio of 2.75625 a period spans two or three whole inputs; the counts below make
        // sure both kinds occurred.
        ASSERT_TRUE(end - start == 2 || end - start == 3) << i;
        (end - start == 2 ? twos : threes) += 1;
        float sum = 0.0f;
        for (std::size_t k = start; k < end; ++k)
            sum += in[k];
        ASSERT_EQ(out[i], pcm(sum / static_cast<float>(end - start))) << i;
    }
    EXPECT_GT(twos, 0u);
    EXPECT_GT(threes, 0u);
}

TEST(Resample, EightKilohertzInterpolatesHalfway) {
    std::vector<float> in(8000);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = (i % 2 == 0) ? 0.5f : -0.25f;
    const auto out = resample(in, 8000);
    ASSERT_EQ(out.size(), 16000u);
    // Stops before the last pair, whose second output would need in[8000], one past the end.
    // Halfway between 0.5 and -0.25 is 0.125.
    for (std::size_t i = 0; i + 2 < out.size(); i += 2) {
        ASSERT_EQ(out[i], pcm(in[i / 2])) << i;
        ASSERT_EQ(out[i + 1], pcm(in[i / 2] + (in[i / 2 + 1] - in[i / 2]) * 0.5f)) << i;
    }
    EXPECT_EQ(out[15999], pcm(in[7999]));  // the last repeats the last input
}

TEST(Resample, EmptyInputAndAZeroRate) {
    EXPECT_TRUE(resample({}, 48000).empty());
    const std::vector<float> in{0.5f};
    EXPECT_TRUE(resample(in, 0).empty());
    EXPECT_TRUE(resample(in, 48000).empty());  // less than one output period
}

}  // namespace
