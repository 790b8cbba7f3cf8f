/*
 * Tests decoding of MP3 data block by block, seeking, and the difference between the end of the
 * file and an error. Input is made on the spot with the sox and lame programs, so both must be
 * installed. next_block() has three outcomes that the tests keep apart: an error, an empty
 * optional at the end, and a block of interleaved samples. A source that fails part way and data
 * cut short provoke the errors.
 */
#include <engine/audio/mp3_stream.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "kovali/testing/scratch_folder.hpp"

namespace {

using engine::audio::ByteSource;
using engine::audio::MemoryByteSource;
using engine::audio::Mp3Format;
using engine::audio::Mp3Stream;

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Three seconds of a rising stereo sweep at 44.1 kHz, encoded by lame at a variable bit rate,
// so that frames differ in size and a seek must find the right one.
Bytes make_mp3(const std::string& rate_and_channels) {
    ScratchFolder folder;
    auto wav = folder.path() / "sweep.wav";
    auto mp3 = folder.path() / "sweep.mp3";
    // The && passes on a failure of sox, so the status check below covers both programs.
    std::string make =
        fmt::format("sox -n {} '{}' synth 3 sine 200-2000 && lame --quiet -V 4 '{}' '{}'",
                    rate_and_channels, wav.string(), wav.string(), mp3.string());
    EXPECT_EQ(std::system(make.c_str()), 0);
    std::ifstream in(mp3, std::ios::binary);
    return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
}

const Bytes& sweep() {
    // A function-local static, so this file is encoded once however many tests and streams share
    // its bytes.
    static const Bytes bytes = make_mp3("-r 44100 -c 2");
    return bytes;
}

std::unique_ptr<ByteSource> memory(Bytes bytes) {
    return std::make_unique<MemoryByteSource>(std::move(bytes));
}

// Fails every read once `budget` bytes have been handed out in all.
class FailingSource final : public ByteSource {
  public:
    FailingSource(Bytes bytes, std::size_t budget) : inner_(std::move(bytes)), budget_(budget) {}
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
        if (handed_ >= budget_) {
            return std::unexpected("connection reset");
        }
        // The read is cut to what is left of the budget: with a budget of 100 and 90 handed out, a
        // request for 64 gives at most 10 bytes, and once those are out the next read fails.
        auto got = inner_.read(out.first(std::min<std::size_t>(out.size(), budget_ - handed_)));
        handed_ += got.value_or(0);
        return got;
    }
    std::expected<void, std::string> seek(std::uint64_t offset) override {
        return inner_.seek(offset);
    }
    std::uint64_t position() const override { return inner_.position(); }
    std::optional<std::uint64_t> length() const override { return inner_.length(); }

  private:
    MemoryByteSource inner_;
    std::size_t budget_;
    std::size_t handed_ = 0;
};

std::vector<std::int16_t> decode_rest(Mp3Stream& stream) {
    std::vector<std::int16_t> pcm;
    while (true) {
        auto block = stream.next_block();
        // The error text is evaluated only when the check fails, so error() is not called on a
        // good block.
        EXPECT_TRUE(block) << block.error();
        if (!block || !*block) {
            return pcm;
        }
        pcm.insert(pcm.end(), (*block)->samples.begin(), (*block)->samples.end());
    }
}

TEST(Mp3Stream, DecodesFrameByFrameInTheFilesOwnFormat) {
    auto stream = Mp3Stream::open(memory(sweep()));
    ASSERT_TRUE(stream) << stream.error();
    EXPECT_EQ(stream->format(), (Mp3Format{44100, 2}));
    EXPECT_EQ(stream->frames(), 3u * 44100u);
    std::uint64_t next = 0;
    std::size_t blocks = 0;
    while (true) {
        auto block = stream->next_block();
        ASSERT_TRUE(block) << block.error();
        if (!*block) {
            break;
        }
        EXPECT_EQ((*block)->first_frame, next);
        // An MPEG Layer III frame holds at most 1152 samples per channel, here times two channels.
        EXPECT_LE((*block)->samples.size(), 2u * 1152u);
        next += (*block)->samples.size() / 2;
        ++blocks;
    }
    // The LAME tag makes it gapless: exactly three seconds, in about one block per frame.
    EXPECT_EQ(next, 3u * 44100u);
    // 132300 frames at 1152 a block need at least 115 blocks; a small count would mean that many
    // frames were decoded at once.
    EXPECT_GT(blocks, 100u);

    auto mono = Mp3Stream::open(memory(make_mp3("-r 22050 -c 1")));
    ASSERT_TRUE(mono) << mono.error();
    EXPECT_EQ(mono->format(), (Mp3Format{22050, 1}));
}

TEST(Mp3Stream, SeekGivesTheSamplesOfDecodingFromTheStart) {
    auto whole = Mp3Stream::open(memory(sweep()));
    ASSERT_TRUE(whole);
    const std::vector<std::int16_t> all = decode_rest(*whole);
    ASSERT_EQ(all.size(), 2u * 3u * 44100u);
    // Forward, backward, into the middle of a frame, at a frame's start, to the very start.
    for (std::uint64_t frame : {100000u, 12345u, 1152u * 40u, 0u, 131000u}) {
        auto stream = Mp3Stream::open(memory(sweep()));
        ASSERT_TRUE(stream);
        // Moving away from the start first makes the second seek go forward for 100000 and 131000
        // and backward for the others.
        ASSERT_TRUE(stream->seek(70000)) << frame;
        ASSERT_TRUE(stream->seek(frame)) << frame;
        const std::vector<std::int16_t> rest = decode_rest(*stream);
        // Two samples a frame: a seek to 100000 leaves 264600 - 200000 = 64600 samples.
        ASSERT_EQ(rest.size(), all.size() - 2 * frame) << frame;
        // Exact equality is a strict test because an MP3 frame may use bytes held in earlier
        // frames; a decoder that starts cold at the target gives other samples.
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(),
                               all.begin() + static_cast<std::ptrdiff_t>(2 * frame)))
            << frame;
    }
}

TEST(Mp3Stream, AFailedReadIsAnErrorNotTheEnd) {
    const std::size_t budget = sweep()->size() / 2;
    auto stream = Mp3Stream::open(std::make_unique<FailingSource>(sweep(), budget));
    ASSERT_TRUE(stream) << stream.error();
    std::optional<std::string> error;
    for (int i = 0; i < 1000 && !error; ++i) {
        auto block = stream->next_block();
        if (!block) {
            error = block.error();
        } else {
            ASSERT_TRUE(*block) << "the failed read was taken for the end of the file";
        }
    }
    EXPECT_EQ(error, "connection reset");

    // With no budget the very first read fails, and open must pass on that error instead of
    // reporting data without audio.
    auto early = Mp3Stream::open(std::make_unique<FailingSource>(sweep(), 0));
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error(), "connection reset");
}

TEST(Mp3Stream, AFileCutInsideAFrameEndsWithAnError) {
    for (std::size_t cut :
         {sweep()->size() / 3 + 77, sweep()->size() * 2 / 3 + 77, sweep()->size() - 10}) {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
            sweep()->begin(), sweep()->begin() + static_cast<std::ptrdiff_t>(cut));
        auto stream = Mp3Stream::open(memory(bytes));
        ASSERT_TRUE(stream) << cut;
        std::optional<std::string> error;
        // A quiet end leaves error empty, which then fails the comparison below.
        while (!error) {
            auto block = stream->next_block();
            if (!block) {
                error = block.error();
            } else if (!*block) {
                break;
            }
        }
        EXPECT_EQ(error, "MP3 data ends inside a frame") << cut;
    }
}

TEST(Mp3Stream, NotAudioIsRefused) {
    // An MP3 frame header opens with eleven set bits, and repeated 0x55 never has two in a row.
    auto noise = std::make_shared<const std::vector<std::uint8_t>>(5000, 0x55);
    auto stream = Mp3Stream::open(memory(noise));
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error(), "No audio in the MP3 data");
}

}  // namespace
