// The anime look's pass at 1280 x 800 on a small city-like scene (a floor, 400 boxes, a sky and
// a sun): the frame with the pass against the plain frame, measured in the same run, as a
// ratio. Each frame waits for the picture (read back).
#include <benchmark/benchmark.h>

#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/mesh_data.hpp>
#include <engine/render/renderer.hpp>

#include "../support/gl_scene.hpp"
#include "kovali/city/anime_look.hpp"

namespace {

using namespace engine::render;

constexpr int width = 1280;
constexpr int height = 800;

using bench_gl::Scene;

// Opens the GL scene and fills its frame with the city, camera and lights. An empty result means
// it could not be opened, and the caller has to check before using it.
std::optional<Scene> make_scene() {
    auto opened = bench_gl::open_scene(width, height, RendererSettings{.shadow_map_size = 1024});
    if (!opened)
        return opened;
    Scene& scene = *opened;
    Renderer& r = scene.renderer;
    StandardMaterial floor;
    floor.base_color = {0.5F, 0.5F, 0.5F, 1};
    StandardMaterial wall;
    wall.base_color = {0.7F, 0.4F, 0.3F, 1};
    const MaterialHandle floor_material = r.add_material(floor);
    const MaterialHandle wall_material = r.add_material(wall);
    Frame& f = scene.frame;
    bench_gl::add_box_city(r, f, 400, floor_material, wall_material);
    f.camera.near_plane = 0.1F;
    f.camera.far_plane = 12000.0F;
    f.camera.sky = Sky{};
    f.camera.view_key = 1;
    f.ambient.brightness = 300.0F;
    // The direction is normalized to unit length; its negative y makes the light shine downwards.
    f.directional_lights.push_back(
        {.direction = glm::normalize(glm::vec3(-0.4F, -0.8F, -0.5F)), .illuminance = 3.0F});
    return opened;
}

void anime_pass(benchmark::State& state) {
    auto scene = make_scene();
    if (!scene) {
        state.SkipWithError("no GL window");
        return;
    }
    // Each measurement draws this many frames. A single frame is drawn and its time dropped before
    // both the plain and the styled measurement, so first-use costs stay out of the ratio.
    constexpr int frames = 4;
    (void)bench_gl::frame_ms(*scene, 1);
    // Must be measured before the custom pass is set below, since the pass then stays on the
    // scene's frame.
    const double plain = bench_gl::frame_ms(*scene, frames);
    // The look depends on the picture size, field of view and camera placement (the inverse of the
    // view matrix). Computing it once is enough because the camera stays still.
    const kovali::anime_look::AnimeLook look = kovali::anime_look::look_for(
        {width, height}, 1.0F, scene->frame.camera.fov_y, glm::inverse(scene->frame.camera.view));
    const CameraPass pass = kovali::anime_look::anime_pass();
    // The five values are handed over by position, without names, so their order has to stay in
    // step with the shader.
    scene->frame.camera.effects.custom_passes = {
        {pass.name,
         pass.fragment_glsl,
         {look.ink, look.line, look.tone, look.up, look.sky},
         pass.reads_normals}};
    (void)bench_gl::frame_ms(*scene, 1);
    // Declared outside the loop so that the counters can read it afterwards. With 4 ms plain and 5
    // ms styled, the ratio is 1.25.
    double with = 0.0;
    for (auto _ : state)
        with = bench_gl::frame_ms(*scene, frames);
    state.counters["frame_ms"] = with;
    state.counters["plain_ms"] = plain;
    state.counters["ratio"] = with / plain;
}
// One iteration already draws several frames. The library's own time covers that whole call, so
// compare runs by the counters instead.
BENCHMARK(anime_pass)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
