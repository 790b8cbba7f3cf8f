// The slab planner under a streaming city's churn: 20,000 mesh blocks of 1 KiB to 256 KiB placed
// in 64 MiB slabs, then every other one freed and placed again.
#include <benchmark/benchmark.h>

#include <random>

#include <engine/render/mesh_allocator.hpp>

namespace {

using namespace engine::render;

// The largest block asked for, 256 KiB, is a quarter of the smallest slab (1 MiB) and far below
// the 64 MiB large threshold, so both benchmarks stay on the path of blocks that share slabs.
constexpr MeshAllocatorSettings portable{.min_slab_size = 1U << 20,
                                         .max_slab_size = 64U << 20,
                                         .large_threshold = 64U << 20,
                                         .growth_factor = 1.5};

// The fixed seed gives both benchmarks the same sizes on each run, so timings stay comparable.
// Both bounds are inclusive.
std::vector<std::uint64_t> block_sizes(std::size_t count) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint64_t> size(1024, 256 * 1024);
    std::vector<std::uint64_t> sizes(count);
    for (auto& s : sizes)
        s = size(random);
    return sizes;
}

void place_blocks(benchmark::State& state) {
    const auto sizes = block_sizes(static_cast<std::size_t>(state.range(0)));
    std::vector<SlabEvent> events;
    for (auto _ : state) {
        // A new planner per iteration makes the timing include growing from no slabs at all, and
        // the planner's own construction and destruction.
        SlabPlanner planner(portable);
        for (std::uint64_t s : sizes)
            benchmark::DoNotOptimize(planner.allocate(s, events));
        // Clearing keeps the vector's capacity, so later iterations don't pay again for growing
        // it.
        events.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(place_blocks)->Arg(20000);

void churn_blocks(benchmark::State& state) {
    const auto sizes = block_sizes(static_cast<std::size_t>(state.range(0)));
    std::vector<SlabEvent> events;
    // This planner outlives the iterations: each one starts from the layout the last one left.
    SlabPlanner planner(portable);
    std::vector<SlabPlacement> placed;
    for (std::uint64_t s : sizes)
        placed.push_back(planner.allocate(s, events));
    for (auto _ : state) {
        for (std::size_t i = 0; i < placed.size(); i += 2)
            planner.free(placed[i], events);
        // Each freed slot asks for its odd neighbour's size, so a hole is first refilled with a
        // block that seldom fits it exactly: slot 0 takes sizes[1]. The modulo matters for an odd
        // count only, where the last slot wraps to sizes[0].
        for (std::size_t i = 0; i < placed.size(); i += 2)
            placed[i] = planner.allocate(sizes[(i + 1) % sizes.size()], events);
        events.clear();
    }
    // With 20,000 blocks an iteration does 10,000 frees and 10,000 allocations, so an item here is
    // one planner call.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(churn_blocks)->Arg(20000);

}  // namespace
