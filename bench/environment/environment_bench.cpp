// The environment's per-frame work: one model tick, the shelter exposure of a point with the most
// shelters a server may name against a plain loop over the same 32 boxes, and the debug hour
// while its cached reading is fresh.

#include <benchmark/benchmark.h>

#include <glm/common.hpp>

#include <array>
#include <filesystem>
#include <fstream>

#include "kovali/environment/environment.hpp"
#include "kovali/environment/environment_model.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace {

struct Rainy {
    kovali::EnvironmentModel model;
    protocol::EnvironmentPresentationState presentation;
    protocol::WeatherState weather;
    protocol::WeatherPolicyState policy;

    Rainy() {
        presentation.schema_version = 1;
        presentation.day_night_enabled = true;
        presentation.weather_enabled = true;
        presentation.time_of_day_hours = 18.0F;
        presentation.day_length_seconds = 1800.0F;
        weather.schema_version = 1;
        weather.precipitation = 0.7F;
        weather.visibility_multiplier = 0.6F;
        weather.wind_x = 1.0F;
        weather.wind_speed = 8.0F;
        policy.schema_version = 1;
        for (int i = 0; i < 32; ++i) {
            protocol::WeatherShelterZone zone;
            zone.center_x = 10.0F * static_cast<float>(i);
            zone.half_x = zone.half_y = zone.half_z = 6.0F;
            zone.attenuation_basis_points = 2000;
            policy.shelter_zones.push_back(zone);
        }
        model.observe(&presentation, &weather, &policy, 0.0);
    }
};

void Tick(benchmark::State& state) {
    Rainy rainy;
    double clock = 0.0;
    for (auto _ : state) {
        clock += 1.0 / 60.0;
        benchmark::DoNotOptimize(rainy.model.tick(clock));
    }
}
BENCHMARK(Tick);

void LocalExposure32Shelters(benchmark::State& state) {
    Rainy rainy;
    rainy.model.tick(1.0);
    glm::vec3 point(155.0F, 0.0F, 0.0F);
    for (auto _ : state) {
        benchmark::DoNotOptimize(point);
        benchmark::DoNotOptimize(rainy.model.local_exposure(point));
    }
}
BENCHMARK(LocalExposure32Shelters);

// The reference: the same 32 containment tests in a bare loop.
void PlainLoop32Boxes(benchmark::State& state) {
    std::array<glm::vec3, 32> centers{};
    for (int i = 0; i < 32; ++i)
        centers[i] = glm::vec3(10.0F * static_cast<float>(i), 0, 0);
    const glm::vec3 half(6.0F);
    glm::vec3 point(155.0F, 0.0F, 0.0F);
    for (auto _ : state) {
        benchmark::DoNotOptimize(point);
        float exposure = 1.0F;
        for (const glm::vec3& c : centers) {
            const glm::vec3 d = glm::abs(point - c);
            if (d.x <= half.x && d.y <= half.y && d.z <= half.z)
                exposure = std::min(exposure, 0.2F);
        }
        benchmark::DoNotOptimize(exposure);
    }
}
BENCHMARK(PlainLoop32Boxes);

// The debug hour inside its 500 ms window: the cached reading, no file opened.
void DebugHourWithinItsWindow(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "kovali-debug-hour-bench.txt";
    std::ofstream(path) << "18.5";
    kovali::environment::DebugHourFile file(path);
    const auto now = kovali::environment::DebugHourFile::Clock::now();
    file.read(now);
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.read(now));
    }
    std::filesystem::remove(path);
}
BENCHMARK(DebugHourWithinItsWindow);

}  // namespace
