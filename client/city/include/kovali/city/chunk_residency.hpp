#pragma once
// The per-frame system that keeps a regional world's chunks resident around the local player:
// it hands the focus (the newest received pose of the local player, else the atlas's spawn)
// to the residency frame, whose requests and cancellations go to the network thread without
// waiting. After the city's streaming, another tells each time the city around the local
// player has settled.

#include <optional>

#include <engine/ecs/ecs.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/city_settle.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/world_chunks.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/world/world.hpp"

namespace world_chunks {

void update(engine::ecs::ResMut<WorldChunks> chunks,
            engine::ecs::ResMut<city_stream::CityStream> city,
            engine::ecs::Res<kovali::WorldState> world,
            engine::ecs::Query<const kovali::Player&, const engine::transform::Transform&> players,
            engine::ecs::Res<engine::time::Time> time,
            std::optional<engine::ecs::Res<kovali::network::Bridge>> bridge);

// Prints "CITY_SETTLED generation=G ready=N/N" on the first frame the city is settled around
// the local player after one it was not.
void report_settle(
    engine::ecs::Res<WorldChunks> chunks, engine::ecs::Res<city_stream::CityStream> city,
    engine::ecs::Res<kovali::WorldState> world,
    engine::ecs::Query<const kovali::Player&, const engine::transform::Transform&> players,
    engine::ecs::Local<city_stream::SettleWatch> watch);

}  // namespace world_chunks
