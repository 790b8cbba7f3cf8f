/*
 * Exercises World directly, without systems: entity ids and their reuse, component storage,
 * resources, and queries built on the spot. Each test makes its own World, so nothing carries over
 * between them. Lookups that find nothing answer with null, false or an empty value, while
 * resource() on a missing resource ends the process.
 */
#include <engine/ecs/ecs.hpp>

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace engine::ecs;

struct Position {
    float x = 0;
    friend bool operator==(const Position&, const Position&) = default;
};
struct Velocity {
    float x = 0;
};
struct Frozen {};

TEST(World, GenerationsTellReusedIdsApart) {
    World world;
    Entity a = world.spawn(Position{1});
    ASSERT_TRUE(world.despawn(a));
    Entity b = world.spawn(Position{2});
    // The freed index is handed out again with another generation. That difference is what makes
    // the calls below refuse the old id a, although b now lives at the same index.
    EXPECT_EQ(a.index, b.index);
    EXPECT_NE(a.generation, b.generation);
    EXPECT_FALSE(world.contains(a));
    EXPECT_EQ(world.get<Position>(a), nullptr);
    EXPECT_FALSE(world.insert(a, Velocity{}));
    EXPECT_FALSE(world.despawn(a));
    EXPECT_EQ(fmt::format("{}", b), fmt::format("{}v{}", b.index, b.generation));
}

TEST(World, ComponentsOfMoveOnlyTypes) {
    World world;
    // A unique_ptr cannot be copied, so this compiles only if spawn and the storage move their
    // components.
    Entity e = world.spawn(std::make_unique<int>(7), Name("crate"));
    ASSERT_NE(world.get<std::unique_ptr<int>>(e), nullptr);
    EXPECT_EQ(**world.get<std::unique_ptr<int>>(e), 7);
    EXPECT_EQ(*world.get<Name>(e), "crate");
    EXPECT_TRUE(world.remove<std::unique_ptr<int>>(e));
    // The second remove finds nothing and says so by returning false; Name is left alone.
    EXPECT_FALSE(world.remove<std::unique_ptr<int>>(e));
    EXPECT_TRUE(world.has<Name>(e));
}

TEST(World, SwapRemoveKeepsOtherEntitiesIntact) {
    World world;
    Entity a = world.spawn(Position{1});
    Entity b = world.spawn(Position{2});
    Entity c = world.spawn(Position{3});
    // The first of three goes. Swap removal moves the last element into the gap, so c is the
    // entity whose lookup would break if its slot were not updated.
    world.despawn(a);
    EXPECT_EQ(world.get<Position>(b)->x, 2);
    EXPECT_EQ(world.get<Position>(c)->x, 3);
    EXPECT_EQ(world.entity_count(), 2u);
}

struct Counter {
    int value = 0;
};

TEST(World, ResourcesInsertGetAndInsertOnlyWhenMissing) {
    World world;
    EXPECT_EQ(world.get_resource<Counter>(), nullptr);
    world.insert_resource(Counter{3});
    // The existing 3 stays. After the removal further down, the same call builds a default Counter
    // with value 0.
    EXPECT_EQ(world.init_resource<Counter>().value, 3);
    world.resource_mut<Counter>().value = 4;
    EXPECT_EQ(world.resource<Counter>().value, 4);
    std::optional<Counter> removed = world.remove_resource<Counter>();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->value, 4);
    EXPECT_FALSE(world.contains_resource<Counter>());
    EXPECT_EQ(world.init_resource<Counter>().value, 0);
}

TEST(WorldDeathTest, AMissingResourceEndsTheProcessWithItsName) {
    EXPECT_EQ(missing_resource_message("Counter"), "resource Counter is missing");
    World world;
    // EXPECT_DEATH runs the statement in a child process, so the test itself goes on. The ".*"
    // leaves room for a qualified type name before Counter.
    EXPECT_DEATH(world.resource<Counter>(), "engine::ecs: resource .*Counter is missing");
}

TEST(Query, FiltersAndAccess) {
    World world;
    Entity moving = world.spawn(Position{0}, Velocity{2});
    world.spawn(Position{0}, Velocity{5}, Frozen{});
    Entity still = world.spawn(Position{9});

    Query<Position&, const Velocity&, Without<Frozen>> movers(world);
    for (auto [position, velocity] : movers) {
        // A non-const component is reached through -> and a const one is a plain reference. The
        // moving entity ends at 0 + 2 = 2, and the frozen one is filtered out.
        position->x += velocity.x;
    }
    EXPECT_EQ(world.get<Position>(moving)->x, 2);
    EXPECT_EQ(movers.count(), 1u);

    Query<Entity, With<Frozen>> frozen(world);
    EXPECT_EQ(frozen.count(), 1u);

    // Maybe and Has do not filter: all three entities are visited, with a null pointer or false
    // where the component is absent.
    Query<Entity, const Position&, Maybe<const Velocity&>, Has<Frozen>> all(world);
    int without_velocity = 0;
    for (auto [e, position, velocity, is_frozen] : all) {
        if (velocity == nullptr) {
            ++without_velocity;
            EXPECT_EQ(e, still);
            EXPECT_FALSE(is_frozen);
        }
    }
    EXPECT_EQ(without_velocity, 1);

    Query<const Position&> positions(world);
    ASSERT_NE(positions.get(still), nullptr);
    EXPECT_EQ(positions.get(still)->x, 9);
    Query<const Velocity&> velocities(world);
    EXPECT_EQ(velocities.get(still), nullptr);
    // Two entities have a Velocity, so single() comes back empty; it needs exactly one match.
    EXPECT_FALSE(velocities.single());
    Query<const Position&, Without<Velocity>> lone(world);
    ASSERT_TRUE(lone.single());
    EXPECT_EQ(lone.single()->x, 9);
}

}  // namespace
