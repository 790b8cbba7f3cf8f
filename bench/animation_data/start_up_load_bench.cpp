// The start-up load: decoding the shared clips and the default avatars before the first frame.
#include <benchmark/benchmark.h>

#include "kovali/animation_data/animation_data.hpp"
#include "kovali/animation_data/clip_table.hpp"
#include "kovali/assetgen/humanoid.hpp"

namespace {

// Decodes one generated clip from memory. The file is encoded once before the loop, so its
// building is not timed.
void BM_LoadWalkingClip(benchmark::State& state) {
    const auto bytes = kovali::assetgen::clip_builder("Walking").glb();
    for (auto _ : state) {
        auto clip = kovali::animation_data::load_clip_bytes(bytes, "Walking.glb");
        benchmark::DoNotOptimize(clip);
    }
    // Counts encoded input bytes, so the rate is in file size, not in decoded data: 10 iterations
    // over a 50,000-byte file report 500,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadWalkingClip);

void BM_LoadDefaultAvatar(benchmark::State& state) {
    const auto bytes = kovali::assetgen::avatar_builder({"Default", 1.0f, {1, 1, 1}}).glb();
    for (auto _ : state) {
        auto avatar = kovali::animation_data::load_avatar_bytes(bytes);
        benchmark::DoNotOptimize(avatar);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadDefaultAvatar);

// All 64 clips and both avatars, as start-up decodes them (file reads excluded).
void BM_StartUpDecode(benchmark::State& state) {
    // Holds each table entry's encoded file ready before timing begins, so that an iteration does
    // nothing but decode. A clip added to the table joins the measurement without a change here.
    std::vector<std::vector<std::uint8_t>> clips;
    for (const auto& entry : kovali::animation_data::clip_table)
        clips.push_back(kovali::assetgen::clip_builder(entry.name).glb());
    const auto avatar = kovali::assetgen::avatar_builder({"Default", 1.0f, {1, 1, 1}}).glb();
    for (auto _ : state) {
        for (const auto& bytes : clips)
            benchmark::DoNotOptimize(kovali::animation_data::load_clip_bytes(bytes, "clip"));
        // Decodes the same bytes twice to stand for the two avatars, so both passes cost the same
        // kind of work.
        for (int i = 0; i < 2; ++i)
            benchmark::DoNotOptimize(kovali::animation_data::load_avatar_bytes(avatar));
    }
}
BENCHMARK(BM_StartUpDecode)->Unit(benchmark::kMillisecond);

}  // namespace
