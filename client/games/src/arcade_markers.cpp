// The venue markers in the world, reconciled with the wanted set every frame.
#include <unordered_set>

#include <engine/ecs/name.hpp>
#include <engine/render/visibility.hpp>

#include <fmt/format.h>

#include "kovali/games/arcade_screens.hpp"
#include "kovali/games/venue_markers.hpp"

namespace kovali::arcade {

namespace {

engine::transform::Transform placed(const venue_markers::Wanted& wanted) {
    engine::transform::Transform transform =
        engine::transform::Transform::from_xyz(wanted.centre.x, wanted.centre.y, wanted.centre.z);
    transform.scale = wanted.size;
    return transform;
}

}  // namespace

// Matches entities to the wanted boxes by key: one pass updates or removes what exists, a second
// spawns what is left over. Both work from the one map computed at the top.
void update_markers(ecs::Commands commands, ecs::Res<WorldState> world,
                    ecs::Res<ArcadeState> arcade, ecs::Res<city_stream::CityStream> city,
                    ecs::Res<GamesUi> games, ecs::Res<engine::time::RealTime> clock,
                    ecs::Res<MarkerAssets> assets, Players players,
                    ecs::Query<ecs::Entity, const Marker&, engine::transform::Transform&,
                               engine::mesh::MeshMaterial3d&, ecs::Without<Player>>
                        markers) {
    const std::unordered_map<std::string, venue_markers::Wanted> wanted =
        venue_markers::wanted({*arcade, games->invitation.tracking, world->world_ready,
                               clock->elapsed_secs_f64(), local_position(*world, players)});
    const std::uint64_t generation = city->generation;
    // Holds views into the keys of `wanted`, which is const and outlives the set; views of
    // marker.key would depend on entities that this loop may remove.
    std::unordered_set<std::string_view> present;
    for (auto [entity, marker, transform, material] : markers) {
        const auto found = wanted.find(marker.key);
        // A marker from another city generation goes even if its key is still wanted. As its key
        // is not recorded, the second pass spawns a fresh one in the same call.
        if (marker.generation != generation || found == wanted.end()) {
            commands.entity(entity).despawn();
            continue;
        }
        present.insert(found->first);
        const engine::transform::Transform target = placed(found->second);
        // Read first and written on a difference, so a marker that stands still is not written
        // each frame.
        if (transform.read() != target)
            *transform = target;
        const auto& handle = assets->materials[found->second.colour];
        if (material.read().material != handle)
            material->material = handle;
    }
    for (const auto& [key, box] : wanted) {
        if (present.contains(key))
            continue;
        // Tagged with the current generation, so the first pass keeps this entity until the city
        // changes or the box is no longer wanted.
        commands.spawn(Marker{key, generation}, ecs::Name(fmt::format("City game {}", key)),
                       engine::mesh::Mesh3d{assets->mesh},
                       engine::mesh::MeshMaterial3d{assets->materials[box.colour]}, placed(box),
                       engine::render::Visibility::Inherited, engine::render::NotShadowCaster{},
                       engine::render::NotShadowReceiver{});
    }
}

}  // namespace kovali::arcade
