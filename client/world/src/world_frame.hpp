#pragma once
// What one run of `world::receive` works with, shared by the event dispatch and the snapshot
// application.

#include <cstddef>
#include <optional>
#include <unordered_map>

#include <engine/asset/asset_server.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>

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

namespace kovali::world {

using PlayerQuery = engine::ecs::Query<engine::ecs::Entity, Player&>;
using AppearanceQuery = engine::ecs::Query<const Appearance&, const engine::ecs::Children&>;
using AvatarModelQuery = engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<avatar::Avatar>>;

struct ReceiveFrame {
    engine::ecs::Commands& commands;
    engine::ecs::MessageWriter<NpcEvent>& npc;
    network::Bridge* bridge;  // none without a network thread
    WorldState& world;
    double frame_now;
    std::optional<engine::asset::AssetServer> assets;  // none in an app without assets
    PlayerQuery& players;
    city_stream::CityStream& city;
    world_chunks::WorldChunks& chunks;
    engine::ecs::MessageWriter<EnvironmentFeed>& environment;
    double real_now;
    avatar::Library* library;
    engine::ecs::MessageWriter<CustomAvatarJoined>& custom_avatars;
    AppearanceQuery& appearances;
    AvatarModelQuery& avatar_models;
    prediction::LocalPrediction* prediction;
    engine::ecs::MessageWriter<MirrorEvent>& mirror;
    // The avatar given to a player entity during this drain, whose commands apply only after
    // it: a later snapshot of the same player compares with it, not with the stale component.
    struct GivenAvatar {
        std::size_t index;
        engine::ecs::Entity child;
    };
    std::unordered_map<engine::ecs::Entity, GivenAvatar> given_avatars{};
};

// Applies one world snapshot to the mirror and the player entities.
void apply_snapshot(ReceiveFrame& frame, const protocol::WorldUpdate& update);

}  // namespace kovali::world
