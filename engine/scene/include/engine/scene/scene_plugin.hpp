#pragma once
// Adds the stores of glTF documents, scenes and animation clips, the glTF loader, and scene
// spawning in PostUpdate (SceneSpawnSet, before transform propagation). Needs the AssetPlugin
// and the MeshPlugin.

#include <engine/app/app.hpp>

namespace engine::scene {

struct SceneSpawnSet {};

class ScenePlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::scene
