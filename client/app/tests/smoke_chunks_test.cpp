// The smoke summary's chunk line and its check, fed from the chunk keeper and the city stream.
#include <gtest/gtest.h>

#include "kovali/app/smoke_system.hpp"

namespace {

using kovali::smoke::Summary;

// Two regions side by side, each 256 wide, but a chunk in the first alone. A position with X above
// 256 is therefore inside the world and yet in no chunk.
std::shared_ptr<const kovali::world_contract::regions::WorldAtlas> one_chunk_atlas() {
    auto atlas = std::make_shared<kovali::world_contract::regions::WorldAtlas>();
    atlas->revision = "r1";
    atlas->regions = {{"a", "A", "", "", {0, 0}, {256, 256}},
                      {"b", "B", "", "", {256, 0}, {512, 256}}};
    kovali::world_contract::regions::ChunkDescriptor d;
    d.key = {0, 0};
    d.id = "c_0_0";
    d.placement_count = 2;
    d.bounds_min = {0, 0};
    d.bounds_max = {256, 256};
    atlas->chunks.push_back(d);
    return atlas;
}

TEST(SmokeChunks, OnlyARegionalWorldHasAChunkLine) {
    Summary city;
    // A keeper on which no atlas was installed stands for the world without regions; the summary
    // then gets no chunk part at all.
    kovali::smoke::add_chunks(city, world_chunks::WorldChunks{}, city_stream::CityStream{},
                              glm::vec3(0.0f));
    EXPECT_FALSE(city.chunks);
    for (const std::string& line : kovali::smoke::summary_lines(city))
        EXPECT_FALSE(line.starts_with("WORLD_CHUNKS_SUMMARY")) << line;
}

TEST(SmokeChunks, TheKeepersCountersAndTheLocalPlayersChunks) {
    city_stream::CityStream city;
    city.generation = 3;
    world_chunks::WorldChunks chunks;
    chunks.install(3, one_chunk_atlas(),
                   std::make_shared<const kovali::world_contract::AssetCatalog>());
    // The keeper has to ask for the chunk before it can be answered: the plan at (10, 10) yields
    // the one request, and resolving that request makes the chunk resident.
    const auto plan = chunks.interest.plan(*chunks.atlas, 10.0f, 10.0f, 0.0);
    ASSERT_EQ(plan.requests.size(), 1u);
    ASSERT_EQ(chunks.interest.resolve(plan.requests[0], 2u, 0.1),
              chunk_interest::Resolution::Resident);
    // Each counter gets a different number, so two fields swapped in the line would show.
    chunks.added = 1;
    chunks.removed = 2;
    chunks.stale = 3;
    chunks.failures = 4;
    chunks.peak_chunks = 5;
    chunks.peak_placements = 6;
    chunks.peak_pending = 7;
    chunks.region_crossings = 8;
    // Reported as a count, so the two names appear as regions_seen=2.
    chunks.regions_seen = {"a", "b"};
    chunks.identity_changes = 0;

    Summary s;
    kovali::smoke::add_chunks(s, chunks, city, glm::vec3(10.0f, 0.0f, 10.0f));
    ASSERT_TRUE(s.chunks);
    EXPECT_TRUE(s.chunks->local_scene_ready);
    const auto lines = kovali::smoke::summary_lines(s);
    ASSERT_GE(lines.size(), 2u);
    // The chunk line comes second, directly after the general summary.
    EXPECT_EQ(lines[1],
              "WORLD_CHUNKS_SUMMARY resident=1 placements=2 pending=0 missing=0 added=1 removed=2 "
              "stale=3 failures=4 peak_chunks=5 peak_placements=6 peak_pending=7 "
              "region_crossings=8 regions_seen=2 identity_changes=0 generation=3");

    Summary elsewhere;
    // X = 300 lies in region "b", where there is no chunk, so the scene is not ready although the
    // other chunk is resident.
    kovali::smoke::add_chunks(elsewhere, chunks, city, glm::vec3(300.0f, 0.0f, 10.0f));
    EXPECT_FALSE(elsewhere.chunks->local_scene_ready) << "its own cell is no chunk";
    Summary absent;
    kovali::smoke::add_chunks(absent, chunks, city, std::nullopt);
    EXPECT_FALSE(absent.chunks->local_scene_ready) << "no local player entity";
}

}  // namespace
