#pragma once
// Scene instances. An entity with a SceneRoot gets its scene's nodes as descendants once the
// scene is loaded; then it carries a SceneInstance and WorldInstanceReady is raised on it, so
// an observer attached to the root learns that the instance is complete.

#include <cstddef>

#include <engine/asset/handle.hpp>
#include <engine/ecs/world.hpp>
#include <engine/scene/scene.hpp>

namespace engine::scene {

struct SceneRoot {
    asset::Handle<Scene> scene;
};

struct SceneInstance {
    // Entities spawned below the root.
    std::size_t entity_count = 0;
};

// Raised on the root entity of a scene instance once the instance is spawned.
struct WorldInstanceReady {};

// Spawns the scene's entities below `root` and returns how many there are.
std::size_t spawn_scene(ecs::World& world, const Scene& scene, ecs::Entity root);

// The system: instances every SceneRoot whose scene is in the store and not yet spawned.
void spawn_scene_roots(ecs::World& world);

}  // namespace engine::scene
