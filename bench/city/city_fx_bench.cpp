// The dressing of a ready city piece of 256 entities and one animation tick with the full cache
// of 32 variants and the water material, all written. `budget_share` is the CPU time against a
// 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/ecs/system.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/assetgen/glow_models.hpp"
#include "kovali/environment/city_animation.hpp"
#include "kovali/environment/city_fx.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/world/world_state.hpp"

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using kovali::city_glow::GlowClass;
using kovali::city_glow::Motion;
using kovali::city_glow::MotionKind;

// CPU time used by the calling thread, in milliseconds. Sleeping, waiting and the work of other
// threads are not in it, so only the difference of two calls made on the same thread means
// something.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds are brought to one unit: 2 s and 500,000,000 ns give 2000 + 500 =
    // 2500 ms.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// An app with its own asset folder under the temp directory, which the destructor deletes again.
// The folder has to exist before a benchmark writes a model into it, and `file_path` is set before
// the plugin is handed to the app.
struct CityApp {
    CityApp() {
        root = std::filesystem::temp_directory_path() / "kovali_city_fx_bench";
        std::filesystem::create_directories(root / "city");
        engine::asset::AssetPlugin assets;
        assets.file_path = root.string();
        app.add_plugins(assets, engine::transform::TransformPlugin{}, mesh::MeshPlugin{},
                        engine::scene::ScenePlugin{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(engine::time::Time{});
        app.insert_resource(kovali::Settings(kovali::Config{}));
        kovali::EnvironmentState night;
        night.hour = 23.0F;
        app.insert_resource(night);
        app.add_plugins(kovali::weather_visuals::WeatherVisualsPlugin{});
    }
    ~CityApp() { std::filesystem::remove_all(root); }
    // Moves the real-time clock by a fixed 16,667 µs before the update, so the time that the
    // systems see does not depend on how fast the machine runs the loop.
    void frame() {
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::microseconds(16667));
        benchmark::DoNotOptimize(app.update());
    }
    std::filesystem::path root;
    engine::app::App app;
};

// 127 glowing boxes of every dressed kind: with their nodes and the root, 255 entities.
std::vector<kovali::assetgen::GlowBox> piece_boxes() {
    const char* names[] = {"NK_ads",    "NK_fac_led", "neon_sign",
                           "shop_sign", "window_lit", "NK_fac_shop"};
    std::vector<kovali::assetgen::GlowBox> boxes;
    // Positions repeat every 16 boxes and materials every 6. Box 16 therefore lies exactly on box
    // 0 but has the material `window_lit` instead of `NK_ads`. As 3 divides 6, a material name
    // always comes with the same emissive colour, so the boxes hold six pairs of the two.
    for (int i = 0; i < 127; ++i) {
        const float x = static_cast<float>(i % 16);
        boxes.push_back({.material = names[i % 6],
                         .lo = {x, 0.0F, 0.0F},
                         .hi = {x + 0.5F, 0.5F, 0.1F},
                         .colour = glm::vec3(0.5F),
                         .emissive = {0.9F, 0.3F, 0.1F * static_cast<float>(i % 3)}});
    }
    return boxes;
}

// Only the ready event is timed. Writing the model, loading it and spawning the piece all happen
// before the loop.
void DressAPieceOf256Entities(benchmark::State& state) {
    CityApp city;
    const auto bytes = kovali::assetgen::glow_boxes_model(piece_boxes());
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // load below then finds a complete file; a named stream still open there could leave part of
    // the bytes unwritten.
    std::ofstream(city.root / "city/piece.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto& server = city.app.world().resource_mut<engine::asset::AssetServer>();
    auto scene = server.load<engine::scene::Scene>("city/piece.glb#Scene0");
    // Waits for the scene by alternating a 2 ms sleep with a frame, because frames have to run for
    // a finished load to be handled. The limit of 1,000 turns keeps a failed load from hanging the
    // benchmark.
    for (int i = 0;
         i < 1000 &&
         !city.app.world().resource<engine::asset::Assets<engine::scene::Scene>>().contains(
             scene.id());
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        city.frame();
    }
    const ecs::Entity root =
        city.app.world().spawn(kovali::CityPiece{}, engine::scene::SceneRoot{scene},
                               engine::transform::Transform::from_xyz(12, 0, -8));
    // This frame lets the app process the new root before the CPU clock is read, so its cost stays
    // out of `budget_share`.
    city.frame();
    const double cpu_start = thread_cpu_ms();
    for (auto _ : state) {
        // The event goes to the same root in each iteration, with nothing despawned or reset in
        // between.
        city.app.world().trigger_targets(engine::scene::WorldInstanceReady{}, root);
    }
    state.counters["budget_share"] =
        (thread_cpu_ms() - cpu_start) / static_cast<double>(state.iterations()) / 16.7;
    state.counters["variants"] =
        static_cast<double>(city.app.world().resource<kovali::city_fx::CityFx>().variants.size());
}
BENCHMARK(DressAPieceOf256Entities)->Unit(benchmark::kMicrosecond);

// Runs `animate` alone, without the weather plugin, so the cache that it works on is filled by
// hand here.
void AnimateTickWith32VariantsAndWater(benchmark::State& state) {
    engine::app::App app;
    app.add_plugins(engine::asset::AssetPlugin{}, mesh::MeshPlugin{});
    app.insert_resource(engine::time::RealTime{});
    kovali::EnvironmentState dusk;
    dusk.hour = 19.0F;
    dusk.atmospheric_lighting = true;
    app.insert_resource(dusk);
    app.insert_resource(kovali::city_fx::CityFx{});
    app.add_systems(engine::app::Update, ecs::system<&kovali::city_fx::animate>());
    auto& fx = app.world().resource_mut<kovali::city_fx::CityFx>();
    auto& materials = app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
    const Motion motions[] = {{MotionKind::Breathe, 0},
                              {MotionKind::Flicker, 1},
                              {MotionKind::Slideshow, 2},
                              {MotionKind::Ticker, 0}};
    // The index is part of the key, so no two keys are equal and each `emplace` adds an entry. The
    // four motions take turns, which gives each of them 8 of the 32 variants.
    for (std::uint64_t i = 0; i < kovali::city_fx::max_variants; ++i) {
        const kovali::city_fx::VariantKey key{i, motions[i % 4]};
        fx.variants.emplace(key, kovali::city_fx::Variant{.emissive = {2, 1, 0.5F, 1},
                                                          .material = materials.add({}),
                                                          .glow_class = GlowClass::Sign});
        app.world().spawn(kovali::city_fx::VariantUser{key});
    }
    fx.water_material = materials.add({});
    app.world().spawn(kovali::city_fx::WaterLayer{});
    const double cpu_start = thread_cpu_ms();
    for (auto _ : state) {
        // Every variant is written: the worst tick.
        for (auto& [key, variant] : app.world().resource_mut<kovali::city_fx::CityFx>().variants) {
            // The flags are cleared inside the timed loop, so this short walk over the cache is
            // part of the measured time.
            variant.written = false;
        }
        // A step of 66,667 µs is about four 60 Hz frames, or 15 ticks a second.
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::microseconds(66667));
        benchmark::DoNotOptimize(app.update());
    }
    // The share is of one 16.7 ms frame, not of the 66.7 ms step: a tick that takes 1.67 ms of CPU
    // gives 0.1.
    state.counters["budget_share"] =
        (thread_cpu_ms() - cpu_start) / static_cast<double>(state.iterations()) / 16.7;
}
BENCHMARK(AnimateTickWith32VariantsAndWater)->Unit(benchmark::kMicrosecond);

}  // namespace
