/*
 * Checks that GlobalTransform follows the parent links. Tests edit a local Transform or the
 * hierarchy through the world, run app.update() by way of frame(), and then read the globals,
 * which only catch up during that update. The last test adds a system of its own to count which
 * globals a frame marks as changed.
 */
#include <engine/transform/transform_plugin.hpp>

#include <glm/gtc/constants.hpp>

#include <gtest/gtest.h>

namespace {

using namespace engine;
using ecs::Entity;
using transform::GlobalTransform;
using transform::Transform;

// The plugin comes first: it gives every new Transform its GlobalTransform.
struct WithPlugin {
    app::App app;
    WithPlugin() { app.add_plugins(transform::TransformPlugin{}); }
};

// root (10,0,0) -> middle (0,1,0), turned a quarter about y -> leaf (1,0,0), scale 2; other.
struct Hierarchy : WithPlugin, testing::Test {
    // Bases are built before members, so the plugin is in place before these spawns; world must
    // stay declared above the entities that use it.
    ecs::World& world = app.world();
    Entity root = world.spawn(Transform::from_xyz(10, 0, 0));
    Entity middle = world.spawn(Transform::from_xyz(0, 1, 0).with_rotation(
        glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0))));
    Entity leaf = world.spawn(Transform::from_xyz(1, 0, 0).with_scale(glm::vec3(2)));
    Entity other = world.spawn(Transform::from_xyz(0, 0, -5));

    Hierarchy() {
        EXPECT_TRUE(world.set_parent(middle, root));
        EXPECT_TRUE(world.set_parent(leaf, middle));
    }
    glm::vec3 at(Entity e) { return world.get<GlobalTransform>(e)->translation(); }
    void frame() { ASSERT_TRUE(app.update()); }
};

void expect_near(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST_F(Hierarchy, ThreeLevels) {
    frame();
    expect_near(at(root), {10, 0, 0});
    expect_near(at(middle), {10, 1, 0});
    // The middle node turns +x into -z.
    expect_near(at(leaf), {10, 1, -1});
    Transform leaf_world = world.get<GlobalTransform>(leaf)->to_transform();
    expect_near(leaf_world.scale, {2, 2, 2});

    // Only the root is edited, so the leaf can move only if the change passes through middle.
    world.get_mut<Transform>(root)->translation.x = 20;
    frame();
    expect_near(at(leaf), {20, 1, -1});
}

TEST_F(Hierarchy, AfterReparent) {
    frame();
    ASSERT_TRUE(world.set_parent(leaf, other));
    frame();
    // Reparenting keeps the local (1,0,0); other has no rotation, so the sum is (1,0,-5).
    expect_near(at(leaf), {1, 0, -5});
    world.remove_parent(leaf);
    frame();
    expect_near(at(leaf), {1, 0, 0});
}

TEST_F(Hierarchy, AfterDespawn) {
    frame();
    world.despawn(middle);  // the leaf becomes a root
    frame();
    expect_near(at(leaf), {1, 0, 0});
    world.despawn_recursive(root);
    frame();
    EXPECT_FALSE(world.contains(root));
    expect_near(at(other), {0, 0, -5});
}

TEST_F(Hierarchy, UnchangedTransformsLeaveGlobalsUnchanged) {
    std::vector<std::size_t> changed;
    app.add_systems(app::PostUpdate,
                    ecs::system("watch", [&](ecs::Query<Entity, ecs::Changed<GlobalTransform>> q) {
                        // Running after propagation lets the count include globals written in the
                        // same frame.
                        changed.push_back(q.count());
                    }).after<transform::TransformPropagateSet>());
    frame();
    frame();
    world.get_mut<Transform>(middle)->translation.y = 2;
    frame();
    // Frame one sees four new globals, frame two none, frame three middle and its child leaf.
    EXPECT_EQ(changed, (std::vector<std::size_t>{4, 0, 2}));
}

}  // namespace
