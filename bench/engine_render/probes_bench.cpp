// The lit pass with six local reflection probes against none, on a floor and 400 mirror-ish
// boxes at 640 x 400, all inside the probes' boxes. `frame_ms` waits for the picture (read
// back); `ratio` is the frame time against the frame without probes measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/gl_window.hpp>
#include <engine/render/mesh_data.hpp>
#include <engine/render/renderer.hpp>

#include "../support/gl_scene.hpp"

namespace {

using namespace engine::render;

// Members are destroyed in reverse order, so the renderer goes before the window it was created
// on; keep the window first. The probes are held apart from the frame so that a run can copy in as
// many as it wants.
struct Scene {
    GlWindow window;
    Renderer renderer;
    Frame frame;
    std::vector<ReflectionProbe> probes;
};

std::optional<Scene> make_scene() {
    auto window = GlWindow::open(640, 400);
    if (!window) {
        return std::nullopt;
    }
    auto renderer = Renderer::create(window->get());
    if (!renderer) {
        return std::nullopt;
    }
    Scene scene{std::move(*window), std::move(*renderer), {}, {}};
    Renderer& r = scene.renderer;
    StandardMaterial shiny;
    shiny.base_color = {0.7F, 0.7F, 0.7F, 1};
    shiny.metallic = 0.8F;
    shiny.perceptual_roughness = 0.2F;
    const MaterialHandle look = r.add_material(shiny);
    Frame& f = scene.frame;
    bench_gl::add_box_city(r, f, 200, look, look);
    f.camera.far_plane = 2000.0F;
    f.camera.view_key = 1;
    f.directional_lights.push_back({.direction = glm::normalize(glm::vec3(-0.4F, -0.8F, -0.5F))});
    // Six probes of 256 px with 9 mips, overlapping over the whole scene.
    CubeImageData specular{256, 9, {}};
    // Appends the levels from largest to smallest, each with six faces of 8 bytes per texel. Level
    // 0 adds 6 * 256 * 256 * 8 = 3,145,728 bytes and level 8, a single texel per face, adds 48.
    // Nine levels are the full chain, as 256 is 2 to the 8th.
    for (std::uint32_t m = 0; m < 9; ++m) {
        specular.bytes.resize(specular.bytes.size() + 6ULL * (256 >> m) * (256 >> m) * 8, 0x30);
    }
    CubeImageData diffuse{16, 1, std::vector<std::uint8_t>(6 * 16 * 16 * 8, 0x30)};
    for (int i = 0; i < 6; ++i) {
        ReflectionProbe p;
        // The inverse undoes the move and then the 400-unit scale, so a point 200 units from the
        // centre along an axis lands at 0.5. The centres run along x from -25 (i = 0) to 25 (i =
        // 5), which is little against the size of the boxes, so they overlap almost entirely.
        p.world_to_box = glm::inverse(glm::scale(
            glm::translate(glm::mat4(1), {static_cast<float>(i) * 10.0F - 25.0F, 0, -40}),
            glm::vec3(400.0F)));
        p.falloff = glm::vec3(0.15F);
        p.parallax_half_size = glm::vec3(0.4F);
        p.specular = *r.add_cube_image(specular);
        p.diffuse = *r.add_cube_image(diffuse);
        // Must agree with the nine levels built into `specular` above.
        p.specular_levels = 9;
        scene.probes.push_back(p);
    }
    return scene;
}

void LitPassWithProbes(benchmark::State& state) {
    auto scene = make_scene();
    if (!scene) {
        state.SkipWithError("no GL window (run under xvfb-run)");
        return;
    }
    // Must not exceed the six probes of the scene, since it is used below as an offset into that
    // vector.
    const auto probes = static_cast<std::size_t>(state.range(0));
    double plain = 0.0;
    double with = 0.0;
    for (auto _ : state) {
        // The last iteration's probes are still in the frame and have to go before the plain
        // timing. Timing both variants in each iteration spreads slow drift of the machine over
        // the two sums.
        scene->frame.reflection_probes.clear();
        plain += bench_gl::frame_ms(*scene, 3);
        // With an argument of 0 this leaves the list empty, so the ratio of that run should be
        // near 1 and shows the noise of the measurement.
        scene->frame.reflection_probes.assign(scene->probes.begin(),
                                              scene->probes.begin() + static_cast<long>(probes));
        with += bench_gl::frame_ms(*scene, 3);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = with / n;
    state.counters["ratio"] = plain > 0.0 ? with / plain : 0.0;
}
// The time the library reports covers the plain frames as well as those with probes; read the
// counters for the cost of the probes.
BENCHMARK(LitPassWithProbes)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
