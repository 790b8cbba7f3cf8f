// Writes and change filters on every kind of walk a query can take: the front of a group
// (direct), a group's front with a probed component, a single storage, and a smallest storage
// whose other components are probed.

#include <engine/ecs/ecs.hpp>

#include <map>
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

using Indices = std::set<std::uint32_t>;

template <class Q>
Indices matched(const Q& q) {
    Indices out;
    for (auto it = q.begin(); it != q.end(); ++it) {
        EXPECT_TRUE(out.insert(it.entity().index).second) << "entity seen twice";
    }
    return out;
}

// Walks a writer query and adds one to A through the Mut on the entities `rng` picks; the
// others are only read. Returns the entities written.
template <class... Ts>
Indices write_some(World& world, std::mt19937& rng, std::map<std::uint32_t, int>& values) {
    Indices written;
    for (auto item : Query<Entity, A&, Ts...>(world)) {
        Entity e = std::get<0>(item);
        Mut<A> a = std::get<1>(item);
        EXPECT_EQ(a.read().value, values[e.index]);
        if (rng() % 3 == 0) {
            a->value += 1;
            values[e.index] += 1;
            written.insert(e.index);
        } else {
            (void)a.read().value;
        }
    }
    return written;
}

// Random churn reorders the storages and the group's front between rounds; each round one kind
// of walk writes some entities, and every kind of walk with Changed<A> must then see exactly
// those (still having the filter's other components), no more.
TEST(QueryWalks, WritesThroughMutAreSeenByChangedOnEveryWalk) {
    World world;
    std::mt19937 rng(11);
    std::vector<Entity> alive;
    std::map<std::uint32_t, int> values;  // A's value per entity index
    { Query<const A&, const B&> form_group(world); }
    for (int round = 0; round < 200; ++round) {
        for (int op = 0; op < 20; ++op) {
            int kind = static_cast<int>(rng() % 6);
            if (kind == 0 || alive.empty()) {
                Entity e = world.spawn(A{0});
                values[e.index] = 0;
                alive.push_back(e);
                continue;
            }
            Entity e = alive[rng() % alive.size()];
            switch (kind) {
                case 1:
                    world.insert(e, B{});
                    break;
                case 2:
                    world.insert(e, C{});
                    break;
                case 3:
                    world.remove<B>(e);
                    break;
                case 4:
                    world.remove<C>(e);
                    break;
                default:
                    world.despawn(e);
                    std::erase(alive, e);
                    values.erase(e.index);
            }
        }
        Tick before = world.increment_change_tick();
        Tick now = world.change_tick();
        Indices written;
        switch (round % 4) {
            case 0:
                written = write_some<const B&>(world, rng, values);
                break;
            case 1:
                written = write_some<const B&, const C&>(world, rng, values);
                break;
            case 2:
                written = write_some<>(world, rng, values);
                break;
            default:
                written = write_some<const C&>(world, rng, values);
        }
        auto having = [&](auto has) {
            Indices out;
            for (std::uint32_t index : written) {
                Entity e = *std::find_if(alive.begin(), alive.end(),
                                         [&](Entity x) { return x.index == index; });
                if (has(e)) {
                    out.insert(index);
                }
            }
            return out;
        };
        SCOPED_TRACE(round);
        EXPECT_EQ(matched(Query<Entity, Changed<A>>(world, before, now)), written);
        EXPECT_EQ(matched(Query<Entity, const A&, const B&, Changed<A>>(world, before, now)),
                  having([&](Entity e) { return world.has<B>(e); }));
        EXPECT_EQ(matched(Query<Entity, Changed<A>, const B&, const C&>(world, before, now)),
                  having([&](Entity e) { return world.has<B>(e) && world.has<C>(e); }));
        EXPECT_EQ(matched(Query<Entity, Changed<A>, With<C>>(world, before, now)),
                  having([&](Entity e) { return world.has<C>(e); }));
        // The next tick sees nothing new.
        EXPECT_TRUE((Query<Entity, Changed<A>>(world, now, now + 1).empty()));
        for (Entity e : alive) {
            ASSERT_EQ(world.get<A>(e)->value, values[e.index]);
        }
    }
}

// A direct walk with a tick filter skips from the first slot, between matches and up to the
// last one; the Mut handed out carries the entity's own ticks.
TEST(QueryWalks, DirectWalkWithChangedSkipsAtBothEnds) {
    World world;
    std::vector<Entity> es;
    for (int i = 0; i < 8; ++i) {
        es.push_back(world.spawn(A{i}, B{i}));
    }
    Tick before = world.increment_change_tick();
    Tick now = world.change_tick();
    {
        Query<const A&, const B&> form_group(world);
        EXPECT_TRUE((Query<Entity, Changed<A>, const B&>(world, before, now).empty()));
    }
    for (int i : {2, 3, 6}) {
        world.get_mut<A>(es[i])->value += 10;
    }
    std::vector<int> seen;
    for (auto [e, a, b] : Query<Entity, A&, const B&, Changed<A>>(world, before, now)) {
        EXPECT_TRUE(a.is_changed());
        EXPECT_FALSE(a.is_added());
        EXPECT_EQ(a.read().value, b.value + 10);
        seen.push_back(b.value);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 6}));
    Query<Entity, const A&, Added<B>> added(world, before - 1, now);
    EXPECT_EQ(added.count(), 8u);
    EXPECT_TRUE((Query<Entity, const A&, Added<B>>(world, before, now).empty()));
}

// Reading through a Mut, and writing past change detection, leave no change behind.
TEST(QueryWalks, ReadingThroughMutDoesNotMark) {
    World world;
    for (int i = 0; i < 5; ++i) {
        world.spawn(A{i}, B{i});
    }
    { Query<const A&, const B&> form_group(world); }
    Tick before = world.increment_change_tick();
    Tick now = world.change_tick();
    int sum = 0;
    for (auto [a, b] : Query<A&, const B&>(world)) {
        sum += a.read().value + b.value;
        a.bypass_change_detection().value += 1;
    }
    EXPECT_EQ(sum, 20);
    EXPECT_TRUE((Query<Entity, Changed<A>>(world, before, now).empty()));
}

}  // namespace
