// Where the slab planner puts mesh data: sharing, growth, the large-mesh threshold, frees.
#include <algorithm>

#include <gtest/gtest.h>

#include <engine/render/mesh_allocator.hpp>

namespace engine::render {
namespace {

// Checks the slab planner, which decides the slab and offset of each mesh block; no buffers are
// made here, only placements and events are compared. A table of plans drives one parameterised
// test: each plan is a list of allocations and frees played in order against a fresh planner, with
// placements checked as they come and slab sizes checked at the end. Separate tests cover the
// reported events, a change of settings between allocations and the default limits.
constexpr std::uint64_t mib = 1U << 20;

// Small numbers keep the table readable: slabs from 1 KiB to 4 KiB.
constexpr MeshAllocatorSettings small{
    .min_slab_size = 1024, .max_slab_size = 4096, .large_threshold = 8192, .growth_factor = 1.5};

struct Step {
    // Allocate `value` bytes and expect `placed`, or free the placement of step `value`.
    bool free = false;
    std::uint64_t value = 0;
    // Compared only for allocations. Its last field is the size rounded up to a multiple of 16, so
    // 100 becomes 112 and 4000 stays 4000.
    SlabPlacement placed{};
};
Step alloc(std::uint64_t size, std::uint32_t slab, std::uint64_t offset, std::uint64_t placed) {
    return {false, size, {slab, offset, placed}};
}
// The index counts releases as well: where freed space is reused, release(3) frees the 64-byte
// block, which comes after two allocations and a release.
Step release(std::uint64_t step) {
    return {true, step, {}};
}

struct PlanCase {
    const char* name;
    MeshAllocatorSettings settings;
    std::vector<Step> steps;
    // Size of each slab id at the end; 0 for a released one.
    std::vector<std::uint64_t> slab_sizes;
};

class SlabPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(SlabPlanTest, PlacesEachBlock) {
    const PlanCase& c = GetParam();
    SlabPlanner planner(c.settings);
    std::vector<SlabEvent> events;
    std::vector<SlabPlacement> placed;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        if (step.free) {
            planner.free(placed.at(step.value), events);
            // An empty entry stands in for the free, so that placed[i] keeps matching step i and
            // later releases find the right block.
            placed.push_back({});
            continue;
        }
        placed.push_back(planner.allocate(step.value, events));
        EXPECT_EQ(placed.back(), step.placed) << "step " << i;
    }
    for (std::uint32_t id = 0; id < c.slab_sizes.size(); ++id)
        EXPECT_EQ(planner.slab_size(id), c.slab_sizes[id]) << "slab " << id;
    // A slab the plan fails to list would make the planner's count larger than this one.
    const auto live = std::ranges::count_if(c.slab_sizes, [](auto s) { return s != 0; });
    EXPECT_EQ(planner.live_slabs(), static_cast<std::uint32_t>(live));
}

// An ordinary slab grows by the factor until the block fits, capped at the maximum: for 4000
// bytes, 1024, 1536, 2304 and 3456 are too small and 5184 is cut to 4096. The next 208 bytes would
// end at 4208, so slab 1 starts. A block at or above the threshold gets a slab of exactly its
// rounded size. In the merge case neither freed 112-byte range holds 208 bytes, but the joined 224
// do.
INSTANTIATE_TEST_SUITE_P(
    Plans, SlabPlanTest,
    testing::Values(
        PlanCase{"small_meshes_share_a_slab",
                 small,
                 {alloc(100, 0, 0, 112), alloc(200, 0, 112, 208), alloc(1, 0, 320, 16)},
                 {1024}},
        PlanCase{"full_slab_grows_by_the_factor",
                 small,
                 {alloc(1000, 0, 0, 1008), alloc(500, 0, 1008, 512)},
                 {1536}},
        PlanCase{"growth_stops_at_the_maximum_then_a_new_slab_starts",
                 small,
                 {alloc(4000, 0, 0, 4000), alloc(200, 1, 0, 208)},
                 {4096, 1024}},
        PlanCase{"large_meshes_get_slabs_of_their_own",
                 {.min_slab_size = 1024,
                  .max_slab_size = 4096,
                  .large_threshold = 2048,
                  .growth_factor = 1.5},
                 {alloc(2048, 0, 0, 2048), alloc(100, 1, 0, 112), alloc(5000, 2, 0, 5008),
                  alloc(2032, 1, 112, 2032)},
                 {2048, 2304, 5008}},
        PlanCase{"freed_ranges_merge",
                 small,
                 {alloc(100, 0, 0, 112), alloc(100, 0, 112, 112), alloc(100, 0, 224, 112),
                  release(0), release(1), alloc(200, 0, 0, 208)},
                 {1024}},
        PlanCase{"freed_space_is_reused_and_an_empty_slab_released",
                 small,
                 {alloc(100, 0, 0, 112), alloc(100, 0, 112, 112), release(0), alloc(64, 0, 0, 64),
                  alloc(48, 0, 64, 48), release(1), release(3), release(4), alloc(16, 0, 0, 16)},
                 {1024}},
        PlanCase{"a_freed_large_mesh_releases_its_slab",
                 {.min_slab_size = 1024,
                  .max_slab_size = 4096,
                  .large_threshold = 2048,
                  .growth_factor = 1.5},
                 {alloc(3000, 0, 0, 3008), alloc(10, 1, 0, 16), release(0)},
                 {0, 1024}},
        PlanCase{"portable_limits_of_64_mib",
                 {.min_slab_size = mib,
                  .max_slab_size = 64 * mib,
                  .large_threshold = 64 * mib,
                  .growth_factor = 1.5},
                 {alloc(64 * mib, 0, 0, 64 * mib), alloc(64 * mib - 16, 1, 0, 64 * mib - 16),
                  alloc(32 * mib, 2, 0, 32 * mib)},
                 // 1 MiB grown by 1.5 nine times is the first size past 32 MiB.
                 {64 * mib, 64 * mib, 40310784}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// The planner appends to the list and does not clear it. Freeing the first block reports nothing,
// as the second still occupies the slab; only the free that empties it adds a release. The grown
// event carries the new size and then the old one.
TEST(SlabPlanner, ReportsWhatTheBuffersMustDo) {
    SlabPlanner planner(small);
    std::vector<SlabEvent> events;
    const SlabPlacement a = planner.allocate(1000, events);
    const SlabPlacement b = planner.allocate(500, events);
    planner.free(a, events);
    planner.free(b, events);
    using Kind = SlabEvent::Kind;
    EXPECT_EQ(events, (std::vector<SlabEvent>{{Kind::created, 0, 1024, 0},
                                              {Kind::grown, 0, 1536, 1024},
                                              {Kind::released, 0, 0, 0}}));
}

// Slab 0 keeps its 1 MiB after the change, even though the new minimum is 2 MiB.
TEST(SlabPlanner, NewSettingsApplyToLaterSlabs) {
    SlabPlanner planner;
    EXPECT_EQ(planner.settings(), MeshAllocatorSettings{});
    std::vector<SlabEvent> events;
    EXPECT_EQ(planner.allocate(100, events).slab, 0U);
    EXPECT_EQ(planner.slab_size(0), mib);
    planner.set_settings({.min_slab_size = 2 * mib,
                          .max_slab_size = 64 * mib,
                          .large_threshold = 64 * mib,
                          .growth_factor = 1.5});
    // Fits the old slab.
    EXPECT_EQ(planner.allocate(100, events), (SlabPlacement{0, 112, 112}));
    // No longer below the threshold: a slab of its own.
    EXPECT_EQ(planner.allocate(64 * mib, events), (SlabPlacement{1, 0, 64 * mib}));
}

// In bytes, these are 1 MiB, 512 MiB and 256 MiB.
TEST(SlabPlanner, DefaultsAreTheEnginesSlabLimits) {
    const MeshAllocatorSettings defaults;
    EXPECT_EQ(defaults.min_slab_size, 1048576U);
    EXPECT_EQ(defaults.max_slab_size, 536870912U);
    EXPECT_EQ(defaults.large_threshold, 268435456U);
    EXPECT_EQ(defaults.growth_factor, 1.5);
}

}  // namespace
}  // namespace engine::render
