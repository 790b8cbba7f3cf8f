// The camera's frame (collision, reticle and line-of-fire casts) over a 20,000-object city, and
// the controls' decision, both against a 16.7 ms frame: "frame_share" is the share of one frame
// at 60 Hz that a run takes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kovali/city/city_stream.hpp"
#include "kovali/controls/camera.hpp"
#include "kovali/controls/controls.hpp"

namespace {

// 20,000 placements on a 141 x 142 lattice 31 m apart: towers, every fifth a street.
city_stream::CityStream dense_city() {
    kovali::world_contract::AssetCatalog catalog;
    catalog.schema_version = 1;
    // Both assets get the same size and collider, so streets and towers differ only by id and file
    // name.
    for (const char* id : {"tower", "nt_local_street"}) {
        kovali::world_contract::ModuleAsset asset;
        asset.id = id;
        asset.glb = std::string(id) + ".glb";
        asset.size = {24.0F, 20.0F, 16.0F};
        // The second triple is half the asset's size, and the centre is raised by 10 so that the
        // box stands on y = 0 and reaches 20.
        asset.colliders.push_back({{0.0F, 10.0F, 0.0F}, {12.0F, 10.0F, 8.0F}});
        catalog.assets.push_back(std::move(asset));
    }
    city_stream::CityStream stream;
    stream.install(std::move(catalog), kovali::world_contract::CityManifest{}, std::nullopt);
    kovali::world_contract::regions::WorldChunk chunk;
    chunk.id = "c_0_0";
    // The id alone fixes the place: id 141 wraps to the first column of the second row, x = -2185,
    // z = -2154. The last row is partial, with 119 objects. Since 141 % 5 is 1, the streets shift
    // by one column per row and form diagonals.
    for (std::uint32_t id = 0; id < 20'000; ++id) {
        chunk.placements.push_back({id,
                                    id % 5 == 0 ? "nt_local_street" : "tower",
                                    {static_cast<float>(id % 141) * 31.0F - 2185.0F, 0.0F,
                                     static_cast<float>(id / 141) * 31.0F - 2185.0F},
                                    static_cast<std::uint8_t>(id % 4)});
    }
    (void)stream.add_chunk(chunk);
    return stream;
}

void camera_frame_in_a_dense_city(benchmark::State& state) {
    const city_stream::CityStream city = dense_city();
    // This query and the next differ only in the last argument to `ray`, and `step` needs both.
    // They hold the city by reference, so it must outlive them.
    const auto blocking = [&city](glm::vec3 o, glm::vec3 d, float max) {
        return city.ray(o, d, max, true);
    };
    const auto solid = [&city](glm::vec3 o, glm::vec3 d, float max) {
        return city.ray(o, d, max, false);
    };
    // The orbit, rig, aim, memory and view are declared outside the loop so that each frame
    // continues from the one before, as in play.
    kovali::Orbit orbit;
    kovali::CameraRig rig;
    kovali::Aim aim;
    kovali::camera_view::Memory memory;
    kovali::camera_view::View view{glm::vec3(0, 3, 30), glm::quat(1, 0, 0, 0), 0.785398F};
    kovali::camera_view::Scene scene;
    scene.dt = 1.0F / 60.0F;
    // Walking along a street between the towers, turning slowly.
    float z = 15.5F;
    for (auto _ : state) {
        // At 0.1 m a frame the player covers 6 m a second at 60 Hz, and jumps back to the start
        // after passing 200, roughly every 1,845 iterations.
        z = z > 200.0F ? 15.5F : z + 0.1F;
        orbit.yaw += 0.01F;
        scene.player = glm::vec3(15.5F, 0.0F, z);
        // `frame` must run first: `step` takes its shot together with the previous view and
        // returns the next view.
        const auto shot = kovali::camera_view::frame(scene, orbit, rig, memory);
        view = kovali::camera_view::step(shot, orbit, view, rig, aim, blocking, solid);
        benchmark::DoNotOptimize(view);
    }
    // The rate flag multiplies by the iterations and divides by the elapsed time, and the invert
    // flag turns that over, leaving time per iteration over 1/60 s. A run of 167 microseconds
    // shows about 0.01.
    state.counters["frame_share"] = benchmark::Counter(
        1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(camera_frame_in_a_dense_city)->Unit(benchmark::kMicrosecond);

void controls_decision(benchmark::State& state) {
    using engine::input::KeyCode;
    engine::input::ButtonInput<KeyCode> keys;
    // The keys are pressed once and nothing here releases them, so every decision sees the same
    // four held down.
    for (KeyCode key : {KeyCode::KeyW, KeyCode::KeyD, KeyCode::ShiftLeft, KeyCode::KeyQ})
        keys.press(key);
    engine::input::ButtonInput<engine::input::MouseButton> buttons;
    kovali::controls_model::Flags flags;
    flags.ready = true;
    flags.focused = true;
    kovali::Orbit orbit;
    kovali::Aim aim;
    kovali::MouseLook look;
    look.engaged = true;
    kovali::controls_model::Memory memory;
    double now = 1.0;
    for (auto _ : state) {
        now += 1.0 / 60.0;
        // The frame keeps pointers to the key and button states, so those must outlive the call.
        // Only the clock differs between the frames built here; the mouse movement stays the same.
        const kovali::controls_model::Frame frame{&keys, &buttons, {3.0F, -1.0F},
                                                  0.0F,  now,      1.0F / 60.0F};
        benchmark::DoNotOptimize(
            kovali::controls_model::decide(frame, flags, orbit, aim, look, memory,
                                           kovali::controls_model::Prediction{true, 0.0, true}));
    }
    // Computed as for the camera, so the two shares can be added: 1.67 microseconds shows about
    // 0.0001.
    state.counters["frame_share"] = benchmark::Counter(
        1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(controls_decision)->Unit(benchmark::kMicrosecond);

}  // namespace
