/*
 * Turns loaded scenes into entity trees. spawn_scene_roots picks the roots whose scene has arrived
 * and hands each to spawn_scene, which builds the nodes first and their primitives second. The
 * SceneInstance added afterwards takes a root out of the query, so later updates do not spawn it
 * again.
 */
#include <engine/scene/scene_spawner.hpp>

#include <engine/asset/assets.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/transform/transform.hpp>

namespace engine::scene {

std::size_t spawn_scene(ecs::World& world, const Scene& scene, ecs::Entity root) {
    // Indexed like scene.nodes, so the parent and joint indices of the scene look up entities
    // directly.
    std::vector<ecs::Entity> entities;
    entities.reserve(scene.nodes.size());
    std::size_t count = 0;
    for (const SceneNode& node : scene.nodes) {
        ecs::Entity e = world.spawn(node.transform);
        if (!node.name.empty()) {
            world.insert(e, ecs::Name(node.name));
        }
        if (!node.morph_weights.empty()) {
            world.insert(e, mesh::MorphWeights{node.morph_weights});
        }
        if (node.light) {
            world.insert(e, *node.light);
        }
        // Parents come before their children, so the parent's entity exists.
        (void)world.set_parent(e, node.parent ? entities[*node.parent] : root);
        entities.push_back(e);
        ++count;
    }
    // Joints are resolved in a second pass, because a joint may come later in the list than the
    // node it deforms.
    for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
        const SceneNode& node = scene.nodes[i];
        std::optional<mesh::SkinnedMesh> skin;
        if (node.skin) {
            skin.emplace();
            skin->inverse_bind_matrices = node.skin->inverse_bind_matrices;
            for (std::uint32_t joint : node.skin->joints) {
                skin->joints.push_back(entities[joint]);
            }
        }
        for (const ScenePrimitive& primitive : node.primitives) {
            // A primitive gets its own child entity with an identity transform, so a node with two
            // primitives adds three to the count.
            ecs::Entity e = world.spawn(transform::Transform{}, mesh::Mesh3d{primitive.mesh});
            if (primitive.material) {
                world.insert(e, mesh::MeshMaterial3d{*primitive.material});
            }
            if (!primitive.material_name.empty()) {
                world.insert(e, MaterialName{primitive.material_name});
            }
            world.insert(e, primitive.bounds);
            if (skin) {
                world.insert(e, mesh::SkinnedMesh(*skin));
            }
            (void)world.set_parent(e, entities[i]);
            ++count;
        }
    }
    return count;
}

void spawn_scene_roots(ecs::World& world) {
    const auto* scenes = world.get_resource<asset::Assets<Scene>>();
    if (scenes == nullptr) {
        return;
    }
    // Collected first, because spawning and inserting would change the world while the query still
    // walks it.
    std::vector<std::pair<ecs::Entity, asset::AssetId<Scene>>> ready;
    for (auto [entity, root] :
         ecs::Query<ecs::Entity, const SceneRoot&, ecs::Without<SceneInstance>>(world)) {
        if (scenes->contains(root.scene.id())) {
            ready.emplace_back(entity, root.scene.id());
        }
    }
    for (auto [entity, id] : ready) {
        // The store does not change while spawning; the pointer stays valid.
        std::size_t count = spawn_scene(world, *scenes->get(id), entity);
        world.insert(entity, SceneInstance{count});
        // Triggered after the insert, so an observer can already read the root's SceneInstance.
        world.trigger_targets(WorldInstanceReady{}, entity);
    }
}

}  // namespace engine::scene
