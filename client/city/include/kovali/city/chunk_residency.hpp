#pragma once
// The per-frame system that keeps a regional world's chunks resident around the local player:
// it hands the focus (the newest received pose of the local player, else the atlas's spawn)
// to the residency frame, whose requests and cancellations go to the network thread without
// waiting.

#include <optional>

#include <engine/ecs/ecs.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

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

}  // namespace world_chunks
