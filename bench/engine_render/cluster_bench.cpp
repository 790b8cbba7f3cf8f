// The demo app at 1280 x 800 with 2,000 boxes and 256 point lights, its lights shaded from the
// GPU's cluster grid, from the CPU's screen tiles and by every fragment testing every light:
// the three take turns frame by frame in one run, so the ratios between them hold whatever
// else the machine does. Beside the frame time, each mode's CPU time on the frame's thread
// (our code and the driver's work on that thread; a software driver's raster threads not
// included), and apart from the driver the CPU time of our own per-frame code on the same
// world: reading it from the ECS, picking and ordering the boxes in view, packing the lights
// and (for the CPU tiles) sorting them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/examples/demo_scene.hpp>
#include <engine/render/cluster_grid.hpp>
#include <engine/render/extract.hpp>
#include <engine/render/gl_window.hpp>
#include <engine/render/light_clustering.hpp>
#include <engine/render/light_units.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/render/renderer.hpp>
#include <engine/render/viewport_projection.hpp>
#include <engine/render/world_extraction.hpp>

namespace {

using namespace engine::render;

constexpr std::uint32_t width = 1280;
constexpr std::uint32_t height = 800;
constexpr engine::examples::DemoSize scene{2000, 256};

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Mode {
    const char* name;
    bool gpu_clustering;
    bool every_light;
};
constexpr std::array<Mode, 3> modes{
    {{"grid", true, false}, {"tiles", false, false}, {"every_light", true, true}}};

int largest_difference(const Image& a, const Image& b) {
    if (a.rgba.size() != b.rgba.size()) {
        return 255;
    }
    int worst = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        worst = std::max(worst, std::abs(int{a.rgba[i]} - int{b.rgba[i]}));
    }
    return worst;
}

void light_clustering_modes(benchmark::State& state) {
    engine::app::App app;
    std::string failure;
    app.insert_resource(RenderErrorHandler{[&failure](const RenderError& e) {
        if (failure.empty()) {
            failure = e.message;
        }
    }});
    engine::examples::build_demo_app(app, width, height, scene);
    auto frame = [&](const Mode& mode, float time) {
        LightClustering& clustering = app.world().resource_mut<LightClustering>();
        clustering.gpu_clustering = mode.gpu_clustering;
        clustering.every_light = mode.every_light;
        engine::examples::place_demo_lights(app.world(), time);
        // Reading the image back waits until the frame is finished (and adds its copy).
        const ScreenshotTicket ticket = app.world().resource_mut<Screenshots>().request();
        (void)app.update();
        return app.world().resource_mut<Screenshots>().take(ticket);
    };
    // A first frame of each compiles its shaders; the grid's and every light's pictures of
    // one moment must match.
    std::array<Image, modes.size()> first;
    for (std::size_t m = 0; m < modes.size(); ++m) {
        auto image = frame(modes[m], 0.0F);
        if (!image || !*image || !failure.empty()) {
            state.SkipWithError(failure.empty() ? "the first frame failed" : failure.c_str());
            return;
        }
        first[m] = std::move(**image);
    }
    std::array<double, modes.size()> wall{};
    std::array<double, modes.size()> cpu{};
    float time = 0.0F;
    for (auto _ : state) {
        time += 1.0F / 60.0F;
        for (std::size_t m = 0; m < modes.size(); ++m) {
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = thread_seconds();
            auto image = frame(modes[m], time);
            cpu[m] += thread_seconds() - cpu_start;
            wall[m] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(image);
        }
    }
    const auto n = static_cast<double>(state.iterations());
    for (std::size_t m = 0; m < modes.size(); ++m) {
        state.counters[std::string(modes[m].name) + "_ms"] = 1e3 * wall[m] / n;
        state.counters[std::string(modes[m].name) + "_thread_cpu_ms"] = 1e3 * cpu[m] / n;
    }
    state.counters["tiles_over_grid"] = wall[1] / wall[0];
    state.counters["every_light_over_grid"] = wall[2] / wall[0];
    state.counters["grid_vs_every_light_max_diff"] = largest_difference(first[0], first[2]);
    state.counters["tiles_vs_every_light_max_diff"] = largest_difference(first[1], first[2]);
}
BENCHMARK(light_clustering_modes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The GPU's sorting of the demo's 256 lights into the grid of a 1280 x 800 view alone, waited
// for: the share of the grid's frame that building its lists takes.
void grid_assignment(benchmark::State& state) {
    auto window = GlWindow::open(64, 64);
    if (!window) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    auto renderer = Renderer::create(window->get(), RendererSettings{});
    if (!renderer) {
        state.SkipWithError(renderer.error().c_str());
        return;
    }
    auto grid = GpuClusterGrid::create();
    if (!grid) {
        state.SkipWithError(grid.error().c_str());
        return;
    }
    std::vector<glm::vec4> lights;
    for (std::uint32_t i = 0; i < scene.point_lights; ++i) {
        const float angle = 6.2831853F * static_cast<float>(i) / scene.point_lights;
        const float radius = 6.0F + 4.0F * static_cast<float>(i % 3);
        lights.insert(lights.end(),
                      {glm::vec4(radius * std::cos(angle), 1.2F, radius * std::sin(angle), 8.0F),
                       // Shown across its whole range.
                       glm::vec4(1, 1, 1, 8.0F), glm::vec4(0), glm::vec4(0)});
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER,
                 static_cast<GLsizeiptr>(lights.size() * sizeof(glm::vec4)), lights.data(),
                 GL_STATIC_DRAW);
    Camera camera;
    camera.far_plane = 300.0F;
    camera.view = glm::lookAt(glm::vec3(0, 14, 26), glm::vec3(0), glm::vec3(0, 1, 0));
    const ClusterGrid shape =
        cluster_grid_for(width, height, camera.near_plane, camera.far_plane, {});
    const glm::mat4 projection = projection_matrix(camera, 1.6F);
    for (auto _ : state) {
        grid->assign(shape, camera.view, projection, buffer, scene.point_lights);
        glFinish();
    }
    const std::vector<std::uint32_t> words = grid->read_back();
    std::uint64_t listed = 0;
    std::uint32_t most = 0;
    for (std::uint32_t c = 0; c < shape.clusters(); ++c) {
        listed += words[2 * c + 1];
        most = std::max(most, words[2 * c + 1]);
    }
    state.counters["clusters"] = shape.clusters();
    state.counters["mean_lights_per_cluster"] =
        static_cast<double>(listed) / static_cast<double>(shape.clusters());
    state.counters["most_lights_in_a_cluster"] = most;
    glDeleteBuffers(1, &buffer);
}
BENCHMARK(grid_assignment)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Our own CPU work of one frame on the demo world, without a GPU: the render plugin's reading
// of the meshes, lights and cameras, the camera's pick of the boxes, the lights packed as the
// renderer uploads them and, for the CPU tiles only, their sorting into tiles.
struct GpuLightWords {
    glm::vec4 position_range, color, direction_cos_inner, cos_outer;
};

void own_cpu_per_frame(benchmark::State& state) {
    const bool tiles = state.range(0) == 1;
    engine::app::App app;
    engine::examples::build_demo_app(app, width, height, scene);
    (void)app.update();
    RenderAssetTable table;
    // GPU copies named by the asset's index, as the render plugin's uploads would name them.
    table.upload_mesh = [](auto id) {
        RenderAssetTable::Upload made;
        made.mesh = MeshHandle{static_cast<std::uint32_t>(id.index) + 1};
        return made;
    };
    table.upload_material = [](auto id) {
        RenderAssetTable::Upload made;
        made.material = MaterialHandle{static_cast<std::uint32_t>(id.index) + 1};
        return made;
    };
    // Every mesh of the demo fits a sphere of 2 m; none of its materials is blended.
    const std::vector<BoundingSphere> bounds(1024, {glm::vec3(0), 2.0F});
    const std::vector<std::uint8_t> blends(1024, 0);
    Frame frame;
    std::vector<CameraView> cameras;
    DrawList list;
    LightTiles light_tiles;
    std::vector<GpuLightWords> packed;
    for (auto _ : state) {
        extract_lights(app.world(), frame);
        extract_meshes(app.world(), table, frame.items);
        extract_cameras(app.world(), glm::vec4(0), cameras);
        const Camera& camera = cameras.front().camera;
        const glm::mat4 projection = projection_matrix(camera, 1.6F);
        const glm::vec3 eye = glm::vec3(glm::inverse(camera.view)[3]);
        extract_draws({projection * camera.view, eye, camera.render_layers, bounds, blends},
                      frame.items, list);
        packed.clear();
        for (const PointLight& p : frame.point_lights) {
            packed.push_back({glm::vec4(p.position, p.range),
                              glm::vec4(p.color * candela_from_lumens(p.intensity), 0),
                              glm::vec4(0), glm::vec4(0, -1, 0, 0)});
        }
        if (tiles) {
            cluster_lights(camera.view, projection, camera.near_plane, width, height, 32,
                           frame.point_lights, frame.spot_lights, light_tiles);
        }
        benchmark::DoNotOptimize(list.opaque.data());
        benchmark::DoNotOptimize(packed.data());
        benchmark::DoNotOptimize(light_tiles.data.data());
    }
    state.counters["drawn"] = static_cast<double>(list.opaque.size());
    state.counters["lights"] = static_cast<double>(frame.point_lights.size());
}
// Argument 1: with the CPU tiles' sorting.
BENCHMARK(own_cpu_per_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
