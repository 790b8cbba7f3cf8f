// The eight voice streams of a session: newer generations replace a stream, older ones are
// dropped, a ninth stream ends the oldest generation, and stopping ends one stream or all.
#include "voice_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kovali::network {
namespace {

using Streams = std::vector<std::uint32_t>;
using Generations = std::map<std::uint32_t, std::uint64_t>;

TEST(VoiceTable, GenerationsOfOneStream) {
    struct Step {
        std::uint64_t generation;
        bool taken;
        Streams cancelled;
        bool fresh;
    };
    VoiceTable table;
    const Step steps[] = {
        {5, true, {}, true},    // a new stream
        {5, true, {}, false},   // another chunk of it
        {4, false, {}, false},  // an older generation is dropped
        {6, true, {3}, true},   // a newer one ends the old downloads first
    };
    for (const Step& s : steps) {
        const auto admission = table.admit(3, s.generation);
        EXPECT_EQ(admission.taken, s.taken) << s.generation;
        EXPECT_EQ(admission.cancelled, s.cancelled) << s.generation;
        EXPECT_EQ(admission.fresh, s.fresh) << s.generation;
    }
    EXPECT_EQ(table.generations(), (Generations{{3, 6}}));
}

TEST(VoiceTable, ANinthStreamEndsTheOldestGeneration) {
    VoiceTable table;
    // Streams 10..17 at generations 20, 19, ..., 13: stream 17 holds the oldest.
    for (std::uint32_t i = 0; i < VoiceTable::kStreams; ++i)
        EXPECT_TRUE(table.admit(10 + i, 20 - i).cancelled.empty());
    EXPECT_EQ(table.generations().size(), 8u);
    auto admission = table.admit(30, 1);
    EXPECT_TRUE(admission.taken);
    EXPECT_EQ(admission.cancelled, (Streams{17}));
    EXPECT_FALSE(table.generations().contains(17));
    EXPECT_EQ(table.generations().size(), 8u);
    // Equal oldest generations: the lowest stream id goes.
    VoiceTable tied;
    for (std::uint32_t i = 0; i < VoiceTable::kStreams; ++i)
        tied.admit(50 - i, 7);
    EXPECT_EQ(tied.admit(99, 8).cancelled, (Streams{43}));
    // A newer generation of a known stream replaces it without ending another.
    EXPECT_EQ(tied.admit(44, 9).cancelled, (Streams{44}));
    EXPECT_EQ(tied.generations().size(), 8u);
}

TEST(VoiceTable, StopEndsOneStreamOrAll) {
    VoiceTable table;
    table.admit(1, 1);
    table.admit(2, 1);
    table.admit(3, 1);
    EXPECT_EQ(table.stop(2), (Streams{2}));
    EXPECT_EQ(table.stop(9), (Streams{}));
    EXPECT_EQ(table.generations(), (Generations{{1, 1}, {3, 1}}));
    EXPECT_EQ(table.stop(std::nullopt), (Streams{1, 3}));
    EXPECT_TRUE(table.generations().empty());
    // A stopped stream starts afresh, even at an older generation.
    EXPECT_TRUE(table.admit(3, 0).fresh);
}

}  // namespace
}  // namespace kovali::network
