#pragma once
// The model instance: an entity with a VrmInstance gets the model's scene spawned below it once
// the model is loaded (it then carries the scene's SceneRoot and, when spawned, SceneInstance;
// WorldInstanceReady is raised on it as for any scene). Node entities carry the glTF node names.
// A model that fails to load spawns nothing. An instance spawns once: another model is shown by
// a new entity with its own VrmInstance.

#include <engine/asset/handle.hpp>
#include <engine/ecs/world.hpp>
#include <engine/vrm/vrm.hpp>

namespace engine::vrm {

struct VrmInstance {
    asset::Handle<Vrm> model;
};

// The system: gives every VrmInstance whose model is in the store its scene's SceneRoot.
void instance_vrm_models(ecs::World& world);

}  // namespace engine::vrm
