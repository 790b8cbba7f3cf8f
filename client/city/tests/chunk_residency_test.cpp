// The chunk residency system in a headless app: where it finds the local player and what it
// hands to the network thread.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/chunk_residency.hpp"
#include "kovali/network/bridge_double.hpp"

namespace {

namespace ecs = engine::ecs;
using kovali::network::Command;

// Four 256 m chunks in a row along +x from the origin; spawn in the first.
std::shared_ptr<const kovali::world_contract::regions::WorldAtlas> row_atlas() {
    // Builds chunks whose ids follow from their grid keys. Chunk x covers x * 256 to x * 256 + 256
    // metres, so key (2, 0) spans 512 to 768 and has the id "c_2_0".
    auto atlas = std::make_shared<kovali::world_contract::regions::WorldAtlas>();
    atlas->revision = "r1";
    atlas->spawn = {10.0f, 1.0f, 10.0f};
    for (int x = 0; x < 4; ++x) {
        kovali::world_contract::regions::ChunkDescriptor d;
        d.key = {x, 0};
        d.id = d.key.id();
        d.placement_count = 1;
        d.bounds_min = {x * 256.0f, 0.0f};
        d.bounds_max = {x * 256.0f + 256.0f, 256.0f};
        atlas->chunks.push_back(d);
    }
    return atlas;
}

// world_chunks::update is the one system the fixture adds, so the requests read by the tests come
// from it. The local player's id is 4, but no entity has it until a test spawns one.
struct ResidencyApp : testing::Test {
    void SetUp() override {
        // The app owns the bridge, and the test keeps the double to read what was sent or to make
        // sending fail.
        auto [bridge, double_] = kovali::network::BridgeDouble::make();
        net.emplace(double_);
        app.insert_resource(std::move(bridge));
        app.insert_resource(engine::time::Time{});
        kovali::WorldState world;
        world.world_ready = true;
        world.local_player = 4;
        app.insert_resource(std::move(world));
        city_stream::CityStream city;
        city.install_atlas({}, std::nullopt, row_atlas());
        world_chunks::WorldChunks chunks;
        // Needs the city's atlas installed first, since generation and atlas are read from it, and
        // must run before the city is moved into the app.
        chunks.install(city.generation, city.atlas,
                       std::make_shared<const kovali::world_contract::AssetCatalog>());
        app.insert_resource(std::move(city));
        app.insert_resource(std::move(chunks));
        app.add_systems(engine::app::Update, ecs::system<&world_chunks::update>());
    }
    static kovali::Player player(std::uint32_t id) {
        kovali::Player p;
        p.id = id;
        return p;
    }
    // Ids in sending order, so the front one is the chunk the update asked for first.
    std::vector<std::string> requested() {
        std::vector<std::string> ids;
        for (const auto& r : net->take_sent<Command::RequestChunk>())
            ids.push_back(r.request.id);
        return ids;
    }
    const world_chunks::WorldChunks& chunks() {
        return app.world().resource<world_chunks::WorldChunks>();
    }

    engine::app::App app;
    std::optional<kovali::network::BridgeDouble> net;
};

// Both the entity's transform at the origin and player 3 are decoys. The focus must be the last
// pose, not a blend of the two, and 604 / 256 = 2.36 puts it in chunk 2, which is requested first.
TEST_F(ResidencyApp, TheNewestReceivedPoseIsTheFocus) {
    kovali::Player local = player(4);
    local.buffer.push({{1, 0, 0, 0}, 0.0, {600.0f, 1.0f, 20.0f}});
    local.buffer.push({{1, 0, 0, 0}, 0.1, {604.0f, 1.0f, 20.0f}});
    app.world().spawn(player(3), engine::transform::Transform::from_xyz(10, 0, 10));
    app.world().spawn(std::move(local), engine::transform::Transform::from_xyz(0, 0, 0));
    app.update();
    EXPECT_EQ(chunks().last_plan_point, glm::vec3(604.0f, 1.0f, 20.0f));
    EXPECT_EQ(chunks().last_player, 4u);
    const auto ids = requested();
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.front(), "c_2_0");
}

TEST_F(ResidencyApp, ItsTransformWithoutPosesAndTheSpawnWithoutTheEntity) {
    app.world().spawn(player(4), engine::transform::Transform::from_xyz(300, 2, 30));
    app.update();
    EXPECT_EQ(chunks().last_plan_point, glm::vec3(300.0f, 2.0f, 30.0f));
    // 300 / 256 = 1.17, so chunk 1 comes first.
    EXPECT_EQ(requested().front(), "c_1_0");

    // No entity has id 9, so the focus falls back to the atlas spawn.
    app.world().resource_mut<kovali::WorldState>().local_player = 9;
    app.world().resource_mut<engine::time::Time>().advance_by(
        std::chrono::duration_cast<engine::time::Duration>(std::chrono::milliseconds(250)));
    app.update();
    EXPECT_EQ(chunks().last_plan_point, glm::vec3(10.0f, 1.0f, 10.0f));
    // Only the change from 4 to 9 counts; taking up the first player does not.
    EXPECT_EQ(chunks().identity_changes, 1u);
}

TEST_F(ResidencyApp, AFullQueueNeverStallsTheFrame) {
    net->refuse(true);
    app.update();
    EXPECT_TRUE(requested().empty());
    // One failure for each of the four chunks. None stays pending, so no chunk waits for an answer
    // to a request that was never sent.
    EXPECT_EQ(chunks().failures, 4u);
    EXPECT_EQ(chunks().status, world_chunks::waiting_for_network);
    EXPECT_TRUE(chunks().interest.pending().empty());
}

}  // namespace
