/*
 * Gives a test one app whose resources it changes directly between frames. The constructor
 * installs the engine plugins and the clock, environment and settings resources; start() then adds
 * the plugin under test, so a test can put its own resources or systems in between. From there a
 * test edits the state, files or materials, calls frame() or settle(), and reads the results back
 * through the accessors. The cache and motion accessors fetch resources the constructor does not
 * insert, so they need start() or the test's own insert first.
 */
#pragma once
// A headless app with the weather visuals over the real asset server and a scratch asset
// folder, stepped frame by frame on a real clock the test moves.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/environment/environment.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/environment/wet_surfaces.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/asset_files.hpp"

namespace weather_app {

namespace ecs = engine::ecs;

class WeatherApp {
  public:
    explicit WeatherApp(kovali::RenderQuality quality = kovali::RenderQuality::medium) {
        std::filesystem::create_directories(root());
        engine::asset::AssetPlugin assets;
        assets.file_path = root().string();
        app_.add_plugins(assets, engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                         engine::scene::ScenePlugin{});
        // No time plugin is added: both clocks are put in by hand, and frame() is what advances
        // RealTime.
        app_.insert_resource(engine::time::RealTime{});
        app_.insert_resource(engine::time::Time{});
        app_.insert_resource(kovali::EnvironmentState{});
        kovali::Config config;
        config.render_quality = quality;
        app_.insert_resource(kovali::Settings(std::move(config)));
    }
    // Adds the plugin and runs start-up, without a frame's post-update yet.
    void start() { app_.add_plugins(kovali::weather_visuals::WeatherVisualsPlugin{}); }

    std::filesystem::path root() const { return scratch_.path() / "assets"; }
    void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        asset_files::write(root() / path, bytes);
    }

    ecs::World& world() { return app_.world(); }
    engine::app::App& app() { return app_; }
    kovali::EnvironmentState& state() { return world().resource_mut<kovali::EnvironmentState>(); }
    kovali::weather_visuals::SurfaceCache& cache() {
        return world().resource_mut<kovali::weather_visuals::SurfaceCache>();
    }
    kovali::weather_visuals::WeatherMotion& motion() {
        return world().resource_mut<kovali::weather_visuals::WeatherMotion>();
    }
    engine::asset::AssetServer& server() {
        return world().resource_mut<engine::asset::AssetServer>();
    }
    template <class T>
    engine::asset::Assets<T>& store() {
        return world().resource_mut<engine::asset::Assets<T>>();
    }

    // Moves the real clock by `step` and runs one frame.
    void frame(double step = 1.0 / 60.0) {
        // The clock moves before the update, so the systems of this frame already see the new
        // time.
        world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(step)));
        auto updated = app_.update();
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(updated) << updated.error();
    }
    // Waits for the loads in flight, then runs a frame.
    void settle(double step = 1.0 / 60.0) {
        // Bounded by a count of yields, so a load that never finishes cannot hang the test; when
        // the count runs out the frame below still runs.
        for (int i = 0; i < 200000 && server().loads_in_flight() > 0; ++i) {
            std::this_thread::yield();
        }
        frame(step);
    }
    ecs::Entity camera(glm::vec3 at) {
        return world().spawn(engine::render::Camera{},
                             engine::transform::Transform::from_translation(at));
    }

  private:
    // Declared before the app, and so destroyed after it: the folder object outlives the asset
    // server that reads from it.
    ScratchFolder scratch_;
    engine::app::App app_;
};

}  // namespace weather_app
