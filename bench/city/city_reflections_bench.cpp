// The day/night mix of the largest captures (256 px specular with 9 mips, then its 16 px
// diffuse map), run once per pair and step on a background task. `pass_share` is the time of
// one mix against the 1 s scheduling pass.
#include <benchmark/benchmark.h>

#include "kovali/city/blending.hpp"
#include "kovali/city/half.hpp"

namespace {

namespace cr = kovali::city_reflections;

cr::CapturedMap map(std::uint32_t size, std::uint32_t mips, float base) {
    cr::CapturedMap out{{}, size, mips};
    const auto faces = cr::mip_faces(size, mips);
    out.bytes.resize(faces->back().end);
    for (std::size_t i = 0; i + 1 < out.bytes.size(); i += 2) {
        const std::uint16_t h = cr::float_to_half(base + static_cast<float>(i % 97) * 0.01F);
        out.bytes[i] = static_cast<std::uint8_t>(h & 0xFF);
        out.bytes[i + 1] = static_cast<std::uint8_t>(h >> 8);
    }
    return out;
}

void BlendLargestPairAtDusk(benchmark::State& state) {
    const auto day_specular = map(256, 9, 2.0F);
    const auto night_specular = map(256, 9, 0.1F);
    const auto day_diffuse = map(16, 1, 2.0F);
    const auto night_diffuse = map(16, 1, 0.1F);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cr::blend_maps(day_specular, night_specular, 16));
        benchmark::DoNotOptimize(cr::blend_maps(day_diffuse, night_diffuse, 16));
    }
    state.counters["pass_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BlendLargestPairAtDusk)->Unit(benchmark::kMillisecond);

}  // namespace
