/*
 * Draws a beam and a node for each player with a hack in progress, and a turning ring over each
 * hacked car. Neither system keeps a table between frames: Link and Halo name the entity they
 * belong to. Each run first updates or despawns what exists and notes the owners it served, then
 * spawns for the owners left over. Without that note the second loop would add another copy every
 * frame.
 */
#include <algorithm>
#include <cmath>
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

// Both poses come from one calculation, so beam and node appear and vanish together; that is why
// one set entry per player is enough in `links`.
struct LinkPoses {
    Transform beam;
    Transform node;
};

// The beam from 0.5 m above the player to the hack point and the node short of the point; none
// unless the link is longer than 0.3 m and shorter than 80 m.
std::optional<LinkPoses> link_poses(glm::vec3 player, const Hacking& hack) {
    const glm::vec3 from = player + glm::vec3{0.0F, 0.5F, 0.0F};
    const std::optional<Transform> beam =
        overlay_bars::place(from, hack.target, 0.07F, 0.3F, 80.0F);
    if (!beam)
        return std::nullopt;
    // The bar's length is its z scale. It is above 0.3 here, so the division cannot be by zero and
    // `u` has length one.
    const float length = beam->scale.z;
    const glm::vec3 u = (hack.target - from) / length;
    // A 10 m link puts the node 1.3 m short of the point; a 2 m link puts it in the middle, 1 m
    // short.
    Transform node = Transform::from_translation(hack.target - u * std::min(0.5F * length, 1.3F));
    // Grows from 0.25 to 0.8, with 0.525 at half progress; the clamp holds those ends for progress
    // outside 0 to 1.
    node.scale = glm::vec3{0.25F + 0.55F * std::clamp(hack.progress, 0.0F, 1.0F)};
    return LinkPoses{*beam, node};
}

// Leaves out the car's rotation, so the ring does not tilt with it.
Transform halo_pose(glm::vec3 car, glm::quat spin) {
    Transform pose = Transform::from_translation(car + glm::vec3{0.0F, 2.1F, 0.0F});
    pose.rotation = spin;
    pose.scale = {2.6F, 1.2F, 2.6F};
    return pose;
}

}  // namespace

void links(ecs::Commands commands, std::optional<ecs::Res<HackAssets>> assets,
           ecs::Query<ecs::Entity, const Transform&, ecs::Maybe<const Hacking&>, ecs::With<Player>>
               players,
           ecs::Query<ecs::Entity, const Link&, Transform&, ecs::Without<Player>> links) {
    if (!assets)
        return;
    std::unordered_set<ecs::Entity> linked;
    for (auto [entity, link, transform] : links) {
        std::optional<LinkPoses> poses;
        // A player who is gone fails the lookup, and one without Hacking gives null; either way
        // `poses` stays empty and the link is despawned.
        if (auto player = players.get(link.player)) {
            const auto& [id, place, hack] = *player;
            if (hack != nullptr)
                poses = link_poses(place.translation, *hack);
        }
        if (!poses) {
            commands.entity(entity).despawn();
            continue;
        }
        *transform = link.beam ? poses->beam : poses->node;
        linked.insert(link.player);
    }
    const HackAssets& kit = **assets;
    for (auto [entity, place, hack] : players) {
        if (hack == nullptr || linked.contains(entity))
            continue;
        const std::optional<LinkPoses> poses = link_poses(place.translation, *hack);
        if (!poses)
            continue;
        commands.spawn(Link{entity, true}, Mesh3d{kit.cube}, MeshMaterial3d{kit.hack_glow},
                       poses->beam, NotShadowCaster{});
        commands.spawn(Link{entity, false}, Mesh3d{kit.sphere}, MeshMaterial3d{kit.hack_glow},
                       poses->node, NotShadowCaster{});
    }
}

void halos(ecs::Commands commands, std::optional<ecs::Res<HackAssets>> assets,
           ecs::Res<engine::time::Time> time,
           ecs::Query<ecs::Entity, const Car&, const Transform&> cars,
           ecs::Query<ecs::Entity, const Halo&, Transform&, ecs::Without<Car>> halos) {
    if (!assets)
        return;
    // The angle comes from elapsed time, so a ring spawned later lines up with the others.
    const glm::quat spin = glm::angleAxis(2.4F * time->elapsed_secs(), glm::vec3{0.0F, 1.0F, 0.0F});
    std::unordered_set<ecs::Entity> haloed;
    for (auto [entity, halo, transform] : halos) {
        const auto car = cars.get(halo.car);
        // The lookup has to be tested first, since the state can be read only if the car still
        // exists.
        if (!car || !std::get<1>(*car).state.hacked) {
            commands.entity(entity).despawn();
            continue;
        }
        *transform = halo_pose(std::get<2>(*car).translation, spin);
        haloed.insert(halo.car);
    }
    const HackAssets& kit = **assets;
    for (auto [entity, car, place] : cars)
        if (car.state.hacked && !haloed.contains(entity))
            commands.spawn(Halo{entity}, Mesh3d{kit.torus}, MeshMaterial3d{kit.hack_glow},
                           halo_pose(place.translation, spin), NotShadowCaster{});
}

}  // namespace kovali::city_hack_visuals
