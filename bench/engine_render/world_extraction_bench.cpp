// CPU cost per frame of reading the world's meshes for drawing: 20,000 mesh entities on 2,000
// distinct meshes and 200 materials, half of them outside the camera's view. Measured against
// the 16.7 ms frame and the 20,000-box pick of render_bench (extract_boxes): the extraction of
// the items from the ECS, the camera's pick among them, and both together with the count of
// allocations per frame (steady state: none per entity).
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/extract.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "../support/allocation_count.hpp"

namespace {

using namespace engine;
using namespace engine::render;

constexpr std::uint32_t mesh_count = 2000;
constexpr std::uint32_t material_count = 200;

// The world, its GPU table filled as after the first frame, and the camera's inputs.
struct City {
    explicit City(std::uint32_t entities) {
        app.add_plugins(asset::AssetPlugin{}, transform::TransformPlugin{}, mesh::MeshPlugin{},
                        RenderPlugin{});
        auto& meshes = app.world().resource_mut<asset::Assets<mesh::Mesh>>();
        auto& materials = app.world().resource_mut<asset::Assets<mesh::StandardMaterial>>();
        for (std::uint32_t i = 0; i < mesh_count; ++i) {
            mesh_handles.push_back(meshes.add(mesh::Mesh{}));
            table.set_mesh(mesh_handles.back().id(), MeshHandle{i + 1});
        }
        for (std::uint32_t i = 0; i < material_count; ++i) {
            material_handles.push_back(materials.add(mesh::StandardMaterial{}));
            table.set_material(material_handles.back().id(), MaterialHandle{i + 1});
        }
        // A 100 x 200 grid 4 m apart; the camera looks down +Z... at the half in front of it.
        for (std::uint32_t i = 0; i < entities; ++i) {
            const float x = static_cast<float>(i % 100) * 4.0F - 200.0F;
            const float z = static_cast<float>(i / 100) * 4.0F - 400.0F;
            app.world().spawn(mesh::Mesh3d{mesh_handles[(i * 7919) % mesh_count]},
                              mesh::MeshMaterial3d{material_handles[(i * 104729) % material_count]},
                              transform::Transform::from_xyz(x, 0, z));
        }
        (void)app.update();
        bounds.assign(mesh_count + 1, {glm::vec3(0), 1.5F});
        blends.assign(material_count + 1, 0);
        // A wide view along -Z from z = 0: everything at z > 0 lies behind it.
        const glm::mat4 view =
            glm::lookAt(glm::vec3(0, 30, 0), glm::vec3(0, 0, -200), glm::vec3(0, 1, 0));
        view_projection = glm::perspective(1.6F, 1.6F, 0.1F, 2000.0F) * view;
    }
    ExtractInputs inputs() const { return {view_projection, {0, 30, 0}, 1, bounds, blends}; }

    app::App app;
    RenderAssetTable table;
    std::vector<asset::Handle<mesh::Mesh>> mesh_handles;
    std::vector<asset::Handle<mesh::StandardMaterial>> material_handles;
    std::vector<BoundingSphere> bounds;
    std::vector<std::uint8_t> blends;
    glm::mat4 view_projection{1.0F};
    std::vector<DrawItem> items;
    DrawList list;
};

void extract_world_meshes(benchmark::State& state) {
    City city(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        extract_meshes(city.app.world(), city.table, city.items);
        benchmark::DoNotOptimize(city.items.data());
    }
    state.counters["items"] = static_cast<double>(city.items.size());
}
BENCHMARK(extract_world_meshes)->Arg(20000)->Unit(benchmark::kMicrosecond);

void extract_and_pick(benchmark::State& state) {
    City city(static_cast<std::uint32_t>(state.range(0)));
    // Warm: the first frame sizes the lists.
    extract_meshes(city.app.world(), city.table, city.items);
    extract_draws(city.inputs(), city.items, city.list);
    const std::uint64_t before = allocation_count();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        extract_meshes(city.app.world(), city.table, city.items);
        extract_draws(city.inputs(), city.items, city.list);
        benchmark::DoNotOptimize(city.list.opaque.data());
        ++frames;
    }
    state.counters["drawn"] = static_cast<double>(city.list.opaque.size());
    state.counters["culled"] = static_cast<double>(city.list.culled);
    state.counters["batches"] = static_cast<double>(city.list.opaque_batches.size());
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocation_count() - before) / static_cast<double>(frames);
}
BENCHMARK(extract_and_pick)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The whole frame's ECS work without a GPU: transform and visibility propagation included.
void update_frame(benchmark::State& state) {
    City city(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        (void)city.app.update();
        extract_meshes(city.app.world(), city.table, city.items);
        extract_draws(city.inputs(), city.items, city.list);
        benchmark::DoNotOptimize(city.list.opaque.data());
    }
}
BENCHMARK(update_frame)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
