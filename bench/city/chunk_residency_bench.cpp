// A planning frame of chunk residency on the largest atlas, 256 x 256 chunks, with 512 of them
// resident around the player, against the 16.7 ms of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "kovali/city/world_chunks.hpp"

namespace {

using kovali::world_contract::regions::WorldAtlas;

// 65,536 chunks over [-32768, 32768) m; each chunk's content reaches 1,024 m beyond its cell on
// every side, so that 512 of them are wanted around one point.
std::shared_ptr<const WorldAtlas> largest_atlas() {
    auto atlas = std::make_shared<WorldAtlas>();
    atlas->revision = "r1";
    atlas->spawn = {0.0f, 0.0f, 0.0f};
    atlas->regions = {{"all", "All", "urban", "brick", {-32768.0f, -32768.0f}, {0.0f, 32768.0f}},
                      {"east", "East", "urban", "brick", {0.0f, -32768.0f}, {32768.0f, 32768.0f}}};
    for (int x = -128; x < 128; ++x) {
        for (int z = -128; z < 128; ++z) {
            kovali::world_contract::regions::ChunkDescriptor d;
            d.key = {x, z};
            d.id = d.key.id();
            d.placement_count = 8;
            d.bounds_min = {x * 256.0f - 1024.0f, z * 256.0f - 1024.0f};
            d.bounds_max = {x * 256.0f + 1280.0f, z * 256.0f + 1280.0f};
            atlas->chunks.push_back(std::move(d));
        }
    }
    return atlas;
}

void planning_frame(benchmark::State& state) {
    const auto atlas = largest_atlas();
    city_stream::CityStream city;
    city.install_atlas({}, std::nullopt, atlas);
    world_chunks::WorldChunks chunks;
    chunks.install(city.generation, atlas,
                   std::make_shared<const kovali::world_contract::AssetCatalog>());
    // Fill the residency up, each request answered at once.
    double now = 0.0;
    for (int round = 0; round < 400 && chunks.interest.resident().size() < 512; ++round) {
        now += 0.2;
        for (const auto& request : chunks.interest.plan(*atlas, 100.0f, 100.0f, now).requests)
            (void)chunks.interest.resolve(request, 8u, now);
    }
    if (chunks.interest.resident().size() != 512) {
        state.SkipWithError("the residency did not fill up");
        return;
    }
    const world_chunks::Focus focus{1, glm::vec3(100.0f, 0.0f, 100.0f)};
    const world_chunks::Offer offer = [](kovali::network::Command) { return true; };
    for (auto _ : state) {
        now += 0.2;
        world_chunks::run_frame(chunks, city, true, focus, now, offer);
        benchmark::DoNotOptimize(chunks.next_plan_at);
    }
    state.counters["resident"] = static_cast<double>(chunks.interest.resident().size());
}
BENCHMARK(planning_frame)->Unit(benchmark::kMillisecond);

}  // namespace
