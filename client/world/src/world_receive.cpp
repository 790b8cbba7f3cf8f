/*
 * Turns queued network events into world state, city and chunk changes, and messages for other
 * systems, once per PreUpdate run. receive packs its system parameters into one ReceiveFrame,
 * handle picks a handler by event kind, and server messages go on through on_server, where a world
 * update reaches apply_snapshot. The handlers share WorldState and change it at once, but they
 * change entities only through commands, so what one event spawns is not yet visible to queries
 * when the next event is handled. The avatar load check runs after the drain and therefore already
 * sees the handles which that drain added.
 */
#include "kovali/world/world_receive.hpp"

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include <engine/ecs/schedule.hpp>

#include "kovali/network/custom_avatar.hpp"
#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/city_manifest.hpp"
#include "kovali/world_contract/presentation.hpp"
#include "world_frame.hpp"

namespace kovali {

namespace world {

namespace {

using network::Event;

// Flushes after every line because stdout is usually block-buffered when it goes to a pipe or a
// log, and a marker line would otherwise show up late.
void print_line(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// A new city or atlas, an acknowledgement or a disconnect: the environment starts over.
void reset_environment(ReceiveFrame& frame) {
    // The default-built feed is the reset mark. apply_snapshot sends the same type with an Observe
    // inside, and both use one writer, so a reset written before a snapshot in the same drain is
    // also read before it.
    frame.environment.write(EnvironmentFeed{});
}

// Clearing the error text matters as much as clearing the handles: check_avatar_loads prints a
// failure only when it differs from asset_error, so the same failure can be printed again for the
// new city.
void forget_avatar_loads(WorldState& world) {
    world.avatar_handles.clear();
    world.assets_ready = false;
    world.asset_error.clear();
}

// A session alone does not count as connected; that waits for the acknowledgement in on_ack. The
// predictor is emptied here so that samples from the earlier session do not mix with the new one.
void on_session(ReceiveFrame& frame, const Event::Session& session) {
    frame.world.world_ready = false;
    frame.world.connected = false;
    if (frame.bridge)
        frame.bridge->set_input_epoch(session.generation);
    if (frame.prediction)
        frame.prediction->predictor.reset();
}

// Adds a user's model to the library so that choose_avatar can find it by hash. Players already
// shown with a default model change over at the next snapshot, when their chosen index differs.
void on_custom_avatar(ReceiveFrame& frame, const Event::CustomAvatar& event) {
    if (!frame.library || !event.avatar)
        return;
    avatar::Library& library = *frame.library;
    const network::CustomAvatar& custom = *event.avatar;
    // A known hash or a full library drops the event whole, and no CustomAvatarJoined is written.
    // With a full library, players using that hash keep the model chosen by the ending of their
    // asset id.
    if (library.index.contains(custom.hash) || library.index.size() >= max_custom_avatars)
        return;
    // The index is taken before the push, so it names the new entry. paths and avatars are both
    // read with this one index and must grow together: with two entries in each, the first custom
    // avatar gets index 2.
    const std::size_t index = library.paths.size();
    library.paths.push_back(fmt::format("user-avatar://{}.vrm", custom.hash));
    library.index.emplace(custom.hash, index);
    library.avatars.push_back(custom.data);
    frame.custom_avatars.write(CustomAvatarJoined{event.avatar});
}

// Installs a whole city. Without both catalog and manifest nothing is touched, so the running
// city, its chunks and the avatar handles stay as they were.
void on_bootstrap(ReceiveFrame& frame, const Event::Bootstrap& event) {
    if (!event.catalog || !event.manifest)
        return;
    reset_environment(frame);
    forget_avatar_loads(frame.world);
    print_line(stdout, fmt::format("CITY_BOOTSTRAP placements={} modules={} presentation={}",
                                   event.manifest->placements.size(), event.catalog->assets.size(),
                                   event.presentation != nullptr));
    // A whole city has no chunks: the keeper goes back to its start-up state.
    frame.chunks = world_chunks::WorldChunks{};
    std::optional<city_stream::CityStream::Presentation> presentation;
    if (event.presentation)
        presentation = *event.presentation;
    frame.city.install(*event.catalog, *event.manifest, std::move(presentation));
}

// Installs a chunked world, or keeps the present one when the city declines the new atlas. The
// environment is reset in both cases.
void on_atlas(ReceiveFrame& frame, const Event::Atlas& event) {
    if (!event.catalog || !event.atlas)
        return;
    reset_environment(frame);
    print_line(stdout, fmt::format("WORLD_ATLAS_BOOTSTRAP revision={} chunks={} modules={}",
                                   event.atlas->revision, event.atlas->chunks.size(),
                                   event.catalog->assets.size()));
    std::optional<city_stream::CityStream::Presentation> presentation;
    if (event.presentation)
        presentation = *event.presentation;
    // Only a true result means a new install. On false the avatar handles and the chunk keeper are
    // left alone, so loaded chunks and models are not thrown away for an atlas that is already in
    // use.
    if (frame.city.install_atlas(*event.catalog, std::move(presentation), event.atlas)) {
        forget_avatar_loads(frame.world);
        // The generation is read after install_atlas, so the keeper works under the number the
        // city holds now.
        frame.chunks.install(frame.city.generation, event.atlas, event.catalog);
    } else {
        print_line(stdout, fmt::format("WORLD_ATLAS_REUSED generation={}", frame.city.generation));
    }
}

// Makes the assigned id the local player. world_ready goes back to false here and turns true in
// apply_snapshot, which needs local_player to be set, so the first snapshot after this one
// completes the join.
void on_ack(ReceiveFrame& frame, const protocol::ConnectionAck& ack) {
    WorldState& world = frame.world;
    reset_environment(frame);
    world.local_player = ack.assigned_id;
    world.connected = true;
    frame.mirror.write(MirrorEvent{MirrorEvent::Connected{ack.assigned_id}});
    world.world_ready = false;
    // The ending must stay identical to waiting_suffix in the world rules, because apply_snapshot
    // removes it by exact text: "Connected as Ada — waiting for world" becomes "Connected as Ada".
    world.status = fmt::format("Connected as {} \u2014 waiting for world", ack.display_name);
    print_line(stdout, fmt::format("LOCAL_PLAYER id={}", ack.assigned_id));
}

// Sorts a server message by payload type at compile time. A type with no branch compiles to
// nothing and is ignored.
void on_server(ReceiveFrame& frame, const protocol::ServerMessage& message) {
    if (!message.payload)
        return;
    WorldState& world = frame.world;
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, protocol::WorldUpdate>) {
                apply_snapshot(frame, payload);
            } else if constexpr (std::is_same_v<T, protocol::ConnectionAck>) {
                on_ack(frame, payload);
            } else if constexpr (std::is_same_v<T, protocol::NpcSpeechEvent>) {
                frame.npc.write(NpcEvent{NpcEvent::NpcSpeech{payload}});
            } else if constexpr (std::is_same_v<T, protocol::RoundResultEvent>) {
                // A round event may come without a result, and then nothing is mirrored.
                if (payload.result)
                    frame.mirror.write(MirrorEvent{MirrorEvent::RoundResult{*payload.result}});
            } else if constexpr (std::is_same_v<T, protocol::ArcadeFeedback>) {
                frame.mirror.write(MirrorEvent{MirrorEvent::ArcadeFeedback{payload}});
            } else if constexpr (std::is_same_v<T, protocol::HomeFeedback>) {
                frame.mirror.write(MirrorEvent{MirrorEvent::HomeFeedback{payload}});
            } else if constexpr (std::is_same_v<T, protocol::ChatEvent>) {
                frame.npc.write(NpcEvent{NpcEvent::Chat{payload}});
            } else if constexpr (std::is_same_v<T, protocol::SocialEvent>) {
                frame.npc.write(NpcEvent{NpcEvent::Social{payload}});
            } else if constexpr (std::is_same_v<T, protocol::MissionUpdate>) {
                // Updates for other players are dropped, and so is any update that comes before
                // the acknowledgement, while local_player is still empty.
                if (world.local_player && *world.local_player == payload.player_id)
                    frame.mirror.write(MirrorEvent{MirrorEvent::MissionUpdate{payload}});
            }
            // Round events, capability results, signals, participants, zones and portal
            // travel are not mirrored here.
        },
        *message.payload);
}

void on_status(ReceiveFrame& frame, const Event::Status& status) {
    print_line(stdout, "NETWORK " + status.text);
    frame.world.status = status.text;
}

// Undoes what the acknowledgement and the snapshots built up. The readers of the mirror and npc
// messages each get their own Disconnected.
void on_disconnected(ReceiveFrame& frame) {
    WorldState& world = frame.world;
    frame.mirror.write(MirrorEvent{MirrorEvent::Disconnected{}});
    frame.npc.write(NpcEvent{NpcEvent::Disconnected{}});
    frame.chunks.disconnect();
    world.world_ready = false;
    world.connected = false;
    world.snapshot_count = 0;
    world.last_server_tick = 0;
    world.vehicles.clear();
    // With no local player, a late snapshot cannot set world_ready again before the next
    // acknowledgement.
    world.local_player.reset();
    reset_environment(frame);
    // A zeroed input under the current epoch, so nothing keeps walking.
    if (frame.bridge)
        frame.bridge->set_input_epoch(frame.bridge->input_epoch());
    // Despawning recursively takes the avatar child along. The ids come from the map, not from a
    // query, so players spawned earlier in this drain are covered too.
    for (const auto& [id, entity] : world.players)
        frame.commands.entity(entity).despawn_recursive();
    // Cleared at once, although the despawns are still queued: a snapshot later in the same drain
    // then spawns new entities instead of updating ones about to go.
    world.players.clear();
}

void handle(ReceiveFrame& frame, const Event& event) {
    std::visit(
        [&](const auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, Event::Session>) {
                on_session(frame, kind);
            } else if constexpr (std::is_same_v<T, Event::CustomAvatar>) {
                on_custom_avatar(frame, kind);
            } else if constexpr (std::is_same_v<T, Event::Bootstrap>) {
                on_bootstrap(frame, kind);
            } else if constexpr (std::is_same_v<T, Event::Atlas>) {
                on_atlas(frame, kind);
            } else if constexpr (std::is_same_v<T, Event::Chunk>) {
                // The chunk keeper gets the city and the frame time along with the result, since
                // it has no access to them through the event.
                frame.chunks.apply(kind.request, kind.result, frame.city, frame.frame_now);
            } else if constexpr (std::is_same_v<T, Event::Server>) {
                on_server(frame, kind.message);
            } else if constexpr (std::is_same_v<T, Event::Status>) {
                on_status(frame, kind);
            } else if constexpr (std::is_same_v<T, Event::Disconnected>) {
                on_disconnected(frame);
            } else if constexpr (std::is_same_v<T, Event::DialogueMode>) {
                frame.npc.write(NpcEvent{NpcEvent::DialogueMode{kind.mode}});
            } else if constexpr (std::is_same_v<T, Event::SpeechClip>) {
                frame.npc.write(NpcEvent{
                    NpcEvent::SpeechClip{kind.result, kind.utterance, kind.speaker, kind.clip}});
            } else if constexpr (std::is_same_v<T, Event::VoiceAudio>) {
                frame.npc.write(NpcEvent{
                    NpcEvent::VoiceAudio{kind.result, kind.generation, kind.stream, kind.chunk}});
            } else if constexpr (std::is_same_v<T, Event::Announcement>) {
                frame.mirror.write(MirrorEvent{MirrorEvent::Announcement{kind.url, kind.result}});
            }
        },
        event.kind);
}

// The readable failure of one avatar model load, if it failed itself or through what it needs.
std::optional<std::string> load_failure(const engine::asset::AssetServer& assets,
                                        const engine::asset::UntypedHandle& handle) {
    using engine::asset::LoadState;
    using engine::asset::RecursiveDependencyLoadState;
    // Kept apart from the dependency state because the two cases are worded differently below.
    const bool failed = assets.load_state(handle.id()) == LoadState::Failed;
    if (!failed &&
        assets.recursive_dependency_load_state(handle.id()) != RecursiveDependencyLoadState::Failed)
        return std::nullopt;
    // The asset server's own text wins. Without it the message is built from the path, so a handle
    // with no path and a failed dependency gives "a dependency of an avatar model failed to load".
    if (std::optional<std::string> error = assets.load_error(handle.id()))
        return error;
    const auto path = assets.get_path(handle.id());
    const std::string name = path ? path->to_string() : std::string("an avatar model");
    return failed ? name + " failed to load" : "a dependency of " + name + " failed to load";
}

// Polls every listed handle and sets assets_ready afresh on each run, so it can also fall back to
// false when a new model joins the list.
void check_avatar_loads(ReceiveFrame& frame) {
    WorldState& world = frame.world;
    if (!frame.assets) {
        world.assets_ready = false;
        return;
    }
    const engine::asset::AssetServer& assets = *frame.assets;
    // An empty list counts as not ready; otherwise the world would seem loaded before the first
    // player has asked for a model.
    bool all_loaded = !world.avatar_handles.empty();
    std::optional<std::string> failure;
    for (const engine::asset::UntypedHandle& handle : world.avatar_handles) {
        all_loaded = all_loaded && assets.is_loaded_with_dependencies(handle.id());
        // The first failure in list order is kept, so the reported text stays steady from frame to
        // frame while several models are broken.
        if (!failure)
            failure = load_failure(assets, handle);
    }
    world.assets_ready = all_loaded;
    // This runs every frame, so without the comparison one broken model would print a line per
    // frame.
    if (failure && *failure != world.asset_error) {
        print_line(stderr, "ASSET_ERROR " + *failure);
        world.asset_error = std::move(*failure);
    }
}

}  // namespace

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
             engine::ecs::MessageWriter<MirrorEvent> mirror) {
    // Optional resources become null pointers here, and the handlers test those. The frame refers
    // to this call's parameters and must not outlive it.
    ReceiveFrame frame{
        commands,
        npc,
        bridge ? &**bridge : nullptr,
        *world,
        time->elapsed_secs_f64(),
        assets ? std::optional<engine::asset::AssetServer>(**assets) : std::nullopt,
        players,
        *city,
        *chunks,
        environment,
        real->elapsed_secs_f64(),
        library ? &**library : nullptr,
        custom_avatars,
        appearances,
        models,
        prediction ? &**prediction : nullptr,
        mirror,
    };
    // Without a bridge there are no events, but the load check below still runs, so assets_ready
    // keeps following the asset server.
    if (frame.bridge) {
        frame.bridge->drain([&frame](Event event) { handle(frame, event); }, max_events_per_frame);
    }
    check_avatar_loads(frame);
}

}  // namespace world

void WorldReceivePlugin::build(engine::app::App& app) {
    app.add_message<EnvironmentFeed>();
    app.add_message<CustomAvatarJoined>();
    app.add_message<world::MirrorEvent>();
    // Running in PreUpdate lets systems in Update see this frame's network state. The set gives
    // other systems a name to order themselves against.
    app.add_systems(engine::app::PreUpdate,
                    engine::ecs::system<&world::receive>().in_set<WorldReceiveSet>());
}

}  // namespace kovali
