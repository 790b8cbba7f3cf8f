// The air taxis as craft entities: mirrored from the snapshots, their models prepared once
// loaded, placed at their smoothed poses with turning rotors, and the local player's ride and
// the parked taxi within reach worked out every frame.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <engine/render/visibility.hpp>
#include <engine/scene/scene_spawner.hpp>

#include "kovali/air_taxi/air_taxi.hpp"
#include "kovali/vehicles/vehicles.hpp"

namespace kovali::air_taxi {

namespace ecs = engine::ecs;
using engine::transform::Transform;

namespace {

constexpr float reach = 6.5F;         // metres, horizontally
constexpr float reach_height = 4.0F;  // metres, vertically
constexpr float two_pi = 2.0F * std::numbers::pi_v<float>;

// Radians per second: animate multiplies it by the frame time and wraps at a full turn. Phases
// other than the two named, flight included, get 48, about 7.6 turns a second.
float rotor_rate(const std::string& phase) {
    if (phase == "doors")
        return 22.0F;
    if (phase == "parked")
        return 2.5F;
    return 48.0F;
}

}  // namespace

std::optional<std::uint32_t> rotor_number(std::string_view name) {
    constexpr std::string_view prefix = "Rotor_";
    if (!name.starts_with(prefix))
        return std::nullopt;
    std::string_view digits = name.substr(prefix.size());
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+' || digits.front() == '-')
        return std::nullopt;
    std::uint32_t value = 0;
    // from_chars reads no sign for an unsigned value and stops at the first non-digit, so the end
    // check refuses "Rotor_1a" while "Rotor_+3" gives 3. A number too large for 32 bits comes back
    // as an error.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

void sync(ecs::Commands commands, ecs::Res<WorldState> world,
          ecs::Res<engine::time::RealTime> clock, ecs::ResMut<engine::asset::AssetServer> server,
          ecs::ResMut<AirView> air_res, ecs::Query<Craft&> crafts) {
    // One pass per snapshot is enough once the world is ready; until then the pass runs every
    // frame.
    if (world->snapshot_count == air_res.read().revision && world->world_ready)
        return;
    AirView& air = *air_res;
    air.revision = world->snapshot_count;
    const double now = clock->elapsed_secs_f64();
    // Server ticks count 60 to the second, so tick 600 is 10.0 s. While the last tick is still 0
    // the local clock is used.
    const double at =
        world->last_server_tick != 0 ? static_cast<double>(world->last_server_tick) / 60.0 : now;
    std::unordered_set<std::uint32_t> seen;
    for (const protocol::EntityState& entity : world->vehicles) {
        if (!entity.transform || !entity.render || entity.render->asset_id != air_taxi_model ||
            !entity.vehicle)
            continue;
        const auto pose = vehicles::snapshot_pose(*entity.transform, at);
        if (!pose)
            continue;
        seen.insert(entity.id);
        // A known id is updated in place, and is skipped even if its entity cannot be fetched, so
        // one taxi does not get two crafts.
        if (const auto known = air.crafts.find(entity.id); known != air.crafts.end()) {
            if (auto craft = crafts.get(known->second)) {
                craft->playback.observe(*pose, now);
                craft->state = *entity.vehicle;
            }
            continue;
        }
        Craft craft;
        craft.playback.observe(*pose, now);
        craft.state = *entity.vehicle;
        craft.id = entity.id;
        const Transform placed = vehicles::placed_at(*entity.transform);
        auto scene = server->load<engine::scene::Scene>(std::string(air_taxi_model) + "#Scene0");
        const ecs::Entity spawned =
            commands
                .spawn(std::move(craft), placed, engine::render::Visibility::Inherited,
                       engine::scene::SceneRoot{std::move(scene)})
                .id();
        air.crafts.emplace(entity.id, spawned);
        std::printf("AIR_TAXI_READY id=%u\n", entity.id);
    }
    std::fflush(stdout);
    vehicles::despawn_unseen(commands, air.crafts, seen);
}

// Looks at a craft each frame until its model has appeared beneath it, then tags the rotors, swaps
// the materials and marks it Ready, which takes it out of the query.
void prepare(ecs::Commands commands,
             ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials_res,
             ecs::Query<ecs::Entity, ecs::With<Craft>, ecs::Without<Ready>> crafts,
             ecs::Query<const ecs::Children&> children,
             ecs::Query<const ecs::Name&, const Transform&> nodes,
             ecs::Query<const engine::mesh::MeshMaterial3d&> meshes) {
    auto& materials = *materials_res;
    for (const ecs::Entity craft : crafts) {
        std::vector<ecs::Entity> below;
        std::deque<ecs::Entity> open{craft};
        while (!open.empty()) {
            const ecs::Entity e = open.front();
            open.pop_front();
            if (const ecs::Children* list = children.get(e))
                for (ecs::Entity child : *list) {
                    below.push_back(child);
                    open.push_back(child);
                }
        }
        // The model's nodes can appear some time after the spawn; one named "Rotor_0" is the sign
        // that they are there.
        const bool loaded = std::ranges::any_of(below, [&](ecs::Entity e) {
            const auto node = nodes.get(e);
            return node && std::get<0>(*node).as_str() == "Rotor_0";
        });
        if (!loaded)
            continue;
        for (const ecs::Entity e : below) {
            if (const auto node = nodes.get(e)) {
                const auto& [name, transform] = *node;
                // The rest rotation must be read before animate turns the node; a second pass
                // would take a turned pose for rest, which Ready prevents.
                if (const auto number = rotor_number(name.as_str()))
                    commands.entity(e).insert(Rotor{.rest = transform.rotation,
                                                    .craft = craft,
                                                    .direction = *number % 2 == 0 ? 1.0F : -1.0F});
            }
            const engine::mesh::MeshMaterial3d* used = meshes.get(e);
            if (used == nullptr)
                continue;
            const engine::mesh::StandardMaterial* original = materials.get(used->material.id());
            if (original == nullptr)
                continue;
            // The material may be shared by several meshes and crafts. Scaling a copy keeps the
            // factor at 60; scaling the original for two users would give 3600.
            engine::mesh::StandardMaterial copy = *original;
            copy.emissive *= 60.0F;
            vehicles::finish(copy, "");
            commands.entity(e).insert(engine::mesh::MeshMaterial3d{materials.add(std::move(copy))});
        }
        commands.entity(craft).insert(Ready{});
    }
}

void animate(
    ecs::Res<engine::time::Time> clock, ecs::Res<engine::time::RealTime> real,
    ecs::Res<WorldState> world, ecs::ResMut<AirView> air_res,
    ecs::Query<ecs::Entity, Craft&, Transform&> crafts,
    ecs::Query<const Rotor&, Transform&, ecs::Without<Craft>> rotors,
    ecs::Query<const Player&, const Transform&, ecs::Without<Craft>, ecs::Without<Rotor>> players) {
    // Playback is sampled on the same real clock that sync passed to observe; the rotors advance
    // by the other clock's frame time.
    const double now = real->elapsed_secs_f64();
    const float dt = clock->delta_secs();
    std::optional<glm::vec3> local;
    if (world->local_player)
        for (auto [player, placed] : players)
            if (player.id == *world->local_player) {
                local = placed.translation;
                break;
            }

    std::optional<RidePose> ride;
    std::optional<ReadyTaxi> candidate;
    float best = 0.0F;
    // Rotors sit on their own entities, so each craft's angle is collected here and applied in a
    // second loop.
    std::unordered_map<ecs::Entity, float> angles;
    for (auto [entity, craft_mut, placed] : crafts) {
        Craft& craft = *craft_mut;
        if (const auto pose = craft.playback.sample(now)) {
            placed->rotation = pose->rotation;
            placed->translation = pose->position;
        }
        // Wrapping keeps the angle small so float steps stay fine: 6.0 + 48 * 0.1 = 10.8 becomes
        // about 4.52. fmod keeps the sign of a negative sum, hence the correction after it.
        craft.spin = std::fmod(craft.spin + rotor_rate(craft.state.phase) * dt, two_pi);
        if (craft.spin < 0.0F)
            craft.spin += two_pi;
        angles[entity] = craft.spin;
        const Transform& at = placed.read();
        // A taxi carrying the local player becomes the ride and is skipped as a candidate.
        if (world->local_player &&
            std::ranges::find(craft.state.passengers, *world->local_player) !=
                craft.state.passengers.end()) {
            ride = RidePose{at.translation, at.rotation};
            continue;
        }
        if (local && craft.state.phase == "parked") {
            const float dx = at.translation.x - local->x;
            const float dz = at.translation.z - local->z;
            const float d = std::sqrt(dx * dx + dz * dz);
            // Both limits are exclusive. A player 5 m and 4 m off along x and z is 6.4 m away and
            // within reach; of several taxis the nearest wins, and the first visited on a tie.
            if (d < reach && std::abs(at.translation.y - local->y) < reach_height &&
                (!candidate || d < best)) {
                candidate = ReadyTaxi{craft.id, at.translation};
                best = d;
            }
        }
    }
    for (auto [rotor, placed] : rotors) {
        const auto angle = angles.find(rotor.craft);
        if (angle == angles.end())
            continue;
        // Built from the rest pose each frame, so no rounding error piles up; the spin on the
        // right turns the node about its own Y axis.
        placed->rotation =
            rotor.rest * glm::angleAxis(rotor.direction * angle->second, glm::vec3(0, 1, 0));
    }
    AirView& air = *air_res;
    air.ride = ride;
    // ready and picker are cleared together, so walking off or boarding also closes an open
    // picker.
    if (!ride && candidate) {
        air.ready = candidate;
    } else {
        air.ready.reset();
        air.picker = false;
    }
}

}  // namespace kovali::air_taxi
