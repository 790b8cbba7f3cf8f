/*
 * Builds a complete app in the constructor, then lets a test drive it one frame at a time. A test
 * spawns buttons, adjusts resources through the accessors, calls frame with a time and the input,
 * and reads back the commands held by the bridge double. The accessors return references into the
 * world, so a change made between frames is what the next update sees.
 */
#pragma once
// A headless application with the homes panel plug-in, a focused window, a ready world with the
// local player 42, a recording network side, a clock the test moves and a wall clock fixed at
// 1,700,000,000,123 ms.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>

#include "kovali/homes/homes_panel.hpp"
#include "kovali/network/bridge_double.hpp"
#include "support/feature_mirrors.hpp"
#include "support/panel_input.hpp"

namespace homes_test {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
namespace homes = kovali::homes;
using engine::input::KeyCode;
using kovali::HomesUi;
using kovali::WorldState;
using kovali::network::BridgeDouble;
using kovali::network::Command;

// The owner text in parcel spells this number out, so the two have to change together.
inline constexpr std::uint32_t local_id = 42;

// The label derives from the id: "a0" gives "Home a0". A home that is not owned keeps the default
// owner.
inline kovali::HomeProperty parcel(std::string id, std::int64_t price, bool owned = false) {
    kovali::HomeProperty p;
    p.parcel_id = id;
    p.label = "Home " + id;
    p.price = price;
    if (owned)
        p.owner = "player-42";
    p.revision = 1;
    return p;
}

// A view with `available` homes a0.. (price 100 each) and `owned` homes o0.., balance 500.
inline kovali::HomeView view(std::size_t available, std::size_t owned = 0) {
    // For example, view(2, 1) lists a0 and a1 as available and o0 as owned; the differing prefixes
    // keep ids unique across both lists. The balance covers five homes at 100 each.
    kovali::HomeView v;
    v.world_id = "w1";
    v.balance = 500;
    v.wallet_revision = 3;
    for (std::size_t i = 0; i < available; ++i)
        v.available.push_back(parcel("a" + std::to_string(i), 100));
    for (std::size_t i = 0; i < owned; ++i)
        v.owned.push_back(parcel("o" + std::to_string(i), 100, true));
    return v;
}

class HomesApp {
  public:
    HomesApp() {
        // The bridge moves into the app as a resource, while the double stays here so that tests
        // can reach the other end.
        auto [bridge, net] = BridgeDouble::make();
        net_.emplace(net);
        app_.insert_resource(std::move(bridge));
        app_.insert_resource(engine::input::ButtonInput<KeyCode>{});
        app_.insert_resource(engine::time::RealTime{});
        app_.insert_resource(city_stream::CityStream{});
        // The lambda returns a constant, so moving the clock in frame leaves the wall time
        // unchanged.
        app_.insert_resource(
            kovali::HomesWallClock{[] { return std::uint64_t{1'700'000'000'123}; }});
        WorldState state;
        state.local_player = local_id;
        state.world_ready = true;
        app_.insert_resource(std::move(state));
        kovali::HomesState homes;
        // Same id as the world state's local player, so both resources agree on who is playing.
        homes.player_id = local_id;
        app_.insert_resource(std::move(homes));
        support::insert_feature_mirrors(app_);
        window_ = world().spawn(engine::window::Window{});
        world().get_mut<engine::window::Window>(window_)->focused = true;
        // Added last, when the resources and the window above already exist.
        app_.add_plugins(kovali::HomesPlugin{});
    }

    ecs::Entity button(homes::Control::Kind kind, std::uint8_t row = 0) {
        return panel_input::spawn_button(world(), homes::button(kind, row, "test button"));
    }

    // Clock, keys and pointer are set before the update so that this same frame sees them. With
    // the default arguments both input lists are empty. A failed update ends only this function;
    // the calling test carries on.
    void frame(double at, const std::vector<KeyCode>& keys = {},
               const std::vector<ecs::Entity>& pressed = {}) {
        panel_input::clock_to(world(), at);
        panel_input::press_keys(world(), keys);
        panel_input::point_at(world(), pressed);
        ASSERT_TRUE(app_.update());
    }

    std::vector<Command::Home> sent() { return net_->take_sent<Command::Home>(); }
    BridgeDouble& net() { return *net_; }
    WorldState& state() { return world().resource_mut<WorldState>(); }
    kovali::HomesState& homes() { return world().resource_mut<kovali::HomesState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    HomesUi& ui() { return world().resource_mut<HomesUi>(); }
    ecs::World& world() { return app_.world(); }
    engine::app::App& app() { return app_; }

  private:
    engine::app::App app_;
    // Empty until the constructor body fills it from make(), which happens before net() or sent()
    // can dereference it.
    std::optional<BridgeDouble> net_;
    ecs::Entity window_;
};

}  // namespace homes_test
