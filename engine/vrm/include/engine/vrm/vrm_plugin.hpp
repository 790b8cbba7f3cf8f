#pragma once
// Adds the store of Vrm models, the ".vrm" loader and, in PostUpdate before scene spawning, the
// model instances. Add it after the AssetPlugin and the ScenePlugin. In an app without an asset
// server (assembled without the default plugins) no model can load, and it adds nothing.

#include <engine/app/app.hpp>

namespace engine::vrm {

struct VrmInstanceSet {};

class VrmPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::vrm
