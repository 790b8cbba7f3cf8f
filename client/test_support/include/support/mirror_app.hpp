/*
 * Runs the client's world mirror headless, fed by events that the test makes. `snapshot`, `ack`
 * and `server` wrap protocol messages as network events, `MirrorApp::frame` delivers them through
 * the test's half of the bridge, and the receive system drains them in PreUpdate. The intakes and
 * the environment observer run after that in the same schedule, so one frame carries a message
 * through to the mirrors. The accessors then let the test read the resources and entities.
 */
#pragma once
// A headless application with the world mirror: the real `receive` behind a real `Bridge`
// whose network side the test plays, stepped frame by frame on clocks the test moves.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "client_core/prediction.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/world_chunks.hpp"
#include "kovali/companion/face_spec.hpp"
#include "kovali/companion/muse_portrait.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/environment/world_environment.hpp"
#include "kovali/games/city_games.hpp"
#include "kovali/homes/homes_panel.hpp"
#include "kovali/missions/mission_visuals.hpp"
#include "kovali/motion/world_interpolate.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/shows/game_narration.hpp"
#include "kovali/world/avatar.hpp"
#include "kovali/world/avatar_library.hpp"
#include "kovali/world/world_receive.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"
#include "support/printed.hpp"

namespace mirror_test {

namespace ecs = engine::ecs;
using kovali::network::Event;

// The NpcEvent messages the app's readers saw, in order.
struct SeenNpc {
    // Grows over the life of the app; a test that cares about one frame clears it through `npc()`
    // beforehand.
    std::vector<kovali::NpcEvent> events;
};

inline void collect_npc(ecs::MessageReader<kovali::NpcEvent> reader, ecs::ResMut<SeenNpc> seen) {
    for (const kovali::NpcEvent& event : reader.read())
        seen->events.push_back(event);
}

// The numbers after the position are the rotation 0, 0, 0, 1, which turns nothing, and a scale of
// 1 on each axis.
inline protocol::entity_state::Transform at(float x, float y, float z) {
    return {x, y, z, 0, 0, 0, 1, 1, 1, 1};
}

// A player entity state drawn with a VRM model.
inline protocol::EntityState player(std::uint32_t id, float x = 0, float z = 0,
                                    std::string render = "vrms/default_female.vrm") {
    protocol::EntityState state;
    state.id = id;
    state.name = "P" + std::to_string(id);
    state.transform = at(x, 0, z);
    state.render = protocol::entity_state::Render{std::move(render)};
    state.animation_state = "Idle";
    return state;
}

// The tick is 1 unless given, so a test that sends several snapshots and cares about their order
// must pass rising ticks itself.
inline Event snapshot(std::vector<protocol::EntityState> entities, std::uint64_t tick = 1) {
    protocol::WorldUpdate update;
    update.entities = std::move(entities);
    update.server_tick = tick;
    return Event(Event::Server{protocol::ServerMessage{std::move(update)}});
}

inline Event ack(std::uint32_t id, std::string name = "Ana") {
    protocol::ConnectionAck message;
    message.assigned_id = id;
    message.display_name = std::move(name);
    return Event(Event::Server{protocol::ServerMessage{std::move(message)}});
}

inline Event server(protocol::server_message::Payload payload) {
    return Event(Event::Server{protocol::ServerMessage{std::move(payload)}});
}

// Read once, in the constructor; changing a copy afterwards has no effect on an app already built.
struct Options {
    bool assets = false;       // an asset server (no loaders: every model load fails)
    bool library = true;       // the avatar library and the faces
    bool prediction = true;    // LocalPrediction
    bool interpolate = false;  // `interpolate` in Update
    bool environment = false;  // `update_environment` in Update, with `EnvironmentState`
};

class MirrorApp {
  public:
    // `make` returns two connected halves, and both are needed: the private constructor puts the
    // bridge in the app and keeps the double. Delegating lets one call supply the two.
    explicit MirrorApp(Options options = {})
        : MirrorApp(options, kovali::network::BridgeDouble::make()) {}

    kovali::network::BridgeDouble& net() { return net_; }
    ecs::World& world() { return app_.world(); }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    kovali::HomesState& homes() { return world().resource_mut<kovali::HomesState>(); }
    kovali::MissionState& mission() { return world().resource_mut<kovali::MissionState>(); }
    kovali::AnnouncementQueue& announcements() {
        return world().resource_mut<kovali::AnnouncementQueue>();
    }
    std::vector<kovali::NpcEvent>& npc() { return world().resource_mut<SeenNpc>().events; }

    // Delivers the events, moves both clocks on by `step` and runs one frame.
    void frame(std::vector<Event> events = {}, double step = 1.0 / 60.0) {
        // Delivered before the update, so the receive system finds them in the bridge during this
        // very frame. A refused delivery ends the function before the clocks move.
        for (Event& event : events)
            ASSERT_TRUE(net_.deliver(std::move(event)));
        advance(step);
        ASSERT_TRUE(app_.update());
    }
    // Moves the clocks without running a frame. A following `frame` adds its own step on top:
    // `advance(0.5)` and then `frame()` leave the clocks about 0.517 seconds further on.
    void advance(double step) {
        const auto delta =
            std::chrono::duration_cast<engine::time::Duration>(std::chrono::duration<double>(step));
        world().resource_mut<engine::time::Time>().advance_by(delta);
        world().resource_mut<engine::time::RealTime>().advance_by(delta);
    }

    // The player entity of a server id; the test fails when there is none.
    ecs::Entity entity(std::uint32_t id) {
        const auto found = state().players.find(id);
        // A missing id is recorded as a failure but does not stop the test, so the next line must
        // not dereference the end iterator; it returns the placeholder entity instead.
        EXPECT_NE(found, state().players.end()) << "no entity for player " << id;
        return found == state().players.end() ? ecs::Entity::placeholder() : found->second;
    }
    template <class C>
    const C* get(ecs::Entity e) {
        return world().get<C>(e);
    }
    // The avatar children of a player entity.
    std::vector<ecs::Entity> avatar_children(ecs::Entity e) {
        std::vector<ecs::Entity> out;
        if (const auto* children = world().get<ecs::Children>(e)) {
            for (ecs::Entity child : *children) {
                // Other children of the player are skipped, and a player with no children at all
                // gives an empty list.
                if (world().get<kovali::avatar::Avatar>(child))
                    out.push_back(child);
            }
        }
        return out;
    }
    // Counts the entities themselves and not the `players` map, so a test can notice an entity
    // that outlived its map entry.
    std::size_t count_players() {
        return ecs::Query<ecs::Entity, ecs::With<kovali::Player>>(world()).count();
    }

  private:
    MirrorApp(Options options,
              std::pair<kovali::network::Bridge, kovali::network::BridgeDouble> made)
        : net_(std::move(made.second)) {
        // The resources go in before the systems that work on them are added. The bridge is the
        // half paired with `net_`, which is what links `frame` to the receive system.
        app_.insert_resource(std::move(made.first));
        app_.insert_resource(engine::time::Time{});
        app_.insert_resource(engine::time::RealTime{});
        app_.insert_resource(kovali::WorldState{});
        app_.insert_resource(kovali::EnvironmentModelState{});
        app_.insert_resource(city_stream::CityStream{});
        app_.insert_resource(world_chunks::WorldChunks{});
        app_.insert_resource(SeenNpc{});
        app_.add_message<kovali::NpcEvent>();
        if (options.prediction)
            app_.init_resource<prediction::LocalPrediction>();
        if (options.library) {
            kovali::avatar::Library library;
            library.paths = {"vrms/default_female.vrm", "vrms/default_female1.vrm"};
            // One empty avatar slot for each of the two paths above, so an index into one list is
            // valid in the other.
            library.avatars.resize(2);
            app_.insert_resource(std::move(library));
            app_.insert_resource(kovali::muse::Faces{{{}, {}}});
        }
        if (options.assets)
            app_.insert_resource(
                engine::asset::AssetServer(std::filesystem::temp_directory_path()));
        app_.add_plugins(kovali::WorldReceivePlugin{});
        // The faces follow the library as the companion keeps them.
        if (options.library)
            app_.add_systems(
                engine::app::PreUpdate,
                ecs::system<&kovali::muse::add_custom_faces>().after<kovali::WorldReceiveSet>());
        // Ordered after the receive set so that it sees the state as this frame's events left it;
        // without the order it could run first and lag a frame behind.
        app_.add_systems(
            engine::app::PreUpdate,
            ecs::system<&kovali::world::observe_environment>().after<kovali::WorldReceiveSet>());
        // The mirrors' intakes, as their features' plugins add them: the homes take the games'
        // messages with their own.
        support::insert_feature_mirrors(app_);
        app_.insert_resource(kovali::ArcadeFedByHomes{});
        // The group as a whole waits for the receive set, so each intake runs once the bridge has
        // been drained for the frame.
        app_.add_systems(engine::app::PreUpdate,
                         ecs::group(ecs::system<&kovali::arcade::intake>(),
                                    ecs::system<&kovali::homes::intake>(),
                                    ecs::system<&kovali::mission_visuals::intake>(),
                                    ecs::system<&kovali::game_narration::intake>())
                             .after<kovali::WorldReceiveSet>());
        if (options.interpolate)
            app_.add_systems(engine::app::Update, ecs::system<&kovali::world::interpolate>());
        // The state resource is tied to the same option as its system, so the system is not
        // scheduled without it.
        if (options.environment) {
            app_.init_resource<kovali::EnvironmentState>();
            app_.add_systems(engine::app::Update,
                             ecs::system<&kovali::world::update_environment>());
        }
        // Update comes after PreUpdate, so NPC messages written while the events are taken in are
        // collected within the same frame and can be read as soon as `frame` returns.
        app_.add_systems(engine::app::Update, ecs::system<&collect_npc>());
    }

    engine::app::App app_;
    kovali::network::BridgeDouble net_;
};

using output_capture::Printed;

}  // namespace mirror_test
