// The client's own work per frame with 200 other players in view, against a 4 ms share of the
// 16.7 ms of a 60 Hz frame: the update schedule of the features that grow with the crowd,
// without the GPU. Snapshots of 200 walking players arrive 20 times a second and are received,
// every player is interpolated and its avatar animated (playback, lip sync, transform
// propagation, spring bones), a few chat lines a second come with their bubbles, and the HUD
// places its minimap dots.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/input_events.hpp>
#include <engine/input/key_code.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/image.hpp>
#include <engine/window/window.hpp>

#include "../support/avatar_rig.hpp"
#include "client_core/prediction.hpp"
#include "kovali/avatars/avatar_animate.hpp"
#include "kovali/avatars/avatar_lips.hpp"
#include "kovali/avatars/avatar_prepare.hpp"
#include "kovali/avatars/avatar_springs.hpp"
#include "kovali/chat/chat_plugin.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/world_chunks.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/environment/world_environment.hpp"
#include "kovali/games/announcements.hpp"
#include "kovali/games/arcade.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/game_hud.hpp"
#include "kovali/hud/hud_panels.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/motion/world_interpolate.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/world/world_receive.hpp"
#include "kovali/world/world_state.hpp"

namespace {

namespace ecs = engine::ecs;
using kovali::network::Event;

constexpr int kOthers = 200;
constexpr int kFramesPerSnapshot = 3;
constexpr int kFramesPerChatLine = 20;

Event server(protocol::server_message::Payload payload) {
    return Event(Event::Server{protocol::ServerMessage{std::move(payload)}});
}

// The local player (id 1) among 200 others walking in rows around it.
Event snapshot(std::uint64_t tick) {
    protocol::WorldUpdate update;
    update.server_tick = tick;
    for (int i = 0; i <= kOthers; ++i) {
        protocol::EntityState state;
        state.id = static_cast<std::uint32_t>(i + 1);
        state.name = "Player " + std::to_string(i + 1);
        const float step = static_cast<float>(tick % 200) * 0.07F;
        const float x = static_cast<float>(i % 20) * 3.0F - 30.0F + (i == 0 ? 0.0F : step);
        state.transform = protocol::entity_state::Transform{
            x, 0.8F, static_cast<float>(i / 20) * 3.0F - 15.0F, 0, 0, 0, 1, 1, 1, 1};
        state.render = protocol::entity_state::Render{i % 2 == 0 ? "vrms/default_female.vrm"
                                                                 : "vrms/default_female1.vrm"};
        state.animation_state = i == 0 ? "Idle" : "Walk";
        update.entities.push_back(std::move(state));
    }
    return server(std::move(update));
}

Event chat_line(std::uint32_t speaker, std::uint64_t serial) {
    protocol::ChatEvent line;
    line.speaker_id = speaker;
    line.speaker_name = "Player " + std::to_string(speaker);
    line.utterance_id = "u-" + std::to_string(serial);
    line.stage = "text";
    line.text = "a line of chat over a player's head";
    return server(std::move(line));
}

kovali::avatar::Library library() {
    kovali::avatar::Library library;
    library.avatars = {avatar_rig::avatar(8, 4), avatar_rig::avatar(8, 4)};
    library.paths = {"vrms/default_female.vrm", "vrms/default_female1.vrm"};
    for (const char* clip : {"Idle2", "Walking"})
        library.clips.emplace(clip, avatar_rig::idle_clip());
    return library;
}

struct Crowd {
    engine::app::App app;
    kovali::network::BridgeDouble net;
    std::uint64_t frames = 0;
    std::uint64_t tick = 1;

    explicit Crowd(std::pair<kovali::network::Bridge, kovali::network::BridgeDouble> made)
        : net(std::move(made.second)) {
        app.insert_resource(std::move(made.first));
        app.insert_resource(engine::time::Time{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(kovali::WorldState{});
        app.insert_resource(kovali::EnvironmentModelState{});
        app.insert_resource(city_stream::CityStream{});
        app.insert_resource(world_chunks::WorldChunks{});
        // The features' mirrors of the world, which the receive and the HUD read.
        app.insert_resource(kovali::ArcadeState{});
        app.insert_resource(kovali::HomesState{});
        app.insert_resource(kovali::MissionState{});
        app.insert_resource(kovali::AnnouncementQueue{});
        app.init_resource<prediction::LocalPrediction>();
        app.insert_resource(library());
        app.add_message<kovali::NpcEvent>();
        app.add_plugins(engine::transform::TransformPlugin{}, kovali::WorldReceivePlugin{});
        app.add_systems(
            engine::app::PreUpdate,
            ecs::system<&kovali::world::observe_environment>().after<kovali::WorldReceiveSet>());
        app.add_systems(engine::app::Update, ecs::chain(ecs::system<&kovali::world::interpolate>(),
                                                        ecs::system<&kovali::avatar::prepare>(),
                                                        ecs::system<&kovali::avatar::animate>(),
                                                        ecs::system<&kovali::avatar::lips>()));
        app.add_systems(engine::app::PostUpdate,
                        ecs::system<&kovali::avatar::springs>()
                            .after<engine::transform::TransformPropagateSet>());
        // The chat with its bubbles, and the HUD with its minimap, as the game adds them.
        app.insert_resource(kovali::chat::Keyboard{});
        app.add_message<engine::input::KeyboardInput>();
        app.insert_resource(kovali::NpcUi{});
        app.insert_resource(engine::ui::Fonts{});
        app.insert_resource(engine::ui::UiImages{});
        app.insert_resource(engine::input::ButtonInput<engine::input::KeyCode>{});
        app.insert_resource(kovali::Navigation{});
        app.init_resource<kovali::PanelFocus>();
        engine::window::Window window;
        window.focused = true;
        app.world().spawn(std::move(window), engine::window::PrimaryWindow{});
        app.world().spawn(engine::render::Camera{},
                          engine::transform::Transform::from_xyz(0, 3, 8));
        app.add_plugins(kovali::ChatPlugin{}, kovali::hud_visibility::HudVisibilityPlugin{},
                        kovali::game_hud::GameHudPlugin{});
        (void)net.deliver(server(protocol::ConnectionAck{1, "Ana"}));
    }

    // One frame; a snapshot comes before every third, a chat line before every twentieth, and
    // the avatar models of newly shown players are put in place as their loads would.
    bool frame() {
        if (frames % kFramesPerSnapshot == 0)
            (void)net.deliver(snapshot(tick++));
        if (frames % kFramesPerChatLine == 0)
            (void)net.deliver(chat_line(2 + static_cast<std::uint32_t>(frames % kOthers), frames));
        ++frames;
        const auto step = std::chrono::microseconds(16'667);
        app.world().resource_mut<engine::time::Time>().advance_by(step);
        app.world().resource_mut<engine::time::RealTime>().advance_by(step);
        const bool ran = app.update().has_value();
        (void)net.take_sent();
        return ran;
    }

    // Gives every avatar the receive spawned its model's node tree, as a finished load does.
    void dress() {
        ecs::World& world = app.world();
        const auto& data = world.resource<kovali::avatar::Library>().avatars;
        std::vector<std::pair<ecs::Entity, std::size_t>> bare;
        for (auto [entity, avatar] :
             ecs::Query<ecs::Entity, const kovali::avatar::Avatar&, ecs::Without<ecs::Children>>(
                 world))
            bare.emplace_back(entity, avatar.variant);
        for (auto [entity, index] : bare)
            avatar_rig::attach_nodes(world, entity, data[index]);
    }
};

void BM_ClientFrameWith200PlayersInView(benchmark::State& state) {
    Crowd crowd(kovali::network::BridgeDouble::make());
    for (int i = 0; i < 6; ++i)
        if (!crowd.frame())
            state.SkipWithError("start-up failed");
    crowd.dress();
    for (int i = 0; i < 60; ++i)
        crowd.frame();
    for (auto _ : state)
        if (!crowd.frame())
            state.SkipWithError("frame failed");
    ecs::World& world = crowd.app.world();
    state.counters["players"] =
        static_cast<double>(ecs::Query<ecs::Entity, ecs::With<kovali::Player>>(world).count());
    state.counters["rigged"] =
        static_cast<double>(ecs::Query<ecs::Entity, ecs::With<kovali::avatar::Rig>>(world).count());
    state.counters["bubbles"] =
        static_cast<double>(world.resource<kovali::Chat>().bubbles.all().size());
}
BENCHMARK(BM_ClientFrameWith200PlayersInView)->Unit(benchmark::kMicrosecond);

}  // namespace
