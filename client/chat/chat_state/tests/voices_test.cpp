/*
 * Pins the bookkeeping of who is speaking. Texts, audio chunks, completions and cancellations
 * arrive by speaker and utterance id in no dependable order; `chunk` creates an utterance and
 * returns what to fetch, and `resolve` later delivers the fetched clip under the utterance's
 * serial. A speaker has at most one current utterance. Ids that are over go into the list of
 * retired ones, which is what keeps late messages from bringing them back. The last test runs the
 * operations at random against the limits.
 */
#include "kovali/chat/voices.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kovali::chat_state;
namespace sq = kovali::speech_queue;

// The buffer holds a single byte while the clip claims `size` bytes, so tests can fill a queue to
// its byte limit without allocating that much.
sq::Clip clip(std::size_t size) {
    return sq::Clip{std::make_shared<const std::vector<std::uint8_t>>(1, 0), size};
}

TEST(Voices, TheAddresseeComesFromTheTextAndAChunkCanOverwriteIt) {
    Voices voices;
    // The result tells whether a current utterance was ended; there is none yet. The addressee 7
    // is stored until audio arrives, and the chunk below, which passes 0, takes it over.
    EXPECT_FALSE(voices.text(3, "u1", 7));
    ChunkOutcome first = voices.chunk(3, "u1", 0, 0, "/audio/0");
    EXPECT_FALSE(first.retired);
    ASSERT_TRUE(first.fetch);
    EXPECT_EQ(*first.fetch, (ChunkFetch{"/audio/0", 1, 3, 0}));
    EXPECT_EQ(voices.current(3)->addressed, 7u);
    voices.chunk(3, "u1", 9, 1, "/audio/1");
    EXPECT_EQ(voices.current(3)->addressed, 9u);
    voices.chunk(3, "u1", 0, 2, "/audio/2");  // 0 leaves it
    EXPECT_EQ(voices.current(3)->addressed, 9u);
    EXPECT_FALSE(voices.text(3, "u1", 4));  // a text of the current utterance updates it
    EXPECT_EQ(voices.current(3)->addressed, 4u);
}

TEST(Voices, ANewUtteranceRetiresTheOldAndItsLateChunksAreIgnored) {
    Voices voices;
    voices.chunk(3, "old", 0, 0, "/a");
    // Copied now, because the next chunk replaces the utterance that `current` points to.
    const std::uint64_t old_serial = voices.current(3)->serial;
    ChunkOutcome next = voices.chunk(3, "new", 0, 0, "/b");
    EXPECT_TRUE(next.retired);
    ASSERT_TRUE(next.fetch);
    EXPECT_GT(next.fetch->serial, old_serial);
    EXPECT_EQ(voices.current(3)->id, "new");
    // Without the memory of retired ids, this late chunk would look like a new utterance and cut
    // off the one now playing.
    ChunkOutcome late = voices.chunk(3, "old", 0, 1, "/a1");
    EXPECT_FALSE(late.retired);
    EXPECT_FALSE(late.fetch);
    EXPECT_EQ(voices.current(3)->id, "new");
    EXPECT_EQ(voices.retired().back(), (Retired{3, "old"}));
}

TEST(Voices, ATextOfANewUtteranceRetiresTheCurrentOne) {
    Voices voices;
    voices.chunk(3, "old", 0, 0, "/a");
    // The text alone ends the old utterance, and its own id is kept as an announcement for the
    // audio to come.
    EXPECT_TRUE(voices.text(3, "new", 0));
    EXPECT_EQ(voices.current(3), nullptr);  // only audio creates an utterance
    EXPECT_EQ(voices.texts().back(), (Announced{"new", 3, 0}));
}

TEST(Voices, ASeventhSpeakerWaitsForAFreeSlot) {
    Voices voices;
    for (std::uint32_t speaker = 1; speaker <= 6; ++speaker)
        ASSERT_TRUE(voices.chunk(speaker, "u", 0, 0, "/a").fetch);
    // The refused chunk is not kept and its id is not retired. After speaker 2 finishes, the same
    // id is admitted with its next chunk, so this utterance begins at sequence 1 and chunk 0 is
    // never fetched.
    EXPECT_FALSE(voices.chunk(7, "u", 0, 0, "/a").fetch);
    EXPECT_EQ(voices.current(7), nullptr);
    EXPECT_EQ(voices.utterances().size(), 6u);
    EXPECT_TRUE(voices.finish(2));
    ChunkOutcome admitted = voices.chunk(7, "u", 0, 1, "/a1");
    ASSERT_TRUE(admitted.fetch);
    EXPECT_EQ(admitted.fetch->sequence, 1u);
    EXPECT_NE(voices.current(7), nullptr);
}

TEST(Voices, TheSameChunkTwiceIsFetchedOnce) {
    Voices voices;
    EXPECT_TRUE(voices.chunk(3, "u", 0, 5, "/a").fetch);
    EXPECT_FALSE(voices.chunk(3, "u", 0, 5, "/a").fetch);
    // A sequence of 128 is refused although it has not been seen before.
    EXPECT_FALSE(voices.chunk(3, "u", 0, 128, "/a").fetch);
}

TEST(Voices, CompleteEndsUtterancesWithoutAudio) {
    Voices voices;
    voices.chunk(3, "u", 0, 0, "/a");
    // The first chunk is still being fetched and two more are due, so the utterance stays and only
    // learns its total.
    EXPECT_FALSE(voices.complete(3, "u", 3));  // plays on
    EXPECT_NE(voices.current(3), nullptr);
    EXPECT_EQ(voices.current(3)->queue.total(), 3u);
    EXPECT_TRUE(voices.complete(3, "u", 2));  // a count its queue refuses ends it
    EXPECT_EQ(voices.current(3), nullptr);

    voices.chunk(4, "v", 0, 0, "/a");
    EXPECT_TRUE(voices.complete(4, "v", 0));
    EXPECT_EQ(voices.current(4), nullptr);

    // Nothing was current, hence false, but a count of 0 says the utterance is over. Retiring its
    // id is what stops the late chunk below from starting it.
    EXPECT_FALSE(voices.complete(5, "never", 0));
    EXPECT_EQ(voices.retired().back(), (Retired{5, "never"}));
    EXPECT_FALSE(voices.chunk(5, "never", 0, 0, "/late").fetch);
    EXPECT_EQ(voices.current(5), nullptr);

    EXPECT_FALSE(voices.complete(6, "unseen", 2));  // a count for nothing marks nothing
    EXPECT_FALSE(
        std::ranges::any_of(voices.retired(), [](const Retired& r) { return r.id == "unseen"; }));
}

TEST(Voices, CancelOfAnUnknownUtteranceRetiresItsId) {
    Voices voices;
    // A cancel can overtake the messages it refers to. Nothing ends, so the result is false, but
    // the text and the chunk that follow are both ignored.
    EXPECT_FALSE(voices.cancel(3, "u"));
    EXPECT_FALSE(voices.text(3, "u", 7));
    EXPECT_TRUE(voices.texts().empty());
    EXPECT_FALSE(voices.chunk(3, "u", 0, 0, "/a").fetch);

    voices.chunk(4, "v", 0, 0, "/a");
    EXPECT_TRUE(voices.cancel(4, "v"));
    EXPECT_EQ(voices.current(4), nullptr);
    const std::size_t count = voices.retired().size();
    EXPECT_FALSE(voices.cancel(4, "v"));  // already retired: not added twice
    EXPECT_EQ(voices.retired().size(), count);
}

TEST(Voices, IdsOutsideOneTo96BytesAreIgnored) {
    Voices voices;
    // 96 bytes is the longest id accepted. Ids outside the range leave no trace, not even in the
    // list of retired ones.
    const std::string too_long(97, 'u');
    const std::string longest(96, 'u');
    EXPECT_FALSE(voices.chunk(3, "", 0, 0, "/a").fetch);
    EXPECT_FALSE(voices.chunk(3, too_long, 0, 0, "/a").fetch);
    EXPECT_FALSE(voices.text(3, too_long, 1));
    EXPECT_FALSE(voices.cancel(3, too_long));
    EXPECT_FALSE(voices.complete(3, "", 0));
    EXPECT_TRUE(voices.retired().empty());
    EXPECT_TRUE(voices.texts().empty());
    EXPECT_TRUE(voices.chunk(3, longest, 0, 0, "/a").fetch);
}

TEST(Voices, AResultForAReplacedUtteranceChangesNothing) {
    Voices voices;
    const auto old_fetch = voices.chunk(3, "old", 0, 0, "/a").fetch;
    const auto new_fetch = voices.chunk(3, "new", 0, 0, "/b").fetch;
    ASSERT_TRUE(old_fetch && new_fetch);
    // Speaker and sequence are the same for both fetches, so only the serial tells this old result
    // from the one the new utterance awaits.
    voices.resolve(3, old_fetch->serial, 0, clip(10));
    EXPECT_EQ(voices.current(3)->queue.pop_ready(), std::nullopt);
    voices.resolve(3, new_fetch->serial, 0, clip(10));
    const auto ready = voices.current(3)->queue.pop_ready();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->size, 10u);
    voices.resolve(9, 1, 0, clip(10));  // no utterance of that speaker
}

TEST(Voices, ClearRetiresEveryCurrentUtterance) {
    Voices voices;
    // The speakers start in the order 8, 2, 5 but are reported and retired in ascending order,
    // independent of who spoke first.
    for (std::uint32_t speaker : {8u, 2u, 5u})
        voices.chunk(speaker, "u" + std::to_string(speaker), 0, 0, "/a");
    EXPECT_EQ(voices.clear(), (std::vector<std::uint32_t>{2, 5, 8}));
    EXPECT_TRUE(voices.utterances().empty());
    const std::vector<Retired> retired(voices.retired().begin(), voices.retired().end());
    EXPECT_EQ(retired, (std::vector<Retired>{{2, "u2"}, {5, "u5"}, {8, "u8"}}));
    // A second clear finds nothing to end.
    EXPECT_TRUE(voices.clear().empty());
}

TEST(Voices, AddressedToListsOtherSpeakersUtterancesForThePlayer) {
    Voices voices;
    voices.chunk(3, "a", 7, 0, "/a");
    voices.chunk(7, "b", 7, 0, "/a");  // the player speaking to themselves
    voices.chunk(9, "c", 0, 0, "/a");
    voices.chunk(1, "d", 7, 0, "/a");
    using Entry = std::pair<std::uint32_t, std::string>;
    // Speaker 7 is left out for addressing themselves and speaker 9 for addressing nobody, since 0
    // means no addressee. The rest is sorted by speaker, not by arrival.
    EXPECT_EQ(voices.addressed_to(7), (std::vector<Entry>{{1, "d"}, {3, "a"}}));
    EXPECT_TRUE(voices.addressed_to(9).empty());
}

TEST(Voices, SerialsStartAtOneAndNeverRepeat) {
    Voices voices;
    EXPECT_EQ(voices.chunk(1, "a", 0, 0, "/a").fetch->serial, 1u);
    EXPECT_EQ(voices.chunk(2, "a", 0, 0, "/a").fetch->serial, 2u);
    // Speaker 1's new utterance gets 3 and does not take over the 1 of the one it replaces; a
    // reused serial would let an old result pass for a new one. The shared id `a` is no conflict,
    // because ids count per speaker.
    EXPECT_EQ(voices.chunk(1, "b", 0, 0, "/a").fetch->serial, 3u);
    EXPECT_EQ(voices.serial(), 3u);
}

TEST(Voices, EveryBoundHoldsOverALongRandomSession) {
    // The seed is fixed and the C++ standard defines the output of `mt19937`, so a failing step
    // can be repeated. Plain modulo is used below because the results of the standard
    // distributions differ between libraries.
    std::mt19937 random(20261219);
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    Voices voices;
    std::vector<ChunkFetch> fetches;
    std::uint64_t last_serial = 0;
    for (int step = 0; step < 200'000; ++step) {
        // Twelve speakers compete for six slots with only 40 ids, so refusals, replacements and
        // returning ids happen often.
        const std::uint32_t speaker = pick(12);
        const std::string id = "u" + std::to_string(pick(40));
        const std::uint32_t addressed = pick(4);
        switch (pick(8)) {
            case 0:
                voices.text(speaker, id, addressed);
                break;
            case 1:
            case 2:
                // Sequences run up to 139, past the range that is accepted, so refused chunks are
                // part of the mix.
                if (auto fetch = voices.chunk(speaker, id, addressed, pick(140), "/a").fetch)
                    fetches.push_back(*fetch);
                break;
            case 3:
                voices.complete(speaker, id, pick(130));
                break;
            case 4:
                voices.cancel(speaker, id);
                break;
            case 5:
                // `pick` divides by its argument, so it must not be called with an empty list.
                if (!fetches.empty()) {
                    // The entry is copied and stays in the list, so the same fetch can be answered
                    // twice or long after its utterance was replaced.
                    const ChunkFetch f = fetches[pick(static_cast<std::uint32_t>(fetches.size()))];
                    if (pick(5) == 0) {
                        voices.resolve(f.speaker, f.serial, f.sequence, std::unexpected("404"));
                    } else {
                        voices.resolve(f.speaker, f.serial, f.sequence, clip(pick(400'000)));
                    }
                }
                break;
            case 6:
                if (Utterance* u = voices.current(speaker))
                    u->queue.pop_ready();
                // Clearing is rare, about once in 400 steps, because frequent clearing would keep
                // the slots and queues from filling up.
                if (pick(50) == 0)
                    voices.clear();
                break;
            default:
                voices.finish(speaker);
                break;
        }
        // Drops the older half so that the list stays bounded while results remain a mix of old
        // and recent ones.
        if (fetches.size() > 4096)
            fetches.erase(fetches.begin(), fetches.begin() + 2048);
        // Checked after each step, and an ASSERT leaves the test at once, so a failure points to
        // the operation that broke the limit.
        ASSERT_LE(voices.retired().size(), Voices::kMaxRetired);
        ASSERT_LE(voices.texts().size(), Voices::kMaxTexts);
        ASSERT_LE(voices.utterances().size(), Voices::kMaxUtterances);
        ASSERT_GE(voices.serial(), last_serial);
        last_serial = voices.serial();
        for (const auto& [who, utterance] : voices.utterances()) {
            ASSERT_LE(utterance.queue.bytes(), kovali::speech_queue::kMaxBytes);
            ASSERT_LE(utterance.queue.slots().size(), kovali::speech_queue::kMaxClips);
            ASSERT_LE(utterance.serial, voices.serial());
        }
    }
    // The list ends up full, which shows that its limit was really reached and not merely never
    // approached.
    EXPECT_EQ(voices.retired().size(), Voices::kMaxRetired);
}

}  // namespace
