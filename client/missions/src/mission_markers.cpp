/*
 * Puts glowing markers at the door and terminal of each mission site. setup builds the shared
 * meshes and materials once and stores them as Looks; until that resource exists, markers does
 * nothing. Later, markers compares a key made from the site positions with the one stored in
 * Markers, respawns the whole set when they differ, and hides or shows the set as the mission view
 * changes. spin turns the pieces that were given a Spin when they were spawned.
 */
#include "kovali/missions/mission_markers.hpp"

#include <glm/gtc/quaternion.hpp>

#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/shapes.hpp>

#include "kovali/kernel/fatal.hpp"
#include "kovali/world/world.hpp"

namespace kovali::mission_visuals {

namespace {

namespace mesh = engine::mesh;
using engine::render::Visibility;
using engine::transform::Transform;

mesh::StandardMaterial glow(glm::vec4 base, glm::vec3 emissive) {
    mesh::StandardMaterial material;
    material.base_color = base;
    material.emissive = emissive;
    return material;
}

// The mesh and material pointers lead into the Looks passed to spawn_site, so a Piece must not
// outlive that call.
struct Piece {
    const engine::asset::Handle<mesh::Mesh>* mesh;
    const engine::asset::Handle<mesh::StandardMaterial>* material;
    glm::vec3 at;
    glm::vec3 scale;
    std::optional<float> spin;
};

void spawn_site(engine::ecs::Commands& commands, const Looks& looks,
                const mission_state::Site& site, std::vector<engine::ecs::Entity>& out) {
    const glm::vec3 door = site.door;
    const glm::vec3 terminal = site.terminal;
    // Site points lie 0.95 above the floor, and the heights below are measured from that floor.
    const float door_ground = door.y - 0.95F;
    const float terminal_ground = terminal.y - 0.95F;
    // A unit cylinder is centred on its origin, so it stands at half its height: the beam is 14
    // high at +7 and spans 0 to 14, the terminal post is 1.3 high at +0.65.
    const std::array<Piece, 5> pieces{{
        {&looks.cylinder,
         &looks.beam_glass,
         {door.x, door_ground + 7.0F, door.z},
         {0.35F, 14.0F, 0.35F},
         std::nullopt},
        {&looks.sphere,
         &looks.site_glow,
         {door.x, door_ground + 4.6F, door.z},
         glm::vec3{0.55F},
         1.4F},
        {&looks.cylinder,
         &looks.terminal_glow,
         {terminal.x, terminal_ground + 0.65F, terminal.z},
         {0.28F, 1.3F, 0.28F},
         std::nullopt},
        {&looks.torus,
         &looks.terminal_glow,
         {terminal.x, terminal_ground + 0.06F, terminal.z},
         {1.5F, 0.06F, 1.5F},
         std::nullopt},
        {&looks.sphere,
         &looks.site_glow,
         {terminal.x, terminal_ground + 1.75F, terminal.z},
         glm::vec3{0.3F},
         2.2F},
    }};
    for (const Piece& piece : pieces) {
        Transform place = Transform::from_translation(piece.at);
        place.scale = piece.scale;
        engine::ecs::EntityCommands spawned =
            commands.spawn(mesh::Mesh3d{*piece.mesh}, mesh::MeshMaterial3d{*piece.material}, place,
                           Visibility::Inherited, engine::render::NotShadowCaster{});
        if (piece.spin)
            spawned.insert(Spin{*piece.spin});
        // The ids are the only record of what was spawned; markers needs them to despawn and hide
        // the set.
        out.push_back(spawned.id());
    }
}

}  // namespace

// Whole decimetres keep tiny position noise from forcing a rebuild: x = 12.31 and x = 12.33 become
// 123.1 and 123.3, and both end as 123.
Decimetres decimetres(glm::vec3 point) {
    return {show_visuals::saturate_i32(point.x * 10.0F),
            show_visuals::saturate_i32(point.y * 10.0F),
            show_visuals::saturate_i32(point.z * 10.0F)};
}

void setup(engine::ecs::Commands commands,
           engine::ecs::ResMut<engine::asset::Assets<mesh::Mesh>> meshes,
           engine::ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials) {
    std::expected<mesh::Mesh, std::string> sphere = mesh::shapes::icosphere(1.0F, 1);
    // Level 1 is far inside the kit's limit: a failure is a broken build.
    if (!sphere)
        crash_handling::fatal(sphere.error());
    Looks looks;
    looks.cylinder = meshes->add(mesh::shapes::cylinder(1.0F, 1.0F, 32));
    looks.sphere = meshes->add(std::move(*sphere));
    looks.torus = meshes->add(mesh::shapes::torus(0.95F, 0.05F, 12, 48));
    looks.site_glow = materials->add(glow(mesh::srgb(1.0F, 0.42F, 0.78F), {4.0F, 1.2F, 2.6F}));
    looks.terminal_glow = materials->add(glow(mesh::srgb(0.36F, 0.92F, 1.0F), {0.8F, 3.2F, 3.8F}));
    mesh::StandardMaterial glass = glow(mesh::srgb(1.0F, 0.42F, 0.78F, 0.22F), {1.4F, 0.4F, 0.9F});
    // The 0.22 alpha of the glass shows only with blending turned on.
    glass.alpha_mode = mesh::AlphaMode::Blend;
    looks.beam_glass = materials->add(std::move(glass));
    commands.insert_resource(std::move(looks));
}

void markers(engine::ecs::Commands commands, std::optional<engine::ecs::Res<Looks>> looks,
             engine::ecs::Res<WorldState> world, engine::ecs::Res<MissionState> missions,
             engine::ecs::ResMut<Markers> marked,

             engine::ecs::Query<Visibility&> visibility) {
    if (!looks)
        return;
    const MissionState& mission = *missions;
    std::vector<std::pair<Decimetres, Decimetres>> key;
    // Without a ready world the key stays empty, so it differs from that of any placed set and the
    // block below removes the markers.
    if (world->world_ready) {
        key.reserve(mission.sites.size());
        for (const mission_state::Site& site : mission.sites)
            key.emplace_back(decimetres(site.door), decimetres(site.terminal));
    }
    // Site order is part of the key, so the same sites in another order also cause a rebuild.
    if (key != marked.read().key) {
        Markers& markers = *marked;
        for (engine::ecs::Entity entity : markers.entities)
            commands.entity(entity).despawn_recursive();
        markers.entities.clear();
        if (world->world_ready)
            for (const mission_state::Site& site : mission.sites)
                spawn_site(commands, **looks, site, markers.entities);
        markers.key = std::move(key);
    }
    // A view other than the city hides the markers but keeps them spawned, so coming back needs no
    // rebuild. With no view at all they are shown.
    const bool stage = mission.view && !mission.view->city;
    const Visibility target = stage ? Visibility::Hidden : Visibility::Inherited;
    for (engine::ecs::Entity entity : marked.read().entities) {
        engine::ecs::Mut<Visibility> shown = visibility.get(entity);
        // An entity the query cannot find is skipped, and an unchanged value is not written again.
        if (shown && shown.read() != target)
            *shown = target;
    }
}

void spin(engine::ecs::Res<engine::time::Time> time,
          engine::ecs::Query<const Spin&, Transform&> spinning) {
    const float dt = time->delta_secs();
    for (auto [turn, transform] : spinning) {
        // The step is multiplied on the left, which turns the piece about the fixed vertical axis.
        // At rate 1.4 and 60 frames a second it is about 0.023 radians.
        const glm::quat step = glm::angleAxis(turn.rate * dt, glm::vec3{0.0F, 1.0F, 0.0F});
        transform->rotation = step * transform.read().rotation;
    }
}

}  // namespace kovali::mission_visuals
