// One world snapshot applied to the mirror: the games mirror's message, the drones, and every
// player entity with its avatar child, pose history and combat, tether and hack components.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>

#include <engine/render/visibility.hpp>
#include <engine/transform/transform.hpp>
#include <engine/vrm/vrm.hpp>
#include <engine/vrm/vrm_instance.hpp>

#include "client_core/quaternion.hpp"
#include "client_core/removed.hpp"
#include "kovali/portal/digest.hpp"
#include "kovali/world/world_rules.hpp"
#include "world_frame.hpp"

namespace kovali::world {

namespace {

namespace ecs = engine::ecs;
using engine::transform::Transform;

constexpr std::string_view police_drone = "city/police-drone";
constexpr std::string_view courier_drone = "city/courier-drone";
// Seconds the server's hit, block and knock-down animations hold the local player's intents.
constexpr double action_hold = 0.25;

bool finite3(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// Used for drones only. Players go through player_rotation instead, which also refuses rotations
// that are too short.
bool finite_transform(const protocol::entity_state::Transform& t) {
    return finite3(t.x, t.y, t.z) && finite3(t.rx, t.ry, t.rz) && std::isfinite(t.rw);
}

glm::vec3 position_of(const protocol::entity_state::Transform& t) {
    return {t.x, t.y, t.z};
}

// The avatar to show for a render asset, with the model to load and its scale.
struct AvatarChoice {
    // Indices 0 and 1 are the default models; from 2 on they are custom avatars.
    std::size_t index = 0;
    std::string path;
    float scale = 1.0F;
};

// Starts from the default model that the ending of the asset id names and replaces it if the
// library knows the avatar hash. It runs for each player in every snapshot, so a choice can change
// when a custom avatar arrives later.
AvatarChoice choose_avatar(const avatar::Library* library, std::string_view asset_id) {
    const std::size_t by_ending = asset_id.ends_with("default_female1.vrm") ? 1 : 0;
    if (!library)
        return {by_ending, by_ending == 1 ? "vrms/default_female1.vrm" : "vrms/default_female.vrm",
                1.0F};
    std::size_t index = by_ending;
    // A hash the library does not hold yet leaves the default in place, so the player is visible
    // in the meantime.
    if (const std::optional<std::string_view> hash = portal_client::avatar_hash(asset_id)) {
        if (auto found = library->index.find(std::string(*hash)); found != library->index.end())
            index = found->second;
    }
    AvatarChoice choice{index, {}, 1.0F};
    // An index beyond the paths leaves the path empty, and load_model then gives back an empty
    // handle instead of loading.
    if (index < library->paths.size())
        choice.path = library->paths[index];
    // Only custom models are scaled from their hips height; the two defaults keep 1.0 even if the
    // library has entries for them.
    if (index >= 2 && index < library->avatars.size())
        choice.scale = custom_avatar_scale(library->avatars[index].hips_height);
    return choice;
}

// Starts loading the model; its handle joins the list unless one of that asset is there.
engine::asset::Handle<engine::vrm::Vrm> load_model(ReceiveFrame& frame, const std::string& path) {
    // The empty handle is not listed, so it cannot hold back assets_ready.
    if (!frame.assets || path.empty())
        return {};
    auto handle = frame.assets->load<engine::vrm::Vrm>(path);
    std::vector<engine::asset::UntypedHandle>& listed = frame.world.avatar_handles;
    // Several players may share one model. Listing it once keeps the load check from asking about
    // the same asset again for each of them.
    const bool known = std::ranges::any_of(
        listed, [&](const auto& other) { return other.id() == handle.untyped_id(); });
    if (!known)
        listed.push_back(handle.untyped());
    return handle;
}

// The avatar model entity below a player: half a turn about +Y, 0.8 m down, at its scale.
ecs::Entity spawn_avatar_child(ReceiveFrame& frame, ecs::Entity player, const AvatarChoice& choice,
                               engine::asset::Handle<engine::vrm::Vrm> model) {
    // The translation is applied after scale and turn, so the drop stays 0.8 m whatever the
    // model's scale.
    Transform local =
        Transform::from_xyz(0.0F, -0.8F, 0.0F)
            .with_rotation(glm::angleAxis(std::numbers::pi_v<float>, glm::vec3(0.0F, 1.0F, 0.0F)))
            .with_scale(glm::vec3(choice.scale));
    ecs::Entity child =
        frame.commands
            .spawn(avatar::Avatar{choice.index}, engine::vrm::VrmInstance{std::move(model)}, local,
                   engine::render::Visibility::Inherited, engine::render::InheritedVisibility{})
            .id();
    frame.commands.entity(player).add_child(child);
    // The child is only queued so far and no query can find it. This record lets a later snapshot
    // in the same drain replace it.
    frame.given_avatars[player] = {choice.index, child};
    return child;
}

// Expects a transform that is present and finite; apply_snapshot checks both before calling. The
// same holds for the courier drone below.
void police_drone_seen(WorldState& world, const protocol::EntityState& entity) {
    const auto& t = *entity.transform;
    PoliceUnit unit;
    unit.rotation = drone_rotation(t.rx, t.ry, t.rz, t.rw);
    unit.id = entity.id;
    unit.position = position_of(t);
    unit.jammed = entity.animation_state == "Jammed";
    unit.hack = drone_hack(entity.hack);
    world.police.push_back(unit);
}

void courier_drone_seen(WorldState& world, const protocol::EntityState& entity) {
    const auto& t = *entity.transform;
    world.couriers.push_back(Courier{drone_rotation(t.rx, t.ry, t.rz, t.rw), entity.id,
                                     position_of(t), entity.animation_state == "Dark"});
}

// Hands the local player's server pose to the predictor. The caller must have checked that
// frame.prediction is set.
void feed_predictor(ReceiveFrame& frame, const protocol::WorldUpdate& update,
                    const protocol::EntityState& entity, const interpolation::Pose& pose) {
    prediction::Predictor& predictor = frame.prediction->predictor;
    std::optional<double> acked;
    prediction::MotionParams params;
    // Without a motion entry for this player, acked stays empty and the default motion parameters
    // are used; the pose is still observed.
    const auto motion = std::ranges::find_if(
        update.motion, [&](const protocol::PlayerMotion& m) { return m.player_id == entity.id; });
    if (motion != update.motion.end()) {
        acked = prediction::Predictor::acked_at(frame.real_now, motion->ack_ms, motion->ack_ticks);
        params = {motion->walk_speed, motion->run_speed, motion->accel,
                  motion->traction,   motion->free,      motion->grounded};
    }
    // Ticks become seconds at 60 per second, so tick 90 is 1.5. The sample carries this next to
    // the local arrival time.
    const double server_time = static_cast<double>(update.server_tick) / 60.0;
    predictor.observe(prediction::Sample{pose.rotation, pose.at, server_time, pose.position}, acked,
                      params);
}

// Brings a player that is already in the map up to date: first the avatar model if the choice
// changed, then pose, combat, tether and hack state.
void update_known_player(ReceiveFrame& frame, ecs::Entity entity,
                         const protocol::EntityState& state, const AvatarChoice& choice,
                         const interpolation::Pose& pose) {
    WorldState& world = frame.world;
    // Must be looked up before the appearances query, which still shows the state from before the
    // drain and would lead to the old child or to none.
    if (const auto given = frame.given_avatars.find(entity); given != frame.given_avatars.end()) {
        // Given earlier in this drain: its child exists only in the commands so far.
        if (given->second.index != choice.index) {
            frame.commands.entity(given->second.child).despawn_recursive();
            auto model = load_model(frame, choice.path);
            frame.commands.entity(entity).insert(Appearance{choice.index});
            spawn_avatar_child(frame, entity, choice, std::move(model));
        }
    } else if (auto shown = frame.appearances.get(entity)) {
        // Appearance holds the index of the model now shown, so an unchanged choice costs no load
        // and no respawn.
        const auto& [appearance, children] = *shown;
        if (appearance.index != choice.index) {
            for (ecs::Entity child : children) {
                // Only children that carry an avatar model are removed; anything else attached to
                // the player stays.
                if (frame.avatar_models.contains(child))
                    frame.commands.entity(child).despawn_recursive();
            }
            auto model = load_model(frame, choice.path);
            frame.commands.entity(entity).insert(Appearance{choice.index});
            spawn_avatar_child(frame, entity, choice, std::move(model));
        }
    }
    // For a player spawned in this same drain the query finds nothing, so a second snapshot can
    // swap its avatar but changes none of the values below.
    auto item = frame.players.get(entity);
    if (!item)
        return;  // spawned earlier in this frame: its components come with the commands
    ecs::Mut<Player> player = std::get<1>(*item);
    player->buffer.push(pose);
    const bool local = world.local_player && *world.local_player == state.id;
    if (local && frame.prediction &&
        (state.animation_state == "Hit" || state.animation_state == "Block" ||
         state.animation_state == "Down")) {
        // The hold is only ever extended. A hit at 10.0 holds until 10.25, and a snapshot at 10.1
        // that still shows it moves that to 10.35.
        double& hold_until = frame.prediction->predictor.hold_until;
        const double until = frame.real_now + action_hold;
        if (!std::isnan(until))
            hold_until = std::max(hold_until, until);
    }
    // Components follow the snapshot in both directions: a value that is gone removes the
    // component, so no old fight, tether or hack stays on the entity.
    const std::optional<Fighter> fighter = fighter_of(state.health, state.arrest, state.weapon,
                                                      state.foe, state.health_full, state.role);
    if (fighter)
        frame.commands.entity(entity).insert(*fighter);
    else
        frame.commands.entity(entity).remove<Fighter>();
    // Copied even when empty, so the local fighter clears together with the component.
    if (local)
        world.local_fighter = fighter;
    // shot_of runs before the size test and records the serial either way. A shot that finds the
    // list full is therefore dropped and does not turn up again in a later frame.
    if (std::optional<ShotSeen> shot = shot_of(state.shot, state.id, pose.position,
                                               fighter ? fighter->weapon : std::uint8_t{0},
                                               frame.frame_now, world.shot_serials);
        shot && world.shots.size() < WorldState::max_shots)
        world.shots.push_back(*shot);
    player->name = state.name;
    player->animation = state.animation_state;
    if (std::optional<Tether> tether = tether_of(state.tether))
        frame.commands.entity(entity).insert(*tether);
    else
        frame.commands.entity(entity).remove<Tether>();
    if (std::optional<Hacking> hacking = hacking_of(state.hack))
        frame.commands.entity(entity).insert(*hacking);
    else
        frame.commands.entity(entity).remove<Hacking>();
}

// Handles one player entity of the snapshot and notes its id in seen, which decides at the end who
// stays.
void player_seen(ReceiveFrame& frame, const protocol::WorldUpdate& update,
                 const protocol::EntityState& state, std::unordered_set<std::uint32_t>& seen) {
    const auto& t = *state.transform;
    const std::optional<glm::quat> rotation = player_rotation(t.rx, t.ry, t.rz, t.rw);
    // Returning before the id is noted means that a known player with an unusable pose counts as
    // missing from this snapshot and is despawned at its end.
    if (!finite3(t.x, t.y, t.z) || !rotation)
        return;
    WorldState& world = frame.world;
    seen.insert(state.id);
    const interpolation::Pose pose{*rotation, frame.frame_now, position_of(t)};
    // Only the local player is predicted, so before the acknowledgement names one the predictor
    // gets no samples.
    if (frame.prediction && world.local_player && *world.local_player == state.id)
        feed_predictor(frame, update, state, pose);
    const AvatarChoice choice = choose_avatar(frame.library, state.render->asset_id);

    const auto known = world.players.find(state.id);
    if (known != world.players.end()) {
        update_known_player(frame, known->second, state, choice, pose);
        return;
    }
    auto model = load_model(frame, choice.path);
    Player player{state.name, {}, state.animation_state, state.id};
    // The first pose goes in before the spawn, so the buffer of a new player is not empty when it
    // is first read.
    player.buffer.push(pose);
    Transform transform = Transform::from_translation(pose.position).with_rotation(*rotation);
    ecs::Entity entity =
        frame.commands
            .spawn(std::move(player), Appearance{choice.index}, transform,
                   engine::render::Visibility::Inherited, engine::render::InheritedVisibility{})
            .id();
    spawn_avatar_child(frame, entity, choice, std::move(model));
    // Entered at once, although the spawn is still queued, so the next snapshot in this drain
    // updates this entity instead of spawning a second one.
    world.players.emplace(state.id, entity);
}

}  // namespace

// Treats the update as the full state of the world: the vehicle and drone lists are rebuilt from
// it, and players it does not contain are removed. Messages for the mirror and the environment go
// out first.
void apply_snapshot(ReceiveFrame& frame, const protocol::WorldUpdate& update) {
    WorldState& world = frame.world;
    frame.mirror.write(MirrorEvent{MirrorEvent::Snapshot{
        update.round_state, update.arcade, update.game_state_json, world.local_player}});
    frame.environment.write(EnvironmentFeed{std::make_shared<const EnvironmentFeed::Observe>(
        EnvironmentFeed::Observe{update.environment_presentation, update.weather_state,
                                 update.weather_policy, frame.real_now})});

    // Happens once per connection, at the first snapshot after the acknowledgement. Until then the
    // status keeps its waiting text.
    if (world.local_player && !world.world_ready) {
        world.world_ready = true;
        world.status = without_waiting_suffix(world.status);
    }
    ++world.snapshot_count;
    world.last_server_tick = update.server_tick;

    world.vehicles.clear();
    // A pass of its own, because a vehicle counts even without a render part, which the loop below
    // skips.
    for (const protocol::EntityState& entity : update.entities) {
        if (entity.vehicle)
            world.vehicles.push_back(entity);
    }
    world.couriers.clear();
    world.police.clear();
    std::unordered_set<std::uint32_t> seen;
    for (const protocol::EntityState& entity : update.entities) {
        if (!entity.render)
            continue;
        const std::string& asset = entity.render->asset_id;
        const bool drone = asset == police_drone || asset == courier_drone;
        if (drone) {
            // A drone with a missing or non-finite transform is left out of this snapshot's list
            // and returns with the next good one.
            if (!entity.transform || !finite_transform(*entity.transform))
                continue;
            if (asset == police_drone)
                police_drone_seen(world, entity);
            else
                courier_drone_seen(world, entity);
        } else if (asset.ends_with(".vrm") && entity.transform) {
            player_seen(frame, update, entity, seen);
        }
    }

    // The ids are copied because the loop below erases from the map they come from. Players added
    // above are in both sets and so are kept.
    std::unordered_set<std::uint32_t> previous;
    previous.reserve(world.players.size());
    for (const auto& [id, entity] : world.players)
        previous.insert(id);
    // With 3, 5 and 8 known and 3, 8 and 9 seen, only 5 goes.
    for (std::uint32_t id : client_core::removed(previous, seen)) {
        // The lookup needs no check, since each id was a key of this map a moment ago and occurs
        // once.
        const auto gone = world.players.find(id);
        frame.commands.entity(gone->second).despawn_recursive();
        world.players.erase(gone);
    }
}

}  // namespace kovali::world
