/*
 * Runs valid_wav over a table of named cases and compares its verdict with the expected one. Each
 * case holds a function that returns the file's bytes. WavBuilder supplies them, except for the
 * empty file, and writes a RIFF size that matches the chunks added unless told otherwise, so a
 * case can break one rule and leave the others intact. Cases that lengthen or shorten the finished
 * bytes must therefore correct the size field themselves.
 */
#include "kovali/companion/valid_wav.hpp"

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "wav_builder.hpp"

namespace {

using kovali::dialogue::valid_wav;
using wav_test::WavBuilder;
using Bytes = std::vector<std::uint8_t>;

// The speech format with one field changed: `at` is the byte offset inside the fmt body.
Bytes format_with(std::size_t at, std::uint32_t value, std::size_t width) {
    Bytes f = WavBuilder::speech_format();
    // The value is written little-endian: 22'050 is 0x5622, so offset 4 receives 22 56 00 00. `at
    // + width` must not pass the 16 bytes of the speech format, nor `width` the 4 bytes of
    // `value`.
    for (std::size_t i = 0; i < width; ++i) {
        f[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return WavBuilder().chunk("fmt ", f).data({1, 2}).build();
}

struct WavCase {
    const char* name;
    // A function rather than the bytes, so the 8 MiB files are built only while their own tests
    // run.
    std::function<Bytes()> file;
    bool valid;
    // GoogleTest prints a parameter through this; without it the struct would show up as raw
    // bytes.
    friend void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }
};

class ValidWav : public testing::TestWithParam<WavCase> {};

TEST_P(ValidWav, AcceptsOnlyTheSpeechForm) {
    Bytes file = GetParam().file();
    EXPECT_EQ(valid_wav(file), GetParam().valid);
}

const Bytes kList{'I', 'N', 'F', 'O', 'a', 'b'};

// The size cases rest on a 44-byte header: 12 bytes of RIFF header, 24 of fmt chunk and 8 of data
// chunk id and size. So 46 bytes hold one sample and 44 hold none. The case over the limit is two
// bytes larger because a sample takes two. The lambda at the end turns the case names into test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, ValidWav,
    testing::Values(
        WavCase{"Smallest46Bytes", [] { return wav_test::speech_wav_of_size(46); }, true},
        WavCase{"EmptyDataAt44Bytes", [] { return wav_test::speech_wav_of_size(44); }, false},
        WavCase{"Exactly8MiB", [] { return wav_test::speech_wav_of_size(8'388'608); }, true},
        WavCase{"Over8MiB", [] { return wav_test::speech_wav_of_size(8'388'610); }, false},
        WavCase{"ListChunkBeforeFormat",
                [] { return WavBuilder().chunk("LIST", kList).format().data({1}).build(); }, true},
        WavCase{"ListChunkAfterData",
                [] { return WavBuilder().format().data({1}).chunk("LIST", kList).build(); }, true},
        WavCase{"OddChunkWithPadByte",
                [] { return WavBuilder().format().chunk("note", {7}).data({1}).build(); }, true},
        WavCase{"OddChunkLastWithoutPadByte",
                [] {
                    // With its pad byte the file has 56 bytes and a RIFF size of 48. After the pop
                    // it has 55, so the size drops to 47; otherwise this would only repeat the
                    // size mismatch case.
                    Bytes b = WavBuilder().format().data({1}).chunk("note", {7}).build();
                    b.pop_back();
                    b[4] = static_cast<std::uint8_t>(b[4] - 1);
                    return b;
                },
                false},
        WavCase{"OddDataSize",
                [] {
                    // The builder pads the three bytes to four, so the chunk layout holds and only
                    // the half sample is wrong.
                    return WavBuilder().format().chunk("data", {1, 2, 3}).build();
                },
                false},
        WavCase{"TrailingByte",
                [] {
                    Bytes b = wav_test::speech_wav_of_size(46);
                    b.push_back(0);
                    b[4] = static_cast<std::uint8_t>(b[4] + 1);
                    return b;
                },
                false},
        WavCase{"RiffSizeMismatch",
                [] { return WavBuilder().format().data({1}).build_with_riff_size(40); }, false},
        WavCase{"ChunkPastTheEnd",
                [] {
                    // Two bytes follow a size of four, while the RIFF size still matches the real
                    // length.
                    return WavBuilder().format().chunk_sized("data", 4, {1, 0}).build();
                },
                false},
        WavCase{"NotRiff",
                [] {
                    Bytes b = wav_test::speech_wav_of_size(46);
                    b[0] = 'X';
                    return b;
                },
                false},
        WavCase{"NotWave",
                [] {
                    Bytes b = wav_test::speech_wav_of_size(46);
                    b[8] = 'X';
                    return b;
                },
                false},
        WavCase{"NotPcm", [] { return format_with(0, 3, 2); }, false},
        WavCase{"Stereo", [] { return format_with(2, 2, 2); }, false},
        WavCase{"Rate22050", [] { return format_with(4, 22'050, 4); }, false},
        WavCase{"ByteRateWrong", [] { return format_with(8, 24'000, 4); }, false},
        WavCase{"BlockAlignWrong", [] { return format_with(12, 4, 2); }, false},
        WavCase{"EightBit", [] { return format_with(14, 8, 2); }, false},
        WavCase{"ExtendedFormat",
                [] {
                    Bytes f = WavBuilder::speech_format();
                    f.insert(f.end(), {0, 0});
                    return WavBuilder().chunk("fmt ", f).data({1}).build();
                },
                true},
        WavCase{"ShortFormat",
                [] {
                    // Fourteen bytes stop just before the bits-per-sample field.
                    Bytes f = WavBuilder::speech_format();
                    f.resize(14);
                    return WavBuilder().chunk("fmt ", f).data({1, 2, 3, 4}).build();
                },
                false},
        WavCase{"DuplicateFormat", [] { return WavBuilder().format().format().data({1}).build(); },
                false},
        WavCase{"FormatAfterData",
                [] {
                    return WavBuilder().chunk("data", {1, 0}).format().build();
                },
                false},
        WavCase{"DuplicateData", [] { return WavBuilder().format().data({1}).data({2}).build(); },
                false},
        WavCase{"NoData", [] { return WavBuilder().format().chunk("LIST", kList).build(); }, false},
        WavCase{"HeaderOnly", [] { return WavBuilder().build(); }, false},
        WavCase{"Empty", [] { return Bytes{}; }, false}),
    [](const testing::TestParamInfo<WavCase>& info) { return std::string(info.param.name); });

}  // namespace
