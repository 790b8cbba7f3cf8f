/*
 * Builds the app a vehicle test runs in and the records it feeds in. A test puts asset files under
 * root() with write(), makes records with vehicle() and driven(), hands them over with snapshot(),
 * then calls frame() so that systems see them. The constructor adds no vehicle system, so a test
 * adds the ones it needs through app(). World state, settings and both clocks live as resources in
 * the app's world, and the accessors return references into it, so a test changes what the systems
 * read.
 */
#pragma once
// A headless app for the car and air-taxi systems: the real asset server over a scratch folder,
// a ready world whose snapshots the test writes, and clocks the test moves frame by frame.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/kernel/settings.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"

namespace vehicle_app {

namespace ecs = engine::ecs;

// A snapshot record of a vehicle at `at`, turned by `yaw` about +y.
inline protocol::EntityState vehicle(std::uint32_t id, std::string asset, glm::vec3 at,
                                     protocol::VehicleState state = {}, float yaw = 0.0F) {
    protocol::EntityState entity;
    entity.id = id;
    entity.name = "vehicle-" + std::to_string(id);
    // Position, then a quaternion in x, y, z, w order, then unit scale. The yaw is in radians and
    // halved for the quaternion: a yaw of pi gives (0, 1, 0, 0), half a turn about +y.
    entity.transform = protocol::entity_state::Transform{
        at.x, at.y, at.z, 0.0F, std::sin(yaw / 2), 0.0F, std::cos(yaw / 2), 1, 1, 1};
    entity.render = protocol::entity_state::Render{std::move(asset)};
    entity.vehicle = std::move(state);
    return entity;
}

inline protocol::VehicleState driven(std::uint32_t driver, std::string phase = "Driving") {
    protocol::VehicleState state;
    state.driver_id = driver;
    state.phase = std::move(phase);
    return state;
}

class VehicleApp {
  public:
    explicit VehicleApp(kovali::Config config = {}) {
        // The folder is made before the asset plug-in is given its path, so the plug-in is built
        // over a folder that exists.
        std::filesystem::create_directories(root());
        engine::asset::AssetPlugin assets;
        assets.file_path = root().string();
        app_.add_plugins(assets, engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                         engine::scene::ScenePlugin{});
        app_.insert_resource(engine::time::Time{});
        app_.insert_resource(engine::time::RealTime{});
        kovali::WorldState world;
        world.world_ready = true;
        // Id 1 is the local player, so a record with driven(1) is one the local player drives.
        world.local_player = 1;
        app_.insert_resource(std::move(world));
        support::insert_feature_mirrors(app_);
        app_.insert_resource(kovali::Settings(std::move(config)));
        app_.init_resource<kovali::Vehicles>();
    }

    engine::app::App& app() { return app_; }
    ecs::World& world() { return app_.world(); }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    kovali::HomesState& homes() { return world().resource_mut<kovali::HomesState>(); }
    kovali::MissionState& mission() { return world().resource_mut<kovali::MissionState>(); }
    kovali::Vehicles& vehicles() { return world().resource_mut<kovali::Vehicles>(); }
    std::filesystem::path root() const { return scratch_.path() / "assets"; }

    void write(const std::string& path, const std::string& text) {
        const auto file = root() / path;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk when
        // write() returns.
        std::ofstream(file, std::ios::binary) << text;
    }

    // A new snapshot holding these vehicle records at this server tick.
    void snapshot(std::vector<protocol::EntityState> entities, std::uint64_t tick) {
        kovali::WorldState& world = state();
        // The list is replaced whole: a vehicle left out of `entities` is gone from the state. The
        // tick is stored as given, while the count rises with each call, even for a repeated tick.
        world.vehicles = std::move(entities);
        world.last_server_tick = tick;
        ++world.snapshot_count;
    }

    // One frame, `seconds` of game and real time after the last.
    void frame(double seconds = 1.0 / 60.0) {
        const auto step = std::chrono::duration_cast<engine::time::Duration>(
            std::chrono::duration<double>(seconds));
        // Both clocks move before the update, so systems in this frame already read the new time.
        world().resource_mut<engine::time::Time>().advance_by(step);
        world().resource_mut<engine::time::RealTime>().advance_by(step);
        const auto ran = app_.update();
        // A failed assertion returns from frame() only; the calling test goes on.
        ASSERT_TRUE(ran) << ran.error();
    }

    template <class C>
    std::vector<ecs::Entity> with() {
        // Copied into a vector, so the caller can spawn or despawn while looping over the result.
        std::vector<ecs::Entity> out;
        for (ecs::Entity e : ecs::Query<ecs::Entity, ecs::With<C>>(world()))
            out.push_back(e);
        return out;
    }

  private:
    // Declared before app_, so the folder object exists when the constructor calls root() and
    // outlives the app on destruction.
    ScratchFolder scratch_;
    engine::app::App app_;
};

}  // namespace vehicle_app
