// Costs of the core: iterating two components (against a plain vector of structs, the floor),
// spawning and despawning, and running a frame of many systems.

#include <engine/app/app.hpp>

#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace engine::ecs;
using engine::app::App;

struct Position {
    float x = 0, y = 0, z = 0;
};
// Nonzero defaults make the additions in the loops below change the positions on every pass.
struct Velocity {
    float x = 1, y = 2, z = 3;
};

constexpr int entity_count = 100'000;

void vector_of_structs(benchmark::State& state) {
    struct Body {
        Position p;
        Velocity v;
    };
    std::vector<Body> bodies(entity_count);
    for (auto _ : state) {
        for (Body& b : bodies) {
            b.p.x += b.v.x;
            b.p.y += b.v.y;
            b.p.z += b.v.z;
        }
        // Together these two make the compiler treat the stores as observed; without them it could
        // drop the additions, since nothing reads the bodies afterwards.
        benchmark::DoNotOptimize(bodies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(vector_of_structs);

void query_two_components(benchmark::State& state) {
    World world;
    for (int i = 0; i < entity_count; ++i) {
        world.spawn(Position{}, Velocity{});
    }
    for (auto _ : state) {
        // Built inside the timed loop, so the cost of setting up a query is part of the result,
        // spread over 100,000 entities.
        Query<Position&, const Velocity&> q(world);
        for (auto [p, v] : q) {
            // Binds a plain reference once, so the three additions write straight to the
            // component.
            Position& pos = p;
            pos.x += v.x;
            pos.y += v.y;
            pos.z += v.z;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(query_two_components);

// Half the entities lack the second component: the probe has to skip them.
void query_two_components_sparse(benchmark::State& state) {
    World world;
    for (int i = 0; i < entity_count; ++i) {
        Entity e = world.spawn(Position{});
        // Even numbers get the second component, added after the spawn: 50,000 of the 100,000
        // entities match the query.
        if (i % 2 == 0) {
            world.insert(e, Velocity{});
        }
    }
    for (auto _ : state) {
        Query<Position&, const Velocity&> q(world);
        for (auto [p, v] : q) {
            Position& pos = p;
            pos.x += v.x;
        }
        benchmark::ClobberMemory();
    }
    // Counts the matches alone, 50,000 per iteration, so the time per item includes passing over
    // one entity that lacks Velocity.
    state.SetItemsProcessed(state.iterations() * entity_count / 2);
}
BENCHMARK(query_two_components_sparse);

constexpr int churn = 10'000;

// One frame: a system spawns 10,000 entities with two components, the next despawns them all.
void spawn_despawn_per_frame(benchmark::State& state) {
    App app;
    // The chain fixes the order: the despawning system has to run after the spawning one to find
    // this frame's entities. As both run in one update, the world does not grow from frame to
    // frame.
    app.add_systems(engine::app::Update,
                    chain(
                        [](Commands commands) {
                            for (int i = 0; i < churn; ++i) {
                                commands.spawn(Position{}, Velocity{});
                            }
                        },
                        [](Commands commands, Query<Entity, With<Position>> q) {
                            for (Entity e : q) {
                                commands.entity(e).despawn();
                            }
                        }));
    for (auto _ : state) {
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!app.update()) {
            state.SkipWithError("frame failed");
            break;
        }
    }
    // One item is an entity's whole life, a spawn and a despawn.
    state.SetItemsProcessed(state.iterations() * churn);
}
BENCHMARK(spawn_despawn_per_frame)->Unit(benchmark::kMicrosecond);

constexpr int system_count = 200;

// The systems do nothing, so the time per item is what the schedule itself costs for one system.
void frame_of_noop_systems(benchmark::State& state) {
    App app;
    for (int i = 0; i < system_count; ++i) {
        app.add_systems(engine::app::Update, [] {});
    }
    for (auto _ : state) {
        if (!app.update()) {
            state.SkipWithError("frame failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * system_count);
}
BENCHMARK(frame_of_noop_systems)->Unit(benchmark::kMicrosecond);

// The same with a typical parameter mix: a resource, a query and commands.
void frame_of_systems_with_params(benchmark::State& state) {
    App app;
    // Velocity serves as a resource here, and must exist before the first update because the
    // systems ask for Res<Velocity>.
    app.init_resource<Velocity>();
    // Sixteen entities give the query something to match while keeping the world tiny.
    for (int i = 0; i < 16; ++i) {
        app.world().spawn(Position{});
    }
    for (int i = 0; i < system_count; ++i) {
        app.add_systems(engine::app::Update,
                        [](Res<Velocity> v, Query<const Position&> q, Commands) {
                            benchmark::DoNotOptimize(v->x);
                            benchmark::DoNotOptimize(q.empty());
                        });
    }
    for (auto _ : state) {
        if (!app.update()) {
            state.SkipWithError("frame failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * system_count);
}
BENCHMARK(frame_of_systems_with_params)->Unit(benchmark::kMicrosecond);

}  // namespace
