// The four 512 x 512 surface-detail maps, made once at start-up, singly and together.
#include <benchmark/benchmark.h>

#include "kovali/city/detail_maps.hpp"

namespace {

using namespace kovali::surface_detail;

// The map function is a template argument, so each registration below gets its own instance. A new
// map must take a size and return a byte vector to fit here.
template <std::vector<std::uint8_t> (*Map)(std::size_t)>
void OneMap(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = Map(512);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(OneMap<panel_tone>)->Name("PanelTone512")->Unit(benchmark::kMillisecond);
BENCHMARK(OneMap<panel_normal>)->Name("PanelNormal512")->Unit(benchmark::kMillisecond);
BENCHMARK(OneMap<panel_finish>)->Name("PanelFinish512")->Unit(benchmark::kMillisecond);
BENCHMARK(OneMap<glass_tone>)->Name("GlassTone512")->Unit(benchmark::kMillisecond);

void AllFourMapsAtStartUp(benchmark::State& state) {
    for (auto _ : state) {
        auto a = panel_tone(512);
        auto b = panel_normal(512);
        auto c = panel_finish(512);
        auto d = glass_tone(512);
        // Without these calls the compiler could drop work whose result is unused. All four
        // vectors live until the iteration ends, so freeing them is timed too.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(AllFourMapsAtStartUp)->Unit(benchmark::kMillisecond);

}  // namespace
