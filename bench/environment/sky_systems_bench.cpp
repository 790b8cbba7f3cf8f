// The sky module's per-frame systems on one main camera through a rainy evening: configuring the
// views, shielding the portrait, sharing the probe's map, the lights and the views, with the
// application's own scheduling. `budget_share` is the frame's CPU time against a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include <engine/app/app.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/environment/environment.hpp"
#include "kovali/environment/sky.hpp"
#include "kovali/kernel/settings.hpp"

namespace {

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void SkySystemsPerFrame(benchmark::State& state) {
    engine::app::App app;
    kovali::Config config;
    config.render_quality = static_cast<kovali::RenderQuality>(state.range(0));
    app.insert_resource(kovali::Settings(config));
    app.insert_resource(engine::render::AmbientLight{});
    app.insert_resource(engine::render::ClearColor{});
    app.insert_resource(engine::time::Time{});
    kovali::EnvironmentState evening;
    evening.hour = 18.0F;
    evening.atmospheric_lighting = true;
    evening.day_night = true;
    evening.weather = true;
    evening.rain = 0.8F;
    evening.cloud = 0.7F;
    app.insert_resource(evening);
    app.add_plugins(kovali::sky::EnvironmentPlugin{});
    app.world().spawn(engine::render::Camera{}, engine::transform::Transform::from_xyz(0, 3, 30));
    if (!app.update()) {
        state.SkipWithError("the first frame failed");
        return;
    }
    const double cpu_start = thread_cpu_ms();
    for (auto _ : state) {
        app.world().resource_mut<engine::time::Time>().advance_by(std::chrono::microseconds(16667));
        app.world().resource_mut<kovali::EnvironmentState>().hour += 1.0F / 3600.0F;
        benchmark::DoNotOptimize(app.update());
    }
    const double frame_cpu_ms =
        (thread_cpu_ms() - cpu_start) / static_cast<double>(state.iterations());
    state.counters["budget_share"] = frame_cpu_ms / 16.7;
}
BENCHMARK(SkySystemsPerFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
