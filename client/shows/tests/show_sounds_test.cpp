// The synthesised cues: their sizes, headers, fades and full scale.
#include "kovali/shows/show_sounds.hpp"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

namespace sv = kovali::show_visuals;
using sv::Cue;

// Puts the bytes together low byte first, whatever the order of the host. Each is widened before
// its shift, as a byte of 128 or more moved up 24 bits would not fit a signed int.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Sample data begins after the 44 header bytes, two bytes a sample. The cast to a signed 16-bit
// value brings negative samples back: 0xFFFF reads as -1.
int sample_at(const std::vector<std::uint8_t>& b, std::size_t i) {
    return static_cast<std::int16_t>(u16_at(b, 44 + 2 * i));
}

TEST(ShowSounds, SampleCountsAndSizes) {
    struct Case {
        Cue cue;
        std::uint32_t frames;
    };
    // At 24000 samples a second, 26400 frames last 1.1 s and 3360 last 0.14 s.
    const Case cases[] = {{Cue::Blast, 26400}, {Cue::Shock, 14400}, {Cue::Spark, 6720},
                          {Cue::Out, 16800},   {Cue::Zap, 7680},    {Cue::Tick, 3360},
                          {Cue::Go, 12000}};
    std::size_t bytes = 0;
    std::size_t samples = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(sv::cue_frames(c.cue), c.frames) << int(c.cue);
        const auto wav = sv::cue_wav(c.cue);
        EXPECT_EQ(wav.size(), 44 + 2 * std::size_t{c.frames}) << int(c.cue);
        bytes += wav.size();
        samples += c.frames;
    }
    EXPECT_EQ(samples, 87360U);
    // Seven headers and two bytes a sample: 7 * 44 + 2 * 87360 is 175028.
    EXPECT_EQ(bytes, 175028U);
}

TEST(ShowSounds, Header) {
    const auto wav = sv::cue_wav(Cue::Tick);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    // The RIFF size leaves out the first eight bytes, so the header adds 36 of its 44.
    EXPECT_EQ(u32_at(wav, 4), 36U + 2U * 3360U);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32_at(wav, 16), 16U);
    EXPECT_EQ(u16_at(wav, 20), 1U) << "PCM";
    EXPECT_EQ(u16_at(wav, 22), 1U) << "mono";
    EXPECT_EQ(u32_at(wav, 24), 24000U);
    EXPECT_EQ(u32_at(wav, 28), 48000U);
    EXPECT_EQ(u16_at(wav, 32), 2U);
    EXPECT_EQ(u16_at(wav, 34), 16U);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32_at(wav, 40), 2U * 3360U);
}

TEST(ShowSounds, TickFadesInAndOut) {
    const auto wav = sv::cue_wav(Cue::Tick);
    // The beep's own value at sample i, before the fades, and as written: truncated.
    const auto raw = [](std::size_t i) {
        // Multiplied by a time in seconds inside a sine, 4146.9023 is 660 turns a second. The peak
        // is 0.4 * 30000, or 12000.
        return 0.4 * std::sin(4146.9023 * (static_cast<double>(i) / 24000.0)) * 30000.0;
    };
    EXPECT_EQ(sample_at(wav, 0), 0);
    EXPECT_NEAR(sample_at(wav, 10), std::trunc(raw(10) / 6.0), 1.0) << "a sixth into the fade in";
    // The fade in takes 60 samples and the fade out the last 5 ms, or 120 samples. 3360 - 120 is
    // 3240, so samples 60 to 3239 have full strength.
    for (std::size_t i = 60; i <= 3239; ++i)
        ASSERT_NEAR(sample_at(wav, i), std::trunc(raw(i)), 1.0) << i;
    EXPECT_NEAR(sample_at(wav, 3359), std::trunc(raw(3359) * (200.0 * (0.14 - 3359.0 / 24000.0))),
                1.0)
        << "0.83 % left of the fade out";
}

TEST(ShowSounds, FullScaleIs30000) {
    EXPECT_EQ(sv::pcm(1.0F), 30000);
    EXPECT_EQ(sv::pcm(1.7F), 30000);
    EXPECT_EQ(sv::pcm(-1.0F), -30000);
    EXPECT_EQ(sv::pcm(0.5F), 15000);
    // -0.00002 * 30000 is -0.6, which rounding to nearest would turn into -1.
    EXPECT_EQ(sv::pcm(-0.00002F), 0) << "toward zero";
    EXPECT_EQ(sv::pcm(std::nanf("")), 0);
}

TEST(ShowSounds, CuesAreQuietAtBothEndsAndNeverSilentBetween) {
    for (std::uint8_t c = 0; c < sv::cue_count; ++c) {
        const auto cue = static_cast<Cue>(c);
        const auto wav = sv::cue_wav(cue);
        const std::size_t n = sv::cue_frames(cue);
        EXPECT_EQ(sample_at(wav, 0), 0) << int(c);
        // The last sample may still be a little off zero, as in the tick, where it lies one step
        // before the end of the fade. 300 is 1 % of full scale.
        EXPECT_LE(std::abs(sample_at(wav, n - 1)), 300) << int(c);
        int loudest = 0;
        for (std::size_t i = 0; i < n; ++i)
            loudest = std::max(loudest, std::abs(sample_at(wav, i)));
        EXPECT_GT(loudest, 3000) << int(c);
        EXPECT_LE(loudest, 30000) << int(c);
    }
}

TEST(ShowSounds, NoiseHash) {
    EXPECT_EQ(sv::effect_hash(0), 7684U);
    EXPECT_EQ(sv::effect_hash(1), 40389U);
    EXPECT_EQ(sv::effect_hash(12345), 43793U);
    EXPECT_EQ(sv::effect_hash(0xFFFFFFFFU), 64548U);
}

}  // namespace
