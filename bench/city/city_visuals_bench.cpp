// The accent-light pass over 1,000 taken-over accents spread over the city, with the camera
// walking so that selections keep running. `budget_share` is the frame's CPU time of the
// city-visuals chain against a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/tasks/task_pool_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/city/city_visuals.hpp"

namespace {

using engine::transform::Transform;
namespace cv = kovali::city_visuals;

// Counts the calling thread alone, in milliseconds. Work that the app hands to task pool threads
// is not part of the difference between two calls.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Builds a night scene with one city piece that owns all the accents, then measures whole app
// updates while the camera moves.
void UpdateAccentsOver1000(benchmark::State& state) {
    engine::app::App app;
    engine::asset::AssetPlugin assets;
    assets.file_path = std::filesystem::temp_directory_path().string();
    app.add_plugins(assets, engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                    engine::tasks::TaskPoolPlugin{1, 1});
    app.insert_resource(engine::time::Time{});
    kovali::EnvironmentState night;
    night.hour = 23.0F;
    night.atmospheric_lighting = true;
    app.insert_resource(night);
    kovali::WorldState world;
    world.world_ready = true;
    app.insert_resource(std::move(world));
    app.insert_resource(city_stream::CityStream{});
    kovali::Config config;
    config.render_quality = kovali::RenderQuality::high;
    config.assets = std::filesystem::temp_directory_path() / "kovali-city-visuals-bench";
    app.insert_resource(kovali::Settings(config));
    app.add_plugins(cv::CityVisualsPlugin{});
    const auto piece =
        app.world().spawn(kovali::CityPiece{}, city_stream::VisualGeneration{0}, Transform{});
    // The lamps form 40 columns and 25 rows, 10 m apart: lamp 999 is in column 39 and row 24, at x
    // = 390 and z = 240. Each is made a child of the piece, so it belongs to the city and does not
    // stand alone.
    for (int i = 0; i < 1000; ++i) {
        const auto e =
            app.world().spawn(engine::ecs::Name("NT_Accent_Lamp"),
                              engine::render::PointLight{.intensity = 2000.0F, .range = 12.0F},
                              Transform::from_xyz(static_cast<float>(i % 40) * 10.0F, 4.0F,
                                                  static_cast<float>(i / 40) * 10.0F));
        (void)app.world().set_parent(e, piece);
    }
    const auto camera = app.world().spawn(engine::render::Camera{}, Transform::from_xyz(0, 2, 0));
    // The first frame handles all 1,000 new lamps at once, so it runs before the CPU clock is
    // read.
    if (!app.update()) {
        state.SkipWithError("the first frame failed");
        return;
    }
    float walked = 0.0F;
    const double cpu_start = thread_cpu_ms();
    for (auto _ : state) {
        walked += 0.5F;
        // The camera moves 0.5 m a frame along the lamp row at z = 100 and jumps back to x = 0
        // after 800 frames, so it never leaves the lamp field for long.
        app.world().get_mut<Transform>(camera)->translation = {std::fmod(walked, 400.0F), 2, 100};
        app.world().resource_mut<engine::time::Time>().advance_by(std::chrono::microseconds(16667));
        benchmark::DoNotOptimize(app.update());
    }
    // Mean CPU milliseconds per update over 16.7: an update of 0.835 ms gives 0.05.
    state.counters["budget_share"] =
        (thread_cpu_ms() - cpu_start) / static_cast<double>(state.iterations()) / 16.7;
}
BENCHMARK(UpdateAccentsOver1000)->Unit(benchmark::kMicrosecond);

}  // namespace
