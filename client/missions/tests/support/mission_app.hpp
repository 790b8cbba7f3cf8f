/*
 * Builds an application around the one plugin given to the constructor and lets a test drive it by
 * hand. The constructor puts in the resources first and adds the plugin last, so they are in place
 * when the plugin is set up. A test then changes state through the accessors, calls frame to run a
 * single update, and reads the outcome from the world or from net().
 */
#pragma once
// A headless application with one feature plugin, a focused window, a ready world and a
// recording command queue, stepped frame by frame with injected key presses.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/assets.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/window/window.hpp>

#include "kovali/network/bridge_double.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"

namespace mission_test {

using engine::input::KeyCode;

class FeatureApp {
  public:
    template <class Plugin>
    explicit FeatureApp(Plugin plugin, bool with_bridge = true) {
        app_.insert_resource(engine::input::ButtonInput<KeyCode>{});
        app_.insert_resource(engine::time::RealTime{});
        app_.insert_resource(engine::time::Time{});
        kovali::WorldState world;
        world.world_ready = true;
        // Sets only the id. No player entity exists until a test calls player(1, ...), which then
        // stands for the local one.
        world.local_player = 1;
        app_.insert_resource(std::move(world));
        support::insert_feature_mirrors(app_);
        // The stores the features' start-up systems build their meshes and materials into.
        const auto core = std::make_shared<engine::asset::detail::HandleCore>();
        app_.insert_resource(engine::asset::Assets<engine::mesh::Mesh>(core));
        app_.insert_resource(engine::asset::Assets<engine::mesh::StandardMaterial>(core));
        window_ = app_.world().spawn(engine::window::Window{});
        set_focused(true);
        // The two ends of one pair: the bridge goes to the app, the other end stays here for the
        // test to inspect. Without with_bridge the app has no bridge resource, but net() still
        // works.
        auto [bridge, net] = kovali::network::BridgeDouble::make();
        net_ = std::move(net);
        if (with_bridge)
            app_.insert_resource(std::move(bridge));
        app_.add_plugins(std::move(plugin));
    }

    // One frame with these keys just pressed, `seconds` of real and game time after the last.
    void frame(const std::vector<KeyCode>& keys = {}, double seconds = 0.0) {
        // Last frame's keys are let go before the new ones go down, so a key passed in two
        // successive frames is pressed twice, not held.
        auto& keyboard = world().resource_mut<engine::input::ButtonInput<KeyCode>>();
        keyboard.release_all();
        keyboard.clear();
        for (KeyCode key : keys)
            keyboard.press(key);
        const auto step = std::chrono::duration_cast<engine::time::Duration>(
            std::chrono::duration<double>(seconds));
        // Both clocks take the same step; the default of 0 leaves them standing.
        world().resource_mut<engine::time::RealTime>().advance_by(step);
        world().resource_mut<engine::time::Time>().advance_by(step);
        // A fatal assertion returns from frame only; the calling test carries on.
        ASSERT_TRUE(app_.update());
    }

    void set_focused(bool focused) {
        // Needs the window spawned in the constructor, so the constructor may call this only after
        // window_ is set.
        world().get_mut<engine::window::Window>(window_)->focused = focused;
    }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    kovali::HomesState& homes() { return world().resource_mut<kovali::HomesState>(); }
    kovali::MissionState& mission() { return world().resource_mut<kovali::MissionState>(); }
    engine::ecs::World& world() { return app_.world(); }
    const kovali::network::BridgeDouble& net() const { return net_; }

    // A player entity at `at`.
    void player(std::uint32_t id, std::string name, glm::vec3 at) {
        kovali::Player player;
        player.id = id;
        player.name = std::move(name);
        world().spawn(std::move(player), engine::transform::Transform::from_translation(at));
    }

  private:
    engine::app::App app_;
    engine::ecs::Entity window_;
    // Placeholder from a throwaway pair until the constructor moves the real end in.
    kovali::network::BridgeDouble net_ = kovali::network::BridgeDouble::make().second;
};

}  // namespace mission_test
