#pragma once
// Applies the network thread's events to the game once per frame, in PreUpdate: `WorldState`,
// the player entities with their avatars, the city stream, the avatar library, and the
// `EnvironmentFeed`, `CustomAvatarJoined` and `NpcEvent` messages, and `MirrorEvent` messages
// for the games, homes and missions mirrors.

#include <cstddef>
#include <optional>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/time/time.hpp>

#include "client_core/prediction.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/world_chunks.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/world/avatar.hpp"
#include "kovali/world/avatar_library.hpp"
#include "kovali/world/custom_avatars.hpp"
#include "kovali/world/environment_feed.hpp"
#include "kovali/world/mirror_events.hpp"
#include "kovali/world/npc_event.hpp"
#include "kovali/world/world_state.hpp"

namespace kovali {

namespace world {

// The most events one frame handles; the rest wait, in order, for the next frame, so a flood of
// small messages cannot hold the frame.
inline constexpr std::size_t max_events_per_frame = 1024;

// The most custom avatars the library takes.
inline constexpr std::size_t max_custom_avatars = 40;

// Drains the bridge's mailbox without waiting, handles every event in mailbox order, then
// checks the avatar model loads. Without a network thread (tests) nothing arrives.
void receive(engine::ecs::Commands commands, engine::ecs::MessageWriter<NpcEvent> npc,
             std::optional<engine::ecs::ResMut<network::Bridge>> bridge,
             engine::ecs::ResMut<WorldState> world, engine::ecs::Res<engine::time::Time> time,
             std::optional<engine::ecs::Res<engine::asset::AssetServer>> assets,
             engine::ecs::Query<engine::ecs::Entity, Player&> players,
             engine::ecs::ResMut<city_stream::CityStream> city,
             engine::ecs::ResMut<world_chunks::WorldChunks> chunks,
             engine::ecs::MessageWriter<EnvironmentFeed> environment,
             engine::ecs::Res<engine::time::RealTime> real,
             std::optional<engine::ecs::ResMut<avatar::Library>> library,
             engine::ecs::MessageWriter<CustomAvatarJoined> custom_avatars,
             engine::ecs::Query<const Appearance&, const engine::ecs::Children&> appearances,
             engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<avatar::Avatar>> models,
             std::optional<engine::ecs::ResMut<prediction::LocalPrediction>> prediction,
             engine::ecs::MessageWriter<MirrorEvent> mirror);

}  // namespace world

// The set of PreUpdate in which `world::receive` runs; systems that use its results in
// PreUpdate order themselves after it.
struct WorldReceiveSet {};

// Adds `world::receive` to PreUpdate in `WorldReceiveSet` and registers `world::MirrorEvent`.
class WorldReceivePlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
