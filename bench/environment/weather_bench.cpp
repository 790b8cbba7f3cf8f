// The weather visuals' per-frame work with the application's own scheduling: heavy rain at high
// quality (in the open, then among roofs and the server's shelters), a lighting flip over 5,000
// captured materials, and the street-lamp pass over 28 lamps at night. `budget_share` is the
// frame's CPU time against a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/city/city_assets.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/environment/environment_model.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/environment/wet_surfaces.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "kovali/world/world_state.hpp"

namespace {

namespace mesh = engine::mesh;
using engine::transform::Transform;

// Reads CPU time of the calling thread only, so time spent waiting or on other threads is left out
// of `budget_share`. Seconds and nanoseconds both become milliseconds: 2 s and 500,000,000 ns give
// 2500.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The scene every benchmark here starts from. Each one adds its own resources or entities after
// construction and before `measure`, whose first update is the first frame to see them.
struct WeatherApp {
    WeatherApp() {
        engine::asset::AssetPlugin assets;
        assets.file_path = std::filesystem::temp_directory_path().string();
        app.add_plugins(assets, engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{});
        app.insert_resource(engine::time::RealTime{});
        kovali::Config config;
        config.render_quality = kovali::RenderQuality::high;
        app.insert_resource(kovali::Settings(config));
        kovali::EnvironmentState night;
        night.hour = 23.0F;
        night.weather = true;
        night.rain = 1.0F;
        night.wetness = 0.8F;
        night.wind = {3.0F, 0.0F, 1.0F};
        app.insert_resource(night);
        app.add_plugins(kovali::weather_visuals::WeatherVisualsPlugin{});
        app.world().spawn(engine::render::Camera{}, Transform::from_xyz(0, 3, 30));
    }
    // The clock is moved by hand, one sixtieth of a second a frame, so the simulated time between
    // frames doesn't depend on how fast the machine runs them.
    void step() {
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::microseconds(16667));
        benchmark::DoNotOptimize(app.update());
    }
    engine::app::App app;
};

// Runs one frame untimed, so that first-frame work stays out of the figures and a failed start
// skips the benchmark. `each` then runs before every step, inside the timed loop, so its own cost
// is counted.
template <class Step>
void measure(benchmark::State& state, WeatherApp& weather, Step each) {
    if (!weather.app.update()) {
        state.SkipWithError("the first frame failed");
        return;
    }
    const double cpu_start = thread_cpu_ms();
    for (auto _ : state) {
        each();
        weather.step();
    }
    // Mean milliseconds a frame over the frame's length: 1.67 ms of CPU time gives 0.1.
    state.counters["budget_share"] =
        (thread_cpu_ms() - cpu_start) / static_cast<double>(state.iterations()) / 16.7;
}

void HeavyRainAtHighQuality(benchmark::State& state) {
    WeatherApp weather;
    measure(state, weather, [] {});
}
BENCHMARK(HeavyRainAtHighQuality)->Unit(benchmark::kMicrosecond);

// The camera in a street among 10 m blocks on a 14 m grid (every roof within reach is tested for
// each streak) and under the 30 shelter zones a weather policy may hold, half of them around it.
void HeavyRainUnderRoofsAndShelters(benchmark::State& state) {
    WeatherApp weather;
    std::vector<city_scheduler::CityObject> blocks;
    // Thirteen by thirteen, 169 blocks, with ids from 1 to 169 because the size is read before the
    // push.
    for (int x = -6; x <= 6; ++x) {
        for (int z = -6; z <= 6; ++z) {
            city_scheduler::CityObject block;
            block.asset_id = "block";
            block.id = static_cast<std::uint32_t>(blocks.size() + 1);
            // The offsets put the camera at (0, 3, 30) on a crossing. The nearest centres are x =
            // -7 and 7, z = 23 and 37, so with half extents of 5 the walls stand 2 m away on
            // either side.
            block.translation = {14.0F * static_cast<float>(x) + 7.0F, 0.0F,
                                 14.0F * static_cast<float>(z) + 37.0F};
            // Centre and half height are both 6, so a block rises from the ground to 12 m, well
            // above the camera.
            block.bounds_center = {0.0F, 6.0F, 0.0F};
            block.bounds_half_extents = {5.0F, 6.0F, 5.0F};
            blocks.push_back(block);
        }
    }
    city_stream::CityStream city;
    city.index.emplace(std::move(blocks));
    weather.app.insert_resource(std::move(city));

    protocol::EnvironmentPresentationState presentation;
    presentation.schema_version = 1;
    presentation.time_of_day_hours = 23.0F;
    presentation.day_length_seconds = 1800.0F;
    presentation.day_night_enabled = true;
    presentation.weather_enabled = true;
    protocol::WeatherPolicyState policy;
    policy.schema_version = 1;
    for (int i = 0; i < 30; ++i) {
        protocol::WeatherShelterZone zone;
        // Even zones sit at x = 0, 2 up to 28 and odd ones at 401 to 429, far from the camera.
        // With a half size of 3, zones 0 and 2 both contain the camera.
        zone.center_x = static_cast<float>(i % 2 == 0 ? i : 400 + i);
        zone.center_y = 2.0F;
        zone.center_z = 30.0F;
        zone.half_x = zone.half_y = zone.half_z = 3.0F;
        zone.attenuation_basis_points = 1500;
        policy.shelter_zones.push_back(zone);
    }
    kovali::EnvironmentModelState model;
    // No weather state is passed; the rain comes from the `EnvironmentState` that the constructor
    // inserted.
    model.model.observe(&presentation, nullptr, &policy, 0.0);
    weather.app.insert_resource(std::move(model));
    measure(state, weather, [] {});
}
BENCHMARK(HeavyRainUnderRoofsAndShelters)->Unit(benchmark::kMicrosecond);

// The constructor's rain settings still apply here, so the figure covers more than the materials
// alone.
void LightingFlipOver5000Materials(benchmark::State& state) {
    WeatherApp weather;
    auto& store = weather.app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
    auto& cache = weather.app.world().resource_mut<kovali::weather_visuals::SurfaceCache>();
    // Holds a handle to each material until the measured loop has ended.
    std::vector<engine::asset::Handle<mesh::StandardMaterial>> handles;
    for (int i = 0; i < 5000; ++i) {
        mesh::StandardMaterial m;
        // Every third material glows, 1667 of the 5000, and exactly those are cached with a false
        // flag below.
        m.emissive = glm::vec3(i % 3 == 0 ? 2.0F : 0.0F);
        handles.push_back(store.add(m));
        cache.insert(handles.back().id(), m, i % 3 != 0);
    }
    measure(state, weather, [&] {
        auto& env = weather.app.world().resource_mut<kovali::EnvironmentState>();
        // Flipped before each step, so no two successive frames start with the same lighting.
        env.atmospheric_lighting = !env.atmospheric_lighting;
        // Every frame a tick.
        weather.app.world().resource_mut<kovali::weather_visuals::SurfaceCache>().next_update = 0.0;
    });
}
BENCHMARK(LightingFlipOver5000Materials)->Unit(benchmark::kMicrosecond);

void StreetLampsAtNight(benchmark::State& state) {
    WeatherApp weather;
    // Clears only the flag: rain, wetness and the hour of 23 keep the constructor's values.
    weather.app.world().resource_mut<kovali::EnvironmentState>().weather = false;
    // Four rows of seven: lamp 8 stands at x = 12, z = 15 and the last at x = 72, z = 45.
    for (int i = 0; i < 28; ++i) {
        weather.app.world().spawn(city_stream::StreetLight{3000.0F}, engine::render::PointLight{},
                                  Transform::from_xyz(static_cast<float>(i % 7) * 12.0F, 4.0F,
                                                      static_cast<float>(i / 7) * 15.0F));
    }
    measure(state, weather, [] {});
}
BENCHMARK(StreetLampsAtNight)->Unit(benchmark::kMicrosecond);

}  // namespace
