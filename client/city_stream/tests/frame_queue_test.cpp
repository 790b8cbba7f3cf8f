/*
 * Exercises a queue of ids that hands out work frame by frame. replace loads the queue for a
 * generation or merges into it, ready takes ids out according to an availability map, and queued
 * shows what is left. Each ready call stands for one frame and changes the queue, so later
 * expectations in a test depend on the calls before them.
 */
#include "kovali/city/frame_queue.hpp"

#include <cstdint>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

namespace {

using city_scheduler::Availability;
using city_scheduler::AvailabilityMap;
using city_scheduler::FrameQueue;
using Ids = std::vector<std::uint32_t>;
using Queued = std::deque<std::uint32_t>;

FrameQueue queue_of(std::uint64_t generation, const Ids& ids) {
    FrameQueue q;
    q.replace(generation, ids);
    return q;
}

TEST(FrameQueueReplace, NewGenerationStartsOver) {
    FrameQueue q = queue_of(4, {1, 2});
    q.replace(5, Ids{2, 3});
    EXPECT_EQ(q.queued(), (Queued{2, 3}));
    EXPECT_EQ(q.generation(), 5u);
}

TEST(FrameQueueReplace, KeepsQueuedOrderAndAppendsNewOnce) {
    FrameQueue q = queue_of(4, {1, 2});
    // Within the same generation the queue merges: 1 is missing from the new list and goes, 2
    // keeps its place, and 3 is appended once although listed twice. Taking over the new list's
    // order would give 3, 2 instead.
    q.replace(4, Ids{3, 2, 3});
    EXPECT_EQ(q.queued(), (Queued{2, 3}));
}

TEST(FrameQueueReady, StaleGenerationGetsNothing) {
    FrameQueue q = queue_of(4, {1, 2});
    const AvailabilityMap all{{1, Availability::Ready}, {2, Availability::Ready}};
    EXPECT_TRUE(q.ready(3, all).empty());
    // A refused call must also consume nothing, so both ids are still queued for a caller with
    // generation 4.
    EXPECT_EQ(q.queued(), (Queued{1, 2}));
}

// At most two per frame, in first-come order; the rest wait for the next frames.
TEST(FrameQueueReady, AtMostTwoPerFrameFirstComeFirst) {
    FrameQueue q = queue_of(1, {4, 9, 2, 7, 5});
    AvailabilityMap map;
    for (const std::uint32_t id : q.queued()) {
        map[id] = Availability::Ready;
    }
    EXPECT_EQ(q.ready(1, map), (Ids{4, 9}));
    EXPECT_EQ(q.ready(1, map), (Ids{2, 7}));
    EXPECT_EQ(q.ready(1, map), (Ids{5}));
    EXPECT_TRUE(q.ready(1, map).empty());
}

TEST(FrameQueueReady, WaitingRotateToTheBack) {
    FrameQueue q = queue_of(1, {7, 8, 9, 10});
    const AvailabilityMap map{{7, Availability::Waiting},
                              {8, Availability::Waiting},
                              {9, Availability::Ready},
                              {10, Availability::Ready}};
    // 7 and 8 are waiting and move behind 10, then 9 and 10 are taken, which leaves 7 and 8 in
    // their old order.
    EXPECT_EQ(q.ready(1, map), (Ids{9, 10}));
    EXPECT_EQ(q.queued(), (Queued{7, 8}));
}

TEST(FrameQueueReady, UnavailableAndUnknownIdsDrop) {
    FrameQueue q = queue_of(1, {5, 6, 7, 8});
    const AvailabilityMap map{
        {5, Availability::Ready}, {6, Availability::Unavailable}, {7, Availability::Ready}};
    // 6 is dropped on the way to the second ready id. The call stops at 7, so 8 is not looked at
    // until the next call, which drops it because the map has no entry for it.
    EXPECT_EQ(q.ready(1, map), (Ids{5, 7}));
    EXPECT_EQ(q.queued(), (Queued{8}));
    EXPECT_TRUE(q.ready(1, map).empty());
    EXPECT_TRUE(q.queued().empty());
}

TEST(FrameQueueReady, ExaminesAtMost128PerFrame) {
    Ids ids;
    AvailabilityMap map;
    for (std::uint32_t id = 0; id < 300; ++id) {
        ids.push_back(id);
        map[id] = Availability::Waiting;
    }
    FrameQueue q = queue_of(1, ids);
    EXPECT_TRUE(q.ready(1, map).empty());
    ASSERT_EQ(q.queued().size(), 300u);
    // The call examined ids 0 to 127 and moved each to the back, so 128 now leads, 127 is last and
    // the size stays 300. The next call starts at 128 and reaches 140 as its 13th id.
    EXPECT_EQ(q.queued().front(), 128u);
    EXPECT_EQ(q.queued().back(), 127u);
    // An id that turns ready beyond the first 128 is found on the next frame.
    map[140] = Availability::Ready;
    EXPECT_EQ(q.ready(1, map), Ids{140});
}

}  // namespace
