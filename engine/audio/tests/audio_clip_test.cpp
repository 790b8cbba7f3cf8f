/*
 * Tests clip decoding without an app or mixer. WAV files are built byte by byte in memory, so that
 * each encoding and each refusal has a small input with a known result, while MP3 input is made by
 * sox and lame. play_all() drains a clip through its source, and decode_in_pieces() drives the MP3
 * decoder directly to show that the cutting of the input does not affect the output.
 */
#include <engine/audio/audio_clip.hpp>
#include <engine/audio/mp3_decoder.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <ostream>

#include "kovali/testing/scratch_folder.hpp"

namespace {

using engine::audio::AudioClip;

// Low byte first, as WAV stores its numbers: 0x1234 becomes 34 12.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies the four letters without the terminator, so the id must have at least four characters.
void put_id(std::vector<std::uint8_t>& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

// A WAV file with the given format chunk fields and sample bytes, optionally with an odd-sized
// chunk before the format.
std::vector<std::uint8_t> wav(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                              std::uint16_t bits, const std::vector<std::uint8_t>& data,
                              bool extra_chunk = false) {
    std::vector<std::uint8_t> b;
    put_id(b, "RIFF");
    // The overall RIFF size stays 0, which does no harm because parse_wav() does not read it.
    put32(b, 0);
    put_id(b, "WAVE");
    if (extra_chunk) {
        put_id(b, "LIST");
        // The size says 3 although 4 bytes follow: the last one is padding that a reader must skip
        // by itself. If it did not, it would look for the next chunk id one byte too early.
        put32(b, 3);
        b.insert(b.end(), {1, 2, 3, 0});
    }
    put_id(b, "fmt ");
    put32(b, 16);
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    // Bytes per second, then bytes per frame: 16-bit stereo at 24000 Hz gives 96000 and 4.
    put32(b, rate * channels * bits / 8);
    put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    put16(b, bits);
    put_id(b, "data");
    // The true length of the sample bytes, even if they end in a partial frame.
    put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A read shorter than the block marks the end. If the clip's length is a multiple of 1000, one
// further read returns 0 and ends the loop.
std::vector<float> play_all(const AudioClip& clip) {
    auto source = clip.open();
    std::vector<float> all;
    std::vector<float> block(1000);
    while (true) {
        std::size_t n = source->read(block);
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < block.size()) {
            return all;
        }
    }
}

AudioClip::Bytes share(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

struct WavCase {
    const char* name;
    std::vector<std::uint8_t> file;
    std::uint16_t channels;
    std::vector<float> samples;
    // Makes the test framework print the case's name in its messages instead of a dump of the
    // file's bytes.
    friend void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }
};

class WavClip : public testing::TestWithParam<WavCase> {};

TEST_P(WavClip, DecodesItsSamples) {
    auto clip = AudioClip::from_bytes(share(GetParam().file));
    // Stops the test here on an error, because the lines below dereference the clip.
    ASSERT_TRUE(clip) << clip.error();
    EXPECT_EQ(clip->kind(), AudioClip::Kind::Wav);
    EXPECT_EQ(clip->channels(), GetParam().channels);
    EXPECT_EQ(clip->sample_rate(), 24000u);
    // Exact comparison works since the expected values are fractions such as 0.5 and 0.25, which a
    // float holds without rounding.
    EXPECT_EQ(play_all(*clip), GetParam().samples);
}

// The sample bytes are little-endian: 00 40 is 16384 and gives 0.5, and 00 80 is -32768 and gives
// -1. In 8 bits, C0 is 192 and gives 0.5, and 40 is 64 and gives -0.5. The float bytes form
// 0x3E800000, which is 0.25. The last case has 5 data bytes, one more than its 4-byte frame.
INSTANTIATE_TEST_SUITE_P(
    AudioClip, WavClip,
    testing::Values(
        WavCase{"S16Mono", wav(1, 1, 24000, 16, {0x00, 0x40, 0x00, 0x80}), 1, {0.5f, -1.0f}},
        WavCase{"U8Stereo", wav(1, 2, 24000, 8, {0xC0, 0x40}), 2, {0.5f, -0.5f}},
        WavCase{"S24", wav(1, 1, 24000, 24, {0x00, 0x00, 0x40}), 1, {0.5f}},
        WavCase{"F32", wav(3, 1, 24000, 32, {0x00, 0x00, 0x80, 0x3E}), 1, {0.25f}},
        // A trailing half frame is not played; an odd chunk before the format is skipped.
        WavCase{"PartialFrameAndPaddedChunk",
                wav(1, 2, 24000, 16, {0, 0x40, 0, 0x40, 0}, true),
                2,
                {0.5f, 0.5f}}),
    [](const auto& info) { return info.param.name; });

struct BadCase {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* error;
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadWav : public testing::TestWithParam<BadCase> {};

TEST_P(BadWav, IsRefused) {
    auto clip = AudioClip::from_bytes(share(GetParam().file));
    ASSERT_FALSE(clip);
    EXPECT_EQ(clip.error(), GetParam().error);
}

// With no samples, the last 8 bytes are just the id and size of the data chunk; cutting them off
// leaves a file that ends after its format.
std::vector<std::uint8_t> without_data() {
    auto b = wav(1, 1, 24000, 16, {});
    b.erase(b.end() - 8, b.end());
    return b;
}

// Each input passes the checks that come before the one it is meant to fail: NoChannels, for
// example, has a valid 16-bit PCM encoding. NotAudio has no RIFF header and is reported as MP3
// data; its repeated 0x55 never forms the run of set bits that starts an MP3 frame.
INSTANTIATE_TEST_SUITE_P(
    AudioClip, BadWav,
    testing::Values(
        BadCase{"Adpcm", wav(2, 1, 24000, 4, {0}), "Unsupported WAV sample encoding"},
        BadCase{"NoChannels", wav(1, 0, 24000, 16, {0}), "WAV without channels or sample rate"},
        BadCase{"NoData", without_data(), "WAV without a data chunk"},
        BadCase{"NotAudio", std::vector<std::uint8_t>(5000, 0x55), "No audio in the MP3 data"}),
    [](const auto& info) { return info.param.name; });

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One second of a 440 Hz stereo tone at 44.1 kHz, encoded by lame.
std::vector<std::uint8_t> make_mp3(const ScratchFolder& folder) {
    auto wav_path = folder.path() / "tone.wav";
    auto mp3_path = folder.path() / "tone.mp3";
    std::string make =
        fmt::format("sox -n -r 44100 -c 2 '{}' synth 1 sine 440 && lame --quiet '{}' '{}'",
                    wav_path.string(), wav_path.string(), mp3_path.string());
    // An expectation and not an assertion, since assertions that return early cannot be used in a
    // function with a return value.
    EXPECT_EQ(std::system(make.c_str()), 0);
    return read_file(mp3_path);
}

// Feeds the file in pieces whose sizes come from piece(i) and empties the decoder after each one.
// The size must be at least 1, or the loop would not advance.
std::vector<std::int16_t> decode_in_pieces(const std::vector<std::uint8_t>& mp3,
                                           std::size_t (*piece)(std::size_t)) {
    auto decoder = engine::audio::Mp3Decoder::create();
    EXPECT_TRUE(decoder);
    std::vector<std::int16_t> pcm;
    std::vector<std::int16_t> out(1000);
    for (std::size_t at = 0, i = 0; at < mp3.size(); ++i) {
        std::size_t n = std::min(piece(i), mp3.size() - at);
        EXPECT_TRUE(decoder->feed(std::span(mp3).subspan(at, n)));
        at += n;
        while (true) {
            auto got = decoder->read(out);
            EXPECT_TRUE(got);
            // Zero means that the decoder needs more input. An error also leaves the inner loop,
            // as there is no count to use.
            if (!got || *got == 0) {
                break;
            }
            pcm.insert(pcm.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*got));
        }
    }
    EXPECT_EQ(decoder->format(), (engine::audio::Mp3Format{44100, 2}));
    return pcm;
}

TEST(Mp3Decoder, SamplesDoNotDependOnHowTheInputIsCut) {
    ScratchFolder folder;
    std::vector<std::uint8_t> mp3 = make_mp3(folder);
    // Far larger than the file, so the minimum taken in the loop feeds everything at once.
    auto whole = decode_in_pieces(mp3, [](std::size_t) { return std::size_t{1} << 30; });
    // Uneven sizes from 1 to 3000 bytes, the first ones being 1, 1920 and 839, so that cuts fall
    // at many places within the frames.
    auto small = decode_in_pieces(mp3, [](std::size_t i) { return 1 + (i * 7919) % 3000; });
    EXPECT_EQ(whole.size(), 2u * 44100u);
    EXPECT_EQ(whole, small);
}

TEST(AudioClip, DecodesMp3WhilePlaying) {
    ScratchFolder folder;
    auto clip = AudioClip::from_bytes(share(make_mp3(folder)));
    ASSERT_TRUE(clip) << clip.error();
    EXPECT_EQ(clip->kind(), AudioClip::Kind::Mp3);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->sample_rate(), 44100u);
    std::vector<float> samples = play_all(*clip);
    // The encoder's gapless tag gives exactly one second.
    EXPECT_EQ(samples.size(), 2u * 44100u);
    std::size_t crossings = 0;
    // Steps by two to follow the left channel only. A 440 Hz tone changes sign twice per cycle, so
    // one second has about 880 crossings, with a little room for the edges and coding errors.
    for (std::size_t i = 2; i < samples.size(); i += 2) {
        crossings += (samples[i - 2] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(crossings), 880.0, 4.0);

    // Rewinding plays the same samples again.
    auto source = clip->open();
    std::vector<float> first(4000);
    std::vector<float> again(4000);
    // Reading 2000 stereo frames first moves the source away from its start, so the rewind has
    // something to undo.
    source->read(first);
    ASSERT_TRUE(source->rewind());
    source->read(again);
    EXPECT_EQ(first, again);
}

}  // namespace
