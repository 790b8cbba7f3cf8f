/*
 * Checks how ChunkInterest picks chunks round a point and follows their downloads, and covers the
 * free functions local_metadata_ready and map_point. The tests build an atlas with atlas_of, ask
 * plan for requests, cancels and evictions, and feed outcomes back through resolve, withdraw or
 * reset_connection, on which the next plan depends. Time is a plain argument in seconds, so the
 * back-off is tested without waiting. Many plans use the point (128, 128), the centre of cell (0,
 * 0), which makes the ranks of the other cells easy to read off.
 */
#include "kovali/city/chunk_interest.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atlas_fixture.hpp"

namespace {

using chunk_interest::ChunkInterest;
using chunk_interest::ChunkPlan;
using chunk_interest::ChunkRequest;
using chunk_interest::DownloadResult;
using chunk_interest::MapPoint;
using chunk_interest::Resolution;
using city_test::atlas_of;
using Ids = std::vector<std::string>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

Ids ids_of(const std::vector<ChunkRequest>& requests) {
    Ids ids;
    for (const ChunkRequest& r : requests) {
        ids.push_back(r.id);
    }
    return ids;
}

// Lets ids gathered from the resident map be compared whatever order the map yields them in.
Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Stands for any download error: the tests check the strikes it causes, not its text.
const DownloadResult failed_download = std::unexpected(std::string("Chunk content hash mismatch"));

// Plans at the centre of cell (0, 0) and installs every request of that plan.
void settle(ChunkInterest& interest, const kovali::world_contract::regions::WorldAtlas& atlas) {
    // Planned once only, so chunks beyond the pending limit or the budget stay missing; the budget
    // tests rely on that.
    const ChunkPlan plan = interest.plan(atlas, 128.0f, 128.0f, 0.0);
    for (const ChunkRequest& r : plan.requests) {
        const auto* chunk = atlas.chunk(r.id);
        // A failed ASSERT in a helper returns from the helper alone; the calling test runs on.
        ASSERT_EQ(interest.resolve(r, chunk->placement_count, 0.0), Resolution::Resident);
    }
}

TEST(ChunkInterestPlan, RequestsNearestFirstWithRisingSequence) {
    const auto atlas = atlas_of({{2, 0}, {0, 0}, {-1, 0}, {0, 1}});
    ChunkInterest interest(7, "r1");
    // From (200, 100) cell (0, 0) holds the point; (0, 1) and (-1, 0) lie 156 m and 200 m out.
    const ChunkPlan plan = interest.plan(atlas, 200.0f, 100.0f, 0.0);
    // c_2_0 starts at x 512, which is 312 m out, and so comes last.
    EXPECT_EQ(ids_of(plan.requests), (Ids{"c_0_0", "c_0_1", "c_-1_0", "c_2_0"}));
    for (std::size_t i = 0; i < plan.requests.size(); ++i) {
        EXPECT_EQ(plan.requests[i].sequence, i + 1);
        EXPECT_EQ(plan.requests[i].generation, 7u);
        EXPECT_EQ(plan.requests[i].revision, "r1");
    }
    // A pending chunk still counts as missing: all four are asked for and none is resident.
    EXPECT_EQ(interest.missing_count(), 4u);
}

// Equal rectangle distances (the point inside both) fall back to the cell centre distance.
TEST(ChunkInterestPlan, TiesGoToTheNearerCellCentre) {
    auto atlas = atlas_of({{0, 0}, {1, 0}});
    atlas.chunks[0].bounds_max.x = 600.0f;  // c_0_0 reaches over the point at x 300 as well
    ChunkInterest interest(1, "r1");
    // The centres belong to the cells, x 128 and x 384, so 172 m stands against 84 m. The centre
    // of the widened rectangle, x 300, would put c_0_0 first instead.
    EXPECT_EQ(ids_of(interest.plan(atlas, 300.0f, 128.0f, 0.0).requests), (Ids{"c_1_0", "c_0_0"}));
}

TEST(ChunkInterestPlan, AtMostFourPendingAndCancelOutsideKeepRadius) {
    const auto atlas = atlas_of({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {14, 0}});
    ChunkInterest interest(1, "r1");
    // From x 3700 the 2,304 m disc reaches down to x 1396: c_14_0 and c_5_0 only.
    const ChunkPlan first = interest.plan(atlas, 3700.0f, 128.0f, 0.0);
    // c_5_0 ends at x 1536, inside the disc, while c_4_0 ends at x 1280 and is missed.
    EXPECT_EQ(ids_of(first.requests), (Ids{"c_14_0", "c_5_0"}));
    // Both are pending now, and a pending chunk is not asked for again.
    EXPECT_TRUE(interest.plan(atlas, 3700.0f, 128.0f, 0.0).requests.empty());

    // Walking to x 128 leaves c_14_0 (3,456 m away) outside the keep radius: it is cancelled
    // and its place goes to the nearest of the new ones.
    const ChunkPlan second = interest.plan(atlas, 128.0f, 128.0f, 0.0);
    EXPECT_EQ(ids_of(second.cancels), Ids{"c_14_0"});
    // c_5_0, now 1,152 m away, is still pending, so only three places are free and c_3_0 and c_4_0
    // have to wait.
    EXPECT_EQ(ids_of(second.requests), (Ids{"c_0_0", "c_1_0", "c_2_0"}));
    EXPECT_EQ(interest.pending().size(), 4u);
    const ChunkPlan third = interest.plan(atlas, 128.0f, 128.0f, 0.0);
    EXPECT_TRUE(third.requests.empty());
    EXPECT_TRUE(third.cancels.empty());
}

TEST(ChunkInterestPlan, OtherRevisionGivesEmptyPlan) {
    const auto atlas = atlas_of({{0, 0}}, "r2");
    ChunkInterest interest(1, "r1");
    const ChunkPlan plan = interest.plan(atlas, 128.0f, 128.0f, 0.0);
    EXPECT_TRUE(plan.requests.empty());
    EXPECT_TRUE(interest.desired().empty());
    // A plan refused for its revision spends no sequence number.
    EXPECT_EQ(interest.sequence(), 0u);
}

TEST(ChunkInterestPlan, NonFinitePointClearsEverything) {
    const auto atlas = atlas_of({{0, 0}, {1, 0}, {2, 0}});
    ChunkInterest interest(1, "r1");
    const ChunkPlan first = interest.plan(atlas, 128.0f, 128.0f, 0.0);
    ASSERT_EQ(first.requests.size(), 3u);
    // One chunk is put into each state, resident, failed and pending, so that the NaN plan has to
    // clear all three.
    ASSERT_EQ(interest.resolve(first.requests[0], 1, 0.0), Resolution::Resident);
    ASSERT_EQ(interest.resolve(first.requests[1], failed_download, 0.0), Resolution::Failed);

    const ChunkPlan cleared = interest.plan(atlas, nan, 128.0f, 5.0);
    // The resident chunk is evicted and the pending one cancelled; the failed one is only
    // forgotten and appears in neither list.
    EXPECT_EQ(cleared.evictions, Ids{"c_0_0"});
    EXPECT_EQ(ids_of(cleared.cancels), Ids{"c_2_0"});
    EXPECT_TRUE(cleared.requests.empty());
    EXPECT_TRUE(interest.resident().empty());
    EXPECT_TRUE(interest.pending().empty());
    EXPECT_TRUE(interest.failed().empty());
    EXPECT_TRUE(interest.desired().empty());
}

// A download that failed is retried after 1 s, then after 4 s, and never after the third
// failure while the chunk stays within the keep radius.
TEST(ChunkInterestBackOff, OneThenFourSecondsThenThirdStrike) {
    const auto atlas = atlas_of({{0, 0}});
    ChunkInterest interest(1, "r1");
    const auto request_at = [&](double now) {
        return interest.plan(atlas, 128.0f, 128.0f, now).requests;
    };
    std::vector<ChunkRequest> sent = request_at(0.0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(interest.resolve(sent[0], failed_download, 0.0), Resolution::Failed);
    EXPECT_EQ(interest.failed().at("c_0_0").retry_at, 1.0);
    EXPECT_TRUE(request_at(0.99).empty());

    // The retry is due at exactly retry_at, not just after it.
    sent = request_at(1.0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sequence, 2u);
    // The wait runs from the failure, not from the request sent at 1.0: 1.5 + 4 = 5.5.
    EXPECT_EQ(interest.resolve(sent[0], failed_download, 1.5), Resolution::Failed);
    EXPECT_EQ(interest.failed().at("c_0_0").retry_at, 5.5);
    EXPECT_TRUE(request_at(5.49).empty());

    sent = request_at(5.5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(interest.resolve(sent[0], failed_download, 6.0), Resolution::Failed);
    EXPECT_EQ(interest.failed().at("c_0_0").attempts, 3);
    EXPECT_TRUE(request_at(100.0).empty());
    // A chunk that has been given up on still counts as missing.
    EXPECT_EQ(interest.missing_count(), 1u);

    // Leaving the keep radius forgets the strikes.
    EXPECT_TRUE(interest.plan(atlas, 20000.0f, 128.0f, 101.0).requests.empty());
    EXPECT_TRUE(interest.failed().empty());
    EXPECT_EQ(request_at(102.0).size(), 1u);
}

TEST(ChunkInterestBackOff, ConnectionResetForgetsStrikes) {
    const auto atlas = atlas_of({{0, 0}});
    ChunkInterest interest(1, "r1");
    for (int i = 0; i < 3; ++i) {
        // Rounds 10 s apart outlast both the 1 s and the 4 s wait, so each of the three plans asks
        // again.
        const auto sent = interest.plan(atlas, 128.0f, 128.0f, 10.0 * i).requests;
        ASSERT_EQ(sent.size(), 1u);
        interest.resolve(sent[0], failed_download, 10.0 * i);
    }
    EXPECT_TRUE(interest.plan(atlas, 128.0f, 128.0f, 100.0).requests.empty());
    // Nothing is returned because no download is pending: all three were resolved as failures.
    EXPECT_TRUE(interest.reset_connection().empty());
    EXPECT_EQ(interest.plan(atlas, 128.0f, 128.0f, 100.0).requests.size(), 1u);
}

TEST(ChunkInterestBackOff, WrongPlacementCountIsAFailure) {
    const auto atlas = atlas_of({{0, 0, 12}});
    ChunkInterest interest(1, "r1");
    const auto sent = interest.plan(atlas, 128.0f, 128.0f, 0.0).requests;
    ASSERT_EQ(sent.size(), 1u);
    // The download itself succeeded; 11 placements against the atlas's 12 are enough to make it a
    // strike.
    EXPECT_EQ(interest.resolve(sent[0], 11, 0.0), Resolution::Failed);
    EXPECT_TRUE(interest.resident().empty());
    EXPECT_EQ(interest.failed().at("c_0_0").attempts, 1);
}

// A full command queue withdraws the request without a strike: the next plan asks again at
// once, however often that happens.
TEST(ChunkInterestBackOff, CongestionIsNotAStrike) {
    const auto atlas = atlas_of({{0, 0}});
    ChunkInterest interest(1, "r1");
    for (int i = 0; i < 5; ++i) {
        // The plans are 0.2 s apart, well within the 1 s wait after a first failure, so a strike
        // would leave the next one empty.
        const auto sent = interest.plan(atlas, 128.0f, 128.0f, 0.2 * i).requests;
        ASSERT_EQ(sent.size(), 1u) << i;
        EXPECT_TRUE(interest.withdraw(sent[0]));
        // The second call finds nothing pending any more and reports that.
        EXPECT_FALSE(interest.withdraw(sent[0]));
        EXPECT_TRUE(interest.failed().empty());
    }
    const auto sent = interest.plan(atlas, 128.0f, 128.0f, 1.0).requests;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(interest.resolve(sent[0], 1, 1.0), Resolution::Resident);
}

// Resident A (rank 0, 18,000 placements) and B (rank 2, 1,500); C (rank 1, 2,500) would need
// 20,500 even without B, so B stays and is not asked for again: the plan settles.
TEST(ChunkInterestBudget, EvictsOnlyWhenThatMakesRoom) {
    const auto atlas = atlas_of({{0, 0, 18000}, {1, 0, 2500}, {2, 0, 1500}});
    ChunkInterest interest(1, "r1");
    // The plan takes A, passes over C because 18,000 + 2,500 exceeds the budget of 20,000, and
    // still takes B, which brings the total to 19,500.
    settle(interest, atlas);
    ASSERT_EQ(sorted([&] {
                  Ids ids;
                  for (const auto& [id, count] : interest.resident()) {
                      ids.push_back(id);
                  }
                  return ids;
              }()),
              (Ids{"c_0_0", "c_2_0"}));
    // Repeated because a wrong choice could alternate, evicting B in one plan and fetching it
    // again in the next.
    for (int i = 0; i < 3; ++i) {
        const ChunkPlan plan = interest.plan(atlas, 128.0f, 128.0f, 1.0 + i);
        EXPECT_TRUE(plan.evictions.empty()) << i;
        EXPECT_TRUE(plan.requests.empty()) << i;
        EXPECT_TRUE(interest.budget_limited());
    }
    EXPECT_EQ(interest.resident_placements(), 19500u);
    EXPECT_EQ(interest.missing_count(), 1u);
}

// With C at 2,000 evicting c_9_0 and B makes exactly 20,000: both go and C is requested in the
// same plan. Both are still wanted, do not fit any more and are not asked for again.
TEST(ChunkInterestBudget, EvictsTheLeastWantedForANearerChunk) {
    auto atlas = atlas_of({{0, 0, 18000}, {2, 0, 1500}, {9, 0, 10}});
    ChunkInterest interest(1, "r1");
    settle(interest, atlas);
    ASSERT_EQ(interest.resident_placements(), 19510u);
    // Appended last in the atlas, so its rank has to come from its distance and not from its place
    // in the list.
    atlas.chunks.push_back(atlas_of({{1, 0, 2000}}).chunks[0]);

    const ChunkPlan plan = interest.plan(atlas, 128.0f, 128.0f, 1.0);
    // The least wanted goes first. Without c_9_0 the total would still be 19,500 + 2,000 = 21,500;
    // only without c_2_0 as well does it come to 20,000, which the budget just allows.
    EXPECT_EQ(plan.evictions, (Ids{"c_9_0", "c_2_0"}));
    EXPECT_EQ(ids_of(plan.requests), Ids{"c_1_0"});
    EXPECT_TRUE(interest.budget_limited());
    interest.resolve(plan.requests[0], 2000, 1.0);
    const ChunkPlan next = interest.plan(atlas, 128.0f, 128.0f, 2.0);
    EXPECT_TRUE(next.requests.empty());
    EXPECT_TRUE(next.evictions.empty());
}

TEST(ChunkInterestBudget, NothingLessWantedMeansBudgetLimited) {
    const auto atlas = atlas_of({{0, 0, 19000}, {1, 0, 1500}, {2, 0, 900}});
    ChunkInterest interest(1, "r1");
    // Pending requests count against the budget too: 19,000 + 1,500 is over 20,000, while 19,000 +
    // 900 = 19,900 fits.
    const ChunkPlan plan = interest.plan(atlas, 128.0f, 128.0f, 0.0);
    // c_1_0 does not fit beside the pending c_0_0 and nothing is resident to make room; the
    // walk goes on to c_2_0.
    EXPECT_EQ(ids_of(plan.requests), (Ids{"c_0_0", "c_2_0"}));
    EXPECT_TRUE(plan.evictions.empty());
    EXPECT_TRUE(interest.budget_limited());
}

TEST(ChunkInterestResolve, AcceptsOnlyTheExactPendingRequest) {
    const auto atlas = atlas_of({{0, 0}});
    ChunkInterest interest(3, "r1");
    const auto sent = interest.plan(atlas, 128.0f, 128.0f, 0.0).requests;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(interest.accepts(sent[0]));
    // Each change spoils a single field, so a comparison that skipped one of the four would let a
    // request through. The lambdas capture nothing and therefore convert to plain function
    // pointers.
    const std::vector<void (*)(ChunkRequest&)> changes = {
        [](ChunkRequest& r) { r.sequence += 1; }, [](ChunkRequest& r) { r.generation += 1; },
        [](ChunkRequest& r) { r.revision = "r0"; }, [](ChunkRequest& r) { r.id = "c_1_0"; }};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        ChunkRequest other = sent[0];
        changes[i](other);
        EXPECT_FALSE(interest.accepts(other)) << i;
        EXPECT_EQ(interest.resolve(other, 1, 0.0), Resolution::Stale) << i;
    }
    // The stale answers left the real request in place, so it can still be resolved, though only
    // once.
    EXPECT_EQ(interest.pending().size(), 1u);
    EXPECT_EQ(interest.resolve(sent[0], 1, 0.0), Resolution::Resident);
    EXPECT_EQ(interest.resolve(sent[0], 1, 0.0), Resolution::Stale);
}

TEST(ChunkInterestResolve, ResetConnectionEndsPendingKeepsResidents) {
    const auto atlas = atlas_of({{0, 0}, {1, 0}});
    ChunkInterest interest(1, "r1");
    const auto sent = interest.plan(atlas, 128.0f, 128.0f, 0.0).requests;
    ASSERT_EQ(sent.size(), 2u);
    interest.resolve(sent[0], 1, 0.0);
    // Only the download that was cut off is returned; the resident chunk is kept and not listed.
    EXPECT_EQ(ids_of(interest.reset_connection()), Ids{"c_1_0"});
    EXPECT_EQ(interest.resident().size(), 1u);
    EXPECT_EQ(interest.missing_count(), 1u);
    // The count goes on after a reset, so a new request cannot share its number with one sent
    // before.
    EXPECT_EQ(interest.sequence(), 2u);
}

TEST(LocalMetadataReady, NeedsOwnCellAndResidentNeighbours) {
    const auto atlas = atlas_of({{0, 0}, {1, 0}, {3, 0}});
    ChunkInterest interest(1, "r1");
    // With nothing resident yet, even a point in a listed cell is not ready.
    EXPECT_FALSE(chunk_interest::local_metadata_ready(atlas, interest, 128.0f, 128.0f));
    settle(interest, atlas);
    EXPECT_TRUE(chunk_interest::local_metadata_ready(atlas, interest, 128.0f, 128.0f));
    // Cell (2, 0) is not a chunk, although its neighbours are resident.
    EXPECT_FALSE(chunk_interest::local_metadata_ready(atlas, interest, 600.0f, 128.0f));
    // Neither NaN nor 1e30 can be converted to an integer cell index, which C++ leaves undefined,
    // so both must be answered with false.
    EXPECT_FALSE(chunk_interest::local_metadata_ready(atlas, interest, nan, 128.0f));
    EXPECT_FALSE(chunk_interest::local_metadata_ready(atlas, interest, 1e30f, 128.0f));
}

struct MapRow {
    const char* name;
    float x, z;
    MapPoint expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of the raw bytes.
void PrintTo(const MapRow& row, std::ostream* os) {
    *os << row.name;
}

class MapPointOf : public testing::TestWithParam<MapRow> {};

TEST_P(MapPointOf, NormalisesAndClamps) {
    const MapRow& row = GetParam();
    // The rectangle measures 400 by 400. The first coordinate grows with x, as x 100 gives (100 +
    // 100) / 400 = 0.5, but the second falls as z grows: z -200 gives 1 and z 200 gives 0.
    EXPECT_EQ(chunk_interest::map_point(row.x, row.z, {-100.0f, -200.0f}, {300.0f, 200.0f}),
              row.expected);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, MapPointOf,
                         testing::Values(MapRow{"min_corner", -100, -200, {0.0f, 1.0f}},
                                         MapRow{"max_corner", 300, 200, {1.0f, 0.0f}},
                                         MapRow{"middle", 100, 0, {0.5f, 0.5f}},
                                         MapRow{"clamped", -1000, 1000, {0.0f, 0.0f}},
                                         MapRow{"clamped_high", 1000, -1000, {1.0f, 1.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Clamping must not turn NaN into an edge of the map, where it would pass for a real position.
TEST(MapPointOf, NanStaysNan) {
    EXPECT_TRUE(std::isnan(chunk_interest::map_point(nan, 0, {0, 0}, {1, 1}).u));
}

}  // namespace
