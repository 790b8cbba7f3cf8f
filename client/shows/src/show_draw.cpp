// The stage's props as part entities, brought into line with the replica's scene every frame.
#include <engine/render/visibility.hpp>

#include "kovali/shows/show_visuals.hpp"

namespace kovali::show_visuals {

namespace {

glm::vec3 v3(kovali_gameplay::Vec3 v) {
    return {v.x, v.y, v.z};
}

// A linear search; an empty result means that no player with this id is present.
std::optional<glm::vec3> player_at(PlayerQuery& players, std::uint32_t id) {
    for (auto [player, transform] : players) {
        if (player.id == id)
            return transform.translation;
    }
    return std::nullopt;
}

// The parts and solid boxes of the stage at the stage clock.
void collect(const ShowStage& stage, const WorldState& world, PlayerQuery& players, float seconds,
             DrawScratch& scratch) {
    if (!stage.replica)
        return;
    const kovali_gameplay::Scene scene =
        stage.replica->scene(clock_ms(stage.clock), world.local_player);
    // Scene positions are relative to the show's origin, so it is added to both ends of a prop.
    const glm::vec3 origin = v3(stage.replica->view().origin);
    for (const kovali_gameplay::Prop& prop : scene.props) {
        glm::vec3 at = v3(prop.center) + origin;
        glm::vec3 to = v3(prop.to) + origin;
        // An anchored prop ignores its own centre and end and sits at follow_height above the
        // player. If the player is missing it yields no parts this frame, and draw_stage then
        // removes its entities.
        if (prop.anchor) {
            const std::optional<glm::vec3> feet = player_at(players, *prop.anchor);
            if (!feet)
                continue;
            at = to = *feet + glm::vec3(0.0F, follow_height, 0.0F);
        } else if (prop.solid) {
            scratch.solids.push_back({at, v3(prop.half)});
        }
        expand(prop, at, to, seconds, scratch.parts);
    }
}

}  // namespace

void draw_stage(ecs::Commands commands, ecs::Res<engine::time::Time> time,
                ecs::Res<WorldState> world, ecs::ResMut<ShowStage> stage,
                ecs::ResMut<ShowAssets> assets, ecs::ResMut<MaterialStore> materials,
                PlayerQuery players, PartQuery drawn, ecs::Local<DrawScratch> scratch) {
    // Without a replica collect adds nothing, so the empty lists clear the solids and despawn all
    // parts below.
    scratch->parts.clear();
    scratch->solids.clear();
    collect(*stage, *world, players, time->elapsed_secs(), *scratch);
    // The swap publishes the new boxes and leaves the old ones in scratch, where the next frame's
    // clear drops them.
    stage->solids.swap(scratch->solids);

    auto& handled = scratch->handled;
    handled.clear();
    handled.reserve(scratch->parts.size());
    for (const Part& part : scratch->parts) {
        const PartKey key{part.id, part.slot};
        if (!handled.insert(key).second)
            continue;  // the first part with a key wins
        const auto it = stage->parts.find(key);
        if (it != stage->parts.end()) {
            // The lookup can fail although the map has the key. The code then falls through to
            // spawn a new entity.
            if (auto found = drawn.get(it->second)) {
                auto [shown, transform, mesh, material] = *found;
                *transform = part.transform;
                // ShowPart records the mesh kind and material key the entity now carries, so
                // handles are replaced only when these differ. The record and the handle must
                // change together, or later comparisons would be wrong.
                if (shown.read().mesh != part.mesh) {
                    shown->mesh = part.mesh;
                    mesh->mesh = assets->mesh(part.mesh);
                }
                if (!(shown.read().material == part.material)) {
                    shown->material = part.material;
                    material->material = show_visuals::material(part.material, *assets, *materials);
                }
                continue;
            }
        }
        const ecs::Entity entity = commands
                                       .spawn(ShowPart{key, part.mesh, part.material},
                                              engine::mesh::Mesh3d{assets->mesh(part.mesh)},
                                              engine::mesh::MeshMaterial3d{show_visuals::material(
                                                  part.material, *assets, *materials)},
                                              part.transform, engine::render::NotShadowCaster{},
                                              engine::render::NotShadowReceiver{})
                                       .id();
        // Overwrites the entry of an entity that the query no longer found; a plain insert would
        // keep the old one.
        stage->parts.insert_or_assign(key, entity);
    }

    // Stale keys are gathered first because erasing from the map inside its own loop would
    // invalidate the iteration.
    scratch->stale.clear();
    for (const auto& [key, entity] : stage->parts) {
        if (!handled.contains(key))
            scratch->stale.push_back(key);
    }
    for (const PartKey& key : scratch->stale) {
        const ecs::Entity entity = stage->parts.at(key);
        stage->parts.erase(key);
        commands.entity(entity).despawn();  // an entity already gone is no error
    }
}

}  // namespace kovali::show_visuals
