#pragma once
// The start of a headless app a player types and talks in: the plug-in's key state, keyboard
// messages for the window, NPC events, a real clock the test moves, a connected and ready world
// for the local player, the network side and a focused primary window.

#include <cstdint>
#include <utility>

#include <engine/app/app.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/input/input_events.hpp>
#include <engine/time/time.hpp>
#include <engine/window/window.hpp>

#include "kovali/companion/npc.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"

namespace talk_app {

// Returns the window.
template <class Keyboard>
engine::ecs::Entity start(engine::app::App& app, std::uint32_t local,
                          kovali::network::Bridge bridge) {
    app.insert_resource(Keyboard{});
    app.add_message<engine::input::KeyboardInput>();
    app.add_message<kovali::NpcEvent>();
    app.insert_resource(engine::time::RealTime{});
    kovali::WorldState state;
    state.local_player = local;
    state.connected = true;
    state.world_ready = true;
    app.insert_resource(std::move(state));
    support::insert_feature_mirrors(app);
    app.insert_resource(std::move(bridge));
    engine::window::Window window;
    window.focused = true;
    return app.world().spawn(std::move(window), engine::window::PrimaryWindow{});
}

}  // namespace talk_app
