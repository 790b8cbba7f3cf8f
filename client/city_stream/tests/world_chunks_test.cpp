/*
 * Drives WorldChunks, the keeper that takes chunk results, checks them and hands good chunks to
 * the city, while it tracks pending, failed and resident chunks, counters and a status text. The
 * order is fixed: the atlas goes into the city, the keeper is installed with the city's
 * generation, a plan issues requests, and apply answers one of them. A result counts only while
 * its request is pending; otherwise it is stale. The Installed fixture performs the steps up to
 * the plan.
 */
#include "kovali/city/world_chunks.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace {

using chunk_interest::ChunkRequest;
using kovali::world_contract::regions::WorldChunk;
using world_chunks::ChunkResult;
using world_chunks::WorldChunks;

// The 3 x 3 world installed in a city stream and a keeper, with one plan made at (128, 128).
struct Installed {
    Installed() {
        city.install_atlas(fixtures::catalog(), fixtures::presentation(), atlas);
        // The city's generation is read after install_atlas, so the keeper and the requests it
        // plans belong to the atlas just installed.
        chunks.install(city.generation, atlas, catalog);
        planned = chunks.interest.plan(*atlas, 128.0f, 128.0f, 0.0).requests;
    }

    // Returns a reference into planned. An id that the first plan did not request throws, so a
    // mistyped id fails the test instead of applying an empty request.
    const ChunkRequest& request(const std::string& id) const {
        for (const ChunkRequest& r : planned)
            if (r.id == id)
                return r;
        throw std::logic_error("not requested: " + id);
    }
    ChunkResult chunk(const std::string& id) const {
        return std::make_shared<const WorldChunk>(world.chunks.at(id));
    }
    // Applies the chunk's own document; returns what went to standard error.
    std::string apply(const std::string& id, double now = 1.0) {
        return apply(request(id), chunk(id), now);
    }
    // GoogleTest allows one stderr capture at a time, so callers must not be capturing already.
    // The capture surrounds apply alone, which keeps other output out of the returned text.
    std::string apply(const ChunkRequest& r, const ChunkResult& result, double now = 1.0) {
        testing::internal::CaptureStderr();
        chunks.apply(r, result, city, now);
        return testing::internal::GetCapturedStderr();
    }
    // Plans and applies until every chunk of the world is resident.
    void make_all_resident() {
        for (const ChunkRequest& r : planned)
            apply(r, chunk(r.id));
        // The first plan requests only some of the nine chunks, so further plans ask for the rest.
        // The limit of ten rounds turns a chunk that never becomes resident into a failed
        // assertion instead of an endless loop.
        for (int round = 0; round < 10 && chunks.interest.resident().size() < 9; ++round) {
            for (const ChunkRequest& r : chunks.interest.plan(*atlas, 128.0f, 128.0f, 2.0).requests)
                apply(r, chunk(r.id));
        }
        ASSERT_EQ(chunks.interest.resident().size(), 9u);
    }

    // Declared before atlas, whose initializer copies from it. Members are initialised in
    // declaration order, before the constructor body runs.
    fixtures::GeneratedAtlas world = fixtures::atlas_3x3();
    world_chunks::Atlas atlas =
        std::make_shared<const kovali::world_contract::regions::WorldAtlas>(world.atlas);
    world_chunks::Catalog catalog =
        std::make_shared<const kovali::world_contract::AssetCatalog>(fixtures::catalog());
    city_stream::CityStream city;
    WorldChunks chunks;
    std::vector<ChunkRequest> planned;
};

struct OutcomeRow {
    const char* name;
    // Prepares the keeper and gives the result to apply for c_0_0.
    std::function<ChunkResult(Installed&)> arrange;
    std::optional<std::string> error;  // none: the chunk becomes resident
};

class WorldChunksOutcome : public testing::TestWithParam<OutcomeRow> {};

TEST_P(WorldChunksOutcome, ResolvesCountsAndReports) {
    const OutcomeRow& row = GetParam();
    Installed w;
    // arrange runs after the plan, so the request is already pending when a row breaks the
    // keeper's or the city's state.
    const ChunkResult result = row.arrange(w);
    const std::string err = w.apply(w.request("c_0_0"), result);
    const WorldChunks& c = w.chunks;
    EXPECT_EQ(c.stale, 0u);
    // The request leaves the pending set whether the chunk was accepted or refused.
    EXPECT_FALSE(c.interest.pending().contains("c_0_0"));
    if (!row.error) {
        EXPECT_EQ(c.added, 1u);
        EXPECT_EQ(c.failures, 0u);
        EXPECT_TRUE(c.interest.resident().contains("c_0_0"));
        EXPECT_TRUE(w.city.chunk_placements.contains("c_0_0"));
        EXPECT_EQ(c.status, "Nearby metadata: 1 loaded / 3 pending");
        EXPECT_EQ(err, "");
        EXPECT_EQ(c.peak_chunks, 1u);
        EXPECT_EQ(c.peak_placements, 3u);
        // The first plan made four requests. Peaks are taken after this one is resolved, so the
        // highest pending count is 3, the same number the status shows.
        EXPECT_EQ(c.peak_pending, 3u);
        return;
    }
    EXPECT_EQ(c.added, 0u);
    EXPECT_EQ(c.failures, 1u);
    EXPECT_FALSE(c.interest.resident().contains("c_0_0"));
    ASSERT_TRUE(c.interest.failed().contains("c_0_0"));
    EXPECT_EQ(c.interest.failed().at("c_0_0").attempts, 1);
    // The result was applied at time 1.0, so a first failure holds the chunk back for one second.
    EXPECT_DOUBLE_EQ(c.interest.failed().at("c_0_0").retry_at, 2.0);
    EXPECT_EQ(c.status, "Nearby metadata unavailable: c_0_0 (ground remains available)");
    EXPECT_EQ(err, "WORLD_CHUNK_ERROR id=c_0_0 error=Some(\"" + *row.error + "\")\n");
}

// Each refusal row trips a different check. another_chunk is a good document under the wrong id,
// while invalid_chunk has the right id and a changed revision, so it passes the identity check and
// fails the validation after it.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorldChunksOutcome,
    testing::Values(OutcomeRow{"download_error",
                               [](Installed&) -> ChunkResult {
                                   return std::unexpected(
                                       std::string("Chunk content hash mismatch"));
                               },
                               "Chunk content hash mismatch"},
                    OutcomeRow{"no_atlas",
                               [](Installed& w) {
                                   w.chunks.atlas.reset();
                                   return w.chunk("c_0_0");
                               },
                               "Atlas unavailable"},
                    OutcomeRow{"no_catalog",
                               [](Installed& w) {
                                   w.chunks.catalog.reset();
                                   return w.chunk("c_0_0");
                               },
                               "Catalog unavailable"},
                    OutcomeRow{"another_chunk", [](Installed& w) { return w.chunk("c_1_0"); },
                               "Chunk identity mismatch"},
                    OutcomeRow{"invalid_chunk",
                               [](Installed& w) -> ChunkResult {
                                   WorldChunk chunk = w.world.chunks.at("c_0_0");
                                   chunk.revision = "rev-6";
                                   return std::make_shared<const WorldChunk>(chunk);
                               },
                               "Chunk schema/world/revision/key/count mismatch"},
                    OutcomeRow{"city_refuses",
                               [](Installed& w) {
                                   // The chunk enters the city directly, without the keeper
                                   // knowing. The keeper's own checks therefore pass, and the
                                   // refusal comes from the city.
                                   EXPECT_TRUE(w.city.add_chunk(w.world.chunks.at("c_0_0")));
                                   return w.chunk("c_0_0");
                               },
                               "Chunk is already installed"},
                    OutcomeRow{"resident", [](Installed& w) { return w.chunk("c_0_0"); },
                               std::nullopt}),
    [](const testing::TestParamInfo<OutcomeRow>& info) { return std::string(info.param.name); });

TEST(WorldChunks, ErrorTextsAreWrittenInTheirDebugForm) {
    Installed w;
    const std::string err =
        w.apply(w.request("c_0_0"), std::unexpected(std::string("bad \"quote\"\n")));
    // The quotes and the newline inside the message are escaped, so the report stays on one line.
    // Only the last newline is a real one.
    EXPECT_EQ(err, "WORLD_CHUNK_ERROR id=c_0_0 error=Some(\"bad \\\"quote\\\"\\n\")\n");
}

TEST(WorldChunks, AStaleResultOnlyCountsAsStale) {
    Installed w;
    ChunkRequest reissued = w.request("c_0_0");
    // The id is still pending, but under another sequence number, so the id alone must not be
    // enough to match a result to its request.
    reissued.sequence += 100;
    // Puts a marker text in the status and keeps a copy, so any rewrite by a stale result shows.
    const std::string before = w.chunks.status = "unchanged";
    EXPECT_EQ(w.apply(reissued, w.chunk("c_0_0")), "");
    // A result of a request of an earlier installation.
    WorldChunks other;
    // This keeper has a different generation and has made no plan of its own, so nothing is
    // pending in it.
    other.install(w.city.generation + 1, w.atlas, w.catalog);
    other.status = before;
    testing::internal::CaptureStderr();
    other.apply(w.request("c_1_0"), w.chunk("c_1_0"), w.city, 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const WorldChunks* c : {&w.chunks, &other}) {
        EXPECT_EQ(c->stale, 1u);
        EXPECT_EQ(c->added + c->failures + c->peak_chunks + c->peak_pending, 0u);
        EXPECT_EQ(c->status, before);
    }
    // The stale answer must not use up the real request, which can still be answered.
    EXPECT_TRUE(w.chunks.interest.pending().contains("c_0_0"));
}

TEST(WorldChunks, AFailureMessageStandsUntilNoFailureIsLeft) {
    Installed w;
    w.apply(w.request("c_0_0"), std::unexpected(std::string("HTTP status 404 from the server")));
    const std::string failed = w.chunks.status;
    w.apply("c_1_0");
    // Recomputing the status after another chunk's success must not replace the failure text with
    // the loaded and pending counts while a failure record exists.
    w.chunks.update_stats();
    EXPECT_EQ(w.chunks.status, failed);
    EXPECT_EQ(w.chunks.added, 1u);
    // The retry succeeds: the record goes, and with it the message.
    ChunkRequest retry;
    // The failure at 1.0 allows a retry from 2.0, so a plan at 2.5 requests the chunk again. The
    // new request has to be used, because the first one is already resolved and would count as
    // stale.
    for (const ChunkRequest& r : w.chunks.interest.plan(*w.atlas, 128.0f, 128.0f, 2.5).requests)
        if (r.id == "c_0_0")
            retry = r;
    ASSERT_EQ(retry.id, "c_0_0");
    w.apply(retry, w.chunk("c_0_0"), 2.5);
    // rfind with position 0 tests for a prefix. The pending count after it depends on the second
    // plan and is left open.
    EXPECT_EQ(w.chunks.status.rfind("Nearby metadata: 2 loaded / ", 0), 0u) << w.chunks.status;
}

TEST(WorldChunks, EverythingResidentEmptiesTheStatus) {
    Installed w;
    w.make_all_resident();
    EXPECT_EQ(w.chunks.status, "");
    EXPECT_EQ(w.chunks.added, 9u);
    EXPECT_EQ(w.chunks.peak_chunks, 9u);
    EXPECT_EQ(w.chunks.peak_placements, 19u);
    EXPECT_EQ(w.chunks.interest.missing_count(), 0u);
}

TEST(WorldChunks, DisconnectKeepsResidentsAndCounters) {
    Installed w;
    w.apply("c_0_0");
    w.apply(w.request("c_1_0"), std::unexpected(std::string("gone")));
    // These fields get values other than their defaults, so the checks below can tell whether
    // disconnect cleared or kept them.
    w.chunks.cancel_queue.push_back(w.request("c_0_1"));
    w.chunks.last_plan_point = glm::vec3(1.0f);
    w.chunks.next_plan_at = 5.0;
    w.chunks.region = "old-town";
    // Drops what belongs to the connection: pending requests, failure records, queued cancels, the
    // status and the planning point and time. Loaded chunks, counters, region, atlas and catalog
    // stay.
    w.chunks.disconnect();
    const WorldChunks& c = w.chunks;
    EXPECT_TRUE(c.interest.pending().empty());
    EXPECT_TRUE(c.interest.failed().empty());
    EXPECT_TRUE(c.interest.resident().contains("c_0_0"));
    EXPECT_TRUE(c.cancel_queue.empty());
    EXPECT_EQ(c.status, "");
    EXPECT_FALSE(c.last_plan_point);
    EXPECT_EQ(c.next_plan_at, 0.0);
    EXPECT_EQ(c.added, 1u);
    EXPECT_EQ(c.failures, 1u);
    EXPECT_EQ(c.region, "old-town");
    EXPECT_TRUE(c.atlas && c.catalog);
    // A result that arrives after the disconnect is stale.
    w.apply("c_0_1");
    EXPECT_EQ(c.stale, 1u);
}

TEST(WorldChunks, LocalSceneReadiness) {
    city_stream::CityStream empty;
    // With no atlas installed there are no chunks to wait for, so the scene counts as ready at
    // once.
    EXPECT_TRUE(WorldChunks{}.local_scene_ready(empty, glm::vec3(0.0f)));

    Installed w;
    const glm::vec3 here(128.0f, 0.0f, 128.0f);
    // The city's numbers look finished, which leaves the missing chunks as the reason for the
    // refusal.
    w.city.stats.planned = 3;
    w.city.stats.ready = 3;
    EXPECT_FALSE(w.chunks.local_scene_ready(w.city, here)) << "nothing resident";
    w.make_all_resident();
    // Set again once the chunks are in, so the check does not depend on what adding them does to
    // the stats.
    w.city.stats.planned = 3;
    w.city.stats.ready = 3;
    EXPECT_TRUE(w.chunks.local_scene_ready(w.city, here));
    EXPECT_FALSE(w.chunks.local_scene_ready(w.city, glm::vec3(-300.0f, 0.0f, 128.0f)))
        << "a point whose own cell is no chunk";
    struct Row {
        const char* name;
        std::function<void(city_stream::CityStreamStats&)> change;
    };
    // Each row departs from the settled state in one respect, and the stats are restored
    // afterwards, so a refusal has one cause. nothing_planned sets both counts to 0, which shows
    // that equal counts alone are not enough.
    for (const Row& row : {Row{"nothing_planned", [](auto& s) { s.planned = s.ready = 0; }},
                           Row{"not_all_ready", [](auto& s) { s.ready = 2; }},
                           Row{"a_load_in_flight", [](auto& s) { s.loads = 1; }},
                           Row{"a_proxy_pending", [](auto& s) { s.pending_proxies = 1; }},
                           Row{"a_scene_failed", [](auto& s) { s.failed = 1; }}}) {
        const city_stream::CityStreamStats settled = w.city.stats;
        row.change(w.city.stats);
        EXPECT_FALSE(w.chunks.local_scene_ready(w.city, here)) << row.name;
        w.city.stats = settled;
    }
}

}  // namespace
