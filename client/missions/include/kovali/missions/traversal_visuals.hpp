#pragma once
// Tether lines: a thin glowing cyan bar from just above each tethered player, local or remote,
// to the point the server ties them to, rebuilt every frame.

#include <optional>

#include <engine/app/app.hpp>
#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/world/world.hpp"

namespace kovali {

// The systems TraversalVisualsPlugin adds, in every schedule it adds to; the app orders the set.
struct TraversalVisualsSet {};

// Adds `traversal_visuals::setup` to Startup and `traversal_visuals::lines` to Update.
class TraversalVisualsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

namespace traversal_visuals {

namespace ecs = engine::ecs;

// Resource, inserted by `setup`: the one cube and material every bar shares.
struct LineAssets {
    engine::asset::Handle<engine::mesh::Mesh> mesh;
    engine::asset::Handle<engine::mesh::StandardMaterial> material;
};

// On each bar: the player entity whose tether it shows.
struct Line {
    ecs::Entity player;
};

// The bar from 0.35 m above `player` to `point`; none unless it is longer than 0.05 m and
// shorter than 200 m.
std::optional<engine::transform::Transform> placement(glm::vec3 player, glm::vec3 point);

void setup(ecs::Commands commands, ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
           ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials);

void lines(
    ecs::Commands commands, std::optional<ecs::Res<LineAssets>> assets,
    ecs::Query<ecs::Entity, const engine::transform::Transform&, ecs::Maybe<const Tether&>,
               ecs::With<Player>>
        players,
    ecs::Query<ecs::Entity, const Line&, engine::transform::Transform&, ecs::Without<Player>> bars);

}  // namespace traversal_visuals

}  // namespace kovali
