/*
 * Exercises the sample buffer between a producer that pushes blocks and a reader that takes single
 * samples. A push gives back nothing when the block is queued and the refused block otherwise, so
 * a true result means refusal throughout. The reader turns 16-bit samples into floats, fills gaps
 * with zeros, and returns nothing once the buffer is cancelled or has been finished and emptied.
 * The first tests run on one thread with exact counts; the last runs three threads and compares
 * counters after they have joined.
 */
#include "kovali/radio/radio_pcm.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace kovali::radio {
namespace {

SampleBlock block(std::size_t length, std::int16_t value = 1000) {
    return SampleBlock(length, value);
}

TEST(RadioPcmPush, RefusesWholeBlocksPastCapacity) {
    RadioPcm pcm;
    EXPECT_FALSE(pcm.push(block(kPcmCapacity - 100)));
    auto refused = pcm.push(block(101, 7));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->size(), 101u);  // handed back whole, unchanged
    EXPECT_EQ((*refused)[100], 7);
    EXPECT_EQ(pcm.queued(), kPcmCapacity - 100);
    EXPECT_FALSE(pcm.push(block(100)));
    EXPECT_EQ(pcm.queued(), kPcmCapacity);
    EXPECT_TRUE(pcm.push(block(1)));

    // Reading 50 samples makes room for exactly 50.
    RadioPcmReader reader = pcm.reader();
    // Room comes back sample by sample, not when a whole block has been used up: after 50 reads a
    // block of 51 is still refused and one of 50 fits.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(reader.next());
    EXPECT_TRUE(pcm.push(block(51)));
    EXPECT_FALSE(pcm.push(block(50)));

    // A block longer than the capacity is refused even by an empty buffer, so retrying it can
    // never succeed.
    RadioPcm big;
    EXPECT_TRUE(big.push(block(kPcmCapacity + 1)));
}

TEST(RadioPcmPush, RefusedAfterFinishOrCancel) {
    RadioPcm finished;
    finished.finish();
    EXPECT_TRUE(finished.push(block(4)));
    RadioPcm cancelled;
    cancelled.cancel();
    EXPECT_TRUE(cancelled.push(block(4)));
    EXPECT_EQ(cancelled.queued(), 0u);
}

TEST(RadioPcmReader, UnderrunPlaysExactly440ZerosBeforeLookingAgain) {
    RadioPcm pcm;
    RadioPcmReader reader = pcm.reader();
    ASSERT_EQ(reader.next(), 0.0f);  // starts a run of 440
    EXPECT_TRUE(!pcm.push(block(2, 16384)));
    // One zero is already taken, so the loop takes the other 439 although samples are waiting.
    // Then 16384 / 32768 comes out as 0.5.
    for (std::uint32_t i = 1; i < RadioPcmReader::kUnderrunRun; ++i)
        ASSERT_EQ(reader.next(), 0.0f) << i;
    EXPECT_EQ(reader.next(), 0.5f);
    EXPECT_EQ(reader.next(), 0.5f);
    EXPECT_DOUBLE_EQ(pcm.played_seconds(), 2.0 / 88'200.0);  // zeros not counted
    EXPECT_EQ(pcm.queued(), 0u);
}

TEST(RadioPcmReader, DrainsQueuedBlocksAfterFinishThenEnds) {
    RadioPcm pcm;
    RadioPcmReader reader = pcm.reader();
    EXPECT_EQ(reader.next(), 0.0f);  // underrun: a run of zeros begins
    ASSERT_FALSE(pcm.push(block(3, -32768)));
    ASSERT_FALSE(pcm.push(block(2, 32767)));
    pcm.finish();
    // Finishing only bars new blocks; five samples are still queued, so the buffer is not drained
    // until they are read.
    EXPECT_FALSE(pcm.drained());
    // Finishing cuts the silence run short.
    EXPECT_EQ(reader.next(), -1.0f);
    EXPECT_EQ(reader.next(), -1.0f);
    EXPECT_EQ(reader.next(), -1.0f);
    EXPECT_FLOAT_EQ(*reader.next(), 32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(*reader.next(), 32767.0f / 32768.0f);
    EXPECT_TRUE(pcm.drained());
    EXPECT_FALSE(reader.next());
    EXPECT_DOUBLE_EQ(pcm.played_seconds(), 5.0 / 88'200.0);
}

TEST(RadioPcmReader, CancelEndsAtOnceEvenMidBlock) {
    RadioPcm pcm;
    ASSERT_FALSE(pcm.push(block(10)));
    RadioPcmReader reader = pcm.reader();
    ASSERT_TRUE(reader.next());
    pcm.cancel();
    EXPECT_FALSE(reader.next());
    // A cancelled buffer is empty but never counts as drained, which tells a cut-off track from
    // one that played out.
    EXPECT_FALSE(pcm.drained());
    EXPECT_EQ(pcm.queued(), 0u);
    EXPECT_TRUE(pcm.cancelled());
}

TEST(RadioPcmReader, OneSecondOfSamplesIsOneSecond) {
    RadioPcm pcm;
    // 20 blocks of 4410 samples make 88,200.
    for (int i = 0; i < 20; ++i)
        ASSERT_FALSE(pcm.push(block(4410)));
    RadioPcmReader reader = pcm.reader();
    for (int i = 0; i < 88'200; ++i)
        ASSERT_TRUE(reader.next());
    EXPECT_DOUBLE_EQ(pcm.played_seconds(), 1.0);
}

// A producer, the audio thread and a late cancel: the counters stay consistent and nothing is
// played after the cancel is seen.
TEST(RadioPcmThreads, PushPullAndCancelKeepCountersConsistent) {
    RadioPcm pcm;
    std::atomic<std::uint64_t> pushed{0};
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        // The block's samples are all 1000, so the audio thread can tell them from the zeros of an
        // underrun.
        SampleBlock next = block(1152);
        while (!pcm.cancelled()) {
            if (auto refused = pcm.push(std::move(next))) {
                // The push took the block by move, so it has to be taken back from the refusal
                // before the next try.
                next = std::move(*refused);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            } else {
                pushed += 1152;
                next = block(1152);
            }
        }
    });
    std::uint64_t real = 0;
    std::thread audio([&] {
        RadioPcmReader reader = pcm.reader();
        while (auto sample = reader.next()) {
            if (*sample != 0.0f)
                ++real;
        }
        stop = true;
    });
    std::thread canceller([&] {
        // Half a second is 44,100 real samples; silence does not advance this clock. The cancel is
        // also what ends the other two loops.
        while (pcm.played_seconds() < 0.5)
            std::this_thread::yield();
        pcm.cancel();
    });
    canceller.join();
    audio.join();
    producer.join();
    EXPECT_TRUE(stop);
    // Seconds are samples over the rate: round back, a truncation could lose the last sample.
    EXPECT_EQ(real,
              static_cast<std::uint64_t>(std::llround(pcm.played_seconds() * kSamplesPerSecond)));
    EXPECT_LE(real, pushed.load());
    EXPECT_EQ(pcm.queued(), 0u);
}

}  // namespace
}  // namespace kovali::radio
