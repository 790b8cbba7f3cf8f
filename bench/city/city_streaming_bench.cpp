// The streaming update against the 16.7 ms frame: 20,000 placed buildings, 1,800 of them as
// box proxies, in a steady frame, a replanning frame and a frame that spends the despawn and
// proxy budgets at their caps; and a drawn frame of 1,800 proxies and 28 street lights at
// 1280 x 800, beside the renderer's 2,000-box demo frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/examples/demo_scene.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/city/city_assets.hpp"
#include "kovali/city/city_streaming.hpp"

namespace {

namespace ecs = engine::ecs;
using kovali::world_contract::Placement;
using kovali::world_contract::presentation::AssetVisual;

// `count` buildings on a square grid `spacing` apart around the origin, and `lamps` lit lamps
// near it. No scene file exists, so every detail load fails and proxies stay.
void install_city(engine::app::App& app, std::uint32_t count, float spacing, std::uint32_t lamps) {
    kovali::world_contract::AssetCatalog catalog;
    kovali::world_contract::presentation::CityPresentation presentation;
    for (const char* id : {"tower", "lamp"}) {
        kovali::world_contract::ModuleAsset asset;
        asset.id = id;
        asset.glb = std::string("missing/") + id + ".glb";
        catalog.assets.push_back(asset);
        AssetVisual visual;
        visual.asset_id = id;
        visual.kind = std::string(id) == "lamp" ? "lamp" : "building";
        visual.bounds_center = {0, 6, 0};
        visual.bounds_half_extents = {1.5f, 6, 1.5f};
        visual.lod_boxes = {{{0, 6, 0}, {1.5f, 6, 1.5f}, {0.5f, 0.55f, 0.6f}}};
        // Only lamps get a light, so the number of lights in the city depends on `lamps` alone.
        if (visual.kind == "lamp")
            visual.light = kovali::world_contract::presentation::LightSpec{
                {0, 4, 0}, {1, 0.9f, 0.7f}, 8000, 16};
        presentation.assets.push_back(visual);
    }
    kovali::world_contract::CityManifest manifest;
    manifest.ground_size = 5000;
    // Rounding up makes the grid wide enough for every building, with a last row that may be part
    // empty. For 20,000 buildings the side is 142, and at a spacing of 20 the half width is 1,420,
    // so x runs from -1,420 to 1,400.
    const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(count)));
    const float half = static_cast<float>(side) * spacing / 2;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Building ids run from 1 to `count` and lamp ids start at 100,000, so the two ranges stay
        // apart as long as `count` is below 100,000.
        manifest.placements.push_back(Placement{i + 1,
                                                "tower",
                                                {static_cast<float>(i % side) * spacing - half, 0,
                                                 static_cast<float>(i / side) * spacing - half},
                                                0});
    }
    // The lamps stand in a row at z = 6, 3 m apart from x = -40: 28 of them end at x = 41, 40 of
    // them at x = 77.
    for (std::uint32_t i = 0; i < lamps; ++i)
        manifest.placements.push_back(
            Placement{100000 + i, "lamp", {static_cast<float>(i) * 3 - 40, 0, 6}, 0});
    app.world().resource_mut<city_stream::CityStream>().install(catalog, manifest, presentation);
}

// Has to run before `install_city`, which fetches the `CityStream` resource inserted here, and
// before the first `advance`, which needs `Time`.
void add_streaming(engine::app::App& app) {
    app.insert_resource(engine::time::Time{});
    app.insert_resource(kovali::WorldState{});
    app.insert_resource(kovali::Settings(kovali::Config{}));
    app.insert_resource(city_stream::CityStream{});
    app.init_resource<city_stream::CityAssets>();
    app.add_systems(engine::app::Update, ecs::system<&city_stream::update>());
}

// Moves the `Time` resource by hand, so the simulated time of a run is the same however long its
// frames really take.
void advance(engine::app::App& app, double seconds) {
    app.world().resource_mut<engine::time::Time>().advance_by(
        std::chrono::duration_cast<engine::time::Duration>(std::chrono::duration<double>(seconds)));
}

// Frames until every planned object has its proxy and the failed loads are settled.
bool settle(engine::app::App& app) {
    // At most 400 frames of 1/60 s, about 6.7 s of simulated time. A failed update or reaching the
    // limit returns false, and the callers then skip their measurement.
    for (int i = 0; i < 400; ++i) {
        advance(app, 1.0 / 60.0);
        if (!app.update())
            return false;
        const auto& city = app.world().resource<city_stream::CityStream>();
        // Both counts can also be zero in the first frames, before there is anything to count, so
        // success is not accepted until `i` is 11, the twelfth frame.
        if (city.stats.pending_proxies == 0 && city.stats.loads == 0 && i > 10)
            return true;
    }
    return false;
}

// 0: steady frames; 1: a planning pass every frame; 2: every frame retires the whole plan's
// proxies again (64 despawns) and gives 64 new ones.
void streaming_update(benchmark::State& state) {
    engine::app::App app;
    engine::asset::AssetPlugin assets;
    assets.file_path = std::filesystem::temp_directory_path().string();
    app.add_plugins(assets, engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                    engine::scene::ScenePlugin{});
    add_streaming(app);
    install_city(app, 20'000, 20, 40);
    // The first build-up of proxies and the failing loads are over before the loop starts, so case
    // 0 measures steady frames only.
    if (!settle(app)) {
        state.SkipWithError("the city did not settle");
        return;
    }
    auto& city = app.world().resource_mut<city_stream::CityStream>();
    for (auto _ : state) {
        if (state.range(0) == 1) {
            // A due time of zero has already passed, so the next update finds a planning pass due.
            city.next_plan_at = 0;
        } else if (state.range(0) == 2) {
            // The bookkeeping of moving the proxies over is untimed; the update that despawns and
            // replaces them is timed.
            state.PauseTiming();
            for (int i = 0; i < 64 && !city.proxies.empty(); ++i) {
                // The entity is copied into the retiring list before its map entry is erased,
                // since the entry holds the handle that the despawn needs. The loop stops early if
                // fewer than 64 proxies are left.
                city.retiring.push_back({city.proxies.begin()->second, 0, true});
                city.proxies.erase(city.proxies.begin());
            }
            state.ResumeTiming();
        }
        advance(app, 1.0 / 60.0);
        (void)app.update();
    }
    state.counters["proxies"] = static_cast<double>(city.stats.proxies);
    state.counters["lights"] = static_cast<double>(city.stats.lights);
}
BENCHMARK(streaming_update)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void drawn_proxies(benchmark::State& state) {
    engine::app::App app;
    std::string failure;
    app.insert_resource(
        engine::render::RenderErrorHandler{[&failure](const engine::render::RenderError& e) {
            // Only the first message is kept, as later render errors are often just consequences
            // of it.
            if (failure.empty())
                failure = e.message;
        }});
    engine::examples::build_demo_app(app, 1280, 800, {0, 0});
    app.add_plugins(engine::scene::ScenePlugin{});
    add_streaming(app);
    install_city(app, 1'800, 5, 28);
    // A render error during settling also ends the benchmark, even if the city itself settled; its
    // message is then the one reported.
    if (!settle(app) || !failure.empty()) {
        state.SkipWithError(failure.empty() ? "the city did not settle" : failure.c_str());
        return;
    }
    for (auto _ : state) {
        advance(app, 1.0 / 60.0);
        // The request has to come before the update whose frame it captures, and the ticket then
        // fetches that image afterwards. Each iteration thus covers the drawing and the image, not
        // just the scheduling.
        const auto ticket = app.world().resource_mut<engine::render::Screenshots>().request();
        (void)app.update();
        auto image = app.world().resource_mut<engine::render::Screenshots>().take(ticket);
        benchmark::DoNotOptimize(image);
    }
    const auto& city = app.world().resource<city_stream::CityStream>();
    state.counters["proxies"] = static_cast<double>(city.stats.proxies);
    state.counters["lights"] = static_cast<double>(city.stats.lights);
}
// Wall time is used because waiting for the GPU takes hardly any CPU time and would otherwise be
// missing from the result.
BENCHMARK(drawn_proxies)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
