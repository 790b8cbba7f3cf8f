/*
 * Checks deferred commands, the parent and child hierarchy, and how systems deal with missing
 * resources and local state. Commands are queued while a system runs and applied when it ends, so
 * the tests look at the world from a later system or after the run. The hierarchy tests share one
 * small tree and mostly call the world directly. Together they pin down that Parent and Children
 * agree after each change.
 */
#include <engine/ecs/ecs.hpp>

#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace engine::ecs;

struct Marker {
    int value = 0;
};

// Runs callables as systems, in order, each applying its commands when it ends.
class Systems {
  public:
    // The fold over the comma operator goes left to right, so systems run in the order they are
    // passed.
    template <class... F>
    explicit Systems(F... fs) {
        (systems_.push_back(make_system(std::move(fs))), ...);
    }
    void run(World& world) {
        for (auto& s : systems_) {
            s->run(world);
        }
    }

  private:
    std::vector<std::unique_ptr<System>> systems_;
};

TEST(Commands, SpawnReservesIdAtOnceAndNextSystemSeesIt) {
    World world;
    Entity spawned;
    std::vector<int> seen;
    Systems systems(
        [&](Commands commands, Query<const Marker&> markers) {
            // The id is usable at once, though the entity is only reserved: the query does not
            // find it and contains is false until the commands are applied.
            spawned = commands.spawn(Marker{7}).id();
            EXPECT_FALSE(spawned.is_placeholder());
            // Not applied yet inside the same system.
            EXPECT_EQ(markers.count(), 0u);
            EXPECT_FALSE(world.contains(spawned));
        },
        [&](Query<Entity, const Marker&> markers) {
            for (auto [e, marker] : markers) {
                EXPECT_EQ(e, spawned);
                seen.push_back(marker.value);
            }
        });
    systems.run(world);
    EXPECT_EQ(seen, std::vector<int>{7});
}

TEST(Commands, InsertRemoveAndChildren) {
    World world;
    Entity parent = world.spawn(Marker{1});
    Systems systems([&](Commands commands) {
        // Commands run in the order they were queued, so the marker from the spawn is gone and the
        // name is there afterwards.
        commands.entity(parent).insert(Name("root")).remove<Marker>();
        // The two children must keep this order in the parent's list, which the index checks below
        // rely on.
        commands.entity(parent).spawn_child(Marker{2});
        commands.entity(parent).spawn_child(Marker{3});
    });
    systems.run(world);
    EXPECT_FALSE(world.has<Marker>(parent));
    EXPECT_EQ(*world.get<Name>(parent), "root");
    const Children* children = world.get<Children>(parent);
    ASSERT_NE(children, nullptr);
    ASSERT_EQ(children->size(), 2u);
    EXPECT_EQ(world.get<Marker>((*children)[0])->value, 2);
    EXPECT_EQ(world.get<Marker>((*children)[1])->value, 3);
    EXPECT_EQ(world.get<Parent>((*children)[0])->get(), parent);
}

// root -> a -> a1, root -> b
struct Tree {
    // Declared first because the entities below are spawned from it, and members are initialized
    // in order of declaration.
    World world;
    Entity root = world.spawn(Name("root"));
    Entity a = world.spawn(Name("a"));
    Entity a1 = world.spawn(Name("a1"));
    Entity b = world.spawn(Name("b"));
    Entity other = world.spawn(Name("other"));
    Tree() {
        // Linking a before b fixes the child order of root that the tests expect.
        EXPECT_TRUE(world.set_parent(a, root));
        EXPECT_TRUE(world.set_parent(a1, a));
        EXPECT_TRUE(world.set_parent(b, root));
    }
};

TEST(Commands, RecursiveDespawnTakesDescendantsAndToleratesMissing) {
    Tree t;
    Entity gone = t.world.spawn();
    // Leaves a stale handle, so the commands on it below must do nothing, and the insert must not
    // bring the entity back.
    t.world.despawn(gone);
    Systems systems([&](Commands commands) {
        commands.entity(t.a).despawn_recursive();
        commands.entity(t.a1).despawn_recursive();  // already gone by then
        commands.entity(gone).despawn();
        commands.entity(gone).despawn_recursive();
        commands.entity(gone).insert(Marker{});
    });
    systems.run(t.world);
    EXPECT_FALSE(t.world.contains(t.a));
    EXPECT_FALSE(t.world.contains(t.a1));
    EXPECT_TRUE(t.world.contains(t.b));
    EXPECT_TRUE(t.world.contains(t.other));
    const Children* children = t.world.get<Children>(t.root);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(std::vector<Entity>(children->begin(), children->end()), std::vector<Entity>{t.b});
    // Five entities make up the tree; a and a1 are gone, which leaves root, b and other. The extra
    // entity was despawned before the systems ran.
    EXPECT_EQ(t.world.entity_count(), 3u);
}

TEST(Hierarchy, PlainDespawnOrphansChildrenAndLeavesParent) {
    Tree t;
    ASSERT_TRUE(t.world.despawn(t.a));
    // The child loses its link but is not despawned with its parent.
    EXPECT_FALSE(t.world.has<Parent>(t.a1));
    const Children* children = t.world.get<Children>(t.root);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->size(), 1u);
    ASSERT_TRUE(t.world.despawn(t.b));
    // With a and b both gone the list is empty, and the component is removed instead of staying as
    // an empty list.
    EXPECT_FALSE(t.world.has<Children>(t.root));
}

TEST(Hierarchy, ReparentMovesChildAndRefusesCycles) {
    Tree t;
    ASSERT_TRUE(t.world.set_parent(t.a1, t.other));
    // Moving its only child away takes the Children component off a.
    EXPECT_FALSE(t.world.has<Children>(t.a));
    EXPECT_EQ(t.world.get<Parent>(t.a1)->get(), t.other);
    EXPECT_EQ(t.world.descendants(t.root), (std::vector<Entity>{t.a, t.b}));

    // Climbing from a reaches root, the entity to be moved, so the call is refused.
    auto cycle = t.world.set_parent(t.root, t.a);
    ASSERT_FALSE(cycle);
    EXPECT_NE(cycle.error().find("its own ancestor"), std::string::npos);
    EXPECT_FALSE(t.world.set_parent(t.a, t.a));
    // The check comes before any link is changed, so a refused call leaves root without a parent.
    EXPECT_FALSE(t.world.has<Parent>(t.root));
}

TEST(Hierarchy, DescendantsInDepthFirstChildOrder) {
    Tree t;
    // The child a1 comes before its uncle b: a whole branch is listed before the next sibling.
    EXPECT_EQ(t.world.descendants(t.root), (std::vector<Entity>{t.a, t.a1, t.b}));
}

TEST(Commands, ResourcesAndCustomCommands) {
    World world;
    Systems systems([](Commands commands) {
        commands.insert_resource(Marker{5});
        // Finds the resource only because the insert queued before it has already run, which turns
        // 5 into 6.
        commands.add([](World& w) { w.resource_mut<Marker>().value += 1; });
    });
    systems.run(world);
    EXPECT_EQ(world.resource<Marker>().value, 6);
}

TEST(Systems, MissingResourceSkipsTheSystemAndOptionalRuns) {
    World world;
    int plain = 0;
    int optional = 0;
    // A plain Res makes the system skip its run when the resource is missing, whereas the optional
    // form runs and gets an empty value.
    Systems systems([&](Res<Marker>) { ++plain; },
                    [&](std::optional<Res<Marker>> marker) {
                        ++optional;
                        EXPECT_FALSE(marker);
                    });
    // The report about the missing resource is expected on standard error.
    testing::internal::CaptureStderr();
    systems.run(world);
    systems.run(world);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(optional, 2);
    // Reported once, naming the resource.
    EXPECT_EQ(err.find("Marker is missing"), err.rfind("Marker is missing"));
    // Needed next to the check above, because find and rfind also agree when the text does not
    // occur at all.
    EXPECT_NE(err.find("Marker is missing"), std::string::npos);
}

TEST(Systems, LocalStateLivesAcrossRuns) {
    World world;
    std::vector<int> counts;
    // The local value starts at zero and belongs to this system, so it counts the runs.
    Systems systems([&](Local<int> count) { counts.push_back(++*count); });
    systems.run(world);
    systems.run(world);
    systems.run(world);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
}

}  // namespace
