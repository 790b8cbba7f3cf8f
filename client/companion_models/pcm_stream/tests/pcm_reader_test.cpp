// Reading a stream one sample at a time, as the audio output does: order across blocks, the
// silence runs of an underrun, the end after finish and after cancel, and the level.
#include "kovali/companion/pcm_reader.hpp"

#include <cmath>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "wav_builder.hpp"

namespace {

using kovali::pcm_stream::Bytes;
using kovali::pcm_stream::PcmReader;
using kovali::pcm_stream::PcmStream;
using kovali::pcm_stream::Shared;
using kovali::pcm_stream::Stats;

// Wraps the samples in a complete WAV file, so the tests go through the same checks and chunk walk
// as real speech.
Bytes speech(const std::vector<std::int16_t>& values) {
    return std::make_shared<const std::vector<std::uint8_t>>(wav_test::speech_wav(values));
}

// The same division as in PcmReader::next(), so results can be compared exactly and not within a
// tolerance.
float as_float(std::int16_t v) {
    return static_cast<float>(v) / 32768.0f;
}

// Reads until the end (at most `limit` samples).
std::vector<float> drain(PcmReader& reader, std::size_t limit = 100'000) {
    std::vector<float> out;
    // The limit keeps a test from hanging: a stream that is neither finished nor cancelled returns
    // silence without end.
    while (out.size() < limit) {
        std::optional<float> sample = reader.next();
        if (!sample) {
            break;
        }
        out.push_back(*sample);
    }
    return out;
}

TEST(PcmReader, PlaysBlocksBackToBackThenEndsOnceFinished) {
    PcmStream stream;
    ASSERT_TRUE(stream.push_wav(speech({1, -2, 32767})));
    auto with_chunks = wav_test::WavBuilder()
                           .chunk("LIST", {'I', 'N', 'F', 'O', 'x'})
                           .format()
                           .data({-32768, 5})
                           .chunk("note", {9})
                           .build();
    // The second block has an odd-sized chunk before its samples and another chunk after them.
    // Playing either as sound would add values to the list expected below.
    ASSERT_TRUE(stream.push_wav(std::make_shared<const std::vector<std::uint8_t>>(with_chunks)));
    PcmReader reader = stream.reader();
    EXPECT_EQ(reader.next(), as_float(1));  // read before finish: the queue is there already
    stream.finish();
    EXPECT_EQ(drain(reader),
              (std::vector<float>{as_float(-2), as_float(32767), -1.0f, as_float(5)}));
    EXPECT_EQ(reader.next(), std::nullopt);  // an ended reader stays ended
    // Both blocks add up to 5 queued and 5 played. The underrun count of 0 shows that the step
    // from one block to the next gave no silent sample.
    EXPECT_EQ(stream.stats(), (Stats{5, 5, 0}));
    EXPECT_EQ(stream.buffered_samples(), 0u);
}

TEST(PcmReader, EmptyFinishedStreamEndsAtOnce) {
    PcmStream stream;
    stream.finish();
    PcmReader reader = stream.reader();
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_EQ(stream.stats(), (Stats{0, 0, 0}));
}

TEST(PcmReader, UnderrunIsSilenceAndTheQueueIsLookedAtEvery120Samples) {
    PcmStream stream;
    PcmReader reader = stream.reader();
    // The first call of each run looks at the queue, finds nothing and starts a countdown of 120,
    // itself included. Calls 1 and 121 look, and call 241 is the next to do so.
    for (int run = 0; run < 2; ++run) {
        for (std::uint32_t i = 0; i < PcmReader::kUnderrunRun; ++i) {
            ASSERT_EQ(reader.next(), 0.0f);
            if (run == 1 && i == 0) {
                // Arrives just after the second look: it waits for the third.
                ASSERT_TRUE(stream.push_wav(speech({7, 8})));
            }
        }
    }
    // Two samples are queued and none played after 240 silent ones, though the block has been
    // there since call 121.
    EXPECT_EQ(stream.stats(), (Stats{2, 0, 240}));
    EXPECT_EQ(reader.next(), as_float(7));
    EXPECT_EQ(reader.next(), as_float(8));
    // Drained but open: silence again, one look per run.
    EXPECT_EQ(reader.next(), 0.0f);
    ASSERT_TRUE(stream.push_wav(speech({9})));
    // Starts at 1 because the silent sample read before the push was the first of this run.
    for (std::uint32_t i = 1; i < PcmReader::kUnderrunRun; ++i) {
        ASSERT_EQ(reader.next(), 0.0f);
    }
    EXPECT_EQ(reader.next(), as_float(9));
    EXPECT_EQ(stream.stats(), (Stats{3, 3, 360}));
}

TEST(PcmReader, FinishCutsTheSilenceRunShort) {
    PcmStream stream;
    PcmReader reader = stream.reader();
    EXPECT_EQ(reader.next(), 0.0f);
    ASSERT_TRUE(stream.push_wav(speech({11, 12})));
    // The first read left 119 silent samples to go. A finished stream sets that countdown to 0, so
    // the next read looks at once and the underrun stays at 1.
    stream.finish();
    EXPECT_EQ(drain(reader), (std::vector<float>{as_float(11), as_float(12)}));
    EXPECT_EQ(stream.stats(), (Stats{2, 2, 1}));
}

TEST(PcmReader, BusyLockGivesASilenceRunWithoutWaiting) {
    auto shared = std::make_shared<Shared>();
    auto file = speech({3});
    // Put into the queue directly, past push_wav, so the block and byte counts stay 0; the reader
    // uses neither. One sample lies at bytes 44 to 46, right behind a 44-byte header.
    shared->blocks.queue.push_back({file, file->size(), 44, 46});
    PcmReader reader(shared);
    std::promise<void> locked;
    std::promise<void> release;
    // Another thread holds the lock, since a thread may not try a plain mutex it already owns. The
    // promises fix the order: locked before the read, released after it.
    std::thread holder([&] {
        std::lock_guard guard(shared->lock);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    EXPECT_EQ(reader.next(), 0.0f);
    release.set_value();
    holder.join();
    // The lock is free again by now, yet the run of 120 is played out before the queue is tried a
    // second time.
    for (std::uint32_t i = 1; i < PcmReader::kUnderrunRun; ++i) {
        ASSERT_EQ(reader.next(), 0.0f);
    }
    EXPECT_EQ(reader.next(), as_float(3));
    EXPECT_EQ(shared->underrun.load(), PcmReader::kUnderrunRun);
}

TEST(PcmReader, CancelEndsAtTheNextSampleAndKeepsTheTotals) {
    PcmStream stream;
    ASSERT_TRUE(stream.push_wav(speech({1, 2, 3})));
    ASSERT_TRUE(stream.push_wav(speech({4, 5})));
    PcmReader reader = stream.reader();
    EXPECT_EQ(reader.next(), as_float(1));
    stream.cancel();
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_EQ(reader.next(), std::nullopt);
    // Cancel keeps the totals: 5 queued, 1 played. The 4 left over are not reported as buffered,
    // because a cancelled stream answers 0.
    EXPECT_EQ(stream.stats(), (Stats{5, 1, 0}));
    EXPECT_EQ(stream.buffered_samples(), 0u);
    // The queue was emptied: a fresh reader finds nothing either.
    PcmReader late = stream.reader();
    // The cancelled flag ends it before it gets as far as the queue.
    EXPECT_EQ(late.next(), std::nullopt);
}

TEST(PcmReader, LevelIsStoredEvery128PlayedSamples) {
    std::vector<std::int16_t> values;
    for (int i = 0; i < 400; ++i) {
        // Spreads the values between -30000 and 29999, both signs included, starting with -30000,
        // -22081. A level that forgot the absolute value would differ at the first sample.
        values.push_back(static_cast<std::int16_t>((i * 7919) % 60000 - 30000));
    }
    PcmStream stream;
    ASSERT_TRUE(stream.push_wav(speech(values)));
    PcmReader reader = stream.reader();
    float level = 0.0f;
    float stored = 0.0f;
    for (std::size_t n = 0; n < values.size(); ++n) {
        ASSERT_EQ(reader.next(), as_float(values[n]));
        // Written just as in the reader, since the floats are compared for equality and another
        // order of operations could round differently.
        level = std::abs(as_float(values[n])) * 0.003f + level * 0.997f;
        // Counted from 0, so the first sample stores a level at once; the later ones are 128, 256
        // and 384.
        if (n % 128 == 0) {
            stored = level;
        }
        ASSERT_EQ(stream.amplitude(), stored) << "after sample " << n;
    }
    EXPECT_GT(stored, 0.0f);
    // An underrun silences the level at once.
    EXPECT_EQ(reader.next(), 0.0f);
    EXPECT_EQ(stream.amplitude(), 0.0f);
}

TEST(PcmReader, ReadersOfOneStreamShareItsQueue) {
    PcmStream stream;
    ASSERT_TRUE(stream.push_wav(speech({1})));
    ASSERT_TRUE(stream.push_wav(speech({2})));
    stream.finish();
    PcmReader first = stream.reader();
    PcmReader second = stream.reader();
    // Each reader takes a whole block from the queue and keeps it to itself, so the second reader
    // gets the second block and not a copy of the first.
    EXPECT_EQ(first.next(), as_float(1));
    EXPECT_EQ(second.next(), as_float(2));
    EXPECT_EQ(first.next(), std::nullopt);
    EXPECT_EQ(second.next(), std::nullopt);
}

}  // namespace
