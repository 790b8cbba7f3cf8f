// The palette-mesh analysis on a 100,000-triangle city mesh (a mix of pool water, falling water,
// neon swatches and plain palette triangles, as a dense block of shops around 16 fountains
// gives), and
// the glow-step refresh of all five classes that the weather visuals make every 0.1 s.
#include <benchmark/benchmark.h>

#include <vector>

#include "kovali/city/glow_rules.hpp"
#include "kovali/city/patterns.hpp"

namespace {

using kovali::city_glow::Vec2;
using kovali::city_glow::Vec3;

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;
};

Mesh city_mesh(std::uint32_t triangles) {
    const Vec2 kinds[] = {
        {1100.0f / 2048, 450.0f / 2048},  // pool water
        {1600.0f / 2048, 64.0f / 2048},   // falling water
        {260.0f / 2048, 70.0f / 2048},    // neon
        {250.0f / 2048, 70.0f / 2048},    // plain neon
        {700.0f / 2048, 900.0f / 2048},   // plain palette colour
        {800.0f / 2048, 1000.0f / 2048},
    };
    Mesh mesh;
    std::uint32_t state = 12345;
    const auto next = [&]() {
        state = state * 1664525U + 1013904223U;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (std::uint32_t t = 0; t < triangles; ++t) {
        const Vec2 uv = kinds[t % 6];
        float x = next() * 400.0f;
        float y = next() * 30.0f;
        float z = next() * 400.0f;
        if (t % 6 < 2) {
            // Water gathers in 16 fountains of about 6 m across.
            const std::uint32_t site = (t / 6) % 16;
            x = 20.0f + 25.0f * static_cast<float>(site % 4) + next() * 6.0f;
            y = next() * 0.1f;
            z = 20.0f + 25.0f * static_cast<float>(site / 4) + next() * 6.0f;
        }
        for (int v = 0; v < 3; ++v) {
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
            mesh.positions.push_back({x + next() * 0.5f, y + next() * 0.5f, z + next() * 0.5f});
            mesh.normals.push_back({0.0f, t % 2 == 0 ? 1.0f : 0.3f, 0.95f});
            mesh.uvs.push_back(uv);
        }
    }
    return mesh;
}

void AnalyzePal100kTriangles(benchmark::State& state) {
    const Mesh mesh = city_mesh(100'000);
    for (auto _ : state) {
        auto out =
            kovali::city_glow::analyze_pal(mesh.positions, mesh.normals, mesh.uvs, mesh.indices);
        benchmark::DoNotOptimize(out);
    }
    state.counters["triangles/s"] =
        benchmark::Counter(100'000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(AnalyzePal100kTriangles)->Unit(benchmark::kMillisecond);

void GlowStepsOfAllClasses(benchmark::State& state) {
    float hour = 0.0f;
    for (auto _ : state) {
        for (std::uint8_t k = 0; k < 5; ++k) {
            benchmark::DoNotOptimize(kovali::city_glow::glow_step(
                static_cast<kovali::city_glow::GlowClass>(k), hour, true));
        }
        hour += 0.01f;
    }
}
BENCHMARK(GlowStepsOfAllClasses);

}  // namespace
