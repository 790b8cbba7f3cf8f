// Pushing speech files: the limits over a stream's life, refusals that change nothing, and the
// closed stream.
#include "kovali/companion/pcm_stream.hpp"

#include <ostream>

#include <gtest/gtest.h>

#include "wav_builder.hpp"

namespace {

using kovali::pcm_stream::Bytes;
using kovali::pcm_stream::kMaxBytes;
using kovali::pcm_stream::PcmStream;
using kovali::pcm_stream::Stats;

// The total includes the 44 header bytes: 46 is the smallest file with a sample, and 100 holds 28
// samples.
Bytes file_of_size(std::size_t total) {
    return std::make_shared<const std::vector<std::uint8_t>>(wav_test::speech_wav_of_size(total));
}

// Files accepted one after another, then one more whose result is checked.
struct PushCase {
    const char* name;
    std::vector<std::size_t> before;  // sizes of files that must be accepted
    std::size_t last;                 // size of the file under test
    const char* error;                // empty when it must be accepted
    friend void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }
};

// Each case runs on a fresh stream, with nothing read from it, so the limits are met by pushes
// alone.
class PushLimits : public testing::TestWithParam<PushCase> {};

TEST_P(PushLimits, CountsWholeFilesOverTheStreamsLife) {
    const PushCase& c = GetParam();
    PcmStream stream;
    std::uint64_t queued = 0;
    for (std::size_t size : c.before) {
        auto added = stream.push_wav(file_of_size(size));
        // The error text is put together only when the assertion fails; an expected that holds a
        // value has no error to read.
        ASSERT_TRUE(added) << added.error();
        ASSERT_EQ(*added, (size - 44) / 2);
        queued += *added;
    }
    auto last = stream.push_wav(file_of_size(c.last));
    if (std::string_view(c.error).empty()) {
        ASSERT_TRUE(last) << last.error();
        EXPECT_EQ(*last, (c.last - 44) / 2);
        queued += *last;
    } else {
        ASSERT_FALSE(last);
        EXPECT_EQ(last.error(), c.error);
    }
    // A refused last file must leave the totals as the accepted ones made them, so queued is
    // raised just for files that went in.
    EXPECT_EQ(stream.stats(), (Stats{queued, 0, 0}));
    EXPECT_EQ(stream.buffered_samples(), queued);
}

constexpr const char* kLimit = "Speech source limit exceeded";

// Two limits are tried apart from each other. The block cases use files of 46 bytes, 129 of which
// come to just 5934 bytes; the budget cases use one or two large files. With 100 bytes left, a
// file of 100 fits and one of 102, a single sample more, does not.
INSTANTIATE_TEST_SUITE_P(
    PcmStream, PushLimits,
    testing::Values(PushCase{"Block128Accepted", std::vector<std::size_t>(127, 46), 46, ""},
                    PushCase{"Block129RefusedThoughSmall", std::vector<std::size_t>(128, 46), 46,
                             kLimit},
                    PushCase{"WholeBudgetInOneFile", {}, kMaxBytes, ""},
                    PushCase{"LastFileFillsTheBudgetExactly", {kMaxBytes - 100}, 100, ""},
                    PushCase{"LastFileOneSampleOver", {kMaxBytes - 100}, 102, kLimit},
                    PushCase{"SmallFileAfterAFullBudget", {kMaxBytes}, 46, kLimit}),
    [](const testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

TEST(PcmStream, RefusedFilesChangeNothing) {
    PcmStream stream;
    // Leaves exactly 100 bytes of the budget, so a refused file that was counted by mistake would
    // make the last push fail.
    ASSERT_TRUE(stream.push_wav(file_of_size(kMaxBytes - 100)));
    Stats before = stream.stats();
    // A valid file, so it gets past the format check and is refused for its size.
    auto over = stream.push_wav(file_of_size(102));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), kLimit);
    auto broken = wav_test::speech_wav_of_size(100);
    // Byte 22 is the low byte of the channel count in the 44-byte header; the rest of the file
    // stays valid.
    broken[22] = 2;  // stereo
    auto invalid = stream.push_wav(std::make_shared<const std::vector<std::uint8_t>>(broken));
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), "Invalid PCM speech WAV");
    auto null = stream.push_wav(nullptr);
    ASSERT_FALSE(null);
    EXPECT_EQ(null.error(), "Invalid PCM speech WAV");
    EXPECT_EQ(stream.stats(), before);
    // Neither the refused bytes nor the refused files were counted: the exact rest still fits.
    auto fits = stream.push_wav(file_of_size(100));
    ASSERT_TRUE(fits) << fits.error();
    // (100 - 44) / 2, the samples and not the bytes.
    EXPECT_EQ(*fits, 28u);
}

TEST(PcmStream, InvalidFilesDoNotCountAsBlocks) {
    PcmStream stream;
    // 44 bytes are the header alone: a data chunk without a sample, which is refused as invalid.
    auto empty_data =
        std::make_shared<const std::vector<std::uint8_t>>(wav_test::speech_wav_of_size(44));
    // 254 pushes, half of them refused. If refusals used up blocks, the limit of 128 would be
    // reached after 64 rounds.
    for (int i = 0; i < 127; ++i) {
        ASSERT_TRUE(stream.push_wav(file_of_size(46)));
        ASSERT_FALSE(stream.push_wav(empty_data));
    }
    // The 128th accepted file, the last one the block limit allows.
    EXPECT_TRUE(stream.push_wav(file_of_size(46)));
}

TEST(PcmStream, ClosedStreamRefusesFilesAndKeepsItsTotals) {
    // Both ways of closing give the same refusal; they differ in what is still buffered
    // afterwards.
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "finish");
        PcmStream stream;
        ASSERT_TRUE(stream.push_wav(file_of_size(64)));
        cancel ? stream.cancel() : stream.finish();
        auto refused = stream.push_wav(file_of_size(46));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "Speech source already closed");
        EXPECT_EQ(stream.stats(), (Stats{10, 0, 0}));
        // Of the 10 samples in the 64-byte file, a finished stream can still play all, while a
        // cancelled one has dropped them.
        EXPECT_EQ(stream.buffered_samples(), cancel ? 0u : 10u);
    }
}

TEST(PcmStream, CopiesShareOneRecord) {
    PcmStream producer;
    // Copied before the push, so the 2 samples seen through the copy come from shared state and
    // not from values copied along.
    PcmStream copy = producer;
    ASSERT_TRUE(producer.push_wav(file_of_size(48)));
    EXPECT_EQ(copy.buffered_samples(), 2u);
    copy.finish();
    // The finish came through the copy, and the producer is closed by it too.
    EXPECT_FALSE(producer.push_wav(file_of_size(48)));
}

TEST(PcmStream, SamplesComeFromTheDataChunkBehindOtherChunks) {
    PcmStream stream;
    auto file = wav_test::WavBuilder()
                    .chunk("LIST", {'I', 'N', 'F', 'O', 'x'})
                    .format()
                    .data({100, -200, 300})
                    .chunk("note", {1, 2, 3})
                    .build();
    auto added = stream.push_wav(std::make_shared<const std::vector<std::uint8_t>>(file));
    ASSERT_TRUE(added) << added.error();
    // The 6 data bytes alone count. Samples measured up to the end of the file would take in the
    // chunk behind them.
    EXPECT_EQ(*added, 3u);
}

}  // namespace
