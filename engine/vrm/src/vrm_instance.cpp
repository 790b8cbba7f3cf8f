/*
 * Gives each entity that has a VrmInstance but no SceneRoot the scene of its model, once that
 * model is loaded.
 */
#include <engine/vrm/vrm_instance.hpp>

#include <utility>
#include <vector>

#include <engine/asset/assets.hpp>
#include <engine/ecs/query.hpp>
#include <engine/scene/scene_spawner.hpp>

namespace engine::vrm {

void instance_vrm_models(ecs::World& world) {
    const auto* models = world.get_resource<asset::Assets<Vrm>>();
    if (models == nullptr) {
        return;
    }
    std::vector<std::pair<ecs::Entity, asset::Handle<scene::Scene>>> ready;
    for (auto [entity, instance] :
         ecs::Query<ecs::Entity, const VrmInstance&, ecs::Without<scene::SceneRoot>>(world)) {
        // A model not yet loaded is skipped; its entity still matches on the next run.
        if (const Vrm* model = models->get(instance.model)) {
            ready.emplace_back(entity, model->scene);
        }
    }
    // Inserted after the query, whose matches this changes.
    for (auto& [entity, scene] : ready) {
        world.insert(entity, scene::SceneRoot{std::move(scene)});
    }
}

}  // namespace engine::vrm
