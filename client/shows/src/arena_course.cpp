// The arena course: one entity per wanted course object, kept by id under its round and city
// installation, updated in place and rebuilt only when its detail style changes.
#include <algorithm>

#include <fmt/format.h>

#include <engine/ecs/name.hpp>

#include "kovali/shows/arena_visuals.hpp"

namespace kovali::arena_visuals {

namespace {

using engine::render::Visibility;

// An inactive object keeps its entity and is only hidden, so turning active again needs no
// rebuild.
Visibility shown(const ArenaObject& object) {
    return object.active ? Visibility::Inherited : Visibility::Hidden;
}

// The first 96 entries that pass, the first of each id; none while the gate is closed.
void collect(const WorldState& world, const ArcadeState& arcade, CourseScratch& scratch) {
    const ArenaView* arena = open_view(world, arcade);
    if (arena == nullptr)
        return;
    // One agent carrying anything is enough to leave out every object with the crown role.
    const bool crown_carried = std::ranges::any_of(arena->agents, &ArenaAgent::carrying);
    const kovali_gameplay::Progress* progress = arcade.progress();
    // The limit is on entries looked at, so one that is skipped below still uses up a place.
    const std::size_t n = std::min(arena->objects.size(), max_objects);
    for (std::size_t i = 0; i < n; ++i) {
        const ArenaObject& object = arena->objects[i];
        if (!drawable(object))
            continue;
        // A carried crown shows on its carrier's badge instead.
        if (object.role == "crown" && crown_carried)
            continue;
        // A lantern listed as collected in the progress disappears; with no progress at all, every
        // drawable lantern stays.
        if (object.role == "lantern" && progress != nullptr &&
            std::ranges::find(progress->collected, object.id) != progress->collected.end())
            continue;
        // A repeated id leaves the first entry in place and is not added to the order again.
        if (scratch.wanted.try_emplace(object.id, CourseScratch::Wanted{&object, false}).second)
            scratch.order.push_back(object.id);
    }
}

}  // namespace

void update_course(ecs::Commands commands, ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade,
                   ecs::Res<city_stream::CityStream> city, ecs::Res<ArenaAssets> assets,
                   CourseQuery course, ecs::Local<CourseScratch> scratch) {
    // The entries point into the arcade's view, so those of the last run must be dropped before
    // anything reads them.
    scratch->wanted.clear();
    scratch->order.clear();
    collect(*world, *arcade, *scratch);
    const std::string& round = arcade->round.round_id;
    const std::uint64_t generation = city->generation;

    // An entity whose id is gone, or whose round or city installation differs, is despawned. In
    // the latter case its entry stays unseen and the loop below spawns it anew in the same run.
    for (auto [entity, visual, transform, mesh, material, visibility] : course) {
        const auto it = scratch->wanted.find(visual.read().id);
        if (it == scratch->wanted.end() || visual.read().round != round ||
            visual.read().generation != generation) {
            commands.entity(entity).despawn_recursive();
            continue;
        }
        const ArenaObject& object = *it->second.object;
        transform.set_if_neq(course_transform(object));
        if (mesh.read().mesh != mesh_for(object, *assets))
            mesh->mesh = mesh_for(object, *assets);
        if (material.read().material != material_for(object, *assets))
            material->material = material_for(object, *assets);
        visibility.set_if_neq(shown(object));
        // The detail children are rebuilt on a change of style alone. Whatever else details()
        // reads from the object takes effect only at that point, so a field that must show at once
        // has to be part of the style.
        const DetailStyle wanted_style = style(object);
        if (visual.read().style != wanted_style) {
            visual->style = wanted_style;
            ecs::EntityCommands parent = commands.entity(entity);
            parent.despawn_descendants();
            details(parent, object, *assets);
        }
        it->second.seen = true;
    }

    for (const std::string_view id : scratch->order) {
        const CourseScratch::Wanted& wanted = scratch->wanted.at(id);
        if (wanted.seen)
            continue;
        const ArenaObject& object = *wanted.object;
        // An inactive object is spawned hidden but with its details, so the update loop later only
        // has to switch its visibility.
        ecs::EntityCommands parent = commands.spawn(
            ArenaVisual{object.id, round, generation, style(object)},
            engine::ecs::Name(
                fmt::format("Temporary event course · {} · {}", object.role, object.label)),
            engine::mesh::Mesh3d{mesh_for(object, *assets)},
            engine::mesh::MeshMaterial3d{material_for(object, *assets)}, course_transform(object),
            shown(object), engine::render::NotShadowReceiver{});
        details(parent, object, *assets);
    }
}

}  // namespace kovali::arena_visuals
