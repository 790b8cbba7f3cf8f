#pragma once
// Applies the network thread's events to the game once per frame, before Update.

#include <optional>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/ecs.hpp>

#include "kovali/client/world_state.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/network/event.hpp"

namespace kovali {

namespace world {

// What one network event changes in the world state.
void apply(WorldState& state, const network::Event& event);

// Drains the bridge without waiting and applies every event in mailbox order; without a
// network thread (tests) nothing arrives.
void receive(std::optional<engine::ecs::ResMut<network::Bridge>> bridge,
             engine::ecs::ResMut<WorldState> state);

}  // namespace world

// The set of PreUpdate in which `world::receive` runs.
struct WorldReceiveSet {};

// Adds `world::receive` to PreUpdate in `WorldReceiveSet`.
class WorldReceivePlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
