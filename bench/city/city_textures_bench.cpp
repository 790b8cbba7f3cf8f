// generate_mips on a 2048 x 2048 sRGB city texture, against the 16.7 ms of a 60 Hz frame: the
// chain is built in the frame the texture arrives, without a per-frame budget. Also the linear
// form and the 512 x 512 paving texture the city streaming builds.
#include <benchmark/benchmark.h>

#include <engine/mesh/image.hpp>

#include "kovali/city/generate_mips.hpp"

namespace {

engine::mesh::Image checker(std::uint32_t n, engine::mesh::PixelFormat format) {
    engine::mesh::Image image{n, n, {}};
    image.format = format;
    image.rgba.reserve(std::size_t{n} * n * 4);
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) {
            const auto v =
                static_cast<std::uint8_t>(((x / 4 + y / 4) % 2) * 200 + (x * 7 + y) % 50);
            image.rgba.insert(image.rgba.end(), {v, static_cast<std::uint8_t>(255 - v), v, 255});
        }
    }
    return image;
}

void GenerateMips(benchmark::State& state, std::uint32_t n, engine::mesh::PixelFormat format) {
    const engine::mesh::Image source = checker(n, format);
    for (auto _ : state) {
        state.PauseTiming();
        engine::mesh::Image image = source;
        image.rgba.shrink_to_fit();
        state.ResumeTiming();
        auto built = kovali::city_textures::generate_mips(image);
        benchmark::DoNotOptimize(built);
    }
    state.counters["frame_share"] = benchmark::Counter(
        0.0167, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(GenerateMips, Srgb2048, 2048, engine::mesh::PixelFormat::Rgba8Srgb)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GenerateMips, Linear2048, 2048, engine::mesh::PixelFormat::Rgba8Unorm)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GenerateMips, Srgb512, 512, engine::mesh::PixelFormat::Rgba8Srgb)
    ->Unit(benchmark::kMillisecond);

}  // namespace
