#pragma once
// The plugins every game app starts from, in order: time, transform, input, window, assets,
// meshes, scenes, the UI and the audio output. Members are replaced with set() (for instance the window's title or
// the asset root) or left out with disable<P>() before the group is added.

#include <engine/app/plugin.hpp>

namespace engine {

class DefaultPlugins : public app::PluginGroup {
  public:
    app::PluginGroupBuilder build() override;
};

}  // namespace engine
