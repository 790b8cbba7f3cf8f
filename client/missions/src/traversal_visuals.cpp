/*
 * Draws a glowing bar from each tethered player to the point the tether holds. setup stores one
 * mesh and one material that all bars share. Each frame, lines first moves or removes the existing
 * bars and notes which players still have one, then spawns bars for tethered players without one.
 * The link between the two is the player entity held in Line.
 */
#include "kovali/missions/traversal_visuals.hpp"

#include <unordered_set>

#include <engine/ecs/schedule.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/shapes.hpp>
#include <engine/render/visibility.hpp>

#include "kovali/kernel/overlay_bars.hpp"

namespace kovali {

namespace traversal_visuals {

namespace mesh = engine::mesh;
using engine::transform::Transform;

std::optional<Transform> placement(glm::vec3 player, glm::vec3 point) {
    // The bar starts 0.35 above the player's origin. An empty result means no bar is to be drawn,
    // and lines relies on that.
    return overlay_bars::place(player + glm::vec3{0.0F, 0.35F, 0.0F}, point, 0.04F, 0.05F, 200.0F);
}

void setup(ecs::Commands commands, ecs::ResMut<engine::asset::Assets<mesh::Mesh>> meshes,
           ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials) {
    mesh::StandardMaterial bar;
    bar.base_color = mesh::srgb(0.5F, 0.95F, 1.0F);
    bar.emissive = {0.6F, 3.2F, 3.6F};
    bar.unlit = true;
    commands.insert_resource(LineAssets{meshes->add(mesh::shapes::cuboid(glm::vec3{0.5F})),
                                        materials->add(std::move(bar))});
}

// One query reads the Transform of players and the other writes that of bars; With and Without
// Player keep the two sets apart, so they cannot touch the same entity.
void lines(
    ecs::Commands commands, std::optional<ecs::Res<LineAssets>> assets,
    ecs::Query<ecs::Entity, const Transform&, ecs::Maybe<const Tether&>, ecs::With<Player>> players,
    ecs::Query<ecs::Entity, const Line&, Transform&, ecs::Without<Player>> bars) {
    if (!assets)
        return;
    std::unordered_set<ecs::Entity> kept;
    for (auto [entity, line, transform] : bars) {
        std::optional<Transform> pose;
        if (auto player = players.get(line.player)) {
            const auto& [id, place, tether] = *player;
            if (tether != nullptr)
                pose = placement(place.translation, tether->point);
        }
        // One path covers a player who is gone, a tether that ended and a placement with no
        // result.
        if (!pose) {
            commands.entity(entity).despawn();
            continue;
        }
        *transform = *pose;
        // Without this note the second loop would spawn another bar for the same player every
        // frame.
        kept.insert(line.player);
    }
    for (auto [entity, place, tether] : players) {
        if (tether == nullptr || kept.contains(entity))
            continue;
        // A bar removed above for want of a placement is not respawned here, since the same inputs
        // give the same empty result.
        if (const std::optional<Transform> pose = placement(place.translation, tether->point))
            commands.spawn(Line{entity}, mesh::Mesh3d{(*assets)->mesh},
                           mesh::MeshMaterial3d{(*assets)->material}, *pose,
                           engine::render::NotShadowCaster{});
    }
}

}  // namespace traversal_visuals

void TraversalVisualsPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    app.add_systems(engine::app::Startup,
                    ecs::system<&traversal_visuals::setup>().in_set<TraversalVisualsSet>());
    app.add_systems(engine::app::Update,
                    ecs::system<&traversal_visuals::lines>().in_set<TraversalVisualsSet>());
}

}  // namespace kovali
