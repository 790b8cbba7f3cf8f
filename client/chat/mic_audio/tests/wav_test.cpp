/*
 * Compares the written clip with bytes spelled out by hand: first the whole 44-byte header for one
 * second of silence, then the sample bytes and the empty clip. The sizes are also read back as
 * numbers through u32_at.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kovali/chat/capture.hpp"

namespace {

using kovali::mic_audio::wav;

// The top byte is widened to unsigned before its shift, since 128 or more shifted by 24 does not
// fit a signed int.
std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST(Wav, TheHeaderOfASixteenThousandSampleClip) {
    const std::vector<std::int16_t> samples(16000, 0);
    const std::vector<std::uint8_t> bytes = wav(samples);
    ASSERT_EQ(bytes.size(), 32044u);
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 44);
    // Numbers stand low byte first: 32036 is 0x7D24, written 24 7D 00 00.
    const std::vector<std::uint8_t> expected{
        'R',  'I',  'F',  'F',  0x24, 0x7D, 0x00, 0x00,               // 32036
        'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',  16, 0, 0, 0,  // format chunk size
        1,    0,    1,    0,                                          // PCM, mono
        0x80, 0x3E, 0x00, 0x00,                                       // 16000 Hz
        0x00, 0x7D, 0x00, 0x00,                                       // 32000 bytes a second
        2,    0,    16,   0,                                          // frame bytes, bits
        'd',  'a',  't',  'a',  0x00, 0x7D, 0x00, 0x00,               // 32000
    };
    EXPECT_EQ(header, expected);
    EXPECT_EQ(u32_at(bytes, 4), 32036u);
    EXPECT_EQ(u32_at(bytes, 40), 32000u);
}

TEST(Wav, SamplesAreLittleEndianSigned) {
    const std::vector<std::int16_t> samples{1, -1, 32767, -32767};
    const std::vector<std::uint8_t> bytes = wav(samples);
    ASSERT_EQ(bytes.size(), 52u);
    const std::vector<std::uint8_t> data(bytes.begin() + 44, bytes.end());
    // -32767 is 0x8001 in two's complement, hence 01 80.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x80}));
    EXPECT_EQ(wav({}).size(), 44u);
}

}  // namespace
