// Rebuilding a tree's leaves: a mesh of 2,000 leaf triangles in ten round clusters, alone and six
// times over, the most the scene layer rebuilds in one frame; the frame is 16.7 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "kovali/city/roundify.hpp"

namespace {

using namespace kovali::foliage;

struct LeafMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;

    // A closed sphere of 2 x segments x (rings - 1) triangles, poles included.
    void sphere(Vec3 centre, float radius, std::uint32_t segments, std::uint32_t rings) {
        const auto first = static_cast<std::uint32_t>(positions.size());
        for (std::uint32_t r = 0; r <= rings; ++r) {
            const float polar =
                std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(rings);
            for (std::uint32_t s = 0; s < segments; ++s) {
                const float azimuth = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) /
                                      static_cast<float>(segments);
                const Vec3 n{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                             std::sin(polar) * std::sin(azimuth)};
                positions.push_back({centre[0] + radius * n[0], centre[1] + radius * n[1],
                                     centre[2] + radius * n[2]});
                normals.push_back(n);
                uvs.push_back({0.5f, 0.15f});
            }
        }
        const auto at = [&](std::uint32_t r, std::uint32_t s) {
            return first + r * segments + s % segments;
        };
        for (std::uint32_t r = 0; r < rings; ++r) {
            for (std::uint32_t s = 0; s < segments; ++s) {
                // The pole rows are welded into one point, so their degenerate halves are left out.
                if (r != 0) {
                    indices.insert(indices.end(), {at(r, s), at(r + 1, s), at(r, s + 1)});
                }
                if (r + 1 != rings) {
                    indices.insert(indices.end(), {at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)});
                }
            }
        }
    }
};

LeafMesh tree_crown() {
    LeafMesh mesh;
    for (std::uint32_t i = 0; i < 10; ++i) {
        const float a = static_cast<float>(i) * 0.6283185f;
        mesh.sphere(
            {2.0f * std::cos(a), 3.0f + 0.3f * static_cast<float>(i % 3), 2.0f * std::sin(a)}, 0.8f,
            10, 11);
    }
    return mesh;
}

void RoundifyOneMesh(benchmark::State& state) {
    const LeafMesh mesh = tree_crown();
    const LeafTest all = [](std::size_t) { return true; };
    for (auto _ : state) {
        auto rounded = roundify(mesh.positions, mesh.normals, mesh.uvs, mesh.indices, all);
        benchmark::DoNotOptimize(rounded);
    }
    state.counters["leaf_triangles"] = static_cast<double>(mesh.indices.size() / 3);
}
BENCHMARK(RoundifyOneMesh)->Unit(benchmark::kMillisecond);

// The per-frame budget of six rebuilds, against the 16.7 ms of a 60 Hz frame.
void RoundifySixMeshesPerFrame(benchmark::State& state) {
    const LeafMesh mesh = tree_crown();
    const LeafTest all = [](std::size_t) { return true; };
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            auto rounded = roundify(mesh.positions, mesh.normals, mesh.uvs, mesh.indices, all);
            benchmark::DoNotOptimize(rounded);
        }
    }
}
BENCHMARK(RoundifySixMeshesPerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
