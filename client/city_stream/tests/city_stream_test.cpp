/*
 * Checks how a CityStream changes state when a whole city or an atlas is installed and when chunks
 * are added or removed. Tests write entity numbers straight into the stream's public maps, so
 * nothing has to be spawned. Entities leave by two routes: removing a chunk puts them in retiring,
 * while an install that replaces the city moves them, retiring ones included, to despawn_queue.
 * Such an install also raises the generation. Several tests set next_plan_at to a non-zero value
 * first, so that a reset to 0, which asks for a new plan, can be seen.
 */
#include "kovali/city/city_stream.hpp"

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atlas_fixture.hpp"
#include "city_fixture.hpp"

namespace {

using city_stream::CityStream;
using city_stream::Entity;
using city_stream::Retiring;
using city_test::place;
using kovali::world_contract::regions::WorldAtlas;
using kovali::world_contract::regions::WorldChunk;
using Ids = std::vector<std::uint32_t>;

// Each call builds a separate object with equal content. Tests that install it twice thus show
// that the stream compares what an atlas holds, not which pointer it got.
std::shared_ptr<const WorldAtlas> shared_atlas(std::string revision = "r1") {
    return std::make_shared<const WorldAtlas>(
        city_test::atlas_of({{0, 0, 2}, {1, 0, 1}}, std::move(revision)));
}

// The world id and revision match those of shared_atlas() with its default revision; only the
// chunk id and placements vary between tests.
WorldChunk chunk_of(const std::string& id,
                    std::vector<kovali::world_contract::Placement> placements) {
    WorldChunk chunk;
    chunk.schema_version = 1;
    chunk.world_id = "harbor";
    chunk.revision = "r1";
    chunk.id = id;
    chunk.placements = std::move(placements);
    return chunk;
}

// A stream with a regional world of one chunk whose placement 1 has a detail scene (entity
// 11), a proxy (12) and a street light (13), and whose placement 2 has only a proxy (22).
CityStream regional_with_entities() {
    CityStream stream;
    stream.install_atlas(city_test::catalog(), city_test::presentation(), shared_atlas());
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns a stream.
    EXPECT_TRUE(stream
                    .add_chunk(chunk_of(
                        "c_0_0", {place(1, "tower", {10, 0, 10}), place(2, "lamp", {20, 0, 10})}))
                    .has_value());
    stream.details[1] = 11;
    stream.proxies[1] = 12;
    stream.lights[1] = 13;
    stream.proxies[2] = 22;
    // Only placement 1 is ready, as placement 2 has a proxy but no detail scene.
    stream.ready.insert(1);
    return stream;
}

TEST(CityStreamInstall, WholeCityWithoutPresentationIsBuildings) {
    CityStream stream;
    stream.install(city_test::catalog(),
                   city_test::manifest({place(1, "tower", {0, 0, 0}), place(2, "lamp", {5, 0, 0}),
                                        place(3, "avenue", {9, 0, 0})}),
                   std::nullopt);
    ASSERT_TRUE(stream.index);
    EXPECT_EQ(stream.index->objects().size(), 3u);
    for (const auto& o : stream.index->objects()) {
        EXPECT_EQ(o.kind, city_scheduler::ObjectKind::Building) << o.id;
    }
    const auto& lamp = stream.visuals.at("lamp");
    EXPECT_EQ(lamp.kind, "building");
    EXPECT_EQ(lamp.estimated_nodes, 32u);
    EXPECT_FALSE(lamp.light);
    ASSERT_EQ(lamp.lod_boxes.size(), 1u);
    // The lamp has no collider but still gets a box to draw: centre y 2.5 with half height 2.5
    // spans 0 to 5, so it stands on the ground.
    EXPECT_EQ(lamp.lod_boxes[0].center, (kovali::world_contract::Vec3{0, 2.5f, 0}));
    EXPECT_EQ(lamp.lod_boxes[0].half_extents, (kovali::world_contract::Vec3{0.5f, 2.5f, 0.5f}));
    EXPECT_EQ(lamp.lod_boxes[0].color, (kovali::world_contract::Vec3{0.65f, 0.70f, 0.72f}));
    const auto& tower = stream.visuals.at("tower");
    ASSERT_EQ(tower.lod_boxes.size(), 1u);  // its collider
    EXPECT_EQ(tower.lod_boxes[0].center, (kovali::world_contract::Vec3{0, 15, 0}));
    EXPECT_EQ(tower.lod_boxes[0].half_extents, (kovali::world_contract::Vec3{5, 15, 5}));
    EXPECT_EQ(stream.scene_paths.at("tower"), "city/modules/tower.glb#Scene0");
    EXPECT_TRUE(stream.colliders.contains("tower"));
    EXPECT_FALSE(stream.colliders.contains("lamp"));
    EXPECT_EQ(stream.spawn, glm::vec3(1, 2, 3));
    EXPECT_EQ(stream.ground_half_size, 500.0f);
    EXPECT_EQ(stream.generation, 1u);
    EXPECT_FALSE(stream.atlas);
}

TEST(CityStreamInstall, PresentationGivesKindsAndLights) {
    CityStream stream;
    stream.install(city_test::catalog(),
                   city_test::manifest({place(1, "lamp", {5, 0, 0}, 1), place(2, "avenue", {})}),
                   city_test::presentation());
    const auto* lamp = stream.index->object(1);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->kind, city_scheduler::ObjectKind::Prop);
    EXPECT_EQ(lamp->yaw_quarters, 1);
    ASSERT_TRUE(lamp->light);
    // The light is an offset within the asset, not a world position: the lamp stands at x 5, yet
    // the light's x is 0.
    EXPECT_EQ(*lamp->light, glm::vec3(0, 4.5f, 0));
    EXPECT_EQ(stream.index->object(2)->kind, city_scheduler::ObjectKind::Road);
}

// Installing again queues every entity of the old city and starts a new generation.
TEST(CityStreamInstall, ReinstallQueuesOldEntities) {
    CityStream stream = regional_with_entities();
    stream.remove_chunk("c_0_0");  // entities 11, 12, 13 and 22 retire
    // This is the second install, so the generation is now 2. The four retired entities must
    // outlive it in a queue, or nothing would be left to tell the client to despawn them.
    stream.install(city_test::catalog(), city_test::manifest({place(5, "tower", {})}),
                   std::nullopt);
    stream.proxies[5] = 51;
    stream.ground = 99;
    // Gives the last install a queued id to throw away, so that the empty queue checked below
    // proves something.
    stream.frame_queue.replace(stream.generation, Ids{5});
    stream.install(city_test::catalog(), city_test::manifest({}), std::nullopt);

    // Four entities from the removed chunk plus proxy 51 and ground 99 make six; the last two show
    // that proxies are queued before the ground.
    ASSERT_EQ(stream.despawn_queue.size(), 6u);
    EXPECT_EQ(std::deque<Entity>(stream.despawn_queue.end() - 2, stream.despawn_queue.end()),
              (std::deque<Entity>{51, 99}));
    EXPECT_TRUE(stream.retiring.empty());
    EXPECT_TRUE(stream.proxies.empty());
    EXPECT_FALSE(stream.ground);
    EXPECT_EQ(stream.generation, 3u);
    EXPECT_EQ(stream.frame_queue.generation(), 3u);
    EXPECT_TRUE(stream.frame_queue.queued().empty());
    EXPECT_TRUE(stream.index->objects().empty());
    EXPECT_TRUE(stream.chunk_placements.empty());
}

// A repeated install returns false and keeps the index, chunks, entities and generation. It does
// wipe the record of failures and asks for a new plan, so assets that failed get another chance;
// counters that describe living entities, such as proxies, stay.
TEST(CityStreamInstall, SameAtlasTwiceIsRecognisedAndKept) {
    CityStream stream = regional_with_entities();
    const std::uint64_t generation = stream.generation;
    stream.failed_assets.insert("tower");
    stream.last_error = "Scene failed";
    stream.stats.failed = 3;
    stream.stats.proxies = 2;
    stream.next_plan_at = 7.5;

    EXPECT_FALSE(
        stream.install_atlas(city_test::catalog(), city_test::presentation(), shared_atlas()));
    EXPECT_EQ(stream.generation, generation);
    EXPECT_EQ(stream.index->objects().size(), 2u);
    EXPECT_TRUE(stream.chunk_placements.contains("c_0_0"));
    EXPECT_EQ(stream.details.at(1), 11u);
    EXPECT_TRUE(stream.failed_assets.empty());
    EXPECT_TRUE(stream.last_error.empty());
    EXPECT_EQ(stream.stats.failed, 0u);
    EXPECT_EQ(stream.stats.proxies, 2u);
    EXPECT_EQ(stream.next_plan_at, 0.0);
}

// The rows share a baseline of r1, with presentation and grid 4, and each departs from it in one
// column, so each input is shown to force a reinstall by itself.
struct ReinstallRow {
    const char* name;
    std::string revision;
    bool with_presentation;
    float module_grid;
};

void PrintTo(const ReinstallRow& row, std::ostream* os) {
    *os << row.name;
}

class CityStreamAtlasChange : public testing::TestWithParam<ReinstallRow> {};

TEST_P(CityStreamAtlasChange, AnyDifferenceReinstalls) {
    CityStream stream = regional_with_entities();
    auto catalog = city_test::catalog();
    catalog.module_grid_m = GetParam().module_grid;
    auto presentation =
        GetParam().with_presentation ? std::optional(city_test::presentation()) : std::nullopt;
    EXPECT_TRUE(stream.install_atlas(catalog, presentation, shared_atlas(GetParam().revision)));
    EXPECT_EQ(stream.generation, 2u);
    EXPECT_TRUE(stream.index->objects().empty());
    EXPECT_TRUE(stream.chunk_placements.empty());
    // Entities 11, 12, 13 and 22 go straight to the despawn queue, without passing through a chunk
    // removal.
    EXPECT_EQ(stream.despawn_queue.size(), 4u);
    ASSERT_TRUE(stream.atlas);
    EXPECT_EQ(stream.atlas->revision, GetParam().revision);
    EXPECT_EQ(stream.spawn, glm::vec3(128, 0, 128));
    EXPECT_EQ(stream.ground_half_size, 4096.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, CityStreamAtlasChange,
                         testing::Values(ReinstallRow{"revision", "r2", true, 4.0f},
                                         ReinstallRow{"presentation", "r1", false, 4.0f},
                                         ReinstallRow{"catalogue", "r1", true, 8.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The header carries an empty placement list because chunks bring the placements later. Its
// ground_size of 4096 is the half width of bounds that run from -4096 to 4096.
TEST(CityStreamHeader, StandsInForAManifest) {
    const auto header = city_stream::atlas_header(*shared_atlas());
    EXPECT_EQ(header.schema_version, 1u);
    EXPECT_EQ(header.world_id, "harbor");
    EXPECT_EQ(header.asset_catalog, "catalog.v1.json");
    EXPECT_EQ(header.ground_size, 4096.0f);
    EXPECT_EQ(header.spawn, (kovali::world_contract::Vec3{128, 0, 128}));
    EXPECT_TRUE(header.placements.empty());
}

TEST(CityStreamChunks, EmptyChunkIsRecordedOnce) {
    CityStream stream;
    stream.install_atlas(city_test::catalog(), city_test::presentation(), shared_atlas());
    stream.next_plan_at = 3.0;
    ASSERT_TRUE(stream.add_chunk(chunk_of("c_1_0", {})).has_value());
    // An empty chunk is still recorded, with an empty id list. Without that entry the second add
    // could not be told from a first one.
    EXPECT_EQ(stream.chunk_placements.at("c_1_0"), Ids{});
    EXPECT_EQ(stream.next_plan_at, 0.0);
    EXPECT_EQ(stream.add_chunk(chunk_of("c_1_0", {})),
              std::unexpected(std::string("Chunk is already installed")));
}

TEST(CityStreamChunks, BudgetAllowsExactlyTwentyThousand) {
    CityStream stream;
    stream.install_atlas(city_test::catalog(), city_test::presentation(), shared_atlas());
    std::vector<kovali::world_contract::Placement> many;
    for (std::uint32_t id = 0; id < 19'999; ++id) {
        many.push_back(
            place(id, "lamp", {static_cast<float>(id % 100), 0, static_cast<float>(id / 100)}));
    }
    ASSERT_TRUE(stream.add_chunk(chunk_of("c_0_0", std::move(many))).has_value());
    // 19,999 + 2 = 20,001 is one too many, and the chunk is refused as a whole rather than cut to
    // fit. As it leaves no record, the same chunk id can be added again below with one placement,
    // which makes exactly 20,000.
    EXPECT_EQ(
        stream.add_chunk(chunk_of("c_1_0", {place(30000, "lamp", {}), place(30001, "lamp", {})})),
        std::unexpected(std::string("Resident placement budget exceeded")));
    EXPECT_FALSE(stream.chunk_placements.contains("c_1_0"));
    ASSERT_TRUE(stream.add_chunk(chunk_of("c_1_0", {place(30000, "lamp", {})})).has_value());
    EXPECT_EQ(stream.index->objects().size(), 20'000u);
}

struct FailedAddRow {
    const char* name;
    bool installed;
    std::string chunk_id;
    std::vector<kovali::world_contract::Placement> placements;
    std::string error;
};

void PrintTo(const FailedAddRow& row, std::ostream* os) {
    *os << row.name;
}

class CityStreamFailedAdd : public testing::TestWithParam<FailedAddRow> {};

// A refused chunk leaves every part of the resource as it was.
TEST_P(CityStreamFailedAdd, LeavesTheStreamUnchanged) {
    const FailedAddRow& row = GetParam();
    CityStream stream;
    // The row without an install runs on a bare stream whose index is null, hence the checks on
    // index further down.
    if (row.installed) {
        stream = regional_with_entities();
    }
    stream.next_plan_at = 4.0;
    const std::size_t objects = stream.index ? stream.index->objects().size() : 0;
    const auto chunks = stream.chunk_placements;
    EXPECT_EQ(stream.add_chunk(chunk_of(row.chunk_id, row.placements)), std::unexpected(row.error));
    EXPECT_EQ(stream.index ? stream.index->objects().size() : 0, objects);
    EXPECT_EQ(stream.chunk_placements, chunks);
    EXPECT_EQ(stream.next_plan_at, 4.0);
    if (row.installed) {
        // Only the tower at (10, 10) lies within 1 of this point, so the spatial lookup still
        // finds the old objects.
        EXPECT_EQ(stream.index->candidates({10, 0, 10}, 1.0f).size(), 1u);
        // Id 7 comes first in the refused lists and is valid by itself where the second entry is
        // at fault. An add that inserted as it went would leave it behind, so all checks must pass
        // before the first insert.
        EXPECT_EQ(stream.index->object(7), nullptr);
    }
}

// In the resident_id row the clash is with placement 2 of the installed chunk, while
// repeated_in_chunk clashes only with itself. The asset ghost has no visual in the stream.
INSTANTIATE_TEST_SUITE_P(
    Rows, CityStreamFailedAdd,
    testing::Values(
        FailedAddRow{"already_installed", true, "c_0_0", {}, "Chunk is already installed"},
        FailedAddRow{"not_bootstrapped", false, "c_1_0", {}, "World has not bootstrapped"},
        FailedAddRow{"resident_id",
                     true,
                     "c_1_0",
                     {place(7, "tower", {}), place(2, "tower", {})},
                     "Duplicate world placement ID"},
        FailedAddRow{"repeated_in_chunk",
                     true,
                     "c_1_0",
                     {place(7, "tower", {}), place(7, "tower", {})},
                     "Duplicate world placement ID"},
        FailedAddRow{"missing_visual",
                     true,
                     "c_1_0",
                     {place(7, "tower", {}), place(8, "ghost", {})},
                     "Missing asset presentation"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CityStreamChunks, RepeatedIdRefusedEvenInAnEmptyCity) {
    CityStream stream;
    stream.install_atlas(city_test::catalog(), city_test::presentation(), shared_atlas());
    // The index holds no 7 to clash with, so the ids must also be compared with each other.
    // Different assets do not make a shared id acceptable.
    EXPECT_EQ(stream.add_chunk(chunk_of("c_0_0", {place(7, "tower", {}), place(7, "lamp", {})})),
              std::unexpected(std::string("Duplicate world placement ID")));
    EXPECT_TRUE(stream.index->objects().empty());
}

TEST(CityStreamChunks, RemovingAnUnknownChunkChangesNothing) {
    CityStream stream = regional_with_entities();
    stream.next_plan_at = 2.0;
    // Removal reports nothing to the caller, so an unknown id is a quiet no-op that must not
    // trigger a new plan either.
    stream.remove_chunk("c_5_5");
    EXPECT_EQ(stream.next_plan_at, 2.0);
    EXPECT_EQ(stream.index->objects().size(), 2u);
    EXPECT_TRUE(stream.retiring.empty());
}

TEST(CityStreamChunks, RemovalRetiresDetailProxyAndLight) {
    CityStream stream = regional_with_entities();
    ASSERT_TRUE(stream
                    .add_chunk(chunk_of("c_1_0", {place(3, "tower", {300, 0, 10}),
                                                  place(4, "tower", {310, 0, 10})}))
                    .has_value());
    // Running the planner directly fills both the plan and the planner's memory of the previous
    // one, so that the removal has something to trim in each.
    stream.plan = stream.planner.plan(*stream.index, {10, 1, 10});
    ASSERT_EQ(stream.plan.detail_ids, (Ids{1, 2, 3, 4}));
    // Placement 3 now counts as spawned, which leaves 4 as the only surviving detail still to be
    // queued.
    stream.details[3] = 33;
    stream.next_plan_at = 2.0;

    stream.remove_chunk("c_0_0");
    // Placement 1's records come in the order detail, proxy, light; 2 adds its proxy.
    std::vector<Retiring> of_one;
    // Entity 22 is filtered out because the order between placements is not fixed; only the order
    // within placement 1 is checked.
    for (const Retiring& r : stream.retiring) {
        if (r.entity != 22) {
            of_one.push_back(r);
        }
    }
    EXPECT_EQ(of_one, (std::vector<Retiring>{{11, 0, false}, {12, 0, true}, {13, 255, false}}));
    EXPECT_EQ(stream.retiring.size(), 4u);
    EXPECT_TRUE(std::find(stream.retiring.begin(), stream.retiring.end(), Retiring{22, 2, true}) !=
                stream.retiring.end());
    EXPECT_TRUE(stream.ready.empty());
    EXPECT_TRUE(stream.details.contains(3));
    EXPECT_EQ(stream.index->objects().size(), 2u);
    EXPECT_EQ(stream.index->object(1), nullptr);
    // The removed ids are taken out of the existing plan at once, so nothing tries to use them
    // before the next planning run.
    EXPECT_EQ(stream.plan.detail_ids, (Ids{3, 4}));
    EXPECT_EQ(stream.plan.proxy_ids, (Ids{3, 4}));
    EXPECT_TRUE(stream.plan.light_ids.empty());
    // Only planned details still wanted and not yet spawned stay queued.
    EXPECT_EQ(stream.frame_queue.queued(), std::deque<std::uint32_t>{4});
    // The planner's memory loses 1 but keeps 3, so the removal does not make it forget the chunk
    // that stays.
    EXPECT_FALSE(stream.planner.previous().contains(1));
    EXPECT_TRUE(stream.planner.previous().contains(3));
    EXPECT_EQ(stream.next_plan_at, 0.0);
    EXPECT_FALSE(stream.chunk_placements.contains("c_0_0"));
}

}  // namespace
