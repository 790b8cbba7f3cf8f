#pragma once
// The mission sites in the 3D world: a tall pink beam with a spinning orb over each door, and a
// cyan post with a flat ring and a small spinning orb at each terminal. Rebuilt when a site is
// added, removed or moves by a decimetre; hidden while a mission runs on a stage of its own.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/visibility.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/missions/mission_state.hpp"
#include "kovali/world/world.hpp"

namespace kovali::mission_visuals {

// Resource, inserted by `setup`: the markers' shapes and glows.
struct Looks {
    engine::asset::Handle<engine::mesh::Mesh> cylinder;  // radius 1, height 1
    engine::asset::Handle<engine::mesh::Mesh> sphere;    // radius 1
    engine::asset::Handle<engine::mesh::Mesh> torus;     // flat, radii 0.9 to 1.0
    engine::asset::Handle<engine::mesh::StandardMaterial> site_glow;
    engine::asset::Handle<engine::mesh::StandardMaterial> terminal_glow;
    engine::asset::Handle<engine::mesh::StandardMaterial> beam_glass;
};

// A position in whole decimetres, truncated toward zero.
using Decimetres = std::array<std::int32_t, 3>;

// Resource: what the spawned markers show, and the markers themselves.
struct Markers {
    // Door and terminal of every marked site, in the mirror's order.
    std::vector<std::pair<Decimetres, Decimetres>> key;
    // Every marker entity, in spawn order.
    std::vector<engine::ecs::Entity> entities;
};

// Turn rate about the vertical axis, radians per second.
struct Spin {
    float rate = 0.0F;
};

// Each coordinate times 10, truncated, saturating at the 32-bit limits; NaN gives 0.
Decimetres decimetres(glm::vec3 point);

void setup(engine::ecs::Commands commands,
           engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
           engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials);

void markers(engine::ecs::Commands commands, std::optional<engine::ecs::Res<Looks>> looks,
             engine::ecs::Res<WorldState> world, engine::ecs::Res<MissionState> missions,
             engine::ecs::ResMut<Markers> marked,

             engine::ecs::Query<engine::render::Visibility&> visibility);

void spin(engine::ecs::Res<engine::time::Time> time,
          engine::ecs::Query<const Spin&, engine::transform::Transform&> spinning);

}  // namespace kovali::mission_visuals
