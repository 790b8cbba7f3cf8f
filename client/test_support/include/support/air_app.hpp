/*
 * Builds a headless air-taxi test world on top of `VehicleApp` and gives a test the means to drive
 * it and look at the result. The constructor puts the focused window, the keyboard and the network
 * bridge in place before it adds the plugin. A test then moves the player or presses keys for one
 * frame, and reads the outcome from `air()` or from the requests that the kept `net_` half
 * recorded.
 */
#pragma once
// The air-taxi feature in a headless app: the whole plug-in over the vehicle test app, with a
// focused window, a keyboard the test presses, a recording command queue and the local player
// standing where the test puts it.

#include <string>
#include <utility>
#include <vector>

#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/window/window.hpp>

#include "kovali/air_taxi/air_taxi.hpp"
#include "kovali/network/bridge_double.hpp"
#include "support/vehicle_app.hpp"

namespace air_app {

using engine::input::KeyCode;
using vehicle_app::ecs::Entity;

inline protocol::VehicleState taxi_state(std::string phase,
                                         std::vector<std::uint32_t> passengers = {}) {
    protocol::VehicleState state;
    state.phase = std::move(phase);
    state.passengers = std::move(passengers);
    return state;
}

inline protocol::AirPad pad(std::uint32_t id, std::string name, float x, float z,
                            std::uint32_t fare = 10) {
    protocol::AirPad p;
    p.id = id;
    p.name = std::move(name);
    p.x = x;
    p.z = z;
    p.fare = fare;
    return p;
}

class AirApp : public vehicle_app::VehicleApp {
  public:
    explicit AirApp(kovali::Config config = {}) : VehicleApp(std::move(config)) {
        world().insert_resource(engine::input::ButtonInput<KeyCode>{});
        window_ = world().spawn(engine::window::Window{});
        world().get_mut<engine::window::Window>(window_)->focused = true;
        auto [bridge, net] = kovali::network::BridgeDouble::make();
        net_ = std::move(net);
        world().insert_resource(std::move(bridge));
        app().add_plugins(kovali::AirTaxiPlugin{});
        kovali::Player player;
        player.id = 1;
        player_ = world().spawn(std::move(player), engine::transform::Transform{});
    }

    // One frame with these keys just pressed.
    void press(const std::vector<KeyCode>& keys, double seconds = 1.0 / 60.0) {
        auto& keyboard = world().resource_mut<engine::input::ButtonInput<KeyCode>>();
        // Keys left from an earlier call are dropped first, so the frame sees just the ones in
        // `keys`.
        keyboard.release_all();
        keyboard.clear();
        for (KeyCode key : keys)
            keyboard.press(key);
        frame(seconds);
        // Cleared again after the frame, so that a later plain `frame` does not see the same keys
        // and act on them twice.
        world().resource_mut<engine::input::ButtonInput<KeyCode>>().release_all();
        world().resource_mut<engine::input::ButtonInput<KeyCode>>().clear();
    }

    void stand_at(glm::vec3 at) {
        world().get_mut<engine::transform::Transform>(player_)->translation = at;
    }
    void set_focused(bool focused) {
        world().get_mut<engine::window::Window>(window_)->focused = focused;
    }
    kovali::AirView& air() { return world().resource_mut<kovali::AirView>(); }
    // The air requests sent since the last call.
    std::vector<std::string> sent() {
        // Taking the commands empties the record: two calls with no frame between them give the
        // requests, then an empty list.
        std::vector<std::string> out;
        for (auto& air : net_.take_sent<kovali::network::Command::Air>())
            out.push_back(air.text);
        return out;
    }
    const kovali::network::BridgeDouble& net() const { return net_; }

  private:
    Entity window_;
    Entity player_;
    // Starts as half of a throwaway pair; the constructor body replaces it with the half whose
    // bridge is in the world, without which `sent` would read a queue the app never writes to.
    kovali::network::BridgeDouble net_ = kovali::network::BridgeDouble::make().second;
};

}  // namespace air_app
