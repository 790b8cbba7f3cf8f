/*
 * Runs the default plugins without the window one and checks the path from a glTF file on disk to
 * world-space positions in a spawned hierarchy. The scene may take several updates to appear, so
 * the test polls for a named node.
 */
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <kovali/testing/scratch_folder.hpp>

#include <engine/asset/asset_plugin.hpp>
#include <engine/defaults/default_plugins.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/transform/transform.hpp>
#include <engine/window/window_plugin.hpp>

namespace engine {
namespace {

TEST(DefaultPlugins, LoadSpawnAndPlaceASceneWithoutAWindow) {
    ScratchFolder scratch;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before anything loads it.
    std::ofstream(scratch.path() / "pair.gltf")
        << R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],
              "nodes":[{"name":"a","translation":[1,2,3],"children":[1]},
                       {"name":"b","translation":[0,1,0]}]})";
    asset::AssetPlugin assets;
    assets.file_path = scratch.path().string();
    app::App app;
    app.add_plugins(DefaultPlugins{}.set(assets).disable<window::WindowPlugin>());
    auto scene =
        app.world().resource_mut<asset::AssetServer>().load<scene::Scene>("pair.gltf#Scene0");
    app.world().spawn(transform::Transform::from_xyz(10, 0, 0), scene::SceneRoot{scene});
    ecs::Entity b = ecs::Entity::placeholder();
    // The bound turns a scene that never arrives into a failed assertion instead of a hang.
    for (int i = 0; i < 10000 && b.is_placeholder(); ++i) {
        ASSERT_TRUE(app.update().has_value());
        for (auto [entity, name] : ecs::Query<ecs::Entity, const ecs::Name&>(app.world())) {
            if (name == "b") {
                b = entity;
            }
        }
        std::this_thread::yield();
    }
    ASSERT_FALSE(b.is_placeholder());
    ASSERT_TRUE(app.update().has_value());
    // Translations add up along the chain: root (10,0,0) + a (1,2,3) + b (0,1,0) = (11,3,3).
    EXPECT_EQ(app.world().get<transform::GlobalTransform>(b)->translation(), glm::vec3(11, 3, 3));
}

}  // namespace
}  // namespace engine
