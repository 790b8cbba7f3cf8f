#pragma once
// A hidden GL window with a renderer and the frame a bench draws in it, a small city-like scene
// to fill it with, and the mean time of a frame that waits for its picture (read back).

#include <chrono>
#include <optional>
#include <utility>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/gl_window.hpp>
#include <engine/render/mesh_data.hpp>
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

// A small city-like scene in `frame`: a floor `floor_size` m across and 400 boxes of 4 x 12 x 4 m
// on a 20 x 20 grid 9 m apart, seen by a camera 6 m up and 40 m back, looking down the grid.
inline void add_box_city(engine::render::Renderer& renderer, engine::render::Frame& frame,
                         float floor_size, engine::render::MaterialHandle floor,
                         engine::render::MaterialHandle wall) {
    using namespace engine::render;
    const MeshHandle ground = *renderer.add_mesh(plane(floor_size));
    const MeshHandle box = *renderer.add_mesh(cuboid({4, 12, 4}));
    frame.camera.view = glm::lookAt(glm::vec3(0, 6, 40), glm::vec3(0, 4, 0), glm::vec3(0, 1, 0));
    frame.items.push_back({ground, floor});
    for (int i = 0; i < 400; ++i) {
        const float x = static_cast<float>(i % 20) * 9.0F - 90.0F;
        const float z = static_cast<float>(i / 20) * -9.0F;
        frame.items.push_back({box, wall, glm::translate(glm::mat4(1), {x, 6.0F, z})});
    }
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
