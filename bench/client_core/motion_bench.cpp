// Per-frame costs of the motion code: the local player's shown pose and the remote players'
// pose-buffer samples.
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include "client_core/interpolation.hpp"
#include "client_core/prediction.hpp"

namespace {

struct Box {
    glm::vec3 min;
    glm::vec3 max;
};

// Slab test against a handful of boxes: stands in for one collision source near the player.
std::optional<float> ray_boxes(const std::vector<Box>& boxes, glm::vec3 origin, glm::vec3 dir,
                               float max) {
    std::optional<float> best;
    for (const Box& box : boxes) {
        float near = 0.0f;
        float far = max;
        bool hit = true;
        for (int axis = 0; axis < 3 && hit; ++axis) {
            if (std::abs(dir[axis]) < 1e-6f) {
                hit = origin[axis] >= box.min[axis] && origin[axis] <= box.max[axis];
                continue;
            }
            float t0 = (box.min[axis] - origin[axis]) / dir[axis];
            float t1 = (box.max[axis] - origin[axis]) / dir[axis];
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            near = std::max(near, t0);
            far = std::min(far, t1);
            hit = near <= far;
        }
        if (hit && (!best || near < *best)) {
            best = near;
        }
    }
    return best;
}

// A player turning on every frame, so each of the 36 frames in the 0.6 s look-back is its own
// segment: the most rays `lead` ever casts.
void BM_PredictorShown(benchmark::State& state) {
    prediction::Predictor predictor;
    predictor.motion = {
        .walk_speed = 4.0f, .run_speed = 6.0f, .accel = 20.0f, .traction = 20.0f, .free = true};
    const double frame = 1.0 / 60.0;
    for (int i = 0; i < 24; ++i) {
        const auto x = static_cast<float>(i) * 0.2f;
        predictor.observe(prediction::Sample{.rotation = glm::quat(1, 0, 0, 0),
                                             .at = 8.0 + i * 0.05,
                                             .server_time = 100.0 + i * 0.05,
                                             .position = {x, 1.0f, 0.0f}},
                          8.0 + i * 0.05 - 0.05, predictor.motion);
    }
    for (int i = 0; i <= 120; ++i) {
        const double now = 8.0 + i * frame;
        const float angle = static_cast<float>(i) * 0.05f;
        predictor.intend(now, std::cos(angle), std::sin(angle), false, false);
    }
    const double real_now = 8.0 + 120 * frame;
    predictor.blend = 1.0f;

    std::vector<Box> city;
    std::vector<Box> stage;
    for (int i = 0; i < state.range(0); ++i) {
        const auto f = static_cast<float>(i);
        city.push_back({{6.0f + f * 3.0f, 0.0f, -2.0f + f}, {7.0f + f * 3.0f, 10.0f, -1.0f + f}});
        stage.push_back({{-10.0f - f, 0.0f, 8.0f}, {-9.0f - f, 2.0f, 9.0f}});
    }
    long rays = 0;
    const prediction::RayQuery query = [&](glm::vec3 origin, glm::vec3 dir,
                                           float max) -> std::optional<float> {
        ++rays;
        const std::optional<float> a = ray_boxes(city, origin, dir, max);
        const std::optional<float> b = ray_boxes(stage, origin, dir, max);
        if (a && b) {
            return std::min(*a, *b);
        }
        return a ? a : b;
    };

    double frame_now = 9.2;
    for (auto _ : state) {
        frame_now += frame;
        benchmark::DoNotOptimize(predictor.shown(frame_now, real_now, frame, query));
    }
    state.counters["rays_per_frame"] =
        static_cast<double>(rays) / static_cast<double>(state.iterations());
    state.counters["segments"] =
        static_cast<double>(predictor.stretches(real_now - 0.6, real_now).size());
}
// Argument: boxes per collision source; 0 measures the predictor alone.
BENCHMARK(BM_PredictorShown)->Arg(0)->Arg(16);

// 200 remote players with full buffers (24 poses at 20 per second), sampled 100 ms behind the
// newest pose, near the end of each buffer's linear pass.
void BM_BufferSample200Players(benchmark::State& state) {
    constexpr int players = 200;
    std::vector<interpolation::Buffer> buffers(players);
    for (int p = 0; p < players; ++p) {
        for (int i = 0; i < 30; ++i) {
            const auto f = static_cast<float>(i);
            buffers[p].push(
                interpolation::Pose{.rotation = glm::angleAxis(f * 0.1f + p, glm::vec3(0, 1, 0)),
                                    .at = 10.0 + i * 0.05 + p * 1e-4,
                                    .position = {f * 0.2f + p, 0.0f, f * 0.1f}});
        }
    }
    const double t = 10.0 + 29 * 0.05 - 0.1;
    for (auto _ : state) {
        for (const interpolation::Buffer& buffer : buffers) {
            benchmark::DoNotOptimize(buffer.sample(t));
        }
    }
    state.SetItemsProcessed(state.iterations() * players);
}
BENCHMARK(BM_BufferSample200Players);

}  // namespace
