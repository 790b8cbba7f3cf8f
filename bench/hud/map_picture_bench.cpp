// The minimap picture against the 16.7 ms frame: a city block of 300 typical footprints (streets
// and buildings a few metres to tens of metres across) and the worst case the city query allows,
// 1,500 footprints each covering the whole disc.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "kovali/hud/map_view.hpp"

namespace {

using hud_model::Footprint;
using hud_model::FootprintKind;

constexpr hud_model::View view{3.0f, -7.0f, 0.6f, -0.8f, 90.0f};

std::vector<Footprint> typical() {
    std::vector<Footprint> shapes;
    for (int i = 0; i < 300; ++i) {
        const float x = static_cast<float>((i * 37) % 240) - 120.0f;
        const float z = static_cast<float>((i * 53) % 240) - 120.0f;
        const bool street = i % 3 == 0;
        shapes.push_back({x, z, street ? 12.0f : 4.0f + static_cast<float>(i % 7),
                          street ? 2.0f : 4.0f + static_cast<float>(i % 5),
                          street ? FootprintKind::Road : FootprintKind::Building});
    }
    return shapes;
}

std::vector<Footprint> disc_sized() {
    std::vector<Footprint> shapes;
    for (int i = 0; i < 1500; ++i)
        shapes.push_back({3.0f, -7.0f, 95.0f, 95.0f, static_cast<FootprintKind>(i % 5)});
    return shapes;
}

void picture(benchmark::State& state, const std::vector<Footprint>& shapes) {
    for (auto _ : state)
        benchmark::DoNotOptimize(hud_model::rasterize(176, view, shapes));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(shapes.size()));
}

void BM_MapPictureTypical(benchmark::State& state) {
    picture(state, typical());
}
void BM_MapPictureWorstCase(benchmark::State& state) {
    picture(state, disc_sized());
}
BENCHMARK(BM_MapPictureTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPictureWorstCase)->Unit(benchmark::kMillisecond);

}  // namespace
