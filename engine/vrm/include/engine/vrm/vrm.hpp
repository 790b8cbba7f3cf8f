#pragma once
// A loaded VRM 0.x model: its glTF document as the scene import makes it (sub-assets
// "Scene0", "Material0", "Mesh0/Primitive0", ... of the model's path) and its VRM extension.
// Materials the extension describes as MToon or unlit are the MToon-derived standard materials.

#include <engine/asset/handle.hpp>
#include <engine/scene/gltf.hpp>
#include <engine/scene/scene.hpp>
#include <engine/vrm/vrm_extension.hpp>

namespace engine::vrm {

struct Vrm {
    scene::Gltf gltf;
    VrmExtension extension;
    // What an instance spawns: the document's default scene, else its first.
    asset::Handle<scene::Scene> scene;
};

}  // namespace engine::vrm
