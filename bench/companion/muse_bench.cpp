// The face of a downloaded avatar is read once per download on the network thread's blocking
// pool, and every companion profile event is parsed twice (network thread and game).
#include <benchmark/benchmark.h>

#include <string>

#include "kovali/assetgen/glb_builder.hpp"
#include "kovali/assetgen/humanoid.hpp"
#include "kovali/companion/face_spec.hpp"
#include "kovali/companion/profile.hpp"

namespace {

using Json = kovali::assetgen::Json;

void DefaultAvatarFace(benchmark::State& state) {
    const auto file = kovali::assetgen::avatar_builder({"Bench", 1.0f, {1, 1, 1}}).glb();
    for (auto _ : state)
        benchmark::DoNotOptimize(kovali::muse::face_spec_bytes(file));
}
BENCHMARK(DefaultAvatarFace);

// The largest avatar the contract admits in nodes (512) and expression groups (128), with
// 8 binds a group and 16 MiB of binary data that the reader must skip.
void LargeAvatarFace(benchmark::State& state) {
    kovali::assetgen::GlbBuilder builder;
    Json nodes = Json::array();
    for (int i = 0; i < 512; ++i)
        nodes.push_back({{"name", "Node" + std::to_string(i)}, {"mesh", i % 64}});
    Json groups = Json::array();
    const char* presets[] = {"blink", "a", "joy", "neutral"};
    for (int g = 0; g < 128; ++g) {
        Json binds = Json::array();
        for (int b = 0; b < 8; ++b)
            binds.push_back({{"mesh", (g * 8 + b) % 64}, {"index", b}, {"weight", 100}});
        groups.push_back({{"presetName", presets[g % 4]}, {"binds", binds}});
    }
    builder.document["nodes"] = nodes;
    builder.document["extensions"]["VRM"]["blendShapeMaster"]["blendShapeGroups"] = groups;
    builder.bin.assign(16u << 20, 0);
    const auto file = builder.glb();
    for (auto _ : state)
        benchmark::DoNotOptimize(kovali::muse::face_spec_bytes(file));
}
BENCHMARK(LargeAvatarFace);

// A profile near the 65,536-byte limit: 32 notes, 12 history entries, 32 regions.
void FullProfileParse(benchmark::State& state) {
    Json doc = {{"name", "Yuvo"}, {"portrait_asset", std::string(64, 'a')}, {"revision", 9}};
    for (int i = 0; i < 32; ++i)
        doc["notes"].push_back(
            {{"id", "note-" + std::to_string(i)}, {"text", std::string(150, 'n')}});
    for (int i = 0; i < 12; ++i)
        doc["history"].push_back({{"role", "user"}, {"content", std::string(4000, 'h')}});
    for (int i = 0; i < 32; ++i)
        doc["visited"].push_back("region-" + std::to_string(i));
    const std::string text = doc.dump();
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(kovali::muse::Profile::parse(text));
}
BENCHMARK(FullProfileParse);

}  // namespace
