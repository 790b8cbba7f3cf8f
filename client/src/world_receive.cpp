/*
 * Drains the network bridge once per PreUpdate run and folds its events into the world state. An
 * acknowledgement stores the local player's id, a world update then marks the player as in the
 * world, and a disconnect takes that mark away. The system runs in `WorldReceiveSet`, so other
 * systems can order themselves after it.
 */
#include "kovali/client/world_receive.hpp"

#include <type_traits>
#include <variant>

#include <engine/ecs/schedule.hpp>

namespace kovali {

namespace world {

namespace {

void apply_server(WorldState& state, const protocol::ServerMessage& message) {
    if (!message.payload)
        return;
    if (const auto* ack = std::get_if<protocol::ConnectionAck>(&*message.payload)) {
        state.local_player_id = ack->assigned_id;
        state.in_world = false;
    } else if (const auto* update = std::get_if<protocol::WorldUpdate>(&*message.payload)) {
        ++state.update_counter;
        state.server_tick = update->server_tick;
        // An update that comes before an id is set still moves the counter and the tick, but
        // leaves `in_world` false.
        if (state.local_player_id)
            state.in_world = true;
    }
}

}  // namespace

void apply(WorldState& state, const network::Event& event) {
    if (const auto* server = std::get_if<network::Event::Server>(&event.kind))
        apply_server(state, server->message);
    else if (std::holds_alternative<network::Event::Disconnected>(event.kind))
        state.in_world = false;
}

void receive(std::optional<engine::ecs::ResMut<network::Bridge>> bridge,
             engine::ecs::ResMut<WorldState> state) {
    if (!bridge)
        return;
    WorldState& world = *state;
    (*bridge)->drain([&world](network::Event event) { apply(world, event); });
}

}  // namespace world

void WorldReceivePlugin::build(engine::app::App& app) {
    app.add_systems(engine::app::PreUpdate,
                    engine::ecs::system<&world::receive>().in_set<WorldReceiveSet>());
}

}  // namespace kovali
