/*
 * Registers the glTF asset types with their loader and schedules the system that turns scene roots
 * into entities.
 */
#include <engine/scene/scene_plugin.hpp>

#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/scene/gltf.hpp>
#include <engine/scene/gltf_loader.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/transform/transform_plugin.hpp>

namespace engine::scene {

void ScenePlugin::build(app::App& app) {
    asset::init_asset<Gltf>(app);
    asset::init_asset<Scene>(app);
    asset::init_asset<AnimationClip>(app);
    asset::register_asset_loader(app, std::make_shared<GltfLoader>());
    // Spawning comes before transform propagation, so entities made in an update are already there
    // when that set runs.
    app.add_systems(app::PostUpdate, ecs::system<&spawn_scene_roots>()
                                         .in_set<SceneSpawnSet>()
                                         .before<transform::TransformPropagateSet>());
}

}  // namespace engine::scene
