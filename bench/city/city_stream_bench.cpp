// Hot paths of the city streaming core: the planning pass, the index rebuild of a chunk change,
// the chunk interest pass over the largest atlas and the minimap footprints at their cap.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kovali/city/chunk_interest.hpp"
#include "kovali/city/city_index.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/planner.hpp"

namespace {

using city_scheduler::CityObject;
using city_scheduler::ObjectKind;

// 20,000 objects on a 141 x 142 lattice 31 m apart (about 4.4 km square around the origin):
// buildings, with every fifth a road and every seventh a prop carrying a light.
std::vector<CityObject> city_objects() {
    std::vector<CityObject> objects;
    for (std::uint32_t id = 0; id < 20'000; ++id) {
        CityObject o;
        o.asset_id = id % 5 == 0 ? "nt_local_street" : "tower";
        o.id = id;
        o.translation = {static_cast<float>(id % 141) * 31.0f - 2185.0f, 0.0f,
                         static_cast<float>(id / 141) * 31.0f - 2185.0f};
        o.bounds_center = {0.0f, 10.0f, 0.0f};
        o.bounds_half_extents = {12.0f, 10.0f, 8.0f};
        o.kind = id % 5 == 0   ? ObjectKind::Road
                 : id % 7 == 0 ? ObjectKind::Prop
                               : ObjectKind::Building;
        o.yaw_quarters = static_cast<std::uint8_t>(id % 4);
        if (o.kind == ObjectKind::Prop) {
            o.light = glm::vec3(0.0f, 6.0f, 0.0f);
        }
        objects.push_back(std::move(o));
    }
    return objects;
}

void planner_plan(benchmark::State& state) {
    const city_scheduler::CityIndex index(city_objects());
    city_scheduler::Planner planner;
    float x = 0.0f;
    for (auto _ : state) {
        // A walking focus keeps the keep margins in play, as in a running game.
        x = x > 50.0f ? 0.0f : x + 1.5f;
        benchmark::DoNotOptimize(planner.plan(index, {x, 1.0f, 0.0f}));
    }
    state.counters["objects"] = static_cast<double>(index.objects().size());
}
BENCHMARK(planner_plan)->Unit(benchmark::kMillisecond);

// The index build alone, over 20,000 objects (the copy it takes over is made untimed).
void index_build(benchmark::State& state) {
    const std::vector<CityObject> objects = city_objects();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CityObject> copy = objects;
        state.ResumeTiming();
        benchmark::DoNotOptimize(city_scheduler::CityIndex(std::move(copy)));
    }
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(objects.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(index_build)->Unit(benchmark::kMillisecond);

kovali::world_contract::AssetCatalog bench_catalog() {
    kovali::world_contract::AssetCatalog catalog;
    catalog.schema_version = 1;
    for (const char* id : {"tower", "nt_local_street"}) {
        kovali::world_contract::ModuleAsset asset;
        asset.id = id;
        asset.glb = std::string(id) + ".glb";
        asset.size = {24.0f, 20.0f, 16.0f};
        asset.colliders.push_back({{0.0f, 10.0f, 0.0f}, {12.0f, 10.0f, 8.0f}});
        catalog.assets.push_back(std::move(asset));
    }
    return catalog;
}

// One add and one remove of a full 2,048-placement chunk beside 17,952 resident objects: two
// rebuilds of the index, each over (up to) 20,000 objects.
void index_rebuild_per_chunk_change(benchmark::State& state) {
    city_stream::CityStream stream;
    stream.install(bench_catalog(), kovali::world_contract::CityManifest{}, std::nullopt);
    const std::vector<CityObject> objects = city_objects();
    kovali::world_contract::regions::WorldChunk resident;
    resident.id = "c_0_0";
    kovali::world_contract::regions::WorldChunk moving;
    moving.id = "c_1_0";
    for (const CityObject& o : objects) {
        auto& chunk = o.id < 17'952 ? resident : moving;
        chunk.placements.push_back({o.id,
                                    o.asset_id,
                                    {o.translation.x, o.translation.y, o.translation.z},
                                    o.yaw_quarters});
    }
    if (!stream.add_chunk(resident)) {
        state.SkipWithError("resident chunk refused");
        return;
    }
    for (auto _ : state) {
        if (!stream.add_chunk(moving)) {
            state.SkipWithError("chunk refused");
            return;
        }
        stream.remove_chunk("c_1_0");
    }
    // Objects indexed per second, inverted: seconds per indexed object.
    state.counters["per_object"] =
        benchmark::Counter(2.0 * 20'000.0 - 2'048.0, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(index_rebuild_per_chunk_change)->Unit(benchmark::kMillisecond);

// The largest atlas: 256 x 256 chunks of 60 placements. The interest around the centre is
// settled first (everything within reach resident), then each pass only re-plans.
void chunk_interest_plan(benchmark::State& state) {
    kovali::world_contract::regions::WorldAtlas atlas;
    atlas.revision = "r1";
    for (std::int32_t x = -128; x < 128; ++x) {
        for (std::int32_t z = -128; z < 128; ++z) {
            kovali::world_contract::regions::ChunkDescriptor chunk;
            chunk.key = {x, z};
            chunk.id = chunk.key.id();
            chunk.placement_count = 60;
            chunk.bounds_min = {x * 256.0f, z * 256.0f};
            chunk.bounds_max = {x * 256.0f + 256.0f, z * 256.0f + 256.0f};
            atlas.chunks.push_back(std::move(chunk));
        }
    }
    chunk_interest::ChunkInterest interest(1, "r1");
    for (int round = 0; round < 200; ++round) {
        const auto plan = interest.plan(atlas, 10.0f, 10.0f, 0.0);
        if (plan.requests.empty()) {
            break;
        }
        for (const auto& request : plan.requests) {
            interest.resolve(request, 60, 0.0);
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(interest.plan(atlas, 10.0f, 10.0f, 1.0));
    }
    state.counters["chunks"] = static_cast<double>(atlas.chunks.size());
    state.counters["resident"] = static_cast<double>(interest.resident().size());
}
BENCHMARK(chunk_interest_plan)->Unit(benchmark::kMillisecond);

// 20,000 resident objects and a minimap radius wide enough that the 1,500 cap ends the walk.
void footprints_at_cap(benchmark::State& state) {
    city_stream::CityStream stream;
    stream.install(bench_catalog(), kovali::world_contract::CityManifest{}, std::nullopt);
    kovali::world_contract::regions::WorldChunk chunk;
    chunk.id = "c_0_0";
    for (const CityObject& o : city_objects()) {
        chunk.placements.push_back({o.id,
                                    o.asset_id,
                                    {o.translation.x, o.translation.y, o.translation.z},
                                    o.yaw_quarters});
    }
    if (!stream.add_chunk(chunk)) {
        state.SkipWithError("chunk refused");
        return;
    }
    std::size_t shapes = 0;
    for (auto _ : state) {
        const auto found = stream.footprints({0.0f, 0.0f, 0.0f}, 3000.0f);
        shapes = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["footprints"] = static_cast<double>(shapes);
}
BENCHMARK(footprints_at_cap)->Unit(benchmark::kMicrosecond);

}  // namespace
