/*
 * Runs the city visuals without a window and lets a test control both time and background work.
 * Construction sets up a scratch asset folder, the engine plug-ins and the input resources;
 * start() adds the visuals themselves, so files and resources they read at startup must be in
 * place before it. Each frame() advances the clock and then updates once. Hold blocks a pool's
 * single worker to freeze work in progress, and drain() waits for that work, after which another
 * frame is needed to see its results.
 */
#pragma once
// A headless app with the city visuals over the real asset server and transform propagation,
// one-thread task pools the test can hold back, and a game clock the test moves by hand.

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/tasks/task_pool_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/city/city_visuals.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "visuals_inputs.hpp"

namespace visuals_app {

namespace ecs = engine::ecs;
namespace cv = kovali::city_visuals;
using engine::transform::Transform;

// Holds a pool's only worker until released, so tasks queue behind it.
class Hold {
  public:
    explicit Hold(engine::tasks::TaskPool& pool) {
        // The shared future is copied into the task, so the task can wait on it without referring
        // to this object.
        auto gate = gate_.get_future().share();
        task_ = pool.spawn([gate] { gate.wait(); });
    }
    ~Hold() { release(); }
    // May be called early by hand; the flag then keeps the destructor from setting the promise a
    // second time, which would throw.
    void release() {
        if (!released_) {
            released_ = true;
            gate_.set_value();
        }
    }

  private:
    std::promise<void> gate_;
    bool released_ = false;
    engine::tasks::Task<std::monostate> task_;
};

class VisualsApp {
  public:
    explicit VisualsApp(kovali::RenderQuality quality = kovali::RenderQuality::medium,
                        bool world_ready = true) {
        engine::asset::AssetPlugin assets;
        // The asset server and the settings below must name the same folder, so that files written
        // under asset_root() are found by either route.
        assets.file_path = (scratch_.path() / "assets").string();
        std::filesystem::create_directories(scratch_.path() / "assets");
        app_.add_plugins(assets, engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                         engine::scene::ScenePlugin{});
        kovali::Config config;
        config.render_quality = quality;
        config.assets = scratch_.path() / "assets";
        insert_visuals_inputs(app_, {}, std::move(config), world_ready);
    }
    std::filesystem::path asset_root() const { return scratch_.path() / "assets"; }

    void start() { app_.add_plugins(cv::CityVisualsPlugin{}); }

    ecs::World& world() { return app_.world(); }
    engine::app::App& app() { return app_; }
    engine::asset::AssetServer& server() {
        return world().resource_mut<engine::asset::AssetServer>();
    }
    kovali::EnvironmentState& environment() {
        return world().resource_mut<kovali::EnvironmentState>();
    }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    city_stream::CityStream& city() { return world().resource_mut<city_stream::CityStream>(); }
    cv::CityVisualsStats& stats() { return world().resource_mut<cv::CityVisualsStats>(); }
    cv::ReflectionRuntime& runtime() { return world().resource_mut<cv::ReflectionRuntime>(); }
    cv::AccentBudget& budget() { return world().resource_mut<cv::AccentBudget>(); }
    engine::tasks::TaskPool& io() { return *world().resource_mut<engine::tasks::IoTaskPool>(); }
    engine::tasks::TaskPool& compute() {
        return *world().resource_mut<engine::tasks::ComputeTaskPool>();
    }
    engine::asset::Assets<engine::mesh::Image>& images() {
        return world().resource_mut<engine::asset::Assets<engine::mesh::Image>>();
    }

    // Moves the game clock by `step` and runs one frame.
    void frame(double step = 1.0 / 60.0) {
        // The clock moves before the update, so the systems of this frame already see the new
        // time.
        world().resource_mut<engine::time::Time>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(step)));
        auto updated = app_.update();
        // A failed assertion returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(updated) << updated.error();
    }
    // Waits for the asset loads in flight, then runs a frame.
    void settle() {
        // The bound keeps a stuck load from hanging the test run. Reaching it is not reported
        // here, and the frame still runs.
        for (int i = 0; i < 2000000 && server().loads_in_flight() > 0; ++i) {
            std::this_thread::yield();
        }
        frame();
    }
    // Waits until the pool has nothing queued and its running task is done.
    static void drain(engine::tasks::TaskPool& pool) {
        // With one worker, an empty task queued last finishes after everything queued before it.
        // Under an active Hold it cannot finish, and the assertion below fails.
        auto done = pool.spawn([] {});
        for (int i = 0; i < 2000000 && !done.is_finished(); ++i) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(done.is_finished());
    }

    ecs::Entity camera(glm::vec3 at) {
        return world().spawn(engine::render::Camera{}, Transform::from_translation(at));
    }
    // The entity must exist and have a Transform, as the pointer is used unchecked.
    void move(ecs::Entity e, glm::vec3 at) { world().get_mut<Transform>(e)->translation = at; }

  private:
    // Declared before the app so that it is destroyed after it, and the folder object outlives
    // whatever the app still has open.
    ScratchFolder scratch_;
    engine::app::App app_;
};

}  // namespace visuals_app
