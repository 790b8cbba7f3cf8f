/*
 * Checks a stream that one side fills with push() and the other drains through a reader from
 * open(). The tests cover what the reader gets when samples run out: silence while the stream is
 * live, a short read once it is finished, and nothing once it is cancelled. They also pin down
 * when push() refuses a block.
 */
#include <engine/audio/sample_stream.hpp>

#include <gtest/gtest.h>

namespace {

using engine::audio::SampleStream;

std::vector<float> read(engine::audio::SampleSource& source, std::size_t n, std::size_t* got) {
    // Prefilled with -1, so a sample that was counted but not written would show.
    std::vector<float> out(n, -1.0f);
    *got = source.read(out);
    out.resize(*got);
    return out;
}

TEST(SampleStream, UnderrunGivesSilenceAndPlaybackResumes) {
    SampleStream stream(1, 24000, 1000, /*retry_frames=*/4);
    auto reader = stream.open();
    std::size_t got = 0;
    ASSERT_TRUE(stream.push({0.5f, 0.5f}));
    EXPECT_EQ(read(*reader, 4, &got), (std::vector<float>{0.5f, 0.5f, 0, 0}));
    // A block arriving during the silence run plays once the run is over.
    ASSERT_TRUE(stream.push({0.25f, 0.25f, 0.25f}));
    // Silence comes in runs of four: two frames are left from the first run, then come the three
    // new samples, then a new run starts. That makes 2 + 2 + 2 = 6 underrun.
    EXPECT_EQ(read(*reader, 7, &got), (std::vector<float>{0, 0, 0.25f, 0.25f, 0.25f, 0, 0}));
    EXPECT_EQ(got, 7u);
    EXPECT_EQ(stream.stats().played, 5u);
    EXPECT_EQ(stream.stats().underrun, 6u);
    EXPECT_EQ(stream.buffered(), 0u);
}

TEST(SampleStream, FinishedStreamEndsOnceDrained) {
    SampleStream stream(2, 24000, 1000);
    auto reader = stream.open();
    ASSERT_TRUE(stream.push({0.1f, 0.2f}));
    ASSERT_TRUE(stream.push({0.3f, 0.4f}));
    stream.finish();
    EXPECT_FALSE(stream.push({0.5f, 0.5f}));
    std::size_t got = 0;
    EXPECT_EQ(read(*reader, 8, &got), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(got, 4u);
}

TEST(SampleStream, CancelEndsReadersAndRefusesBlocks) {
    SampleStream stream(1, 24000, 1000);
    auto reader = stream.open();
    ASSERT_TRUE(stream.push({0.1f, 0.2f}));
    stream.cancel();
    std::size_t got = 0;
    read(*reader, 4, &got);
    // Unlike finish(), cancel() throws away the two samples still buffered.
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(stream.push({0.1f}));
    EXPECT_EQ(stream.buffered(), 0u);
}

TEST(SampleStream, RefusesBlocksPastCapacityOrNotWholeFrames) {
    SampleStream stream(2, 24000, 4);
    EXPECT_FALSE(stream.push({0.1f, 0.2f, 0.3f}));
    EXPECT_TRUE(stream.push({0.1f, 0.2f, 0.3f, 0.4f}));
    // Capacity counts samples, not frames: the four already in fill it.
    EXPECT_FALSE(stream.push({0.1f, 0.2f}));
    auto reader = stream.open();
    std::size_t got = 0;
    read(*reader, 2, &got);
    EXPECT_TRUE(stream.push({0.1f, 0.2f}));
}

}  // namespace
