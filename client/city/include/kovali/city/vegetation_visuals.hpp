#pragma once
// Tree levels of detail. Tree models carry a near, a middle and a far version as nodes whose
// names begin with a level tag; once a scene instance is spawned, every mesh in a tagged subtree
// gets the distance range of its level, so the versions replace each other as the camera moves.

#include <optional>
#include <string_view>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/render/visibility.hpp>
#include <engine/scene/scene_spawner.hpp>

namespace kovali::vegetation_visuals {

// The level (0 near, 1 middle, 2 far) a node's own name tags, compared byte for byte at its
// start; none for every other name.
std::optional<int> tree_level(std::string_view name);

// Where a level is shown: from `start` up to `end` metres from the camera to the mesh's origin.
engine::render::VisibilityRange level_range(int level);

// Gives every mesh below a ready instance's root the range of the level it lies in: its own
// node's tag, else the nearest tagged ancestor's. Untagged subtrees are left as they are.
void tree_instance_ready(engine::ecs::Trigger<engine::scene::WorldInstanceReady> ready,
                         engine::ecs::Query<engine::ecs::Maybe<const engine::ecs::Name&>,
                                            engine::ecs::Maybe<const engine::ecs::Children&>,
                                            engine::ecs::Has<engine::mesh::Mesh3d>>
                             nodes,
                         engine::ecs::Commands commands);

class VegetationVisualsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::vegetation_visuals
