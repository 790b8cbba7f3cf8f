// One frame's tangent budget: three panel meshes the size of city pieces given tangents by the
// surface detail's per-frame system, against the 16.7 ms of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>

#include "kovali/city/surface_detail.hpp"

namespace {

namespace mesh = engine::mesh;

// A wavy grid of side x side vertices, one uv unit per 4 m.
mesh::Mesh grid(int side) {
    mesh::Mesh m;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const float x = static_cast<float>(c) * 0.25F;
            const float y = static_cast<float>(r) * 0.25F;
            // The offset steps through 0 to 0.2 m in a pattern that repeats every five vertices: r
            // = 1, c = 2 gives 13 % 5 = 3, so 0.15 m.
            m.positions.emplace_back(x, y, 0.05F * static_cast<float>((r * 7 + c * 3) % 5));
            m.normals.emplace_back(0.0F, 0.0F, 1.0F);
            m.uv0.emplace_back(x / 4.0F, -y / 4.0F);
        }
    }
    // Stopping one short of the edge keeps i + s + 1 in range. A side of 45 gives 44 x 44 quads,
    // or 3,872 triangles; a side of 1 gives none.
    for (int r = 0; r + 1 < side; ++r) {
        for (int c = 0; c + 1 < side; ++c) {
            const auto i = static_cast<std::uint32_t>(r * side + c);
            const auto s = static_cast<std::uint32_t>(side);
            // Both triangles share the diagonal from i to i + s + 1 and wind counter-clockwise
            // seen from +z, matching the normals. With side 45 the first quad is 0, 1, 46 and 0,
            // 46, 45.
            m.indices.insert(m.indices.end(), {i, i + 1, i + s + 1, i, i + s + 1, i + s});
        }
    }
    return m;
}

void ThreeCityMeshesInOneFrame(benchmark::State& state) {
    engine::app::App app;
    app.add_plugins(engine::asset::AssetPlugin{}, mesh::MeshPlugin{},
                    kovali::surface_detail::SurfaceDetailPlugin{});
    (void)app.update();
    auto& store = app.world().resource_mut<engine::asset::Assets<mesh::Mesh>>();
    std::vector<engine::asset::Handle<mesh::Mesh>> meshes;
    for (int i = 0; i < 3; ++i) {
        meshes.push_back(store.add(grid(static_cast<int>(state.range(0)))));
    }
    for (auto _ : state) {
        // Resetting the meshes is kept off the clock, so the measured part is the app update
        // alone.
        state.PauseTiming();
        auto& detailed = app.world().resource_mut<kovali::surface_detail::Detailed>();
        for (const auto& h : meshes) {
            // The previous iteration's tangents are dropped and the mesh is queued again by hand;
            // otherwise later iterations would not repeat the first one's work.
            store.get_mut(h.id())->tangents.clear();
            detailed.pending_meshes.push_back(h.id());
        }
        state.ResumeTiming();
        (void)app.update();
    }
    // The argument is the side of the grid, so 45, 100 and 200 mean 2,025, 10,000 and 40,000
    // vertices.
    state.counters["vertices_per_mesh"] = static_cast<double>(state.range(0) * state.range(0));
}
BENCHMARK(ThreeCityMeshesInOneFrame)->Arg(45)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
