// Frame time of the demo app (its entities drawn by the render plugin) at 1280 x 800 with 2,000
// boxes and 28 point lights, and the CPU cost of choosing and ordering 20,000 boxes for drawing.
#include <benchmark/benchmark.h>

#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/examples/demo_scene.hpp>
#include <engine/render/extract.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>

namespace {

using namespace engine::render;

void demo_frame(benchmark::State& state) {
    engine::app::App app;
    std::string failure;
    app.insert_resource(RenderErrorHandler{[&failure](const RenderError& e) {
        if (failure.empty()) {
            failure = e.message;
        }
    }});
    engine::examples::build_demo_app(app, 1280, 800, {2000, 28});
    // Argument 1: the CPU sorts the lights into screen tiles.
    app.world().resource_mut<LightClustering>().gpu_clustering = state.range(0) == 0;
    if (!app.update() || !failure.empty()) {
        state.SkipWithError(failure.empty() ? "the first frame failed" : failure.c_str());
        return;
    }
    float time = 0.0F;
    for (auto _ : state) {
        engine::examples::place_demo_lights(app.world(), time);
        time += 1.0F / 60.0F;
        // Reading the image back waits until the frame is finished (and adds its copy).
        const ScreenshotTicket ticket = app.world().resource_mut<Screenshots>().request();
        (void)app.update();
        auto image = app.world().resource_mut<Screenshots>().take(ticket);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(demo_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void extract_boxes(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::vector<BoundingSphere> bounds{{}, {glm::vec3(0), 0.87F}};
    std::vector<std::uint8_t> blends{0, 0, 0, 0, 0};
    std::vector<DrawItem> items;
    items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % 141) * 2.5F - 175.0F;
        const float z = static_cast<float>(i / 141) * 2.5F - 175.0F;
        items.emplace_back(MeshHandle{1}, MaterialHandle{1 + i % 4},
                           glm::translate(glm::mat4(1.0F), {x, 0.5F, z}));
    }
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 14, 26), glm::vec3(0), glm::vec3(0, 1, 0));
    const ExtractInputs inputs{
        glm::perspective(0.785F, 1.6F, 0.1F, 300.0F) * view, {0, 14, 26}, 1, bounds, blends};
    DrawList list;
    for (auto _ : state) {
        extract_draws(inputs, items, list);
        benchmark::DoNotOptimize(list.opaque.data());
    }
    state.counters["drawn"] = static_cast<double>(list.opaque.size());
}
BENCHMARK(extract_boxes)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
