/*
 * Checks the recording buffer from creation to clip: the accepted formats, the mixing to mono, the
 * clamping, the 15 second cap and the two refusals. The tests feed push with made-up blocks and
 * read the result through mono, or through finish where a clip or an error is expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kovali/chat/capture.hpp"

namespace {

using kovali::mic_audio::Capture;

TEST(Capture, AcceptsOnlyUsableRatesAndChannelCounts) {
    struct Case {
        std::uint32_t rate;
        std::uint32_t channels;
        bool accepted;
    };
    // Both limits are accepted and the values one step outside them refused.
    const Case cases[] = {
        {8000, 1, true},   {192000, 32, true}, {7999, 1, false}, {192001, 1, false},
        {48000, 0, false}, {48000, 33, false}, {44100, 2, true}, {0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        const auto capture = Capture::create(c.rate, c.channels);
        ASSERT_EQ(capture.has_value(), c.accepted);
        if (capture) {
            EXPECT_EQ(capture->max(), std::uint64_t{c.rate} * 15);
            EXPECT_TRUE(capture->mono().empty());
        }
    }
}

TEST(Capture, MixesFramesToMonoAcrossBlocks) {
    auto capture = Capture::create(48000, 2);
    ASSERT_TRUE(capture);
    const std::vector<float> block{0.2f, 0.4f, -0.5f, 0.5f, 1.0f};  // the third frame is cut
    capture->push(block);
    ASSERT_EQ(capture->mono().size(), 2u);
    EXPECT_FLOAT_EQ(capture->mono()[0], 0.3f);
    EXPECT_FLOAT_EQ(capture->mono()[1], 0.0f);
    // This one sample completes the frame the first block left half done: (1.0 + 0.0) / 2 = 0.5.
    const std::vector<float> rest{0.0f};
    capture->push(rest);
    ASSERT_EQ(capture->mono().size(), 3u);
    EXPECT_FLOAT_EQ(capture->mono()[2], 0.5f);
}

TEST(Capture, HoldsSamplesToTheUnitRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto capture = Capture::create(8000, 1);
    ASSERT_TRUE(capture);
    const std::vector<float> samples{1.5f, -inf, nan, inf, -3.0f, 0.25f};
    capture->push(samples);
    // Exact comparison works here: with one channel the mean divides by 1, and these values have
    // exact float forms.
    EXPECT_EQ(capture->mono(), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.25f}));
}

TEST(Capture, KeepsFifteenSecondsAndStaysAlignedAfterwards) {
    auto capture = Capture::create(48000, 2);
    ASSERT_TRUE(capture);
    std::vector<float> second(96000, 0.5f);
    // 15 blocks of 96000 samples are 15 * 48000 = 720000 stereo frames, exactly the cap.
    for (int s = 0; s < 15; ++s)
        capture->push(second);
    EXPECT_EQ(capture->mono().size(), 720000u);
    const float* data = capture->mono().data();
    const std::vector<float> odd{0.1f, 0.1f, 0.1f};  // one and a half frames past the cap
    capture->push(odd);
    // Starts with half a frame pending from the odd block; frames completed past the cap must
    // change neither the size nor the storage.
    capture->push(second);
    EXPECT_EQ(capture->mono().size(), 720000u);
    EXPECT_EQ(capture->mono().data(), data);  // never reallocated
}

std::vector<float> tone(std::size_t n, float peak) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = peak * std::sin(static_cast<float>(i) * 0.05f);
    return samples;
}

TEST(Capture, FinishRefusesShortAndSilentRecordings) {
    struct Case {
        const char* name;
        std::size_t frames;
        float peak;
        std::string error;  // empty: a clip
    };
    // At 48000 Hz, 13920 frames last 0.29 s and 14400 last 0.3 s. The third case fails both tests
    // and pins that length is judged first.
    const Case cases[] = {
        {"empty", 0, 0.0f, "too short"},
        {"0.29 s of loud audio", 13920, 0.9f, "too short"},
        {"short and silent is too short", 100, 0.0f, "too short"},
        {"a quiet second", 48000, 0.002f, "silent"},
        {"0.3 s", 14400, 0.5f, ""},
        {"just loud enough", 48000, 0.0031f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto capture = Capture::create(48000, 1);
        ASSERT_TRUE(capture);
        capture->push(tone(c.frames, c.peak));
        const auto clip = std::move(*capture).finish();
        if (c.error.empty()) {
            ASSERT_TRUE(clip) << clip.error();
            // 48 kHz to 16 kHz leaves a third of the frames at two bytes each: 14400 frames give
            // 44 + 9600 bytes.
            EXPECT_EQ(clip->size(), 44 + 2 * (c.frames / 3));
        } else {
            ASSERT_FALSE(clip);
            EXPECT_EQ(clip.error(), c.error);
        }
    }
}

}  // namespace
