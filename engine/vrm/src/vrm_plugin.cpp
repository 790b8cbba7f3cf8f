#include <engine/vrm/vrm_plugin.hpp>

#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/vrm/vrm.hpp>
#include <engine/vrm/vrm_instance.hpp>
#include <engine/vrm/vrm_loader.hpp>

namespace engine::vrm {

void VrmPlugin::build(app::App& app) {
    // Without an asset server no model can load, and there is nothing to instance.
    if (!app.world().contains_resource<asset::AssetServer>()) {
        return;
    }
    asset::init_asset<Vrm>(app);
    asset::register_asset_loader(app, std::make_shared<VrmLoader>());
    app.add_systems(app::PostUpdate, ecs::system<&instance_vrm_models>()
                                         .in_set<VrmInstanceSet>()
                                         .before<scene::SceneSpawnSet>());
}

}  // namespace engine::vrm
