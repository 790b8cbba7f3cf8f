#include <filesystem>

#include <benchmark/benchmark.h>

#include <engine/asset/asset_server.hpp>
#include <engine/vrm/vrm_extension.hpp>
#include <engine/vrm/vrm_loader.hpp>

#include "kovali/assetgen/humanoid.hpp"

namespace {

std::vector<std::uint8_t> avatar() {
    return kovali::assetgen::avatar_builder({"Bench", 1.0f, {0.8f, 0.5f, 0.6f}}).glb();
}

// The extension alone: what a custom avatar costs before its meshes and images are imported.
void BM_ReadVrmExtension(benchmark::State& state) {
    const auto bytes = avatar();
    for (auto _ : state) {
        auto extension = engine::vrm::read_vrm_extension(bytes);
        benchmark::DoNotOptimize(extension);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadVrmExtension);

// The whole model, as the asset server's worker loads it: glTF import, image decode, extension
// and materials.
void BM_LoadVrm(benchmark::State& state) {
    const auto bytes = avatar();
    engine::asset::AssetServer server{std::filesystem::path("bench-assets-that-do-not-exist")};
    const auto path = engine::asset::AssetPath::parse("user-avatar://bench.vrm");
    for (auto _ : state) {
        engine::asset::LoadContext context(server, *path);
        auto model = engine::vrm::VrmLoader{}.load(bytes, context);
        benchmark::DoNotOptimize(model);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadVrm);

}  // namespace
