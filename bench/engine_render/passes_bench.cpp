// The cost of the passes around the lit pass on a small city-like scene (a floor, 400 boxes and
// a sun with shadows) at 640 x 400: each pass alone and the low, medium and high quality sets
// with the planet's air and without it, each as a ratio to the plain frame measured in the same
// run. `frame_ms` waits for the picture
// (read back); `submit_ms` is the wall time inside Renderer::render (it waits where a pass reads
// back, such as automatic exposure); `render_cpu_ms` is the CPU time the rendering thread spent
// in it, our own code and the driver's front end, apart from the driver's drawing threads.
// `process_cpu_ms` is the CPU time of every thread of the process per frame, the software
// rasteriser's drawing threads with it; on a loaded machine its ratio to the plain frame's,
// `cpu_ratio`, moves much less than the wall times do. `own_cpu_ratio` is the ratio to the frame
// with only the effects the case cannot be drawn without (the sky probe's atmosphere), and for a
// case that needs none, to the plain frame timed once more.
// `gpu_<pass>_ms` is each pass's GPU time per frame (timer queries); a table or probe that was
// not drawn again shows no time. The case `none` has no effects at all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/light_units.hpp>
#include <engine/render/mesh_data.hpp>
#include <engine/render/renderer.hpp>

#include "../support/gl_scene.hpp"

namespace {

using namespace engine::render;
using Clock = std::chrono::steady_clock;

constexpr int width = 640;
constexpr int height = 400;

using bench_gl::Scene;

std::optional<Scene> make_scene() {
    auto opened = bench_gl::open_scene(width, height, RendererSettings{.shadow_map_size = 1024});
    if (!opened)
        return opened;
    Scene& scene = *opened;
    Renderer& r = scene.renderer;
    StandardMaterial floor;
    floor.base_color = {0.5F, 0.5F, 0.5F, 1};
    floor.perceptual_roughness = 0.1F;
    StandardMaterial wall;
    wall.base_color = {0.7F, 0.6F, 0.5F, 1};
    const MaterialHandle floor_material = r.add_material(floor);
    const MaterialHandle wall_material = r.add_material(wall);
    Frame& f = scene.frame;
    bench_gl::add_box_city(r, f, 200, floor_material, wall_material);
    f.camera.far_plane = 20000.0F;
    f.camera.exposure = exposure_from_ev100(14.0F);
    f.camera.view_key = 1;
    f.ambient.brightness = 3000.0F;
    DirectionalLight sun{.direction = glm::normalize(glm::vec3(-0.4F, -0.8F, -0.5F)),
                         .illuminance = 100000.0F,
                         .shadows = true};
    sun.contact_shadows = true;
    sun.volumetric = true;
    f.directional_lights.push_back(sun);
    f.atmosphere = Atmosphere{};
    f.fog_volumes.push_back({FogVolume{.density_factor = 0.0008F},
                             glm::inverse(glm::scale(glm::mat4(1), glm::vec3(280, 100, 280)))});
    return opened;
}

AtmosphereSettings air(bool low) {
    AtmosphereSettings s;
    if (low) {
        s.multiscattering_directions = 32;
        s.sky_view_size = {200, 100};
        s.sky_view_samples = 8;
        s.aerial_view_size = {16, 16, 16};
        s.aerial_view_samples = 5;
    }
    return s;
}

using Setup = std::function<void(ViewEffects&)>;

// A case: its effects, and those of them it cannot be drawn without (their frame is timed too,
// for `own_cpu_ratio`).
struct Case {
    const char* name;
    Setup setup;
    Setup needs = [](ViewEffects&) {};
};

const Case setups[] = {
    // The same scene with no effects at all: the base of every ratio.
    {"none", [](ViewEffects&) {}},
    {"msaa4", [](ViewEffects& e) { e.msaa = Msaa{}; }},
    {"bloom", [](ViewEffects& e) { e.bloom = Bloom{.intensity = 0.1F}; }},
    {"auto_exposure", [](ViewEffects& e) { e.auto_exposure = AutoExposure{}; }},
    {"atmosphere", [](ViewEffects& e) { e.atmosphere = air(false); }},
    // The probe is a picture of the planet's air: it needs the atmosphere.
    {"sky_probe",
     [](ViewEffects& e) {
         e.atmosphere = air(false);
         e.environment_map = AtmosphereEnvironmentMap{.size = 256};
     },
     [](ViewEffects& e) { e.atmosphere = air(false); }},
    {"ssao", [](ViewEffects& e) { e.ssao = ScreenSpaceAmbientOcclusion{}; }},
    {"contact_shadows", [](ViewEffects& e) { e.contact_shadows = ContactShadows{}; }},
    {"ssr", [](ViewEffects& e) { e.ssr = ScreenSpaceReflections{}; }},
    {"taa", [](ViewEffects& e) { e.taa = TemporalAntiAliasing{.reset = false}; }},
    {"color_grading", [](ViewEffects& e) { e.color_grading = ColorGrading{}; }},
    {"volumetric_fog", [](ViewEffects& e) { e.volumetric_fog = VolumetricFog{}; }},
    {"low",
     [](ViewEffects& e) {
         e.atmosphere = air(true);
         e.environment_map = AtmosphereEnvironmentMap{.size = 128};
         e.msaa = Msaa{};
     }},
    {"medium",
     [](ViewEffects& e) {
         e.atmosphere = air(false);
         e.environment_map = AtmosphereEnvironmentMap{.size = 128};
         e.msaa = Msaa{};
         e.bloom = Bloom{.intensity = 0.1F, .max_mip_dimension = 256};
     }},
    {"high",
     [](ViewEffects& e) {
         e.atmosphere = air(false);
         e.environment_map = AtmosphereEnvironmentMap{.size = 256};
         e.bloom = Bloom{.intensity = 0.1F};
         e.ssao = ScreenSpaceAmbientOcclusion{.quality = SsaoQuality::Medium};
         e.taa = TemporalAntiAliasing{.reset = false};
         e.contact_shadows = ContactShadows{};
         e.ssr = ScreenSpaceReflections{.linear_steps = 24};
         e.auto_exposure = AutoExposure{};
         e.color_grading = ColorGrading{};
         e.volumetric_fog = VolumetricFog{.ambient_intensity = 0.0F, .step_count = 32};
         e.shadow_filtering = ShadowFiltering::Temporal;
         e.depth_prepass = true;
         e.normal_prepass = true;
     }},
    // Without the planet's air: multisampling at low and medium quality, and at high quality the
    // prepass alone.
    {"low_and_medium_no_air", [](ViewEffects& e) { e.msaa = Msaa{}; }},
    {"high_no_air",
     [](ViewEffects& e) {
         e.depth_prepass = true;
         e.normal_prepass = true;
     }},
};

struct Timing {
    double frame_ms = 0.0;
    double submit_ms = 0.0;
    double thread_cpu_ms = 0.0;
    double process_cpu_ms = 0.0;
};

// CPU time of this thread alone (CLOCK_THREAD_CPUTIME_ID) or of every thread of the process.
double cpu_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

Timing time_frames(Scene& scene, int frames) {
    Timing t;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        const double cpu_start = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
        const double process_start = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
        scene.renderer.render(scene.frame);
        t.thread_cpu_ms += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
        const auto submitted = Clock::now();
        auto image = scene.renderer.read_pixels();
        benchmark::DoNotOptimize(image);
        const auto done = Clock::now();
        t.process_cpu_ms += cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process_start;
        t.submit_ms += std::chrono::duration<double, std::milli>(submitted - start).count();
        t.frame_ms += std::chrono::duration<double, std::milli>(done - start).count();
    }
    t.frame_ms /= frames;
    t.submit_ms /= frames;
    t.thread_cpu_ms /= frames;
    t.process_cpu_ms /= frames;
    return t;
}

void passes(benchmark::State& state) {
    auto scene = make_scene();
    if (!scene) {
        state.SkipWithError("no GL window");
        return;
    }
    const Case& timed = setups[state.range(0)];
    state.SetLabel(timed.name);
    constexpr int frames = 4;
    (void)time_frames(*scene, 1);
    const Timing plain = time_frames(*scene, frames);
    timed.needs(scene->frame.camera.effects);
    (void)time_frames(*scene, 1);
    const Timing needed = time_frames(*scene, frames);
    timed.setup(scene->frame.camera.effects);
    (void)time_frames(*scene, 1);
    // Presenting closes a frame of the pass timings: the timed frames make one of their own.
    scene->renderer.present();
    Timing with{};
    for (auto _ : state) {
        with = time_frames(*scene, frames);
    }
    scene->renderer.present();
    for (const PassTime& pass : scene->renderer.pass_times(true)) {
        std::string name = "gpu_" + std::string(pass.name) + "_ms";
        std::ranges::replace(name, ' ', '_');
        state.counters[name] = pass.milliseconds / frames;
    }
    state.counters["frame_ms"] = with.frame_ms;
    state.counters["submit_ms"] = with.submit_ms;
    state.counters["render_cpu_ms"] = with.thread_cpu_ms;
    state.counters["plain_ms"] = plain.frame_ms;
    state.counters["ratio"] = with.frame_ms / plain.frame_ms;
    state.counters["process_cpu_ms"] = with.process_cpu_ms;
    state.counters["cpu_ratio"] = with.process_cpu_ms / plain.process_cpu_ms;
    state.counters["own_cpu_ratio"] = with.process_cpu_ms / needed.process_cpu_ms;
}
BENCHMARK(passes)
    ->DenseRange(0, static_cast<int>(std::size(setups)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
