/*
 * Keeps one model per courier drone and per police unit in step with the records of WorldState.
 * Both systems go the same way: index the records by id, despawn the models whose id is gone, move
 * and animate the rest, then spawn models for ids that have none. The Local<Roots> of each system
 * maps an id to its root entity and decides what exists, while the id component on the root leads
 * from a model back to its record. A unit that is hacking also gets a scan beam, which starts
 * where its model is shown and not at the reported position.
 */
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kovali/kernel/overlay_bars.hpp"
#include "kovali/missions/city_hack_visuals.hpp"

namespace kovali::city_hack_visuals {

namespace {

using engine::mesh::Mesh3d;
using engine::mesh::MeshMaterial3d;
using engine::render::NotShadowCaster;
using engine::render::Visibility;

constexpr glm::vec3 up{0.0F, 1.0F, 0.0F};

// Id to record; a repeated id keeps the later record.
template <class Record>
std::unordered_map<std::uint32_t, const Record*> by_id(const std::vector<Record>& records) {
    // The pointers refer into the caller's vector, so the map must not outlive that vector or a
    // change to it; both systems build it anew each run.
    std::unordered_map<std::uint32_t, const Record*> out;
    out.reserve(records.size());
    for (const Record& record : records)
        out[record.id] = &record;
    return out;
}

// Despawns the model of every id the records no longer hold (all of them when `all`).
template <class Record>
void prune(ecs::Commands& commands, Roots& roots,
           const std::unordered_map<std::uint32_t, const Record*>& records, bool all) {
    // The map entry goes together with the model: an id left behind would keep the spawn loop from
    // building a new model when that id returns.
    std::erase_if(roots.by_id, [&](const auto& pair) {
        if (!all && records.contains(pair.first))
            return false;
        commands.entity(pair.second).despawn_recursive();
        return true;
    });
}

// Snaps beyond `snap` metres, else closes the gap by the factor `k`.
void follow(Transform& root, glm::vec3 position, glm::quat snapped, glm::quat target, float snap,
            float k) {
    // A jump of 25 m against a snap of 20 is taken at once, since easing would sweep the model
    // across the city. The snap uses `snapped`, the glide `target`; they differ for a jammed
    // police unit, whose target includes the roll.
    if (glm::distance(root.translation, position) > snap) {
        root.translation = position;
        root.rotation = snapped;
        return;
    }
    root.translation = glm::mix(root.translation, position, k);
    root.rotation = glm::slerp(root.rotation, target, k);
}

// Compares first, so a part that already has the wanted visibility is not written every frame.
void set_visibility(ecs::Mut<Visibility>& visibility, Visibility wanted) {
    if (visibility.read() != wanted)
        *visibility = wanted;
}

// Adds to the rotation already there, so a change of rate alters the speed without a jump in
// angle.
void turn(ecs::Mut<Transform>& transform, float angle) {
    transform->rotation = glm::angleAxis(angle, up) * transform.read().rotation;
}

// The scale sits on the root, so part offsets and sizes stay in model units. `follow` writes only
// translation and rotation and thus leaves it alone.
template <class Kind, class Model>
ecs::Entity spawn_model(ecs::Commands& commands, Model model, glm::vec3 position,
                        glm::quat rotation, float scale, const std::vector<Part<Kind>>& parts) {
    Transform pose = Transform::from_translation(position);
    pose.rotation = rotation;
    pose.scale = glm::vec3{scale};
    ecs::EntityCommands root = commands.spawn(model, pose, Visibility::Inherited);
    for (const Part<Kind>& part : parts) {
        Transform place = Transform::from_translation(part.translation);
        place.scale = part.scale;
        ecs::EntityCommands child =
            root.spawn_child(Mesh3d{part.mesh}, MeshMaterial3d{part.material}, place,
                             Visibility::Inherited, NotShadowCaster{});
        // The part queries ask for this component, so body and arms, which have no kind, are
        // skipped when the children are walked.
        if (part.kind)
            child.insert(Kind{*part.kind});
    }
    return root.id();
}

}  // namespace

// Without<Drone> keeps the two queries apart, as both write Transform: roots carry Drone, parts do
// not.
void drones(
    ecs::Commands commands, std::optional<ecs::Res<HackAssets>> assets, ecs::Res<WorldState> world,
    ecs::Res<engine::time::Time> time, ecs::Local<Roots> roots,
    ecs::Query<const Drone&, Transform&, const ecs::Children&> models,
    ecs::Query<const DronePart&, Visibility&, MeshMaterial3d&, Transform&, ecs::Without<Drone>>
        parts) {
    if (!assets)
        return;
    const HackAssets& kit = **assets;
    const WorldState& state = *world;
    const auto records = by_id(state.couriers);
    // Runs before the early return, so a world that stops being ready loses its models instead of
    // keeping them frozen.
    prune(commands, *roots, records, !state.world_ready);
    if (!state.world_ready)
        return;
    const float dt = time->delta_secs();
    // Makes the easing independent of frame rate. At 60 frames a second k is about 0.18, at 30
    // about 0.33, which is what two steps of 0.18 close together.
    const float k = 1.0F - std::exp(-12.0F * dt);
    for (auto [drone, transform, children] : models) {
        const auto found = records.find(drone.id);
        // `prune` has only queued the despawn, so the query can still list a model whose record is
        // gone.
        if (found == records.end())
            continue;
        const Courier& courier = *found->second;
        follow(*transform, courier.position, courier.rotation, courier.rotation, 20.0F, k);
        // Radians per second: 38 is about six turns a second, 14 a little over two.
        const float rate = courier.dark ? 14.0F : 38.0F;
        for (ecs::Entity child : children) {
            auto part = parts.get(child);
            if (!part)
                continue;
            auto& [kind, visibility, material, place] = *part;
            switch (kind) {
                case DronePart::Parcel:
                    set_visibility(visibility,
                                   courier.dark ? Visibility::Hidden : Visibility::Inherited);
                    break;
                case DronePart::Lamp: {
                    const MaterialHandle& wanted = courier.dark ? kit.lamp_dark : kit.lamp;
                    if (!(material.read().material == wanted))
                        material->material = wanted;
                    break;
                }
                case DronePart::Rotor:
                    turn(place, rate * dt);
                    break;
            }
        }
    }
    const std::vector<Part<DronePart>> kinds = drone_parts(kit);
    for (const Courier& listed : state.couriers) {
        if (roots->by_id.contains(listed.id))
            continue;
        // With a repeated id the first entry spawns the model from the later record, as the map
        // holds that one, and the second entry finds the root already there.
        const Courier& courier = *records.at(listed.id);
        roots->by_id[courier.id] = spawn_model(commands, Drone{courier.id}, courier.position,
                                               courier.rotation, 1.7F, kinds);
    }
}

// Roots, parts and beams all have their Transform written, so the Without filters must keep the
// three queries disjoint.
void police(ecs::Commands commands, std::optional<ecs::Res<HackAssets>> assets,
            ecs::Res<WorldState> world, ecs::Res<engine::time::Time> time, ecs::Local<Roots> roots,
            ecs::Query<const PoliceDrone&, Transform&, const ecs::Children&,
                       ecs::Without<PolicePart>, ecs::Without<Scan>>
                models,
            ecs::Query<const PolicePart&, Visibility&, Transform&, ecs::Without<PoliceDrone>,
                       ecs::Without<Scan>>
                parts,
            ecs::Query<ecs::Entity, const Scan&, Transform&, ecs::Without<PoliceDrone>,
                       ecs::Without<PolicePart>>
                beams) {
    if (!assets)
        return;
    const HackAssets& kit = **assets;
    const WorldState& state = *world;
    // An empty map stands for a world that is not ready: `prune` then drops every model and
    // `beam_pose` finds no record, so the beams go too. An early return here would leave them
    // standing.
    const auto records = state.world_ready ? by_id(state.police)
                                           : std::unordered_map<std::uint32_t, const PoliceUnit*>{};
    prune(commands, *roots, records, false);
    const float dt = time->delta_secs();
    const float t = time->elapsed_secs();
    const float k = 1.0F - std::exp(-12.0F * dt);
    // One cycle lasts 0.3125 s: red shows in the first half, blue in the second. The units share
    // the clock and blink together.
    const bool on = 3.2F * t - std::floor(3.2F * t) < 0.5F;
    // Rocks up to 0.35 rad, about 20 degrees, to either side, with a full swing every 1.26 s or
    // so.
    const glm::quat roll = glm::angleAxis(0.35F * std::sin(5.0F * t), glm::vec3{0.0F, 0.0F, 1.0F});

    // Where each updated drone is shown this frame: the scan beams start there.
    std::unordered_map<std::uint32_t, glm::vec3> shown;
    for (auto [drone, transform, children] : models) {
        const auto found = records.find(drone.id);
        if (found == records.end())
            continue;
        const PoliceUnit& unit = *found->second;
        // Multiplied on the right, the roll acts about the unit's own z axis, whichever way it
        // faces.
        const glm::quat target = unit.jammed ? unit.rotation * roll : unit.rotation;
        follow(*transform, unit.position, unit.rotation, target, 30.0F, k);
        // Read after `follow`, so the beam starts on the eased model.
        shown[unit.id] = transform.read().translation;
        const float rate = unit.jammed ? 9.0F : 44.0F;
        for (ecs::Entity child : children) {
            auto part = parts.get(child);
            if (!part)
                continue;
            auto& [kind, visibility, place] = *part;
            switch (kind) {
                case PolicePart::RedLight:
                    set_visibility(visibility,
                                   !unit.jammed && on ? Visibility::Inherited : Visibility::Hidden);
                    break;
                case PolicePart::BlueLight:
                    set_visibility(visibility, !unit.jammed && !on ? Visibility::Inherited
                                                                   : Visibility::Hidden);
                    break;
                case PolicePart::Rotor:
                    turn(place, rate * dt);
                    break;
            }
        }
    }
    if (state.world_ready) {
        const std::vector<Part<PolicePart>> kinds = police_parts(kit);
        for (const PoliceUnit& listed : state.police) {
            if (roots->by_id.contains(listed.id))
                continue;
            const PoliceUnit& unit = *records.at(listed.id);
            roots->by_id[unit.id] = spawn_model(commands, PoliceDrone{unit.id}, unit.position,
                                                unit.rotation, 2.3F, kinds);
        }
    }

    const auto beam_pose = [&](std::uint32_t id) -> std::optional<Transform> {
        const auto found = records.find(id);
        const auto from = shown.find(id);
        // `found` must be tested before it is dereferenced. A unit spawned in this run is not in
        // `shown`, so its beam waits for a later frame.
        if (found == records.end() || !found->second->hack || from == shown.end())
            return std::nullopt;
        const DroneHack& scan = *found->second->hack;
        // The beam thickens with progress: 0.05 at the start, 0.115 halfway, 0.18 when complete.
        return overlay_bars::place(from->second, scan.target, 0.05F + 0.13F * scan.progress, 0.5F,
                                   80.0F);
    };
    std::unordered_set<std::uint32_t> beamed;
    for (auto [entity, scan, transform] : beams) {
        const std::optional<Transform> pose = beam_pose(scan.id);
        if (!pose) {
            // Beams are not children of the drone, so `prune` does not take them; they end here
            // when the scan stops, the unit goes or the length leaves its limits.
            commands.entity(entity).despawn();
            continue;
        }
        *transform = *pose;
        beamed.insert(scan.id);
    }
    // The list may still hold units while the world is not ready; `beam_pose` then finds none of
    // them and nothing spawns.
    for (const PoliceUnit& unit : state.police) {
        if (beamed.contains(unit.id))
            continue;
        if (const std::optional<Transform> pose = beam_pose(unit.id)) {
            commands.spawn(Scan{unit.id}, Mesh3d{kit.cube}, MeshMaterial3d{kit.scan_beam}, *pose,
                           NotShadowCaster{});
            // Stops a repeated id from getting a second beam.
            beamed.insert(unit.id);
        }
    }
}

}  // namespace kovali::city_hack_visuals
