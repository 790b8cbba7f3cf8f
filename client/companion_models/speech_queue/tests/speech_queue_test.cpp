/*
 * Checks the queue's rules from outside: which clips may be announced, how a total binds them, the
 * order of hand-out and the byte budget. Clips carry a tag byte that tells which one came out, and
 * most tests follow the same path of register, resolve and pop.
 */
#include "kovali/companion/speech_queue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kovali::speech_queue::Bytes;
using kovali::speech_queue::Clip;
using kovali::speech_queue::SpeechQueue;

// A clip whose first byte names it, so the order of hand-out can be read back.
Clip clip(std::uint8_t tag, std::size_t size = 16) {
    // The buffer holds one byte whatever size is given. The queue counts the stated size, so
    // budgets of megabytes are tested without allocating them.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(1, tag);
    return Clip{Bytes(std::move(bytes)), size};
}

std::optional<std::uint8_t> pop_tag(SpeechQueue& queue) {
    std::optional<Clip> got = queue.pop_ready();
    if (!got)
        return std::nullopt;
    // The optional keeps clip 0, whose tag is 0, apart from an empty queue.
    return got->bytes->front();
}

TEST(SpeechQueue, RegisterRefusesOutOfRangeRepeatedAndPlayedClips) {
    SpeechQueue queue;
    // The highest number is announced first: gaps and any order are fine, and clip 0 can still
    // follow.
    EXPECT_TRUE(queue.register_clip(127));
    EXPECT_FALSE(queue.register_clip(128));
    EXPECT_FALSE(queue.register_clip(127));
    EXPECT_TRUE(queue.register_clip(0));
    queue.resolve(0, clip(0));
    ASSERT_TRUE(queue.pop_ready());
    EXPECT_EQ(queue.next(), 1u);
    // Its slot is gone after the hand-out, so the refusal rests on next_ having moved to 1.
    EXPECT_FALSE(queue.register_clip(0));  // already handed out
}

TEST(SpeechQueue, CompleteBoundsTheClipCount) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> registered;
        std::uint32_t count;
        bool accepted;
    };
    const Case cases[] = {
        {"128 clips is the largest count", {}, 128, true},
        {"129 clips is too many", {}, 129, false},
        {"a registered clip at the count", {5}, 2, false},
        {"a registered clip just below the count", {5}, 6, true},
        {"no audio at all", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeechQueue queue;
        for (std::uint32_t n : c.registered)
            ASSERT_TRUE(queue.register_clip(n));
        EXPECT_EQ(queue.complete(c.count), c.accepted);
        // A refused count must leave the total unknown, so that a correct one can still be
        // declared.
        EXPECT_EQ(queue.total().has_value(), c.accepted);
    }
}

TEST(SpeechQueue, AKnownTotalLimitsRegistrationAndKeepsItsValue) {
    SpeechQueue queue;
    ASSERT_TRUE(queue.complete(3));
    EXPECT_FALSE(queue.register_clip(3));
    EXPECT_TRUE(queue.register_clip(2));
    // Repeating the same total is accepted as harmless; a different one is refused and the first
    // stays.
    EXPECT_TRUE(queue.complete(3));
    EXPECT_FALSE(queue.complete(4));
    EXPECT_EQ(queue.total(), 3u);
}

TEST(SpeechQueue, CompleteRefusesACountBelowTheNextClip) {
    SpeechQueue queue;
    for (std::uint32_t n = 0; n < 2; ++n) {
        ASSERT_TRUE(queue.register_clip(n));
        queue.resolve(n, clip(static_cast<std::uint8_t>(n)));
    }
    ASSERT_TRUE(queue.pop_ready());
    ASSERT_TRUE(queue.pop_ready());
    // Both slots have been erased, so no announced clip stands against a count of 1; next_ being 2
    // does. A count of 2 says that the utterance is over.
    EXPECT_FALSE(queue.complete(1));
    EXPECT_TRUE(queue.complete(2));
}

TEST(SpeechQueue, ClipsComeOutInOrderWhateverOrderTheyArrive) {
    SpeechQueue queue;
    for (std::uint32_t n = 0; n < 3; ++n)
        ASSERT_TRUE(queue.register_clip(n));
    // Settled in reverse order, and nothing comes out until clip 0 is there; then all three follow
    // without further results.
    queue.resolve(2, clip(2));
    queue.resolve(1, clip(1));
    EXPECT_EQ(pop_tag(queue), std::nullopt);  // clip 0 still pending
    queue.resolve(0, clip(0));
    EXPECT_EQ(pop_tag(queue), 0);
    EXPECT_EQ(pop_tag(queue), 1);
    EXPECT_EQ(pop_tag(queue), 2);
    EXPECT_EQ(pop_tag(queue), std::nullopt);
    EXPECT_TRUE(queue.slots().empty());
    EXPECT_EQ(queue.next(), 3u);
}

TEST(SpeechQueue, FailedClipsArePassedAndMissingOnesStopTheQueue) {
    SpeechQueue queue;
    for (std::uint32_t n : {0u, 1u, 2u, 4u})
        ASSERT_TRUE(queue.register_clip(n));
    queue.resolve(0, clip(0));
    queue.resolve(1, std::unexpected(std::string("HTTP 404")));
    queue.resolve(2, clip(2));
    queue.resolve(4, clip(4));
    EXPECT_EQ(pop_tag(queue), 0);
    // One call passes clip 1 and returns clip 2, so the caller does not see the failure.
    EXPECT_EQ(pop_tag(queue), 2);             // 1 failed and is skipped
    EXPECT_EQ(pop_tag(queue), std::nullopt);  // 3 was never announced
    // The gap holds the queue even though clip 4 is ready behind it.
    EXPECT_EQ(queue.next(), 3u);
    EXPECT_TRUE(queue.slots().contains(4));
}

TEST(SpeechQueue, TheByteBudgetCoversTheWholeUtterance) {
    SpeechQueue queue;
    ASSERT_TRUE(queue.register_clip(0));
    ASSERT_TRUE(queue.register_clip(1));
    // Takes 5,000,000 of 8,388,608 bytes and leaves 3,388,608, too little for a second clip of the
    // same size.
    queue.resolve(0, clip(0, 5'000'000));
    EXPECT_EQ(pop_tag(queue), 0);
    queue.resolve(1, clip(1, 5'000'000));  // over budget even after 0 was handed out
    EXPECT_EQ(pop_tag(queue), std::nullopt);
    // The pop returned nothing but still passed the failed clip 1, so the queue now waits for 2.
    EXPECT_EQ(queue.next(), 2u);
    EXPECT_EQ(queue.bytes(), 5'000'000u);
}

TEST(SpeechQueue, AClipOfExactlyTheBudgetFitsAndAnEnormousSizeDoesNotWrap) {
    SpeechQueue queue;
    ASSERT_TRUE(queue.register_clip(0));
    ASSERT_TRUE(queue.register_clip(1));
    queue.resolve(0, clip(0, kovali::speech_queue::kMaxBytes));
    // The budget has no room left. With a 64-bit size, adding the two would wrap to 8,388,607,
    // which looks as if it fitted.
    queue.resolve(1, clip(1, SIZE_MAX));
    EXPECT_EQ(queue.bytes(), kovali::speech_queue::kMaxBytes);
    EXPECT_EQ(pop_tag(queue), 0);
    EXPECT_EQ(pop_tag(queue), std::nullopt);
}

TEST(SpeechQueue, ResultsForUnknownOrSettledClipsAreDropped) {
    SpeechQueue queue;
    ASSERT_TRUE(queue.register_clip(0));
    // The tags differ from the clip number, so the pop below shows which of the two results was
    // kept.
    queue.resolve(0, clip(7));
    queue.resolve(0, clip(8));  // already ready: the first result stays
    queue.resolve(5, clip(5));  // never announced
    EXPECT_FALSE(queue.slots().contains(5));
    EXPECT_EQ(pop_tag(queue), 7);
    queue.clear();
    EXPECT_EQ(queue.next(), 0u);
    EXPECT_EQ(queue.bytes(), 0u);
    EXPECT_EQ(queue.total(), std::nullopt);
    // Clearing removed the slot, so number 0 is unknown again and the late result cannot enter the
    // next utterance before its clip 0 is announced.
    queue.resolve(0, clip(9));  // a late download of the abandoned utterance
    EXPECT_TRUE(queue.slots().empty());
}

}  // namespace
