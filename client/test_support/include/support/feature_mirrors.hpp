#pragma once
// The games, homes and missions mirrors and the announcement queue, which the features' plugins
// insert beside `WorldState`, for test apps that run readers of them without those plugins.

#include <utility>

#include <engine/app/app.hpp>

#include "kovali/games/announcements.hpp"
#include "kovali/games/arcade.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/world/world_state.hpp"

namespace support {

// Inserts each mirror the app does not hold yet, with its start value.
inline void insert_feature_mirrors(engine::app::App& app) {
    if (!app.world().contains_resource<kovali::ArcadeState>())
        app.insert_resource(kovali::ArcadeState{});
    if (!app.world().contains_resource<kovali::HomesState>())
        app.insert_resource(kovali::HomesState{});
    if (!app.world().contains_resource<kovali::MissionState>())
        app.insert_resource(kovali::MissionState{});
    if (!app.world().contains_resource<kovali::AnnouncementQueue>())
        app.insert_resource(kovali::AnnouncementQueue{});
}

// A world with the games, homes and missions mirrors beside it, for the tests of what reads
// them together.
struct MirroredWorld : kovali::WorldState {
    kovali::ArcadeState arcade;
    kovali::HomesState homes;
    kovali::MissionState mission;
};

// Inserts the world and each of its mirrors as its own resource.
inline void insert_mirrored(engine::app::App& app, MirroredWorld world) {
    app.insert_resource(std::move(world.arcade));
    app.insert_resource(std::move(world.homes));
    app.insert_resource(std::move(world.mission));
    app.insert_resource(kovali::WorldState(std::move(world)));
    insert_feature_mirrors(app);
}

}  // namespace support
