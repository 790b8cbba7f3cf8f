/*
 * Wires the mission features into the app and turns key presses into requests to the server.
 * Messages enter the mission state in PreUpdate; the Update chain then drops stale state,
 * refreshes the markers and handles the keys, so a press is judged against this frame's state. V
 * starts a mission or buys an offer, Y asks a nearby player into the crew or parts from them. The
 * key systems only read the mission state and send commands over the bridge; each request is also
 * printed to stdout.
 */
#include "kovali/missions/mission_visuals.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <fmt/format.h>
#include <engine/ecs/schedule.hpp>

#include "kovali/kernel/line_safe.hpp"
#include "kovali/missions/key_gates.hpp"
#include "kovali/missions/mission_markers.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

namespace mission_visuals {

namespace {

using engine::input::KeyCode;

// Flushed line by line, so a process reading the output through a pipe sees each request at once.
void print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The gates both keys share, in order; the press edge of `key` among them.
bool gates(KeyCode key, const Keyboard& keyboard,
           ecs::Query<const engine::window::Window&>& windows, const WorldState& world,
           const std::optional<ecs::Res<KeyboardOwner>>& owner,
           const std::optional<ecs::Res<network::Bridge>>& bridge,
           const std::optional<ecs::Res<Vehicles>>& vehicles) {
    // The bridge is tested here for the callers as well: start_key and crew_key dereference it
    // without another check once this returns true.
    if (!bridge || !keyboard.just_pressed(key) || !world.world_ready)
        return false;
    return key_gates::focused(windows) && !key_gates::talk_panel_owns_keys(owner) &&
           !key_gates::driving(vehicles);
}

// Empty both before the local id is known and while no player entity carries that id.
std::optional<glm::vec3> local_point(const WorldState& world, Players& players) {
    if (!world.local_player)
        return std::nullopt;
    for (auto [player, transform] : players)
        if (player.id == *world.local_player)
            return transform.translation;
    return std::nullopt;
}

}  // namespace

std::uint64_t system_unix_millis() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 gives a negative count, which would wrap to a huge unsigned number;
    // it becomes 0 instead.
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::optional<std::pair<std::uint32_t, std::string>> nearest_other(const WorldState& world,
                                                                   Players& players) {
    const std::optional<glm::vec3> here = local_point(world, players);
    if (!here)
        return std::nullopt;
    const Player* best = nullptr;
    float best_distance = 0.0F;
    for (auto [player, transform] : players) {
        // The dereference holds because local_point returned a point, which it does only when
        // local_player is set.
        if (player.id == *world.local_player)
            continue;
        const glm::vec3 d = transform.translation - *here;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The limit is exclusive, so a player at exactly 5.0 is out of reach. Written as a
        // negation, the test also drops a NaN distance.
        if (!(distance < 5.0F))
            continue;
        // On equal distances the player met first stays the choice.
        if (best == nullptr || distance < best_distance) {
            best = &player;
            best_distance = distance;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    return std::pair{best->id, best->name};
}

void forget_when_disconnected(ecs::Res<WorldState> world, ecs::ResMut<MissionState> mission) {
    if (world->world_ready)
        return;
    // Reads first and clears only when something is left, so the state is not rewritten on every
    // frame spent disconnected.
    const MissionState& held = mission.read();
    const bool stage = held.view && !held.view->city;
    if (!held.sites.empty() || stage || held.phase != 0)
        mission->clear();
}

void start_key(ecs::Res<Keyboard> keyboard, ecs::Query<const engine::window::Window&> windows,
               ecs::Res<WorldState> world, ecs::Res<MissionState> missions,
               std::optional<ecs::Res<KeyboardOwner>> owner,
               std::optional<ecs::Res<network::Bridge>> bridge,
               std::optional<ecs::Res<Vehicles>> vehicles, Players players) {
    if (!gates(KeyCode::KeyV, *keyboard, windows, *world, owner, bridge, vehicles))
        return;
    const std::optional<glm::vec3> point = local_point(*world, players);
    if (!point)
        return;
    const MissionState& mission = *missions;
    // The terminal comes before the shop: where both are in reach, V never buys.
    if (const mission_state::Site* site = mission.at_terminal(*point)) {
        // A terminal that is not ready yet takes the key: no start and no purchase.
        if (site->ready_in_s != 0)
            return;
        (void)(*bridge)->send(
            network::Command{network::Command::Mission{"start " + site->mission_id}});
        print("MISSION_REQUEST start " + line_safe(site->mission_id));
        return;
    }
    if (const mission_state::Offer* offer = mission.offer_at(*point)) {
        // The time in the request id tells purchases apart, as in shop-1700000000123.
        const std::string request = fmt::format("shop-{}", system_unix_millis());
        (void)(*bridge)->send(network::Command{network::Command::Buy{offer->item_id, request}});
        print("SHOP_REQUEST buy " + line_safe(offer->item_id));
    }
}

void crew_key(ecs::Res<Keyboard> keyboard, ecs::Query<const engine::window::Window&> windows,
              ecs::Res<WorldState> world, ecs::Res<MissionState> missions,
              ecs::Res<ArcadeState> arcade, std::optional<ecs::Res<KeyboardOwner>> owner,
              std::optional<ecs::Res<network::Bridge>> bridge,
              std::optional<ecs::Res<Vehicles>> vehicles, Players players) {
    if (!gates(KeyCode::KeyY, *keyboard, windows, *world, owner, bridge, vehicles))
        return;
    // No crew requests go out while the player has joined an arcade game.
    if (arcade->joined)
        return;
    const auto other = nearest_other(*world, players);
    if (!other)
        return;
    const std::vector<std::uint32_t>& crew = missions->crew;
    // The same key undoes itself: with player 12 nearest, the command is "ask 12" while 12 is not
    // in the crew and "part 12" once the mirrored crew lists them.
    const char* verb = std::ranges::find(crew, other->first) != crew.end() ? "part" : "ask";
    (void)(*bridge)->send(
        network::Command{network::Command::Crew{fmt::format("{} {}", verb, other->first)}});
    print(fmt::format("CREW_REQUEST {} {}", verb, other->first));
}

void smoke_start(ecs::Res<engine::time::RealTime> clock, std::optional<ecs::Res<Settings>> settings,
                 ecs::Res<WorldState> world, ecs::Res<MissionState> missions,
                 std::optional<ecs::Res<network::Bridge>> bridge,

                 ecs::Local<SmokeStart> local) {
    if (!settings || !bridge || local->done || !world->world_ready || missions->sites.empty())
        return;
    const std::optional<std::string>& id = (*settings)->config.smoke_mission;
    if (!id)
        return;
    const double now = clock->elapsed_secs_f64();
    // The wait counts from the first frame on which the world is ready, sites are known and a
    // smoke mission is configured, not from the start of the app.
    if (!local->start)
        local->start = now;
    const std::optional<double> after = (*settings)->config.smoke_mission_after;
    // Without a setting the wait is 4 seconds, and a negative setting counts as 0. The comparison
    // is strict: started at 10.0, the request goes out on the first frame later than 14.0, and
    // even a wait of 0 takes one more frame.
    const double delay = after ? std::max(*after, 0.0) : 4.0;
    if (!(now - *local->start > delay))
        return;
    // The flag limits the request to one per run, also across a reconnect.
    local->done = true;
    (void)(*bridge)->send(network::Command{network::Command::Mission{"start " + *id}});
    print("MISSION_REQUEST start " + line_safe(*id) + " (smoke)");
}

}  // namespace mission_visuals

void MissionVisualsPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    // A resource already in the app is kept, so state put there before this plugin is built
    // survives.
    if (app.world().get_resource<mission_visuals::Markers>() == nullptr)
        app.insert_resource(mission_visuals::Markers{});
    if (app.world().get_resource<MissionState>() == nullptr)
        app.insert_resource(MissionState{});
    app.add_message<world::MirrorEvent>();
    // Known here too, so that the intake also orders in an app without the world's receiver.
    app.configure_sets(engine::app::PreUpdate, ecs::set<WorldReceiveSet>());
    app.add_systems(engine::app::PreUpdate,
                    ecs::system<&mission_visuals::intake>().after<WorldReceiveSet>());
    app.add_systems(engine::app::Startup,
                    ecs::system<&mission_visuals::setup>().in_set<MissionVisualsSet>());
    // The chain fixes the order: forgetting runs first, so the markers and keys after it never act
    // on the sites of a lost connection.
    app.add_systems(
        engine::app::Update,
        ecs::chain(ecs::system<&mission_visuals::forget_when_disconnected>(),
                   ecs::system<&mission_visuals::markers>(), ecs::system<&mission_visuals::spin>(),
                   ecs::system<&mission_visuals::start_key>(),
                   ecs::system<&mission_visuals::crew_key>(),
                   ecs::system<&mission_visuals::smoke_start>())
            .in_set<MissionVisualsSet>());
}

}  // namespace kovali
