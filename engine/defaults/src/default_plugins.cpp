/*
 * Builds the default group from default-constructed plugins. The class holds no state, so each
 * call to build() starts again from the same defaults.
 */
#include <engine/defaults/default_plugins.hpp>

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/window/window_plugin.hpp>

namespace engine {

app::PluginGroupBuilder DefaultPlugins::build() {
    // Argument order is the group's documented order, so a new plugin has to be placed
    // deliberately.
    return app::plugins(time::TimePlugin{}, transform::TransformPlugin{}, input::InputPlugin{},
                        window::WindowPlugin{}, asset::AssetPlugin{}, mesh::MeshPlugin{},
                        scene::ScenePlugin{}, ui::UiPlugin{}, audio::AudioPlugin{});
}

}  // namespace engine
