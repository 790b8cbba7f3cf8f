// 2,000 unit cubes scaled to buildings at 1280 x 800, drawn at midnight with the facade material
// and with the plain city material, as a ratio measured in one run. `frame_ms` waits for the
// picture (read back).
#include <benchmark/benchmark.h>

#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/mesh/shapes.hpp>
#include <engine/render/light_units.hpp>
#include <engine/render/mesh_conversion.hpp>
#include <engine/render/renderer.hpp>

#include "../support/gl_scene.hpp"
#include "kovali/city/facade.hpp"

namespace {

using namespace engine::render;

// Both sizes go straight into the GL scene, so changing either one changes the pixel count and
// makes the timings incomparable with earlier runs.
constexpr int width = 1280;
constexpr int height = 800;

using bench_gl::Scene;

// Builds the same city, camera and light for either value of `facade`, so the material is the only
// difference between the two timings. The result is empty when the scene cannot be opened, and the
// caller must check it before use.
std::optional<Scene> make_scene(bool facade) {
    auto opened = bench_gl::open_scene(width, height, RendererSettings{});
    if (!opened)
        return opened;
    Scene& scene = *opened;
    Renderer& r = scene.renderer;
    const glm::vec3 colour(0.62F, 0.6F, 0.58F);
    engine::mesh::StandardMaterial look;
    if (facade) {
        look = kovali::facade::facade_material(colour, kovali::facade::facade_at(0.0F, false));
    } else {
        look.base_color = glm::vec4(colour, 1.0F);
        look.perceptual_roughness = 0.9F;
    }
    // The callback answers every texture request with a default handle, so this conversion
    // supplies no images to either material.
    const MaterialHandle material = r.add_material(
        to_standard_material(look, [](const auto&, bool) { return TextureHandle{}; }));
    auto cube = to_mesh_data(engine::mesh::shapes::cuboid(glm::vec3(0.5F)));
    const MeshHandle box = *r.add_mesh(*cube);
    Frame& f = scene.frame;
    f.camera.view = glm::lookAt(glm::vec3(0, 40, 120), glm::vec3(0, 10, -200), glm::vec3(0, 1, 0));
    f.camera.far_plane = 5000.0F;
    f.camera.exposure = exposure_from_ev100(2.0F);
    f.camera.view_key = 1;
    f.ambient.brightness = 50.0F;
    // A grid of 40 x 50 buildings 30 m apart, 8..60 m tall.
    for (int i = 0; i < 2000; ++i) {
        // Columns run from x = -600 to 570 and rows recede from z = 0 to -1470, well inside the
        // far plane. For example, i = 41 lands at x = -570, z = -30.
        const float x = static_cast<float>(i % 40) * 30.0F - 600.0F;
        const float z = -static_cast<float>(i / 40) * 30.0F;
        // 37 and 53 share no factor, so neighbours differ and all 53 heights occur: i = 1 gives 45
        // m, i = 2 gives 29 m.
        const float tall = 8.0F + static_cast<float>((i * 37) % 53);
        const glm::vec3 size(18.0F, tall, 16.0F);
        f.items.push_back(
            {box, material, glm::scale(glm::translate(glm::mat4(1), {x, tall / 2, z}), size)});
    }
    return opened;
}

void FacadeCubesAgainstPlainOnes(benchmark::State& state) {
    constexpr int frames = 3;
    double plain = 0.0;
    double facade = 0.0;
    for (auto _ : state) {
        for (const bool with_facade : {false, true}) {
            // The scene lives only for this loop body, so the first one is closed before the
            // second opens.
            auto scene = make_scene(with_facade);
            if (!scene) {
                state.SkipWithError("no GL window");
                return;
            }
            (void)bench_gl::frame_ms(*scene, 1);
            (with_facade ? facade : plain) = bench_gl::frame_ms(*scene, frames);
        }
    }
    state.counters["plain_ms"] = plain;
    state.counters["facade_ms"] = facade;
    // Above 1 the facade material is the slower one: 4 ms plain against 6 ms facade gives 1.5.
    state.counters["ratio"] = facade / plain;
}
// The time the library reports also includes opening both scenes, so read the counters for the
// drawing cost.
BENCHMARK(FacadeCubesAgainstPlainOnes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
