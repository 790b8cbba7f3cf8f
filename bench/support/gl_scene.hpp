#pragma once
// A hidden GL window with a renderer and the frame a bench draws in it, and the mean time of a
// frame that waits for its picture (read back).

#include <chrono>
#include <optional>
#include <utility>

#include <benchmark/benchmark.h>

#include <engine/render/gl_window.hpp>
#include <engine/render/renderer.hpp>

namespace bench_gl {

struct Scene {
    engine::render::GlWindow window;
    engine::render::Renderer renderer;
    engine::render::Frame frame;
};

// A window of `width` x `height` with a renderer and an empty frame, or nothing where no GL
// window can be opened.
inline std::optional<Scene> open_scene(int width, int height,
                                       engine::render::RendererSettings settings = {}) {
    auto window = engine::render::GlWindow::open(width, height);
    if (!window)
        return std::nullopt;
    auto renderer = engine::render::Renderer::create(window->get(), settings);
    if (!renderer)
        return std::nullopt;
    return Scene{std::move(*window), std::move(*renderer), {}};
}

// The mean wall time in milliseconds of `frames` frames of a scene (anything with a `renderer`
// and its `frame`), each read back.
template <class AnyScene>
double frame_ms(AnyScene& scene, int frames) {
    using Clock = std::chrono::steady_clock;
    double total = 0.0;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        scene.renderer.render(scene.frame);
        auto image = scene.renderer.read_pixels();
        benchmark::DoNotOptimize(image);
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    return total / frames;
}

}  // namespace bench_gl
