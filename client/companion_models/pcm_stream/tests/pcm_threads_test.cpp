// A producer on one thread, the reader on another, as in the game: the reader hears every
// sample in order, silence only where it found nothing, and the counters add up. No timing.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "kovali/companion/pcm_reader.hpp"
#include "wav_builder.hpp"

namespace {

using kovali::pcm_stream::PcmReader;
using kovali::pcm_stream::PcmStream;

// Fewer than the 128 files a stream accepts over its life, so no push is refused for the limit.
constexpr int kBlocks = 100;
constexpr int kSamplesPerBlock = 300;

// Never 0, so silence is told apart from samples.
std::int16_t value_of(int block, int i) {
    // The 30,000 samples get the values 1 to 30000, each once, so a lost, repeated or swapped
    // sample shows up. All fit into 16 bits.
    return static_cast<std::int16_t>(1 + (block * kSamplesPerBlock + i) % 30000);
}

void produce(const PcmStream& stream) {
    for (int block = 0; block < kBlocks; ++block) {
        std::vector<std::int16_t> values;
        for (int i = 0; i < kSamplesPerBlock; ++i) {
            values.push_back(value_of(block, i));
        }
        auto pushed = stream.push_wav(
            std::make_shared<const std::vector<std::uint8_t>>(wav_test::speech_wav(values)));
        ASSERT_TRUE(pushed) << pushed.error();
        // Gives the reader a chance to run dry between blocks, though the test does not depend on
        // it.
        std::this_thread::yield();
    }
    // Without this the reader thread would go on reading silence and its loop would not end.
    stream.finish();
}

TEST(PcmThreads, ReaderHearsEverySampleInOrder) {
    PcmStream stream;
    std::vector<float> heard;
    std::size_t silent = 0;
    std::atomic<bool> reading{true};
    // The reader is made here and then belongs to the thread; the lambda is mutable because next()
    // changes it.
    std::thread reader_thread([&, reader = stream.reader()]() mutable {
        while (auto sample = reader.next()) {
            if (*sample == 0.0f) {
                ++silent;
            } else {
                heard.push_back(*sample);
            }
        }
        reading.store(false);
    });
    std::thread producer([&] { produce(stream); });
    // The main thread's lock-free reads, while both run.
    std::uint64_t last_played = 0;
    while (reading.load()) {
        auto stats = stream.stats();
        // Played only grows, so a later look must not show less than an earlier one.
        EXPECT_GE(stats.played, last_played);
        EXPECT_LE(stats.played, stats.queued);
        EXPECT_LE(stream.amplitude(), 1.0f);
        last_played = stats.played;
        std::this_thread::yield();
    }
    // heard and silent are plain variables written by the reader thread; they are read after the
    // joins, when nothing else touches them.
    producer.join();
    reader_thread.join();

    ASSERT_EQ(heard.size(), static_cast<std::size_t>(kBlocks * kSamplesPerBlock));
    for (int block = 0; block < kBlocks; ++block) {
        for (int i = 0; i < kSamplesPerBlock; ++i) {
            ASSERT_EQ(heard[static_cast<std::size_t>(block * kSamplesPerBlock + i)],
                      static_cast<float>(value_of(block, i)) / 32768.0f);
        }
    }
    auto stats = stream.stats();
    EXPECT_EQ(stats.queued, heard.size());
    EXPECT_EQ(stats.played, heard.size());
    // Each underrun returns one 0.0 and no sample is 0, so the two counts must match exactly.
    EXPECT_EQ(stats.underrun, silent);
    EXPECT_EQ(stream.buffered_samples(), 0u);
}

TEST(PcmThreads, CancelFromTheMainThreadEndsTheReader) {
    PcmStream stream;
    std::atomic<std::uint64_t> samples{0};
    std::thread reader_thread([&, reader = stream.reader()]() mutable {
        while (reader.next()) {
            samples.fetch_add(1);
        }
    });
    std::thread producer([&] {
        for (int block = 0; block < 20; ++block) {
            auto pushed = stream.push_wav(std::make_shared<const std::vector<std::uint8_t>>(
                wav_test::speech_wav(std::vector<std::int16_t>(500, 9))));
            if (!pushed) {
                // The cancel may come while files are still being pushed. That one refusal is
                // expected; if all 20 went in first, this is not reached.
                EXPECT_EQ(pushed.error(), "Speech source already closed");
                return;
            }
        }
    });
    // Silent samples count as well, so this wait ends even if the producer is slow to start.
    while (samples.load() < 1000) {
        std::this_thread::yield();
    }
    stream.cancel();
    reader_thread.join();
    producer.join();
    EXPECT_EQ(stream.buffered_samples(), 0u);
    auto stats = stream.stats();
    // Cancel may drop blocks before they are played, so played can stay below queued.
    EXPECT_LE(stats.played, stats.queued);
}

}  // namespace
