/*
 * Checks that storage groups, which reorder components to speed up queries over several of them,
 * do not change what queries return. One test compares queries with a plain check per entity
 * through random changes. The others cover the two risks of reordering: ticks must move along with
 * their values, and nothing may move while a query is being walked.
 */
#include <engine/ecs/ecs.hpp>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace engine::ecs;

struct A {
    int value = 0;
};
struct B {
    int value = 0;
};
struct C {
    int value = 0;
};

// Collects entity indices and fails on a repeat, which a set alone would hide. A walk over storage
// that has been wrongly reordered could visit an entity twice.
template <class Q>
std::set<std::uint32_t> matched(const Q& q) {
    std::set<std::uint32_t> out;
    for (auto it = q.begin(); it != q.end(); ++it) {
        EXPECT_TRUE(out.insert(it.entity().index).second) << "entity seen twice";
    }
    return out;
}

// Random spawns, inserts, removes and despawns while queries over overlapping sets of
// components (which share or contend for groups) keep being built; every query must match
// exactly the entities that have its components, and read each entity's own values.
TEST(Groups, QueriesMatchTheWorldThroughRandomChurn) {
    World world;
    // A fixed seed gives the same sequence of operations on each run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    std::vector<Entity> alive;
    for (int step = 0; step < 4000; ++step) {
        int op = static_cast<int>(rng() % 6);
        // Spawning when nothing is alive also keeps the modulo below from dividing by zero.
        if (op == 0 || alive.empty()) {
            alive.push_back(world.spawn(A{step}));
        } else {
            Entity e = alive[rng() % alive.size()];
            switch (op) {
                case 1:
                    // The value repeats the entity's index, so a query that pairs an entity with
                    // another one's B is caught. A holds the step number at spawn, so it is
                    // compared by address instead.
                    world.insert(e, B{static_cast<int>(e.index)});
                    break;
                case 2:
                    world.insert(e, C{static_cast<int>(e.index)});
                    break;
                case 3:
                    world.remove<B>(e);
                    break;
                case 4:
                    world.remove<A>(e);
                    break;
                default:
                    // Despawns in only a quarter of these cases, fewer than there are spawns, so
                    // the population tends to grow.
                    if (rng() % 4 == 0) {
                        world.despawn(e);
                        std::erase(alive, e);
                    } else {
                        world.insert(e, A{static_cast<int>(e.index)});
                    }
            }
        }
        // Queries at steps 0, 97, 194 and so on, letting changes pile up in between on storages
        // that may already be grouped.
        if (step % 97 != 0) {
            continue;
        }
        std::set<std::uint32_t> ab, abc, bc, a_not_b;
        for (Entity e : alive) {
            // The expected sets come from asking about each entity on its own, without going
            // through a query.
            bool a = world.has<A>(e), b = world.has<B>(e), c = world.has<C>(e);
            if (a && b)
                ab.insert(e.index);
            if (a && b && c)
                abc.insert(e.index);
            if (b && c)
                bc.insert(e.index);
            if (a && !b)
                a_not_b.insert(e.index);
        }
        Query<Entity, const A&, B&> q_ab(world);
        EXPECT_EQ(matched(q_ab), ab);
        for (auto [e, a, b] : q_ab) {
            EXPECT_EQ(&a, world.get<A>(e));
            EXPECT_EQ(b.read().value, static_cast<int>(e.index));
        }
        EXPECT_EQ(matched(Query<Entity, const A&, const B&, const C&>(world)), abc);
        EXPECT_EQ(matched(Query<Entity, With<B>, const C&>(world)), bc);
        EXPECT_EQ(matched(Query<Entity, const A&, Without<B>>(world)), a_not_b);
    }
}

TEST(Groups, ChangeTicksFollowValuesWhenGroupsReorder) {
    World world;
    std::vector<Entity> es;
    for (int i = 0; i < 6; ++i) {
        es.push_back(world.spawn(A{i}));
    }
    // Marks the start of the window that the queries below look at, so the spawns above fall
    // outside it.
    Tick before = world.increment_change_tick();
    // Only odd entities join the group, which moves them to the front of A's storage.
    for (int i = 1; i < 6; i += 2) {
        world.insert(es[i], B{i});
    }
    { Query<const A&, const B&> form(world); }
    // An even entity, so it has no B and stays out of the group while others are moved to the
    // front around it.
    world.get_mut<A>(es[4])->value = 40;
    Tick now = world.change_tick();
    std::set<std::uint32_t> changed;
    for (auto [e, a] : Query<Entity, const A&, Changed<A>>(world, before, now)) {
        changed.insert(e.index);
        EXPECT_EQ(a.value, 40);
    }
    // If ticks stayed behind when values moved, another entity would show up here in place of the
    // written one.
    EXPECT_EQ(changed, (std::set<std::uint32_t>{es[4].index}));
    std::set<std::uint32_t> added;
    for (Entity e : Query<Entity, With<A>, Added<B>>(world, before, now)) {
        added.insert(e.index);
    }
    // B was inserted inside the window on these three, and all of them also have A.
    EXPECT_EQ(added, (std::set<std::uint32_t>{es[1].index, es[3].index, es[5].index}));
}

// A query built while another is being walked must not reorder what the walk is reading.
TEST(Groups, NoGroupFormsUnderAnOpenQuery) {
    World world;
    for (int i = 0; i < 8; ++i) {
        Entity e = world.spawn(A{i});
        // Half of the entities get B, so the inner query has four matches, and a group of A and B
        // would have to reorder A.
        if (i % 2 == 0) {
            world.insert(e, B{i});
        }
    }
    std::vector<int> seen;
    Query<const A&> outer(world);
    for (const A& a : outer) {
        // Asks for A and B together while A is being walked. Gathering 0, 2, 4 and 6 to the front
        // at this point could make the outer loop skip or repeat values.
        Query<const A&, const B&> inner(world);
        EXPECT_EQ(inner.count(), 4u);
        seen.push_back(a.value);
    }
    // Every value once and in spawn order shows that A's storage stayed put during the walk.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
