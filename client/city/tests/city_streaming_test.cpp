// The streaming update in a headless app with the real asset server: what it spawns, loads and
// retires frame by frame, within its budgets.
#include "kovali/city/city_streaming.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include <engine/ecs/hierarchy.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/visibility.hpp>
#include <engine/scene/scene_spawner.hpp>

#include "kovali/city/city_spawns.hpp"
#include "support/city_app.hpp"
#include "support/printed.hpp"

namespace {

namespace ecs = engine::ecs;
using city_app::CityApp;
using city_stream::CityStream;
using city_stream::Retiring;
using kovali::world_contract::Placement;
using kovali::world_contract::Vec3;
using kovali::world_contract::presentation::AssetVisual;
using kovali::world_contract::presentation::ColoredBox;
using kovali::world_contract::presentation::LightSpec;

struct Asset {
    const char* id;
    const char* kind;
    Vec3 half;
    std::vector<ColoredBox> boxes = {};
    bool light = false;
};

// Every asset's scene is "city/modules/<id>.glb".
const std::vector<Asset>& assets() {
    // "a1" to "a5" are alike except for their ids, so each needs a load of its own. "full" and
    // "big" lie on either side of the limit of 32 entities for a scene.
    static const std::vector<Asset> list = {
        {"tower", "building", {5, 15, 5}, {{{0, 15, 0}, {5, 15, 5}, {0.4f, 0.5f, 0.6f}}}},
        {"wide", "building", {10, 25, 10}, {{{0, 25, 0}, {10, 25, 10}, {0.5f, 0.5f, 0.5f}}}},
        {"street", "road", {2, 0.1f, 2}},
        {"lamp", "lamp", {0.2f, 2, 0.2f}, {}, true},
        {"full", "building", {2, 2, 2}, {{{0, 2, 0}, {2, 2, 2}, {0.3f, 0.3f, 0.3f}}}},
        {"big", "building", {2, 2, 2}, {{{0, 2, 0}, {2, 2, 2}, {0.3f, 0.3f, 0.3f}}}},
        {"broken", "building", {2, 2, 2}, {{{0, 2, 0}, {2, 2, 2}, {0.3f, 0.3f, 0.3f}}}},
        {"a1", "building", {2, 2, 2}, {{{0, 2, 0}, {2, 2, 2}, {0.3f, 0.3f, 0.3f}}}},
        {"a2", "building", {2, 2, 2}, {{{0, 2, 0}, {2, 2, 2}, {0.3f, 0.3f, 0.3f}}}},
        {"a3", "building", {2, 2, 2}, {{{0, 2, 0}, {2, 2, 2}, {0.3f, 0.3f, 0.3f}}}},
        {"a4", "building", {2, 2, 2}, {{{0, 2, 0}, {2, 2, 2}, {0.3f, 0.3f, 0.3f}}}},
        {"a5", "building", {2, 2, 2}, {{{0, 2, 0}, {2, 2, 2}, {0.3f, 0.3f, 0.3f}}}},
    };
    return list;
}

// Writes the scenes: boxes for most, 32 and 33 entity chains, one with a missing texture.
void write_scenes(CityApp& app) {
    for (const Asset& a : assets()) {
        const std::string id = a.id;
        const auto bytes = id == "full"     ? city_app::chain_model(32)
                           : id == "big"    ? city_app::chain_model(33)
                           : id == "broken" ? city_app::missing_texture_model()
                                            : city_app::box_model();
        app.write("city/modules/" + id + ".glb", bytes);
    }
}

// Installs a city made of the given placements and every test asset. Calling it again on the same
// app replaces the city and starts a new generation.
void install(CityApp& app, std::vector<Placement> placements, float ground = 500.0f) {
    kovali::world_contract::AssetCatalog catalog;
    catalog.schema_version = 1;
    kovali::world_contract::presentation::CityPresentation presentation;
    presentation.schema_version = 1;
    for (const Asset& a : assets()) {
        kovali::world_contract::ModuleAsset asset;
        asset.id = a.id;
        // The path is relative to "city/", the folder into which write_scenes puts the files.
        asset.glb = std::string("modules/") + a.id + ".glb";
        // The catalog holds full sizes, while the presentation below holds half extents.
        asset.size = {2 * a.half.x, 2 * a.half.y, 2 * a.half.z};
        catalog.assets.push_back(asset);
        AssetVisual visual;
        visual.asset_id = a.id;
        visual.kind = a.kind;
        // The centre lies at half the height, so the bounds rest on the ground: a tower with a
        // half height of 15 reaches from 0 to 30 m.
        visual.bounds_center = {0, a.half.y, 0};
        visual.bounds_half_extents = a.half;
        visual.lod_boxes = a.boxes;
        if (a.light)
            visual.light = LightSpec{{0, 3.8f, 0}, {1, 0.9f, 0.7f}, 1200, 15};
        visual.estimated_nodes = 2;
        presentation.assets.push_back(visual);
    }
    kovali::world_contract::CityManifest manifest;
    manifest.schema_version = 1;
    manifest.world_id = "test";
    manifest.ground_size = ground;
    manifest.placements = std::move(placements);
    app.city().install(std::move(catalog), std::move(manifest), std::move(presentation));
}

Placement at(std::uint32_t id, const char* asset, float x, float z = 0) {
    return Placement{id, asset, {x, 0, z}, 0};
}

// Consecutive ids from first on, dx metres apart along x. Callers that join several lists must
// keep the id ranges apart, as placements are looked up by id.
std::vector<Placement> row(std::uint32_t first, std::size_t n, const char* asset, float x0,
                           float dx, float z = 0) {
    std::vector<Placement> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(
            at(first + static_cast<std::uint32_t>(i), asset, x0 + dx * static_cast<float>(i), z));
    return out;
}

// Frames until the loads are done and every planned scene is ready.
void stream_until_ready(CityApp& app, int most = 200) {
    for (int i = 0; i < most; ++i) {
        app.settle();
        const auto& s = app.city().stats;
        // Ready equal to planned is not enough, as it also holds for an empty plan. The other
        // conditions make sure that no load, box or removal is still outstanding when a test
        // starts counting.
        if (s.loads == 0 && s.ready == s.planned && s.pending_proxies == 0 &&
            app.city().retiring.empty() && app.city().despawn_queue.empty())
            return;
    }
    // ADD_FAILURE records the failure without stopping, so the caller's checks still run on the
    // unsettled city.
    ADD_FAILURE() << "the city never settled";
}

// The city stores its entities as 64-bit numbers, which have to be turned back into entities
// before the world can be asked.
bool alive(CityApp& app, std::uint64_t bits) {
    return app.world().contains(city_stream::engine_entity(bits));
}

TEST(CityStreaming, StreamsPavedGroundBoxesScenesAndLamps) {
    CityApp app;
    write_scenes(app);
    std::vector<Placement> placements = {at(1, "wide", 30), at(2, "street", 0, 10),
                                         at(3, "lamp", 5, 5), at(4, "lamp", -5, 5)};
    auto far = row(100, 3, "tower", 600, 40);  // boxes only: beyond the detail radius
    placements.insert(placements.end(), far.begin(), far.end());
    install(app, placements);

    app.frame();
    CityStream& city = app.city();
    // The first frame: the ground, a proxy for every planned object, loads started, lamps lit.
    EXPECT_EQ((app.count<city_stream::WetGround, kovali::CityPiece, engine::mesh::Mesh3d>()), 1u);
    EXPECT_EQ(city.plan.detail_ids.size(), 4u);
    // Four detailed objects and three far towers: each has a box at first, near or far.
    EXPECT_EQ(city.proxies.size(), 7u);
    // Loads go by asset and not by placement, so the two lamps share one.
    EXPECT_EQ(city.stats.loads, 3u);  // wide, street, lamp
    // The loads have only just started, so no scene can be spawned yet.
    EXPECT_EQ(city.stats.details, 0u);
    EXPECT_EQ((app.count<city_stream::StreetLight, kovali::CityPiece>()), 2u);
    EXPECT_EQ(city.stats.lights, 2u);

    // Placement 1's proxy: its box and the roof of the stream seeded by id 1, none casting or
    // receiving shadows.
    const auto* children =
        app.world().get<ecs::Children>(city_stream::engine_entity(city.proxies.at(1)));
    ASSERT_NE(children, nullptr);
    // One box from the asset's list plus two roof pieces.
    ASSERT_EQ(children->size(), 3u);
    std::vector<glm::vec3> scales;
    for (const ecs::Entity box : *children) {
        EXPECT_NE(app.world().get<engine::render::NotShadowCaster>(box), nullptr);
        EXPECT_NE(app.world().get<engine::render::NotShadowReceiver>(box), nullptr);
        scales.push_back(app.world().get<engine::transform::Transform>(box)->scale);
    }
    // Box scales are full extents: the half height of 25 becomes 50.
    EXPECT_NEAR(scales[0].y, 50.0f, 1e-4f);
    // The roof sizes come from a random stream seeded with the placement's id, so they are
    // repeatable. A change in how many numbers are drawn, or in what order, would shift these
    // values.
    EXPECT_NEAR(scales[1].x, 2 * 2.317f, 0.002f);  // the plant unit
    EXPECT_NEAR(scales[2].y, 2 * 5.394f, 0.002f);  // the mast

    stream_until_ready(app);
    EXPECT_EQ(city.stats.ready, 4u);
    EXPECT_EQ(city.stats.planned, 4u);
    EXPECT_EQ(city.stats.details, 4u);
    EXPECT_EQ(city.stats.failed, 0u);
    EXPECT_EQ(city.stats.loads, 0u);
    // Ready scenes took over from their boxes; the far towers keep theirs.
    EXPECT_EQ(city.proxies.size(), 3u);
    EXPECT_EQ(city.stats.building_proxies, 3u);
    EXPECT_EQ(city.stats.buildings, 1u);
    EXPECT_EQ(city.stats.roads, 1u);
    // The lamps count as props, not as buildings or roads.
    EXPECT_EQ(city.stats.props, 2u);
    const ecs::Entity root = city_stream::engine_entity(city.details.at(1));
    const auto* detail = app.world().get<city_stream::Detail>(root);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->id, 1u);
    EXPECT_EQ(app.world().get<city_stream::VisualGeneration>(root)->generation, city.generation);
    EXPECT_NE(app.world().get<engine::scene::SceneInstance>(root), nullptr);
    // A street light: the demo city's lumens and range, no shadows, at the lamp's light position.
    for (auto [light, place] :
         ecs::Query<const engine::render::PointLight&, const engine::transform::Transform&,
                    ecs::With<city_stream::StreetLight>>(app.world())) {
        EXPECT_EQ(light.intensity, 1200.0f);
        EXPECT_EQ(light.range, 15.0f);
        EXPECT_FALSE(light.shadows);
        // The lamps stand at height 0 and the light sits 3.8 m above their origin.
        EXPECT_NEAR(place.translation.y, 3.8f, 1e-5f);
    }
}

// Both lists share one budget of 64 removals a frame. The first frame spends it all on the queue,
// 70 - 64 = 6, and the second takes those 6 and then 58 retiring records, 70 - 58 = 12.
TEST(CityStreaming, DespawnBudgetTakesTheQueueBeforeRetiringRecords) {
    CityApp app;
    CityStream& city = app.city();
    std::vector<std::uint64_t> queued, retiring;
    for (int i = 0; i < 70; ++i)
        city.despawn_queue.push_back(queued.emplace_back(app.dummy()));
    for (int i = 0; i < 70; ++i)
        city.retiring.push_back(Retiring{retiring.emplace_back(app.dummy()), 0, true});
    // A made-up value that would be lost if the update reset the statistics.
    city.stats.plans = 9;
    const auto before = city.stats;

    app.frame();
    EXPECT_EQ(city.despawn_queue.size(), 6u);
    EXPECT_EQ(city.retiring.size(), 70u);
    // Removal goes from the front: entries 0 to 63 are gone and entry 64 is the first one left.
    EXPECT_FALSE(alive(app, queued[63]));
    EXPECT_TRUE(alive(app, queued[64]));
    app.frame();
    EXPECT_TRUE(city.despawn_queue.empty());
    EXPECT_EQ(city.retiring.size(), 12u);  // 6 + 58 this frame
    EXPECT_FALSE(alive(app, retiring[57]));
    EXPECT_TRUE(alive(app, retiring[58]));
    // Nothing installed: the statistics stay as they were.
    EXPECT_EQ(city.stats, before);
    EXPECT_FALSE(city.ground.has_value());
}

// Moves the local player by writing its transform. It keeps a reference to the app, so it must not
// outlive it.
struct Walker {
    CityApp& app;
    ecs::Entity entity;
    void to(float x) {
        app.world().get_mut<engine::transform::Transform>(entity)->translation.x = x;
    }
};

// The id is set both in the world state and on the entity; the match between them is what makes
// this player the local one. It has no received poses, so the focus is read from its transform.
Walker local_player(CityApp& app, float x) {
    app.world().resource_mut<kovali::WorldState>().local_player = 7;
    kovali::Player player;
    player.id = 7;
    return {app, app.world().spawn(player, engine::transform::Transform::from_xyz(x, 0, 0))};
}

TEST(CityStreaming, ReplansEveryFifthOfASecondOrAtOnceAfterAJump) {
    CityApp app;
    write_scenes(app);
    install(app, row(1, 50, "tower", 0, 30));
    Walker walker = local_player(app, 0);
    app.frame(0.01);
    EXPECT_EQ(app.city().stats.plans, 1u);
    // 7 m a frame, 0.01 s apart: a pass only when 0.2 s have gone by.
    float x = 0;
    // 19 frames of 0.01 s make 0.19 s, just short of 0.2. The steps add up to 133 m, yet no single
    // one counts as a jump, because distance is judged from frame to frame.
    for (int i = 1; i <= 19; ++i) {
        walker.to(x += 7);
        app.frame(0.01);
        EXPECT_EQ(app.city().stats.plans, 1u) << i;
        // A jump would have emptied the planner's memory, so its contents show that steps of 7 m
        // leave it alone.
        EXPECT_FALSE(app.city().planner.previous().empty());
    }
    walker.to(x += 7);
    // 0.19 + 0.02 = 0.21 s since the last pass, so the next one is due by time.
    app.frame(0.02);
    EXPECT_EQ(app.city().stats.plans, 2u);
    // 8.5 m in one frame, 0.05 s after the pass: the planner forgets and plans at once.
    app.frame(0.04);
    EXPECT_EQ(app.city().stats.plans, 2u);
    walker.to(x += 8.5f);
    app.frame(0.01);
    EXPECT_EQ(app.city().stats.plans, 3u);
    // 20 steps of 7 m and one of 8.5 m end at x = 148.5.
    EXPECT_EQ(app.city().last_focus, (glm::vec3{x, 0, 0}));
}

TEST(CityStreaming, FocusFallsBackToTheLastFocusThenTheSpawn) {
    CityApp app;
    write_scenes(app);
    install(app, row(1, 3, "tower", 0, 30));
    // With no player entity and no earlier focus, the first pass has to use the spawn.
    app.city().spawn = {1, 2, 3};
    app.frame();
    EXPECT_EQ(app.city().last_focus, (glm::vec3{1, 2, 3}));
    Walker walker = local_player(app, 100);
    // The player appears about 100 m from the old focus, which is a jump, so the city plans at
    // once without waiting for 0.2 s.
    app.frame();
    EXPECT_EQ(app.city().last_focus, (glm::vec3{100, 0, 0}));
    app.world().despawn(walker.entity);
    // The whole second makes a pass due. The focus stays where the player was last seen and does
    // not return to the spawn.
    app.frame(1.0);
    EXPECT_EQ(app.city().last_focus, (glm::vec3{100, 0, 0}));
    EXPECT_EQ(app.city().stats.plans, 3u);
}

TEST(CityStreaming, DroppedDetailsRetireSixtyFourAFrame) {
    CityApp app;
    // The plan is empty, so the details added by hand below are all outside it and have to go.
    install(app, {});
    app.frame();
    std::vector<std::uint64_t> roots;
    for (std::uint32_t id = 1; id <= 100; ++id) {
        app.city().details[id] = roots.emplace_back(app.dummy());
        app.city().ready.insert(id);
    }
    // A full second makes a planning pass due in each of these frames. The first drops 64 of the
    // 100 roots, leaving 36, and the second drops the rest.
    app.frame(1.0);
    EXPECT_EQ(app.city().details.size(), 36u);
    // An id has to leave the ready set together with its root; otherwise it would count as ready
    // with no scene behind it.
    EXPECT_EQ(app.city().ready.size(), 36u);
    app.frame(1.0);
    EXPECT_TRUE(app.city().details.empty());
    for (const std::uint64_t root : roots)
        EXPECT_FALSE(alive(app, root));
}

TEST(CityStreaming, AtMostTwoDetailScenesAFrameAndOneLoadForTenPlacements) {
    CityApp app;
    write_scenes(app);
    install(app, row(1, 10, "tower", -50, 11));
    app.frame();
    EXPECT_EQ(app.assets().scenes.size(), 1u);
    EXPECT_EQ(app.city().stats.loads, 1u);
    std::size_t last = 0;
    // Two scenes a frame need at least five frames for ten placements; the bound of 40 leaves time
    // for loading.
    for (int i = 0; i < 40 && app.city().stats.ready < 10; ++i) {
        // A proxy goes in the first frame after its scene is marked ready.
        const std::unordered_set<std::uint32_t> ready = app.city().ready;
        app.settle();
        for (const std::uint32_t id : ready)
            EXPECT_FALSE(app.city().proxies.contains(id)) << id;
        const std::size_t now = app.city().details.size();
        // These counts are unsigned, so a shrinking number of details would wrap round to a huge
        // difference and fail here too.
        EXPECT_LE(now - last, 2u);
        last = now;
    }
    EXPECT_EQ(last, 10u);
    EXPECT_EQ(app.city().stats.ready, 10u);
    EXPECT_TRUE(app.city().proxies.empty());
}

TEST(CityStreaming, ThreeLoadsInFlightLeaveRoomForOne) {
    CityApp app;
    write_scenes(app);
    // Three loads of an earlier install, not finished.
    for (std::uint64_t i = 0; i < 3; ++i)
        app.assets().stale_loads.push_back(
            city_stream::SceneHandle::weak(engine::asset::AssetId<engine::scene::Scene>{900 + i}));
    app.assets().generation = 1;  // the install below is the first
    install(app,
            {at(1, "a1", 0), at(2, "a2", 10), at(3, "a3", 20), at(4, "a4", 30), at(5, "a5", 40)});
    app.frame();
    EXPECT_EQ(app.assets().scenes.size(), 1u);
    EXPECT_TRUE(app.assets().scenes.contains("a1"));  // nearest first
    // At most four loads run at once, and those of earlier installs count: 3 old ones and 1 new
    // one, while "a2" to "a5" wait.
    EXPECT_EQ(app.city().stats.loads, 4u);
}

TEST(CityStreaming, AnEarlierInstallsLoadsTurnStaleUntilTheyFinish) {
    CityApp app;
    write_scenes(app);
    // Two different assets, so the first install leaves two loads for the second to clear up.
    install(app, {at(1, "tower", 0), at(2, "street", 20)});
    app.frame();
    ASSERT_EQ(app.assets().scenes.size(), 2u);
    // An unfinished load of an install before that one stays stale and counts as in flight.
    app.assets().stale_loads.push_back(
        city_stream::SceneHandle::weak(engine::asset::AssetId<engine::scene::Scene>{900}));
    install(app, {at(1, "lamp", 0)});
    app.settle();
    // The finished loads of the first install were released; the new one started.
    EXPECT_EQ(app.assets().scenes.size(), 1u);
    EXPECT_TRUE(app.assets().scenes.contains("lamp"));
    EXPECT_EQ(app.assets().stale_loads.size(), 1u);
    // The made-up stale handle and the lamp.
    EXPECT_EQ(app.city().stats.loads, 2u);
    EXPECT_EQ(app.assets().generation, app.city().generation);
    // The made-up handle has no load behind it that could finish. Left in place, it would keep the
    // load count above zero and stream_until_ready would fail.
    app.assets().stale_loads.clear();
    stream_until_ready(app);
    EXPECT_EQ(app.city().stats.details, 1u);
    EXPECT_EQ(app.city().stats.failed, 0u);
}

TEST(CityStreaming, RefusedScenesKeepTheirBoxesAndSayWhy) {
    struct Row {
        const char* asset;
        std::string message;
    };
    // A refused scene names the reason when it is too large. "full", with exactly 32 entities, is
    // within the limit and must print nothing.
    for (const Row& row : {Row{"big",
                               "CITY_ASSET_ERROR Detail unavailable: "
                               "city/modules/big.glb#Scene0 (scene exceeds 32 entities)\n"},
                           Row{"broken",
                               "CITY_ASSET_ERROR Detail unavailable: "
                               "city/modules/broken.glb#Scene0\n"},
                           Row{"full", ""}}) {
        SCOPED_TRACE(row.asset);
        CityApp app;
        write_scenes(app);
        install(app, {at(1, row.asset, 0)});
        // Set up before the first frame, so it catches the whole output. As that must equal the
        // message, an error may be printed just once over the 30 rounds.
        output_capture::Printed printed(true);  // standard error
        for (int i = 0; i < 30; ++i)
            app.settle();
        EXPECT_EQ(printed.take(), row.message);
        const CityStream& city = app.city();
        if (row.message.empty()) {
            EXPECT_EQ(city.stats.failed, 0u);
            EXPECT_EQ(city.stats.ready, 1u);
            EXPECT_TRUE(city.proxies.empty());
            continue;
        }
        // The stored error is the printed line without its 17-character prefix "CITY_ASSET_ERROR "
        // and its newline, hence the size less 18.
        EXPECT_EQ(city.last_error, row.message.substr(17, row.message.size() - 18));
        EXPECT_EQ(city.stats.failed, 1u);
        EXPECT_EQ(city.stats.loads, 0u);
        EXPECT_TRUE(city.details.empty());
        EXPECT_TRUE(city.proxies.contains(1));
        // A failed placement must leave the queue, or it would be tried again in later frames.
        EXPECT_TRUE(city.frame_queue.queued().empty());
    }
}

// Placement 1 is ready to spawn while too many building roots still exist. It has to be dropped
// from the queue, not block it, and come back with a later planning pass.
TEST(CityStreaming, AReadyIdWithoutRoomLeavesTheQueueUntilTheNextPass) {
    CityApp app;
    write_scenes(app);
    std::vector<Placement> placements{at(1, "tower", 0)};
    auto far = row(1001, 1000, "tower", 1000, 1);
    placements.insert(placements.end(), far.begin(), far.end());
    install(app, placements);
    // A thousand stale detail roots: 64 retire a frame, the rest fill the building budget.
    for (std::uint32_t id = 1001; id <= 2000; ++id)
        app.city().details[id] = app.dummy();
    bool refused = false;
    for (int i = 0; i < 12 && !refused; ++i) {
        // Steps of 0.001 s keep all 12 rounds well inside the 0.2 s between passes, so nothing
        // queues the id again. At 64 a frame at most 768 roots go, and the 232 left are still
        // above 128.
        app.settle(1, 0.001);
        refused = app.city().frame_queue.queued().empty();
    }
    ASSERT_TRUE(refused);
    // An empty queue alone could also mean that the scene was spawned; this rules that out.
    EXPECT_FALSE(app.city().details.contains(1));
    EXPECT_GE(app.city().details.size(), 128u);
    // Once the stale roots are gone, the next pass queues it again and it spawns.
    for (int i = 0; i < 40 && !app.city().details.contains(1); ++i)
        app.settle(1, 0.05);
    // 40 rounds of 0.05 s make 2 s, enough for several passes and for the last stale roots to go.
    EXPECT_TRUE(app.city().details.contains(1));
}

// Proxies are made from a waiting list, 64 a frame: 100 - 64 = 36 remain after the first frame and
// none after the second.
TEST(CityStreaming, SixtyFourPendingProxiesExaminedAFrame) {
    CityApp app;
    install(app, row(1, 100, "tower", 500, 12));
    app.frame();
    EXPECT_EQ(app.city().proxies.size(), 64u);
    EXPECT_EQ(app.city().stats.pending_proxies, 36u);
    app.frame();
    EXPECT_EQ(app.city().proxies.size(), 100u);
    EXPECT_EQ(app.city().stats.pending_proxies, 0u);
}

TEST(CityStreaming, GroundRepeatsEveryTwentyFourMetresOfEachInstall) {
    struct Row {
        kovali::RenderQuality quality;
        engine::mesh::OpaqueRendererMethod method;
    };
    for (const Row row :
         {Row{kovali::RenderQuality::low, engine::mesh::OpaqueRendererMethod::Forward},
          Row{kovali::RenderQuality::medium, engine::mesh::OpaqueRendererMethod::Forward},
          Row{kovali::RenderQuality::high, engine::mesh::OpaqueRendererMethod::Deferred}}) {
        CityApp app(row.quality);
        install(app, {}, 500);
        app.frame();
        const auto& material_handle = *app.assets().ground_material;
        const auto* material = app.store<engine::mesh::StandardMaterial>().get(material_handle);
        ASSERT_NE(material, nullptr);
        // ground_size runs from the centre to the edge, so 500 means 1000 m across, and 1000 / 24
        // = 41.6667 repeats.
        EXPECT_NEAR(material->uv_transform[0][0], 41.6667f, 1e-3f);
        EXPECT_NEAR(material->uv_transform[1][1], 41.6667f, 1e-3f);
        // Only high quality draws the ground deferred; low and medium use the forward path.
        EXPECT_EQ(material->opaque_render_method, row.method);
        EXPECT_EQ(material->base_color, engine::mesh::srgb(0.93f, 0.95f, 0.94f));
        EXPECT_EQ(material->perceptual_roughness, 0.95f);
        ASSERT_TRUE(material->base_color_texture.has_value());
        const auto* paving =
            app.store<engine::mesh::Image>().get(material->base_color_texture->image);
        ASSERT_NE(paving, nullptr);
        EXPECT_EQ(paving->width, 512u);
        // A full mip chain: 512 halves nine times down to 1, which makes ten levels.
        EXPECT_EQ(paving->mip_levels, 10u);
        ASSERT_TRUE(paving->sampler.has_value());
        EXPECT_EQ(paving->sampler->anisotropy_clamp, 8);
        EXPECT_EQ(paving->sampler->address_w, engine::mesh::AddressMode::ClampToEdge);
        // The coordinates run far past 1, so the texture has to repeat; clamping would smear its
        // edge over the ground.
        EXPECT_EQ(paving->sampler->address_u, engine::mesh::AddressMode::Repeat);
        EXPECT_EQ(paving->sampler->lod_max_clamp, 32.0f);
        EXPECT_FALSE(paving->sampler->compare.has_value());

        // A second city of another size: a new ground, the same material and paving, its
        // repeat following the new size.
        const std::uint64_t first_ground = *app.city().ground;
        // If the second install drew its paving again, this count would grow.
        const std::size_t images = app.store<engine::mesh::Image>().size();
        install(app, {}, 250);
        app.frame();
        ASSERT_TRUE(app.city().ground.has_value());
        EXPECT_NE(*app.city().ground, first_ground);
        EXPECT_FALSE(alive(app, first_ground));
        EXPECT_EQ(app.assets().ground_material->id(), material_handle.id());
        EXPECT_EQ(app.store<engine::mesh::Image>().size(), images);
        // Looked up again, because the store may have changed during the frame and the earlier
        // pointer need not hold. The repeat is now 500 / 24 = 20.8333.
        material = app.store<engine::mesh::StandardMaterial>().get(material_handle);
        EXPECT_NEAR(material->uv_transform[0][0], 20.8333f, 1e-3f);
        EXPECT_EQ((app.count<city_stream::WetGround>()), 1u);
    }
}

// Lights are capped at 28, and one that is waiting to be removed still takes up a place. Otherwise
// more than 28 could shine at once while removals are held up.
TEST(CityStreaming, TwentyEightLightsRetiringOnesIncluded) {
    CityApp app;
    write_scenes(app);
    install(app, row(1, 40, "lamp", -40, 2));
    app.frame();
    CityStream& city = app.city();
    ASSERT_EQ(city.lights.size(), 28u);
    // Two lights gone by a chunk removal: three records wait behind a full despawn budget.
    for (int i = 0; i < 2; ++i) {
        const auto it = city.lights.begin();
        // The light moves from the map to the retiring list, so its entity lives on until the
        // removal budget reaches it.
        city.retiring.push_back(Retiring{it->second, city_stream::no_kind, false});
        city.lights.erase(it);
    }
    std::vector<Retiring> ahead;
    for (int i = 0; i < 64; ++i)
        ahead.push_back(Retiring{app.dummy(), 0, true});
    // These 64 go to the front and use up the whole next frame, so the three records behind them
    // have to wait.
    city.retiring.insert(city.retiring.begin(), ahead.begin(), ahead.end());
    city.retiring.push_back(Retiring{app.dummy(), city_stream::no_kind, false});
    app.frame();
    EXPECT_EQ(city.retiring.size(), 3u);
    // 26 lights in the map and 2 still retiring make 28, so there is no room for a new one yet.
    EXPECT_EQ(city.lights.size(), 26u);
    app.frame();
    EXPECT_TRUE(city.retiring.empty());
    // Both places are free once the records are gone, and they are filled again within the same
    // frame.
    EXPECT_EQ(city.lights.size(), 28u);
    EXPECT_EQ((app.count<city_stream::StreetLight>()), 28u);

    // A blocked despawn queue: lights that left the plan still go, none come.
    for (int i = 0; i < 70; ++i)
        city.despawn_queue.push_back(app.dummy());
    Walker walker = local_player(app, 0);
    walker.to(1500);
    // The 70 queued entities use up the removal budget, yet lights outside the plan are removed
    // directly and do not wait for it.
    app.frame();
    EXPECT_TRUE(city.plan.light_ids.empty());
    EXPECT_TRUE(city.lights.empty());
    EXPECT_EQ((app.count<city_stream::StreetLight>()), 0u);
}

TEST(CityStreaming, ReadyEventsOfStaleOrReplacedRootsAreIgnored) {
    CityApp app;
    CityStream& city = app.city();
    install(app, {at(1, "tower", 0)});
    ecs::World& world = app.world();
    // Spawns a detail root for placement 1 with the ready observer attached. No frame runs in this
    // test, so city.details is filled in by hand.
    const auto root = [&](std::uint64_t generation) {
        const ecs::Entity e = world.spawn(city_stream::Detail{generation, 1});
        ecs::add_observer(world, city_stream::detail_ready, e);
        return e;
    };
    const ecs::Entity old = root(city.generation - 1);
    // The root is registered under its id, so the old generation is the sole reason to ignore its
    // event.
    city.details[1] = old.to_bits();
    world.trigger_targets(engine::scene::WorldInstanceReady{}, old);
    EXPECT_FALSE(city.ready.contains(1));
    const ecs::Entity replaced = root(city.generation);
    const ecs::Entity current = root(city.generation);
    // Both roots have the right generation, but the map names just one, so an event from the other
    // must not mark the placement as ready.
    city.details[1] = current.to_bits();
    world.trigger_targets(engine::scene::WorldInstanceReady{}, replaced);
    EXPECT_FALSE(city.ready.contains(1));
    // Has no Detail at all, so the observer must cope with the component being absent.
    const ecs::Entity bare = world.spawn(kovali::CityPiece{});
    ecs::add_observer(world, city_stream::detail_ready, bare);
    world.trigger_targets(engine::scene::WorldInstanceReady{}, bare);
    EXPECT_TRUE(city.ready.empty());
    // The one valid event comes last and shows that the observer does respond, so the checks
    // before it are not passing for want of a reaction.
    world.trigger_targets(engine::scene::WorldInstanceReady{}, current);
    EXPECT_TRUE(city.ready.contains(1));
}

TEST(CityMaterials, SharedByQuantisedColourUpTo128) {
    engine::asset::Assets<engine::mesh::StandardMaterial> store(
        std::make_shared<engine::asset::detail::HandleCore>());
    city_stream::CityAssets assets;
    const auto grey = assets.material(store, {0.5f, 0.5f, 0.5f});
    // On the scale of 255 the two reds are 127.5 and 127.755, which fall on the same step and so
    // share a key.
    const auto near_grey = assets.material(store, {0.501f, 0.5f, 0.5f});
    EXPECT_EQ(grey.id(), near_grey.id());
    const auto* shade = store.get(grey);
    ASSERT_NE(shade, nullptr);
    // The shared material keeps the colour of whoever asked first, not the rounded one: 0.5 and
    // not 128 / 255.
    EXPECT_EQ(shade->base_color, engine::mesh::srgb(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(shade->perceptual_roughness, 0.75f);
    EXPECT_EQ(shade->metallic, 0.0f);
    // The grey takes the first place, and the reds (1, 0, 0) to (127, 0, 0) fill the other 127.
    for (int i = 1; assets.materials.size() < 128; ++i)
        assets.material(store, {static_cast<float>(i) / 255.0f, 0.0f, 0.0f});
    const std::size_t made = store.size();
    // A new colour now takes its nearest registered one: (3, 0, 0) for (3, 1, 0).
    const auto nearest = assets.material(store, {3.0f / 255.0f, 1.0f / 255.0f, 0.0f});
    // Neither a new material nor a new key: once the table is full, asking for a colour must not
    // make it grow.
    EXPECT_EQ(store.size(), made);
    EXPECT_EQ(assets.materials.size(), 128u);
    EXPECT_EQ(nearest.id(), (assets.materials.at({3, 0, 0}).id()));
}

}  // namespace
