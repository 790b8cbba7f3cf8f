/*
 * Checks when observers run and what they can see, mostly by logging inside the callbacks and
 * comparing the whole log, so that a missing, extra or misordered call fails. Events come from
 * component changes (OnAdd, OnRemove) or from explicit trigger calls, with or without a target
 * entity. Further cases cover commands queued by observers, events raised again from within an
 * observer, and removal during a recursive despawn.
 */
#include <engine/ecs/ecs.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace engine::ecs;

struct Health {
    int value = 0;
};
struct SceneReady {
    int scene = 0;
};

TEST(Observers, ComponentAddedAndRemoved) {
    World world;
    std::vector<std::string> log;
    // The result of get() is dereferenced unchecked: the new component must already be stored when
    // OnAdd observers run.
    add_observer(world, [&](Trigger<OnAdd<Health>> t, Query<const Health&> health) {
        log.push_back(fmt::format("add {}", health.get(t.target())->value));
    });
    add_observer(world, [&](Trigger<OnRemove<Health>> t, Query<const Health&> health) {
        // Still readable while it is being removed.
        log.push_back(fmt::format("remove {}", health.get(t.target())->value));
    });
    Entity e = world.spawn(Health{1});
    world.insert(e, Health{2});  // a replacement is no addition
    world.remove<Health>(e);
    world.insert(e, Health{3});
    // Despawning raises OnRemove for the Health still held, which gives "remove 3".
    world.despawn(e);
    EXPECT_EQ(log, (std::vector<std::string>{"add 1", "remove 2", "add 3", "remove 3"}));
}

TEST(Observers, CustomTriggerGlobalAndOnEntity) {
    World world;
    Entity a = world.spawn();
    Entity b = world.spawn();
    std::vector<std::string> log;
    add_observer(world, [&](Trigger<SceneReady> t) {
        log.push_back(fmt::format("global {} {}", t->scene, t.target() == a ? "a" : "-"));
    });
    add_observer(
        world, [&](Trigger<SceneReady> t) { log.push_back(fmt::format("on a {}", t->scene)); }, a);
    // Without a target only the global observer runs, and target() does not equal a, hence the
    // "-".
    world.trigger(SceneReady{1});
    world.trigger_targets(SceneReady{2}, a);
    world.trigger_targets(SceneReady{3}, b);
    world.despawn(a);
    // The observer attached to a went away with a, so event 4 reaches only the global one, which
    // still gets the dead id as its target.
    world.trigger_targets(SceneReady{4}, a);
    EXPECT_EQ(log, (std::vector<std::string>{"global 1 -", "global 2 a", "on a 2", "global 3 -",
                                             "global 4 a"}));
}

TEST(Observers, CommandsOfAnObserverApplyRightAfterIt) {
    World world;
    add_observer(world, [](Trigger<OnAdd<Health>> t, Commands commands) {
        commands.entity(t.target()).insert(Name("healthy"));
    });
    auto spawner = make_system([](Commands commands) {
        Entity e = commands.spawn().id();
        // The observer is queued ahead of the trigger, since commands apply in order and it must
        // be in place when SceneReady arrives. The event then sets off a chain: Health{9} is
        // inserted, which raises OnAdd, which inserts the Name.
        commands.entity(e).observe([](Trigger<SceneReady> t, Commands c) {
            c.entity(t.target()).insert(Health{t->scene});
        });
        commands.entity(e).trigger(SceneReady{9});
    });
    spawner->run(world);
    Query<const Health&, const Name&> q(world);
    ASSERT_EQ(q.count(), 1u);
    auto [health, name] = *q.begin();
    EXPECT_EQ(health.value, 9);
    EXPECT_EQ(name, "healthy");
}

}  // namespace

namespace {

struct Depth {
    int n = 0;
};

// An observer whose own commands raise its event again: each level is applied once.
TEST(Observers, ReenteredObserverAppliesEveryCommandOnce) {
    World world;
    std::vector<int> depths;
    std::vector<int> applied;
    add_observer(world, [&](Trigger<OnAdd<Depth>> t, Query<const Depth&> q, Commands commands) {
        int n = q.get(t.target())->n;
        depths.push_back(n);
        // n is captured by value because the command runs after this callback's locals are gone.
        // It is queued ahead of the spawn, so level 0 is recorded as applied before level 1
        // begins.
        commands.add([&applied, n](World&) { applied.push_back(n); });
        // Ends the recursion: levels 0, 1 and 2 spawn the next one, level 3 spawns nothing.
        if (n < 3) {
            commands.spawn(Depth{n + 1});
            commands.spawn(Name(fmt::format("after {}", n)));
        }
    });
    world.spawn(Depth{0});
    EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Query<const Name&>(world).count(), 3u);
    // Four Depth entities (0 to 3) and three named ones ("after 0" to "after 2") make seven.
    EXPECT_EQ(world.entity_count(), 7u);
}

TEST(World, InsertBringsAReservedEntityToLife) {
    World world;
    // A reserved id does not count as contained until the first insert.
    Entity e = world.reserve_entity();
    EXPECT_FALSE(world.contains(e));
    EXPECT_TRUE(world.insert(e, Depth{1}));
    EXPECT_TRUE(world.contains(e));
}

}  // namespace

namespace {

struct Piece {};

// Removal observers run while the despawned subtree is still linked: children go first.
TEST(Observers, RecursiveDespawnShowsIntactHierarchyToRemovalObservers) {
    World world;
    Entity root = world.spawn(Piece{}, Name("root"));
    Entity child = world.spawn(Piece{}, Name("child"));
    Entity grandchild = world.spawn(Piece{}, Name("grandchild"));
    ASSERT_TRUE(world.set_parent(child, root));
    ASSERT_TRUE(world.set_parent(grandchild, child));
    std::vector<std::string> log;
    add_observer(world,
                 [&](Trigger<OnRemove<Piece>> t, Query<const Name&, Maybe<const Parent&>> q) {
                     // Maybe gives a null pointer for the root, which has no parent. The parent's
                     // own name is looked up next, which works only while the parent still has its
                     // components.
                     auto [name, parent] = *q.get(t.target());
                     std::string up = "none";
                     if (parent != nullptr) {
                         up = std::get<0>(*q.get(parent->get())).str();
                     }
                     log.push_back(fmt::format("{} under {}", name.as_str(), up));
                 });
    world.despawn_recursive(root);
    EXPECT_EQ(log, (std::vector<std::string>{"grandchild under child", "child under root",
                                             "root under none"}));
    EXPECT_EQ(world.entity_count(), 0u);
}

}  // namespace
